#include "browser/app/BrowserApplication.h"
#include "browser/commands/SingleInstance.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "placement/MessageBoxMoveOfferPresenter.h"
#include "placement/MoveToApplicationsFolder.h"
#include "placement/PlacementEnvironment.h"
#include "platform/DBusInstanceChannel.h"
#include "platform/LocalTimeZone.h"
#include "platform/SystemLog.h"
#include "platform/XdgDirectories.h"

#include <QApplication>
#include <QDBusConnection>

namespace {

// Started from outside an Applications folder, the browser offers to move itself there; after a
// move the copy there is relaunched and this process ends. It comes before the window and the
// desktop registration, which then name the bundle where it stays.
bool movedIntoApplicationsFolder()
{
    browser::UserDefaults &defaults = browser::UserDefaults::standardUserDefaults();
    const QString suppressKey = QStringLiteral("moveToApplicationsFolderAlertSuppress");
    placement::MessageBoxMoveOfferPresenter presenter;
    return placement::offerToMoveIntoApplicationsFolder(
               placement::PlacementEnvironment::forRunningProgram(
                   [&defaults, suppressKey] { return defaults.boolForKey(suppressKey); },
                   [&defaults, suppressKey] {
                       defaults.setBool(suppressKey, true);
                       defaults.synchronize();
                   }),
               presenter) == placement::MoveOutcome::End;
}

} // namespace

// The browser's entry point. It registers the default preferences and keeps to one running
// instance per session: a later start hands its URL (the scheme handler's argument) to the
// running browser and ends. The first one offers to move itself into an Applications folder,
// then builds the application and obeys the URLs it receives.
int main(int argc, char *argv[])
{
    platform::LocalTimeZone::readOnce();
    platform::XdgDirectories::ignoreRelativePaths();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glimmerfold"));
    QApplication::setApplicationDisplayName(QStringLiteral("Glimmerfold"));
    QApplication::setDesktopFileName(QStringLiteral("me.tessaly.glimmerfold"));
    QApplication::setApplicationVersion(QStringLiteral(GLIMMERFOLD_VERSION));
    platform::SystemLog::configure(platform::SystemLog::Flavour::Application,
                                   std::make_unique<platform::DiagnosticSink>());

    browser::BrowserDefaults::registerDefaults(browser::UserDefaults::standardUserDefaults());

    platform::DBusInstanceChannel channel(QDBusConnection::sessionBus());
    switch (browser::SingleInstance::enforce(
        channel, browser::SingleInstance::handOverUrl(app.arguments()))) {
    case browser::SingleInstance::Outcome::HandedOver:
        return 0;
    case browser::SingleInstance::Outcome::Failed:
        return 1;
    case browser::SingleInstance::Outcome::FirstInstance:
        break;
    }

    if (movedIntoApplicationsFolder())
        return 0;

    browser::BrowserApplication browser;
    QObject::connect(&channel, &platform::InstanceChannel::urlReceived, &browser,
                     &browser::BrowserApplication::handleURL);
    browser.start(app.arguments().value(1));
    return app.exec();
}
