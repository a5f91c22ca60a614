/*
 * Builds the platform services the browser needs, joins them with the process-wide shared
 * instances into the delegate's services, and creates the delegate. A quit request from the
 * delegate ends the event loop, and the loop's shutdown signal reaches the delegate's
 * applicationWillTerminate. start defers the launch to the first pass of the event loop. URLs that
 * arrive before then are kept and dispatched in arrival order right after the launch.
 */
#include "browser/app/BrowserApplication.h"

#include "agent/GFUserNotificationHandler.h"
#include "browser/app/AppDelegate.h"
#include "browser/app/SystemRegistration.h"
#include "browser/app/UserNotificationAnnouncer.h"
#include "browser/appearance/QRVTheDarkSide.h"
#include "browser/bus/NotificationCenter.h"
#include "browser/bus/TimerScheduler.h"
#include "browser/settings/TYUpdateDetection.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "platform/ApplicationRegistry.h"
#include "platform/BundleLocations.h"
#include "platform/DesktopIntegration.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/SharingServiceRegistry.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QIcon>
#include <QTimer>

namespace browser {

// Field order matters: registration is built from *desktop, so desktop must be declared above it.
struct BrowserApplication::Services
{
    std::unique_ptr<platform::Workspace> workspace = platform::Workspace::create();
    std::unique_ptr<platform::DistributedNotificationCenter> distributedCenter =
        platform::DistributedNotificationCenter::create();
    std::unique_ptr<platform::DesktopIntegration> desktop = platform::DesktopIntegration::create();
    std::unique_ptr<platform::SharingServiceRegistry> sharingServices =
        std::make_unique<platform::SharingServiceRegistry>();
    std::unique_ptr<platform::ApplicationRegistry> applications =
        platform::ApplicationRegistry::create();
    UserNotificationAnnouncer announcer{agent::GFUserNotificationHandler::sharedInstance()};
    SystemRegistration registration{*desktop, platform::BundleLocations::bundlePath()};
};

BrowserApplication::BrowserApplication(QObject *parent)
    : QObject(parent)
    , m_services(std::make_unique<Services>())
{
    // Outside a desktop session Qt knows no icon theme but the bare default; the icons of the
    // photo menu's services and applications then come from the theme most desktops ship.
    if (QIcon::fallbackThemeName().isEmpty() ||
        QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    photolibrary::PSPhotostreamAccess &photostream =
        photolibrary::PSPhotostreamAccess::sharedInstance();
    // The window services refer to fields of m_services by reference or pointer, so m_services
    // must already exist, which the initializer list ensures.
    MainWindowController::Services window{
        photostream,
        UserDefaults::standardUserDefaults(),
        UserDefaultsController::sharedUserDefaultsController(),
        NotificationCenter::defaultCenter(),
        QRVTheDarkSide::shared(),
        *m_services->workspace,
        m_services->announcer,
        [](int count) {
            photolibrary::GFCopyPhotostreamEntitiesHelper::sharedInstance()
                .copyLastEntityFilesToSandbox(count);
        },
        m_services->distributedCenter.get(),
        m_services->sharingServices.get(),
        m_services->applications.get(),
    };
    AppDelegate::Services services{
        window,
        TYUpdateDetection::sharedInstance(),
        TimerScheduler::shared(),
        [this] { m_services->registration.run(); },
        [&photostream] { photostream.clearDatabase(); },
    };
    m_delegate = std::make_unique<AppDelegate>(services);
    // Queued, so the quit runs from the event loop once the code that emitted it, such as
    // completeStart, has returned.
    connect(m_delegate.get(), &AppDelegate::terminateRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(),
            &AppDelegate::applicationWillTerminate);
}

BrowserApplication::~BrowserApplication() = default;

AppDelegate &BrowserApplication::delegate() const
{
    return *m_delegate;
}

void BrowserApplication::start(const QString &initialUrl)
{
    // A zero timer runs the launch on the first pass of the event loop, not inside start itself.
    QTimer::singleShot(0, m_delegate.get(), [this, initialUrl] {
        // From here on URLs are obeyed as they come, also while the agreement's window waits for
        // an answer in a loop of its own.
        m_started = true;
        m_delegate->applicationDidFinishLaunching();
        if (!initialUrl.isEmpty())
            m_delegate->handleURL(initialUrl);
        // The list is emptied as it is taken, so each waiting URL is dispatched once, after the
        // initial URL.
        for (const QString &url : std::exchange(m_waitingUrls, {}))
            m_delegate->handleURL(url);
    });
}

void BrowserApplication::handleURL(const QString &url)
{
    // Before the launch timer fires, URLs are only kept; m_started is set before the agreement can
    // block, so URLs arriving during it are dispatched at once.
    if (!m_started) {
        m_waitingUrls.append(url);
        return;
    }
    m_delegate->handleURL(url);
}

} // namespace browser
