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

    // Writes the session bus's service file for the bus name `busName`, so that a message to
    // that name starts `executable` when no process owns the name: in
    // "$XDG_DATA_HOME/dbus-1/services", beside the desktop entries. Replaces an older file at
    // once, never half; false, with a warning, when it could not be written.
    virtual bool installBusService(const QString &busName, const QString &executable) = 0;
    virtual QString busServicePath(const QString &busName) const = 0;
    // The service file's text.
    static QString busServiceText(const QString &busName, const QString &executable);
};

} // namespace platform
