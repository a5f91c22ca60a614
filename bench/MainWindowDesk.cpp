/*
 * Builds the settings, controllers and desktop services a MainWindowController takes, for use in
 * benchmarks. The colour scheme never prefers dark, the workspace finds no application and reports
 * every URL as opened, and the announcer reports itself unavailable and posts nothing. Two free
 * helpers reset the persistence layer and pump the event loop until a condition holds.
 */
#include "MainWindowDesk.h"

#include "browser/settings/BrowserDefaults.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "platform/ColorSchemeSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

class LightScheme final : public platform::ColorSchemeSource
{
public:
    bool prefersDark() const override { return false; }
};

class NoWorkspace final : public platform::Workspace
{
public:
    QString absolutePathForAppBundleWithIdentifier(const QString &) const override { return {}; }
    bool openURL(const QString &) const override { return true; }
};

class SilentAnnouncer final : public browser::NewPhotoAnnouncer
{
public:
    bool isAvailable() const override { return false; }
    void announceNewPhotos(quint64, const QImage &) override {}
    void announceInitialScan() override {}
    void removeDeliveredNotifications() override {}
};

} // namespace

MainWindowDesk::MainWindowDesk(const QString &folder)
    : defaults(QDir(folder).filePath(QStringLiteral("defaults.conf")))
    , controller(defaults)
    , appearance(std::make_shared<LightScheme>())
    , workspace(std::make_unique<NoWorkspace>())
    , announcer(std::make_unique<SilentAnnouncer>())
{
    // Registers the built-in defaults before anything reads them. The instructions flag is then
    // set, so every run sees the instructions as already shown.
    browser::BrowserDefaults::registerDefaults(defaults);
    defaults.setBool(browser::BrowserDefaults::instructionsShown(), true);
}

browser::MainWindowController::Services
MainWindowDesk::services(photolibrary::PSPhotostreamAccess &library)
{
    // The result holds references to this desk's members, so the desk must outlive every
    // controller built from it. The last two fields are left empty and null.
    return {library, defaults, controller, center, appearance, *workspace, *announcer, {}, nullptr};
}

void startAsNewProcess(const QString &databasePath)
{
    persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
    persistence::SQLitePersistentObject::clearCache();
    QFile::remove(databasePath);
}

// The condition is checked before each pump, so one that is already true returns at once without
// processing events. Each pump handles events for at most 2 ms, so the check runs often.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timeout;
    timeout.start();
    while (!done()) {
        if (timeout.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}
