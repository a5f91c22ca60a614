#pragma once

#include <QStandardPaths>
#include <QString>

#include <optional>

namespace photolibrary {

// Why a standard folder could not be found or created.
struct DirectoryLocationError
{
    QString domain; // "DirectoryLocationDomain", or "NSCocoaErrorDomain" for a failed creation
    int code = 0;
    QString description; // "No path found for directory in domain." or the creation failure
    int directory = 0;   // the standard location asked for (a QStandardPaths::StandardLocation)
};

// Finds standard folders and creates them (with intermediate folders) when missing.
class DirectoryLocations
{
public:
    // The first path Qt gives for `location`, with `component` appended when given, created if
    // missing. On failure: nothing, and the reason in `error`.
    static std::optional<QString> findOrCreateDirectory(QStandardPaths::StandardLocation location,
                                                        const QString &component,
                                                        DirectoryLocationError *error = nullptr);

    // The application-support folder (the user's data folder) named `applicationName`, created if
    // missing. The agent logs why when it cannot have one; the browser stays silent.
    static std::optional<QString>
    applicationSupportDirectoryWithApplicationName(const QString &applicationName);
};

} // namespace photolibrary
