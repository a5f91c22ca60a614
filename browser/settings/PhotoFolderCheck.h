#pragma once

#include <QMetaType>
#include <QString>

namespace browser {

// Whether a folder a person chose can serve as the photo folder, decided from the file system
// alone. It follows a link in the chosen path itself (a person may choose a link to their photos)
// but nothing below it. It may block as long as the file system does (a network drive that went
// away): run it off the main thread. Thread-safe.
class PhotoFolderCheck
{
public:
    enum class Outcome {
        Usable,
        Missing,     // nothing at the path
        NotAFolder,  // a file or some other entry
        Unreadable,  // no permission to list it
        LinkLoop,    // links in the path lead round in a circle
        Unavailable, // the drive does not answer, or answers with an input/output error
        VeryBroad,   // the home folder or a folder above it: every file of the person's, to depth 8
    };

    // `home` is the person's home folder; a folder that is it or holds it counts as very broad.
    static Outcome check(const QString &path, const QString &home);
    // The "UI" string-table key of the text that explains an outcome other than Usable; its %1 is
    // the folder.
    static QString textKey(Outcome outcome);
};

} // namespace browser

Q_DECLARE_METATYPE(browser::PhotoFolderCheck::Outcome)
