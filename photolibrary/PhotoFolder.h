#pragma once

#include <QMetaType>
#include <QString>

namespace photolibrary {

// The folder whose photos the programs index, and how deep they lie in it. By default it is the
// phone's photo cache under the home folder from the user database, one photo file per asset
// folder; the browser's preference "PhotoFolder" names any other folder instead, whose photos
// lie anywhere from the folder itself down to `treeDepth` folders below it (the year, month and
// day folders that cameras and sync tools write). Both programs read the same preference, so they
// index the same folder. Thread-safe.
struct PhotoFolder
{
    enum class Layout {
        PhotoStream, // files exactly one folder below the photo folder
        Tree,        // files in the folder and its sub-folders, `treeDepth` levels deep
    };
    static constexpr int treeDepth = 8;

    QString path; // empty when there is none
    Layout layout = Layout::PhotoStream;

    bool operator==(const PhotoFolder &other) const = default;

    // The deepest folder level whose files are collected (the folder itself is level 0), and the
    // first level that holds photos.
    int deepestLevel() const { return layout == Layout::Tree ? treeDepth : 1; }
    int firstPhotoLevel() const { return layout == Layout::Tree ? 0 : 1; }

    static QString preferenceKey() { return QStringLiteral("PhotoFolder"); }
    // The browser's preferences file, "me.tessaly.glimmerfold.conf" in $XDG_CONFIG_HOME.
    static QString preferencesFilePath();

    // The phone's photo cache under the home folder from the user database, with its trailing
    // slash; no path when the user database has no home folder.
    static PhotoFolder standard();
    // A folder a person chose, written without a trailing slash.
    static PhotoFolder chosen(const QString &path);
    // The folder that `preferencesFile` names under "PhotoFolder", else the standard one. A
    // relative path counts as not set: it would mean a different folder in each program.
    static PhotoFolder fromPreferences(const QString &preferencesFile = preferencesFilePath());
};

} // namespace photolibrary

Q_DECLARE_METATYPE(photolibrary::PhotoFolder)
