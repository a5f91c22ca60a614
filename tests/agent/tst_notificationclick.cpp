// A click on the agent's notification, end to end: the real agent program and the real browser
// program on a session bus of this test's own, whose configuration adds the private data folder's
// "dbus-1/services" to tests/session-bus.conf, so the bus starts the browser from the service file
// that the browser's registration writes. A recording notification server stands in for the
// desktop's and clicks or dismisses. Runs in a private home under Xvfb; each case is its own
// process with its own bus. Everything the bus starts writes to the bus's log, which the cases
// read for the browser's diagnostics.
#include "common/PhotoFactory.h"
#include "common/PhotoRows.h"
#include "common/RecordingNotificationServer.h"

#include "agent/AgentDelegate.h"
#include "browser/app/SystemRegistration.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "platform/DesktopIntegration.h"
#include "platform/UserDatabase.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

const QString browserName = QStringLiteral("me.tessaly.glimmerfold");

// The test's own bus: started before the application reaches for the session bus, ended last.
struct PrivateBus
{
    QTemporaryDir folder;
    qint64 pid = 0;
    QString address;
    QString logPath;

    bool start(const QString &home)
    {
        QFile base(QStringLiteral(SESSION_BUS_CONF));
        if (!folder.isValid() || !base.open(QIODevice::ReadOnly))
            return false;
        QByteArray config = base.readAll();
        const QString socket = folder.filePath(QStringLiteral("bus"));
        const QByteArray listen =
            "<listen>unix:path=" + QFile::encodeName(socket) + "</listen>\n  <servicedir>" +
            QFile::encodeName(home + QStringLiteral("/.local/share/dbus-1/services")) +
            "</servicedir>";
        config.replace("<listen>unix:tmpdir=/tmp</listen>", listen);
        const QString configPath = folder.filePath(QStringLiteral("session-bus.conf"));
        if (!PhotoFactory::writeBytes(configPath, config))
            return false;
        logPath = folder.filePath(QStringLiteral("bus.log"));
        QProcess daemon;
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                             QStringLiteral("--config-file=") + configPath});
        daemon.setStandardOutputFile(logPath);
        daemon.setStandardErrorFile(logPath, QIODevice::Append);
        if (!daemon.startDetached(&pid))
            return false;
        for (int i = 0; i < 500 && !QFileInfo::exists(socket); ++i)
            QThread::msleep(10);
        address = QStringLiteral("unix:path=") + socket;
        return QFileInfo::exists(socket);
    }

    QString log() const
    {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid_t(pid), SIGTERM);
        for (int i = 0; i < 500 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); ++i)
            QThread::msleep(10);
        pid = 0;
    }
};

PrivateBus *theBus = nullptr;

// The process that owns `name` on the bus, or 0.
qint64 ownerPid(const QString &name)
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

qint64 parentPid(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

} // namespace

class TestNotificationClick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clickStartsTheBrowser();
    void clickReachesTheRunningBrowser();
    void dismissalEndsTheRun();
    void nobodyActsUntilTheBound();
    void photoArrivingWhileWaitingUpdatesInPlace();
    void laterRunReplacesWhatAnEndedRunLeft();
    void waitingRunHoldsNoDatabaseAndSleeps();

private:
    QString photoFolder() const
    {
        return m_home +
               QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub");
    }
    QString dataFolder() const { return m_home + QStringLiteral("/.local/share"); }
    QString databasePath() const
    {
        return dataFolder() +
               QStringLiteral("/me.tessaly.glimmerfold/me.tessaly.glimmerfold.db.sqlite3");
    }
    void addPhoto(int n);
    void writePreferences(int notificationLifetimeSeconds);
    // Starts the agent; it runs until the case waits for its end.
    void startAgent();
    void waitForAgentEnd(int timeout = 60000);
    // Waits for the agent's notification number `count` (1 = its first Notify).
    RecordingNotificationServer::Notification waitForNotify(int count);
    void saveScreenshot(const QString &name);

    QString m_home;
    std::unique_ptr<RecordingNotificationServer> m_server;
    std::unique_ptr<QProcess> m_agent;
    std::unique_ptr<QProcess> m_browser; // a browser this test starts itself
    QByteArray m_browserOutput;
    QElapsedTimer m_clock;
    qint64 m_agentEndedAt = 0;
};

