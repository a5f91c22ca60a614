#pragma once

#include "platform/DesktopEntry.h"

#include <QString>

#include <memory>

namespace platform {

// Registers applications with the desktop. Main thread.
class DesktopIntegration
{
public:
    // Desktop entries in "$XDG_DATA_HOME/applications"; `updateDatabaseTool` refreshes the MIME
    // cache of that folder (GIO reads the cache, not the entries).
    static std::unique_ptr<DesktopIntegration>
    create(const QString &updateDatabaseTool = QStringLiteral("update-desktop-database"));

    virtual ~DesktopIntegration() = default;

    // Writes the entry (replacing an older one at once, never half), refreshes the folder's MIME
    // cache and makes the application the default handler of each of its MIME types. False, with a
    // warning, when the entry could not be written; a cache or default that could not be set is
    // warned about but does not fail the installation.
    virtual bool install(const DesktopEntry &entry) = 0;
    // The file the entry is written to.
    virtual QString entryPath(const QString &id) const = 0;
};

} // namespace platform
