#include "browser/app/AppDelegate.h"

#include "browser/commands/UrlCommandDispatcher.h"
#include "browser/mainwindow/NewPhotoAnnouncer.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/TYUpdateDetection.h"
#include "browser/settings/UpgradePolicy.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/status/EULAWindowController.h"
#include "browser/window/GFAppWindow.h"
#include "browser/window/MessageBoxAlertPresenter.h"

namespace browser {

AppDelegate::AppDelegate(const Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_mainWindowController(std::make_unique<MainWindowController>(services.window))
    , m_alerts(std::make_unique<MessageBoxAlertPresenter>(m_mainWindowController->window()))
    , m_upgradePolicy(std::make_unique<UpgradePolicy>(services.updateDetection, *m_alerts,
                                                      services.clearPhotoIndex))
    , m_dispatcher(
          std::make_unique<UrlCommandDispatcher>(*m_mainWindowController, services.scheduler))
{
    m_services.window.announcer.removeDeliveredNotifications();
    // The dock-icon preference has no effect here: the window keeps its taskbar entry.
    m_services.window.defaultsController.observe(
        UserDefaultsController::keyPathForKey(BrowserDefaults::hideDockIcon()), this,
        [](const QVariant &) {});
    if (m_services.registerWithSystem)
        m_services.registerWithSystem();
}

AppDelegate::~AppDelegate()
{
    if (m_services.updateDetection.delegate() == m_upgradePolicy.get())
        m_services.updateDetection.setDelegate(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // No crash-report service runs here, so the start completes at once.
    completeStart();
}

void AppDelegate::completeStart()
{
    m_mainWindowController->show();
    if (!m_services.window.defaults.boolForKey(BrowserDefaults::eulaAccepted())) {
        m_eulaWindowController = std::make_unique<EULAWindowController>(
            m_services.window.defaults, m_mainWindowController->window());
        m_eulaWindowController->setAppearance(m_mainWindowController->window()->appearance());
        // The instructions wait until the agreement is answered.
        m_mainWindowController->setSheetsDeferred(true);
        const bool agreed = m_eulaWindowController->run();
        if (!agreed) {
            emit terminateRequested();
            return;
        }
        m_mainWindowController->setSheetsDeferred(false);
    }
    m_services.updateDetection.setDelegate(m_upgradePolicy.get());
    m_services.updateDetection.check();
}

void AppDelegate::handleURL(const QString &url)
{
    m_dispatcher->handleURL(url);
}

void AppDelegate::applicationWillTerminate()
{
    m_services.window.announcer.removeDeliveredNotifications();
}

} // namespace browser
