/*
 * Declares the GIO-backed DesktopIntegration, which writes desktop entries and bus activation
 * files under the user's data folders, refreshes the applications database and sets default
 * handlers.
 */
#pragma once

#include "platform/DesktopIntegration.h"

namespace platform {

// Desktop entries written to the user's applications folder, defaults set through GIO.
class GioDesktopIntegration final : public DesktopIntegration
{
public:
    explicit GioDesktopIntegration(QString updateDatabaseTool);

    bool install(const DesktopEntry &entry) override;
    QString entryPath(const QString &id) const override;
    bool installBusService(const QString &busName, const QString &executable) override;
    QString busServicePath(const QString &busName) const override;

private:
    static bool writeFile(const QString &path, const QByteArray &contents);
    void updateDatabase(const QString &folder) const;
    static void makeDefaultHandler(const QString &entryFile, const QString &mimeType);

    // Program that updateDatabase runs with the applications folder as its argument.
    QString m_updateDatabaseTool;
};

} // namespace platform