void TestNotificationClick::initTestCase()
{
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME"))
        QSKIP("needs a private home folder (see tests/with-private-home.sh)");
    if (!theBus)
        QSKIP("dbus-daemon could not be started");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
    m_home = platform::homeDirectoryFromUserDatabase();
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home + QStringLiteral("/no-system-data")));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    // The browser's registration as its start writes it: the desktop entry and, beside it, the
    // bus's service file for its name.
    const QString bundle = QStringLiteral(GLIMMERFOLD_BUNDLE);
    const auto desktop = platform::DesktopIntegration::create();
    const platform::DesktopEntry entry = browser::SystemRegistration::browserEntry(bundle);
    QVERIFY(desktop->install(entry));
    QVERIFY(desktop->installBusService(browser::SystemRegistration::busName(), entry.executable));
    QCOMPARE(desktop->busServicePath(browserName),
             dataFolder() + QStringLiteral("/dbus-1/services/me.tessaly.glimmerfold.service"));
    QDir().mkpath(photoFolder());
}

void TestNotificationClick::init()
{
    m_server = std::make_unique<RecordingNotificationServer>();
    QVERIFY(m_server->isRegistered());
    writePreferences(900);
}

void TestNotificationClick::cleanup()
{
    if (m_agent && m_agent->state() != QProcess::NotRunning) {
        m_agent->kill();
        m_agent->waitForFinished();
    }
    // The browser the bus started, or this test: ended by its process id.
    if (const qint64 pid = ownerPid(browserName)) {
        ::kill(pid_t(pid), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(ownerPid(browserName), 0, 20000);
    }
    if (m_browser)
        m_browser->waitForFinished(20000);
}

void TestNotificationClick::addPhoto(int n)
{
    QVERIFY(PhotoFactory::writeNumberedPhoto(photoFolder(), n,
                                             QColor::fromHsv((n * 47) % 360, 160, 220)));
}

void TestNotificationClick::writePreferences(int notificationLifetimeSeconds)
{
    // The browser opens without its first-run screens; the agent's bound is a preference.
    QDir().mkpath(m_home + QStringLiteral("/.config"));
    browser::UserDefaults defaults(m_home + QStringLiteral("/.config/me.tessaly.glimmerfold.conf"));
    defaults.setBool(browser::BrowserDefaults::eulaAccepted(), true);
    defaults.setBool(browser::BrowserDefaults::instructionsShown(), true);
    defaults.setValue(browser::BrowserDefaults::prefsForAppVersion(),
                      QStringLiteral(GLIMMERFOLD_VERSION));
    defaults.setInteger(browser::BrowserDefaults::previewSize(), 0);
    // Started from the build tree, it would first offer to move itself into ~/Applications.
    defaults.setBool(QStringLiteral("moveToApplicationsFolderAlertSuppress"), true);
    defaults.setInteger(agent::AgentDelegate::notificationLifetimeKey(),
                        notificationLifetimeSeconds);
    QVERIFY(defaults.synchronize());
}

void TestNotificationClick::startAgent()
{
    m_agent = std::make_unique<QProcess>();
    m_agent->setProcessChannelMode(QProcess::MergedChannels);
    m_clock.start();
    m_agentEndedAt = 0;
    connect(m_agent.get(), &QProcess::finished, this,
            [this] { m_agentEndedAt = m_clock.elapsed(); });
    m_agent->start(QStringLiteral(FRESHFRAMES_EXECUTABLE));
    QVERIFY(m_agent->waitForStarted());
}

void TestNotificationClick::waitForAgentEnd(int timeout)
{
    QTRY_VERIFY_WITH_TIMEOUT(m_agent->state() == QProcess::NotRunning, timeout);
    QCOMPARE(m_agent->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_agent->exitCode(), 0);
}

RecordingNotificationServer::Notification TestNotificationClick::waitForNotify(int count)
{
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_server->notifications().size() >= count, 60000); }();
    return m_server->notifications().value(count - 1);
}

