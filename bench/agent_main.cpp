// The agent while its notification stands, with 10,000 photos indexed: its resident memory and
// whether it uses the processor while nothing changes. Runs the real agent program in a private
// home on a session bus with a recording notification server; scripts/agent-memory.sh runs it.
#include "BenchReport.h"
#include "SyntheticLibrary.h"

#include "common/PhotoFactory.h"
#include "common/RecordingNotificationServer.h"
#include "platform/LocalTimeZone.h"
#include "platform/UserDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

// A field of /proc/PID/status in kilobytes ("VmRSS", "VmHWM").
qint64 statusKilobytes(qint64 pid, const QByteArray &field)
{
    // Returns the first number after the field's name and colon: the line "VmRSS:    52344 kB"
    // gives 52344. Returns -1 when the file cannot be opened, as after the process has exited, or
    // when no line carries the field.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// User and system clock ticks the process has used.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may contain spaces, so splitting starts after the last ')'
    // and its space. From there utime and stime sit at indexes 11 and 12, which are fields 14 and
    // 15 of the whole line.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Unlike spinUntil, this returns nothing on timeout, and callers test the condition again
// themselves. Each pump lasts at most 50 ms.
void waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    platform::LocalTimeZone::readOnce();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption photos(QStringLiteral("photos"), QStringLiteral("Photos indexed."),
                                    QStringLiteral("count"), QStringLiteral("10000"));
    parser.addOption(photos);
    parser.process(app);
    // The run writes photos and a settings file under the home folder, so it refuses to start when
    // this variable says no private home was set up.
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME")) {
        std::fprintf(stderr, "needs a private home folder (tests/with-private-home.sh)\n");
        return 1;
    }
    const QString home = platform::homeDirectoryFromUserDatabase();
    // The photos are written into this folder under the home before the agent starts.
    const QString folder =
        home + QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub");
    QDir().mkpath(folder);
    const int count = parser.value(photos).toInt();
    SyntheticLibrary::writeSmallPhotos(folder, count);
    QDir().mkpath(home + QStringLiteral("/.config"));
    PhotoFactory::writeBytes(home + QStringLiteral("/.config/me.tessaly.glimmerfold.conf"),
                             "[General]\nNotificationLifetime=600\n");

    RecordingNotificationServer server;
    QProcess agent;
    agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The agent's executable is found relative to this benchmark's own directory, inside the built
    // bundle.
    agent.start(QCoreApplication::applicationDirPath() +
                QStringLiteral("/../bundle/Glimmerfold.app/Contents/Library/LaunchServices/"
                               "Freshframes.app/Contents/MacOS/Freshframes"));
    if (!agent.waitForStarted()) {
        std::fprintf(stderr, "cannot start the agent\n");
        return 1;
    }
    // Waits up to 300000 ms (five minutes) for the recording server to hold a standing
    // notification; if none has arrived by then, the run fails.
    waitFor([&] { return !server.standing().isEmpty(); }, 300000);
    if (server.standing().isEmpty()) {
        std::fprintf(stderr, "the agent posted no notification\n");
        return 1;
    }
    QThread::sleep(4); // the scan pass and its settling are over: the agent waits
    const qint64 pid = agent.processId();
    // Reads the agent's ticks ten seconds apart, after the four-second pause. The difference is
    // the user plus system time it used while nothing in its folder changed.
    const qint64 ticks = cpuTicks(pid);
    QThread::sleep(10);
    const qint64 idleTicks = cpuTicks(pid) - ticks;
    bool holdsDatabase = false;
    // Walks the agent's open file descriptors. Any whose link target contains .sqlite3 counts as
    // holding the database open.
    for (const QFileInfo &fd :
         QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System))
        holdsDatabase = holdsDatabase || fd.symLinkTarget().contains(QStringLiteral(".sqlite3"));
    // VmRSS is the current resident size and VmHWM the peak of the whole run, both in kilobytes;
    // they are divided by 1024 for megabytes below.
    const qint64 resident = statusKilobytes(pid, "VmRSS");
    const qint64 peak = statusKilobytes(pid, "VmHWM");

    BenchReport::figure(QStringLiteral("agent waiting: photos indexed"), count, QStringLiteral(""));
    BenchReport::figure(QStringLiteral("agent waiting: resident memory (VmRSS)"), resident / 1024.0,
                        QStringLiteral("MB"));
    BenchReport::figure(QStringLiteral("agent: peak resident memory of the run (VmHWM)"),
                        peak / 1024.0, QStringLiteral("MB"));
    BenchReport::ratio(QStringLiteral("agent waiting: resident memory against 40 MB"),
                       resident / 1024.0, 40, 1.0);
    BenchReport::figure(QStringLiteral("agent waiting: processor ticks in 10 s"), double(idleTicks),
                        QStringLiteral("ticks"));
    BenchReport::figure(QStringLiteral("agent waiting: holds the database open"),
                        holdsDatabase ? 1 : 0, QStringLiteral("(0 = no)"));

    // After the first standing notification is dismissed, the agent gets 30 seconds to stop. The
    // benchmark returns 0 only if it has stopped and exited with code 0.
    server.dismiss(server.standing().first().id);
    waitFor([&] { return agent.state() == QProcess::NotRunning; }, 30000);
    return agent.state() == QProcess::NotRunning && agent.exitCode() == 0 ? 0 : 1;
}
