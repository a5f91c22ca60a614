/*
 * Builds PhotoFolder values from three sources: the user database's home folder, a chosen path, or
 * the browser's INI preferences file. It falls back to the standard folder when the preference is
 * missing or relative.
 */
#include "photolibrary/PhotoFolder.h"

#include "platform/UserDatabase.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace photolibrary {

QString PhotoFolder::preferencesFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/me.tessaly.glimmerfold.conf");
}

PhotoFolder PhotoFolder::standard()
{
    const QString home = platform::homeDirectoryFromUserDatabase();
    // Returns a PhotoFolder with an empty path, which stands for no folder.
    if (home.isEmpty())
        return {};
    return {home + QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub/"),
            Layout::PhotoStream};
}

PhotoFolder PhotoFolder::chosen(const QString &path)
{
    // cleanPath drops a trailing slash and folds "." and ".." parts, so "/photos/" and
    // "/photos/./" become the same folder and operator== treats them as one.
    return {QDir::cleanPath(path), Layout::Tree};
}

PhotoFolder PhotoFolder::fromPreferences(const QString &preferencesFile)
{
    const QSettings preferences(preferencesFile, QSettings::IniFormat);
    const QString path = preferences.value(preferenceKey()).toString();
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return standard();
    return chosen(path);
}

} // namespace photolibrary