void TestNotificationClick::saveScreenshot(const QString &name)
{
    const QString dir =
        QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR) + QStringLiteral("/notificationclick");
    QDir().mkpath(dir);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void TestNotificationClick::clickStartsTheBrowser()
{
    // Two photos indexed earlier, without a notification server, so nothing stands.
    addPhoto(1);
    addPhoto(2);
    {
        const auto server = std::move(m_server);
    }
    startAgent();
    waitForAgentEnd();
    QCOMPARE(photoRowCount(databasePath()), 2);

    m_server = std::make_unique<RecordingNotificationServer>();
    for (int n = 3; n <= 5; ++n)
        addPhoto(n);
    startAgent();
    const auto notification = waitForNotify(1);
    QCOMPARE(notification.summary, QStringLiteral("3 new photos"));
    QTest::qWait(5000); // the agent of old would have ended by now
    QCOMPARE(m_agent->state(), QProcess::Running);
    QCOMPARE(ownerPid(browserName), 0);
    m_server->click(notification.id);

    // The bus starts the browser, not the agent; it takes the URL and selects the three newest,
    // which are the three new photos.
    const qint64 agentPid = m_agent->processId();
    QTRY_VERIFY_WITH_TIMEOUT(
        theBus->log().contains(QStringLiteral("selectEntitiesWithIndexSet 0 3")), 60000);
    const qint64 browser = ownerPid(browserName);
    QVERIFY(browser > 0);
    QVERIFY(parentPid(browser) != agentPid);
    waitForAgentEnd();
    QCOMPARE(ownerPid(browserName), browser); // it stays when the agent ends
    QVERIFY(m_server->standing().isEmpty());
    const QString agentLog = QString::fromUtf8(m_agent->readAll());
    QVERIFY2(agentLog.contains(QStringLiteral("glimmerfoldd will handle notification.")),
             qPrintable(agentLog));
    QTest::qWait(1500); // painted, with its thumbnails
    saveScreenshot(QStringLiteral("started-by-click"));
}

