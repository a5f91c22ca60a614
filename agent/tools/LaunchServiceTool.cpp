// glimmerfold-launch-service load|unload|rewatch PROPERTY-LIST
//
// The desktop's launch service for the agent: "load" turns a launch-agent property list into a
// systemd user ".path" unit (its WatchPaths) and ".service" unit (its ProgramArguments), enables
// them and, when RunAtLoad is true, starts the service once; "unload" stops, disables and removes
// them; "rewatch" rewrites a loaded ".path" unit from the list's WatchPaths and restarts it,
// leaving the service (possibly the agent that asks) running. Prints nothing on success; any
// failure prints one line and exits with status 1.
#include "agent/PropertyList.h"
#include "agent/SystemdUnits.h"
#include "platform/UserDatabase.h"
#include "platform/XdgDirectories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

[[noreturn]] void fail(const QString &line)
{
    std::printf("glimmerfold-launch-service: %s\n", qPrintable(line));
    std::fflush(stdout);
    std::exit(1);
}

QString unitFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        fail(QStringLiteral("no configuration folder for user units"));
    return config + QStringLiteral("/systemd/user");
}

// Runs "systemctl --user ARGS"; on failure ends the program with the tool's first error line.
void systemctl(const QStringList &arguments, bool mayFail = false)
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    if (!process.waitForStarted())
        fail(QStringLiteral("cannot run systemctl: %1").arg(process.errorString()));
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (mayFail || (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0))
        return;
    QString reason = QString::fromLocal8Bit(process.readAllStandardError())
                         .trimmed()
                         .section(QLatin1Char('\n'), 0, 0);
    if (reason.isEmpty())
        reason = QStringLiteral("exit status %1").arg(process.exitCode());
    fail(QStringLiteral("systemctl --user %1 failed: %2")
             .arg(arguments.join(QLatin1Char(' ')), reason));
}

void writeUnit(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

int main(int argc, char *argv[])
{
    platform::XdgDirectories::ignoreRelativePaths();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QStringList commands{QStringLiteral("load"), QStringLiteral("unload"),
                               QStringLiteral("rewatch")};
    if (arguments.size() != 2 || !commands.contains(arguments.first()))
        fail(QStringLiteral("usage: glimmerfold-launch-service load|unload|rewatch PROPERTY-LIST"));

    QString error;
    const auto plist = agent::PropertyList::read(arguments.at(1), &error);
    if (!plist)
        fail(QStringLiteral("cannot read %1: %2").arg(arguments.at(1), error));
    const auto units = agent::SystemdUnits::fromPropertyList(
        *plist, platform::homeDirectoryFromUserDatabase(),
        QFileInfo(arguments.at(1)).absoluteFilePath(), &error);
    if (!units)
        fail(error);

    const QString folder = unitFolder();
    const QString pathUnit = units->label + QStringLiteral(".path");
    const QString serviceUnit = units->label + QStringLiteral(".service");
    if (arguments.first() == QLatin1String("unload")) {
        if (!QFile::exists(QDir(folder).filePath(pathUnit)))
            return 0; // nothing loaded
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), pathUnit});
        systemctl({QStringLiteral("stop"), serviceUnit}, true);
        QFile::remove(QDir(folder).filePath(pathUnit));
        QFile::remove(QDir(folder).filePath(serviceUnit));
        systemctl({QStringLiteral("daemon-reload")});
        return 0;
    }

    if (arguments.first() == QLatin1String("rewatch")) {
        if (!QFile::exists(QDir(folder).filePath(pathUnit)))
            return 0; // nothing loaded: the next load writes the paths
        writeUnit(QDir(folder).filePath(pathUnit), units->pathText);
        systemctl({QStringLiteral("daemon-reload")});
        systemctl({QStringLiteral("restart"), pathUnit});
        return 0;
    }

    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create %1").arg(folder));
    writeUnit(QDir(folder).filePath(serviceUnit), units->serviceText);
    writeUnit(QDir(folder).filePath(pathUnit), units->pathText);
    systemctl({QStringLiteral("daemon-reload")});
    systemctl({QStringLiteral("enable"), QStringLiteral("--now"), pathUnit});
    if (units->runAtLoad)
        systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), serviceUnit});
    return 0;
}
