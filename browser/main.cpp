#include "browser/bus/TimerScheduler.h"
#include "browser/commands/HeadlessUrlCommandTarget.h"
#include "browser/commands/SingleInstance.h"
#include "browser/commands/UrlCommandDispatcher.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "platform/DBusInstanceChannel.h"
#include "platform/SystemLog.h"

#include <QApplication>
#include <QDBusConnection>

// The browser's entry point. It registers the default preferences, keeps to one running instance
// per session (a later start hands its URL, the scheme handler's argument, to the running one and
// ends) and obeys the URL commands it receives.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glimmerfold"));
    QApplication::setApplicationVersion(QStringLiteral(GLIMMERFOLD_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::SystemLog::configure(platform::SystemLog::Flavour::Application,
                                   std::make_unique<platform::DiagnosticSink>());

    browser::BrowserDefaults::registerDefaults(browser::UserDefaults::standardUserDefaults());

    const QString argument = app.arguments().value(1);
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

    browser::HeadlessUrlCommandTarget target;
    browser::UrlCommandDispatcher dispatcher(target, browser::TimerScheduler::shared());
    QObject::connect(&channel, &platform::InstanceChannel::urlReceived, &dispatcher,
                     &browser::UrlCommandDispatcher::handleURL);
    // Started by the scheme handler while no browser ran: obey the URL it was opened with.
    if (!argument.isEmpty())
        dispatcher.handleURL(argument);
    return app.exec();
}
