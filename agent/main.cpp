#include "agent/AgentDelegate.h"
#include "platform/LocalTimeZone.h"
#include "platform/SystemLog.h"
#include "platform/XdgDirectories.h"

#include <QCoreApplication>
#include <QTimer>

// The agent's entry point. It runs faceless, logs to the system log as "glimmerfoldd", does one
// run of its work and ends.
int main(int argc, char *argv[])
{
    platform::LocalTimeZone::readOnce();
    platform::XdgDirectories::ignoreRelativePaths();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Freshframes"));
    platform::SystemLog::configure(
        platform::SystemLog::Flavour::Agent,
        std::make_unique<platform::SyslogSink>(QStringLiteral("glimmerfoldd")));

    const auto delegate =
        std::make_shared<agent::AgentDelegate>(agent::AgentDelegate::standardServices());
    QObject::connect(delegate.get(), &agent::AgentDelegate::terminationRequested, &app,
                     &QCoreApplication::quit);
    QTimer::singleShot(0, delegate.get(), &agent::AgentDelegate::applicationDidFinishLaunching);
    return app.exec();
}