void TestNotificationClick::clickReachesTheRunningBrowser()
{
    addPhoto(1);
    m_browser = std::make_unique<QProcess>();
    m_browser->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_browser.get(), &QProcess::readyRead, this,
            [this] { m_browserOutput += m_browser->readAll(); });
    m_browser->start(QStringLiteral(GLIMMERFOLD_EXECUTABLE));
    QVERIFY(m_browser->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(ownerPid(browserName), m_browser->processId(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(photoRowCount(databasePath()), 1, 30000); // its own first scan

    addPhoto(2);
    addPhoto(3);
    startAgent();
    // The browser's own notification of its first scan may stand as well.
    const auto agentsNotification = [this] {
        for (const auto &notification : m_server->notifications())
            if (notification.summary == QLatin1String("2 new photos"))
                return notification;
        return RecordingNotificationServer::Notification{};
    };
    QTRY_VERIFY_WITH_TIMEOUT(agentsNotification().id != 0, 60000);
    const auto notification = agentsNotification();
    m_browserOutput.clear();
    m_server->click(notification.id);
    waitForAgentEnd();
    QTRY_VERIFY_WITH_TIMEOUT(m_browserOutput.contains("selectEntitiesWithIndexSet 0 2"), 30000);
    QVERIFY(m_browserOutput.contains("bringToFront"));
    QCOMPARE(ownerPid(browserName), m_browser->processId()); // no second browser
    QTest::qWait(1000);
    saveScreenshot(QStringLiteral("running-browser-forward"));
}

void TestNotificationClick::dismissalEndsTheRun()
{
    addPhoto(1);
    startAgent();
    const auto notification = waitForNotify(1);
    QTest::qWait(3000); // past the settling after the scan
    QCOMPARE(m_agent->state(), QProcess::Running);
    const qint64 dismissedAt = m_clock.elapsed();
    m_server->dismiss(notification.id);
    waitForAgentEnd();
    QVERIFY2(
        m_agentEndedAt - dismissedAt < 1000,
        qPrintable(
            QStringLiteral("ended %1 ms after the dismissal").arg(m_agentEndedAt - dismissedAt)));
    QCOMPARE(ownerPid(browserName), 0); // nothing opened
}

void TestNotificationClick::nobodyActsUntilTheBound()
{
    writePreferences(4);
    addPhoto(1);
    startAgent();
    const auto notification = waitForNotify(1);
    const qint64 postedAt = m_clock.elapsed();
    waitForAgentEnd();
    QVERIFY(m_agentEndedAt - postedAt >= 3500);
    QCOMPARE(m_server->closed(), QList<uint>{notification.id});
    QVERIFY(m_server->standing().isEmpty());
    QCOMPARE(ownerPid(browserName), 0);
}

void TestNotificationClick::photoArrivingWhileWaitingUpdatesInPlace()
{
    addPhoto(1);
    addPhoto(2);
    startAgent();
    const auto first = waitForNotify(1);
    QCOMPARE(first.summary, QStringLiteral("2 new photos"));
    QTest::qWait(2500); // the first pass is over; the agent waits
    addPhoto(3);        // a sub-folder of its own
    const auto second = waitForNotify(2);
    QCOMPARE(second.summary, QStringLiteral("3 new photos"));
    QCOMPARE(second.replacesId, first.id);
    // Into an existing sub-folder: the desktop would not even start an agent for this one.
    QVERIFY(PhotoFactory::writeJpeg(photoFolder() + QStringLiteral("/asset00001/IMG_9.JPG"),
                                    QSize(160, 120)));
    const auto third = waitForNotify(3);
    QCOMPARE(third.summary, QStringLiteral("4 new photos"));
    QCOMPARE(m_server->standing().size(), 1);
    QCOMPARE(m_server->standing().first().id, first.id);
    QCOMPARE(photoRowCount(databasePath()), 4);
    m_server->dismiss(first.id);
    waitForAgentEnd();
}

void TestNotificationClick::laterRunReplacesWhatAnEndedRunLeft()
{
    addPhoto(1);
    addPhoto(2);
    startAgent();
    const auto first = waitForNotify(1);
    // The run ends without closing its notification, as a run that is killed does.
    QTest::qWait(1000);
    ::kill(pid_t(m_agent->processId()), SIGKILL);
    QVERIFY(m_agent->waitForFinished());
    QCOMPARE(m_server->standing().size(), 1);

    addPhoto(3);
    startAgent();
    const auto second = waitForNotify(2);
    // In place of the one left behind, counting its photos too: they were never answered.
    QCOMPARE(second.replacesId, first.id);
    QCOMPARE(second.summary, QStringLiteral("3 new photos"));
    QCOMPARE(m_server->standing().size(), 1);
    m_server->click(second.id);
    QTRY_VERIFY_WITH_TIMEOUT(
        theBus->log().contains(QStringLiteral("selectEntitiesWithIndexSet 0 3")), 60000);
    waitForAgentEnd();

    // A third run without new photos finds nothing left standing, and posts nothing.
    startAgent();
    waitForAgentEnd();
    QCOMPARE(m_server->notifications().size(), 2);
    QVERIFY(m_server->standing().isEmpty());
}

void TestNotificationClick::waitingRunHoldsNoDatabaseAndSleeps()
{
    addPhoto(1);
    startAgent();
    waitForNotify(1);
    QTest::qWait(3000); // the first pass and its settling are over
    const qint64 pid = m_agent->processId();
    const QFileInfo database(databasePath());
    for (const QFileInfo &fd :
         QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System)) {
        const QString target = fd.symLinkTarget();
        QVERIFY2(!target.startsWith(database.absoluteFilePath()), qPrintable(target));
    }
    // No timer polls: the process's CPU time stands still while nothing changes.
    const auto cpuTicks = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return qint64(-1);
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime + stime
    };
    const qint64 before = cpuTicks();
    QTest::qWait(3000);
    QCOMPARE(cpuTicks(), before);
    m_server->dismiss(m_server->standing().first().id);
    waitForAgentEnd();
}

int main(int argc, char *argv[])
{
    // The bus comes first: the application reaches for the session bus as it starts.
    PrivateBus bus;
    const QString home = platform::homeDirectoryFromUserDatabase();
    if (!qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME") && bus.start(home)) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
        theBus = &bus;
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        TestNotificationClick test;
        status = QTest::qExec(&test, argc, argv);
    }
    bus.stop();
    return status;
}

#include "tst_notificationclick.moc"
