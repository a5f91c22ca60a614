#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QTimer>

// The agent's entry point. It runs faceless, logs to the system log as "glimmerfoldd", and ends
// when its work is done.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    platform::SystemLog::configure(
        platform::SystemLog::Flavour::Agent,
        std::make_unique<platform::SyslogSink>(QStringLiteral("glimmerfoldd")));
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
