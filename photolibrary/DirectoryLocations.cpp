/*
 * Resolves a standard folder to one path, creates it with any missing parents, and describes the
 * failure when it cannot. The application-support lookup uses it on the XDG data home and writes
 * that description to the system log.
 */
#include "photolibrary/DirectoryLocations.h"

#include "platform/StringTable.h"
#include "platform/SystemLog.h"
#include "platform/XdgDirectories.h"

#include <QDir>
#include <QFileInfo>

namespace photolibrary {

std::optional<QString>
DirectoryLocations::findOrCreateDirectory(QStandardPaths::StandardLocation location,
                                          const QString &component, DirectoryLocationError *error)
{
    // A relative XDG_DATA_HOME is invalid and ignored (Qt would take it as it is).
    const QStringList candidates = location == QStandardPaths::GenericDataLocation
                                       ? QStringList{platform::XdgDirectories::dataHome()}
                                       : QStandardPaths::standardLocations(location);
    // Only the first candidate is ever used; no candidate at all, or an empty first one, fails
    // with the domain error before anything is created.
    if (candidates.isEmpty() || candidates.first().isEmpty()) {
        if (error)
            *error = {QStringLiteral("DirectoryLocationDomain"), 0,
                      platform::StringTable::text(
                          QStringLiteral("Errors"),
                          QStringLiteral("No path found for directory in domain."),
                          QStringLiteral("No path found for directory in domain.")),
                      int(location)};
        return std::nullopt;
    }
    // An empty component names the location itself.
    const QString path =
        component.isEmpty() ? candidates.first() : QDir(candidates.first()).filePath(component);
    // mkpath also succeeds on a folder that already exists; isDir checks that the path really is a
    // folder.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
        if (error)
            *error = {QStringLiteral("NSCocoaErrorDomain"), 513,
                      QStringLiteral("The folder \"%1\" could not be created.").arg(path),
                      int(location)};
        return std::nullopt;
    }
    return path;
}

std::optional<QString>
DirectoryLocations::applicationSupportDirectoryWithApplicationName(const QString &applicationName)
{
    DirectoryLocationError error;
    const auto path =
        findOrCreateDirectory(QStandardPaths::GenericDataLocation, applicationName, &error);
    if (!path) {
        // The log line joins the error's domain, code, description and location number into one
        // message.
        platform::SystemLog::agent(
            QStringLiteral("Unable to find or create application support directory:\n%1")
                .arg(QStringLiteral("Error Domain=%1 Code=%2 \"%3\" (directory %4)")
                         .arg(error.domain)
                         .arg(error.code)
                         .arg(error.description)
                         .arg(error.directory)));
    }
    // The path, or nothing, is returned whether or not a line was logged.
    return path;
}

} // namespace photolibrary
