// Runs the real agent program against a home folder of its own, on a session bus of its own with a
// recording notification server and a listener for the notifications between the programs.
#include "common/PhotoFactory.h"
#include "common/PhotoRows.h"
#include "common/RecordingNotificationServer.h"
#include "photolibrary/RecordingDelegate.h"

#include "agent/GFLaunchAgentHelper.h"
#include "agent/PropertyList.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "platform/DBusDistributedNotificationCenter.h"
#include "platform/UserDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// One name heard from the listener, stamped with m_clock so tests can compare its time with the
// agent's exit or with the server's notifications.
struct Posted
{
    QString name;
    qint64 at; // milliseconds since the run started
};

} // namespace

// Each test slot is one run scenario. init rebuilds the home folders and gives each test a fresh
// notification server and listener. runAgent runs the agent to its end and stores its exit time
// and standard error in the members below for the checks.
class TestAgentRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void noNewPhotos();
    void threeNewPhotos();
    void browserMissing();
    void photoArrivingDuringTheRun();
    void chosenFolderIsScannedDeepAndItsFoldersWatched();
    void waitingRunLeavesAFolderThatIsNoLongerChosen();
    void brokenPhotosDoNotStopTheRun();
    void feedNeverFollowsALink_data();
    void feedNeverFollowsALink();
    void feedIsRewrittenWholeOnEveryRun();
    void unusableDatabaseAnnouncesNothing_data();
    void unusableDatabaseAnnouncesNothing();
    void fullDiskAnnouncesOnlyStoredPhotos_data();
    void fullDiskAnnouncesOnlyStoredPhotos();
    void hangingApplicationSearchKeepsTheLaunchAgent();
    void relativeDataHomeIsIgnored();
    void storedButUnannouncedPhotosAreAnnouncedNextRun();
    void refusedNotificationIsLogged();
    void logTexts_data();
    void logTexts();
    void cleanup();

private:
    // The folder the agent scans unless a test chooses another one; addPhoto puts each asset in
    // its own sub-folder here.
    QString photoFolder() const
    {
        return m_home +
               QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub");
    }
    // The data folder the agent uses, because runAgent removes XDG_DATA_HOME from its environment.
    QString dataFolder() const { return m_home + QStringLiteral("/.local/share"); }
    QString feedFolder() const
    {
        return dataFolder() + QStringLiteral("/me.tessaly.glimmerfold.shared/Entities");
    }
    QString databasePath() const
    {
        return dataFolder() +
               QStringLiteral("/me.tessaly.glimmerfold/me.tessaly.glimmerfold.db.sqlite3");
    }
    void installBrowserEntry();
    // Mounts a file system of its own over `folder` for the current test, in the test's private
    // mount namespace; false where that is refused.
    bool mountOver(const QString &folder, const QString &options);
    QStringList postedNames() const;
    // The summary a notification for `count` new photos shows.
    static QString summaryFor(int count);
    QString addPhoto(const QString &asset, int day, const QColor &colour = QColor(70, 130, 180));
    // Runs the agent to its end; `whenScanStarts` runs when it announces its scan.
    void runAgent(const std::function<void()> &whenScanStarts = {});

    // Taken from the user database, not $HOME. init deletes its Library, Applications and .local
    // folders on every test, which is why initTestCase skips outside a private home.
    QString m_home;
    // An empty folder passed as XDG_DATA_DIRS, so the agent sees no system-wide desktop entries.
    std::unique_ptr<QTemporaryDir> m_noSystemData;
    std::unique_ptr<RecordingNotificationServer> m_server;
    std::unique_ptr<platform::DBusDistributedNotificationCenter> m_listener;
    QList<Posted> m_posted;
    // Times at which the server received a notification, appended through a queued connection
    // while runAgent waits.
    QList<qint64> m_notifiedAt;
    QString m_log;
    // Time on m_clock when the agent's process was first seen not running.
    qint64 m_exitedAt = 0;
    QElapsedTimer m_clock;
    // Folders mounted over by mountOver; cleanup unmounts them in reverse order.
    QStringList m_mounts;
    // The agent to run and what to run it under; reset for every test.
    QString m_agentExecutable;
    // Program and arguments placed in front of the agent's executable; when empty, the agent is
    // started directly.
    QStringList m_agentWrapper;
    QProcessEnvironment m_agentEnvironment; // added to the run's environment
    QString m_agentWorkingFolder;
};

void TestAgentRun::initTestCase()
{
    // The tests wipe folders under the account's real home, so they run only where that home is
    // private to the test run.
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME"))
        QSKIP("needs a private home folder (see tests/with-private-home.sh)");
    m_home = platform::homeDirectoryFromUserDatabase();
    m_noSystemData = std::make_unique<QTemporaryDir>();
}

void TestAgentRun::init()
{
    // Removes what an earlier test left behind: photos, the fake browser bundle, and the data
    // folder with the database and the feed.
    QDir(m_home + QStringLiteral("/Library")).removeRecursively();
    QDir(m_home + QStringLiteral("/Applications")).removeRecursively();
    QDir(m_home + QStringLiteral("/.local")).removeRecursively();
    QDir().mkpath(photoFolder());
    // A run stays while its notification stands; these runs need not wait for a click.
    QDir().mkpath(m_home + QStringLiteral("/.config"));
    // A one-second lifetime keeps each run short; tests that need a longer one rewrite this file.
    QVERIFY(
        PhotoFactory::writeBytes(m_home + QStringLiteral("/.config/me.tessaly.glimmerfold.conf"),
                                 "[General]\nNotificationLifetime=1\n"));
    m_listener.reset();
    m_server.reset(); // gives up the service name before the next server claims it
    m_server = std::make_unique<RecordingNotificationServer>();
    QVERIFY(m_server->isRegistered());
    // A new listener on the session bus for each test, so names posted in one test are never
    // counted in the next.
    m_listener = std::make_unique<platform::DBusDistributedNotificationCenter>(
        QDBusConnection::sessionBus());
    m_agentExecutable = QStringLiteral(FRESHFRAMES_EXECUTABLE);
    m_agentWrapper.clear();
    m_agentEnvironment.clear();
    m_agentWorkingFolder = m_home;
    m_posted.clear();
    m_notifiedAt.clear();
    m_log.clear();
    // Every name posted between the programs is recorded with the time elapsed since runAgent
    // started the clock.
    connect(m_listener.get(), &platform::DistributedNotificationCenter::received, this,
            [this](const QString &name) {
                m_posted.append({name, m_clock.elapsed()});
            });
    // Queued, so the time is taken when the event loop delivers the signal during runAgent's wait.
    connect(
        m_server.get(), &RecordingNotificationServer::notified, this,
        [this] { m_notifiedAt.append(m_clock.elapsed()); }, Qt::QueuedConnection);
}

void TestAgentRun::cleanup()
{
    // Unmounts the newest mount first, so a mount stacked over an earlier one comes off before it.
    while (!m_mounts.isEmpty())
        QProcess::execute(QStringLiteral("umount"), {m_mounts.takeLast()});
}

bool TestAgentRun::mountOver(const QString &folder, const QString &options)
{
    // The mount point must exist; mkpath also creates the folders above it.
    QDir().mkpath(folder);
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                 QStringLiteral("glimmerfold-test"), folder});
    // Allows mount one minute. A timeout, a crash or a non-zero exit code all count as refusal,
    // which the callers turn into a skip.
    if (!mount.waitForFinished(60000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0)
        return false;
    m_mounts.append(folder);
    return true;
}

QStringList TestAgentRun::postedNames() const
{
    QStringList names;
    for (const Posted &posted : m_posted)
        names << posted.name;
    return names;
}

QString TestAgentRun::summaryFor(int count)
{
    // For example, 1 gives "1 new photo" and 6 gives "6 new photos".
    return count == 1 ? QStringLiteral("1 new photo") : QStringLiteral("%1 new photos").arg(count);
}

// Makes the browser look installed: an executable program inside a bundle, plus a desktop entry in
// the data folder named after the browser's identifier.
void TestAgentRun::installBrowserEntry()
{
    // The desktop lists an application only while its program exists.
    const QString program =
        m_home + QStringLiteral("/Applications/Glimmerfold.app/Contents/MacOS/Glimmerfold");
    QDir().mkpath(QFileInfo(program).absolutePath());
    PhotoFactory::writeBytes(program, "#!/bin/sh\n");
    // Adds the owner's execute bit, so the entry's program counts as runnable.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    QDir().mkpath(dataFolder() + QStringLiteral("/applications"));
    QFile entry(dataFolder() + QStringLiteral("/applications/me.tessaly.glimmerfold.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // The %u field code lets the entry accept a URL as its argument.
    entry.write("[Desktop Entry]\nType=Application\nName=Glimmerfold\nExec=" +
                QFile::encodeName(program) + " %u\n");
}

// Each photo gets the EXIF digitised date 2017-03-01 10:00 plus `day` days, and a file name ending
// in that day. For example, day 3 gives IMG_3.JPG dated 2017-03-04.
QString TestAgentRun::addPhoto(const QString &asset, int day, const QColor &colour)
{
    QDir(photoFolder()).mkpath(asset);
    const QString path = QStringLiteral("%1/%2/IMG_%3.JPG").arg(photoFolder(), asset).arg(day);
    PhotoFactory::Exif exif;
    exif.dateTimeDigitized =
        PhotoFactory::exifDate(QDateTime(QDate(2017, 3, 1), QTime(10, 0)).addDays(day));
    PhotoFactory::writeJpeg(path, QSize(320, 240), exif, colour);
    return path;
}

void TestAgentRun::runAgent(const std::function<void()> &whenScanStarts)
{
    QProcess agent;
    // Starts from this process's environment with the XDG homes removed, so the agent falls back
    // to folders under m_home. m_agentEnvironment is applied last and may set them again.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                       m_noSystemData->path()); // only this home's applications
    for (const QString &name : m_agentEnvironment.keys())
        environment.insert(name, m_agentEnvironment.value(name));
    agent.setProcessEnvironment(environment);
    agent.setWorkingDirectory(m_agentWorkingFolder);
    // The local process is the connection's context, so the connection goes away when runAgent
    // returns. whenScanStarts, captured by reference, lives just as long.
    if (whenScanStarts) {
        connect(m_listener.get(), &platform::DistributedNotificationCenter::received, &agent,
                [&](const QString &name) {
                    if (name == QLatin1String("GlimmerfoldScanWillStart"))
                        whenScanStarts();
                });
    }
    // Started just before the process, so Posted::at, m_notifiedAt and m_exitedAt all measure from
    // the same zero.
    m_clock.start();
    if (m_agentWrapper.isEmpty())
        agent.start(m_agentExecutable);
    else
        agent.start(m_agentWrapper.first(), m_agentWrapper.mid(1) << m_agentExecutable);
    QVERIFY(agent.waitForStarted());
    // Spins the event loop while it polls, so the listener and server slots run during the agent's
    // run; the limit is one minute.
    QTRY_VERIFY_WITH_TIMEOUT(agent.state() == QProcess::NotRunning, 60000);
    m_exitedAt = m_clock.elapsed();
    m_log = QString::fromUtf8(agent.readAllStandardError());
    // The agent's standard error is printed before the comparison fails, so the failure shows what
    // the agent wrote.
    if (agent.exitStatus() != QProcess::NormalExit)
        qWarning().noquote() << "The agent ended abnormally; what it wrote:\n" << m_log;
    QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
    QCOMPARE(agent.exitCode(), 0);
    QTest::qWait(100); // the last signals on their way
}

void TestAgentRun::noNewPhotos()
{
    installBrowserEntry();
    runAgent();
    QStringList names;
    // Only the names are compared, in the order they arrived.
    for (const Posted &posted : std::as_const(m_posted))
        names << posted.name;
    QCOMPARE(names, (QStringList{QStringLiteral("GlimmerfoldScanWillStart"),
                                 QStringLiteral("GlimmerfoldNoNewEntitiesAvailable")}));
    QCOMPARE(m_server->notifications().size(), 0);
    // The run must stay at least 1.8 seconds after its last announcement before it exits; on
    // failure the message shows the measured gap.
    QVERIFY2(m_exitedAt - m_posted.last().at >= 1800,
             qPrintable(QString::number(m_exitedAt - m_posted.last().at)));
    QVERIFY(m_log.contains(QStringLiteral("glimmerfoldd starting (")));
    // With the browser entry installed, the run must not touch the launch agent.
    QVERIFY(!m_log.contains(QStringLiteral("uninstall")));
}

void TestAgentRun::threeNewPhotos()
{
    installBrowserEntry();
    // The photos are added out of date order, so the feed's order must come from the EXIF dates,
    // not from the order of the scan.
    addPhoto(QStringLiteral("first"), 1);
    addPhoto(QStringLiteral("newest"), 3, Qt::red);
    addPhoto(QStringLiteral("second"), 2);
    runAgent();

    QCOMPARE(m_server->notifications().size(), 1);
    const auto notification = m_server->notifications().first();
    QCOMPARE(notification.summary, QStringLiteral("3 new photos"));
    QVERIFY(!notification.image.isNull());
    // The sample is taken from the centre pixel of the preview image.
    const QColor preview = notification.image.pixelColor(notification.image.width() / 2,
                                                         notification.image.height() / 2);
    // Only the day-3 photo is red; the others are steel blue. A high red and a low blue component
    // therefore show that the preview is the newest photo.
    QVERIFY2(preview.red() > 200 && preview.blue() < 60,
             qPrintable(preview.name())); // the newest photo

    const auto newEntities = std::find_if(m_posted.begin(), m_posted.end(), [](const Posted &p) {
        return p.name == QLatin1String("GlimmerfoldNewEntitiesAvailable");
    });
    QVERIFY(newEntities != m_posted.end());
    // The new-entities announcement must follow the server's first notification by at least 0.9
    // seconds.
    QVERIFY2(newEntities->at - m_notifiedAt.first() >= 900,
             qPrintable(QString::number(newEntities->at - m_notifiedAt.first())));

    const QString feed = dataFolder() + QStringLiteral("/me.tessaly.glimmerfold.shared/Entities");
    QStringList files = QDir(feed).entryList(QDir::Files, QDir::Name);
    // The feed lists the newest photo first, each name prefixed with its position: IMG_3 (day 3)
    // is 0 and IMG_1 (day 1) is 2.
    QCOMPARE(files, (QStringList{QStringLiteral("0@IMG_3.JPG"), QStringLiteral("1@IMG_2.JPG"),
                                 QStringLiteral("2@IMG_1.JPG")}));
    QCOMPARE(
        photoRowCount(dataFolder() +
                      QStringLiteral("/me.tessaly.glimmerfold/me.tessaly.glimmerfold.db.sqlite3")),
        3);
}

void TestAgentRun::browserMissing()
{
    // No browser entry is installed, so the run must find the browser missing and delete the
    // launch agent's property list.
    QVERIFY(agent::GFLaunchAgentHelper::installLaunchAgent());
    QVERIFY(QFile::exists(agent::GFLaunchAgentHelper::plistPath()));
    runAgent();
    QVERIFY(!QFile::exists(agent::GFLaunchAgentHelper::plistPath()));
    QVERIFY(
        m_log.contains(QStringLiteral("Did not find host application via its bundle identifier.")));
    QVERIFY(m_log.contains(QStringLiteral("Will uninstall launch agent.")));
    QVERIFY(m_log.contains(QStringLiteral("Did try to uninstall launch agent with success: YES")));
}

void TestAgentRun::photoArrivingDuringTheRun()
{
    installBrowserEntry();
    // 400 photos make the scan last long enough for a photo written when it starts to arrive
    // mid-run. The days repeat over 0 to 299 through i % 300.
    const int before = 400;
    for (int i = 0; i < before; ++i)
        addPhoto(QStringLiteral("a%1").arg(i, 4, 10, QLatin1Char('0')), i % 300);
    bool written = false;
    runAgent([&] {
        // Into a sub-folder that already exists: the desktop would not start the agent for it.
        addPhoto(QStringLiteral("a0000"), 500);
        written = true;
    });
    // Checks that the callback actually ran, so the count below really includes a photo written
    // during the run.
    QVERIFY(written);
    QCOMPARE(m_server->notifications().size(), 1);
    QCOMPARE(m_server->notifications().first().summary,
             QStringLiteral("%1 new photos").arg(before + 1));
    QCOMPARE(
        photoRowCount(dataFolder() +
                      QStringLiteral("/me.tessaly.glimmerfold/me.tessaly.glimmerfold.db.sqlite3")),
        before + 1);
}

void TestAgentRun::chosenFolderIsScannedDeepAndItsFoldersWatched()
{
    installBrowserEntry();
    // A folder other than the default one, chosen through PhotoFolder in the configuration file.
    const QString camera = m_home + QStringLiteral("/Pictures/Camera");
    QDir(camera).removeRecursively();
    QVERIFY(PhotoFactory::writeBytes(
        m_home + QStringLiteral("/.config/me.tessaly.glimmerfold.conf"),
        "[General]\nNotificationLifetime=1\nPhotoFolder=" + QFile::encodeName(camera) + "\n"));
    const auto write = [&](const QString &relative, int day) {
        const QString path = camera + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        PhotoFactory::Exif exif;
        exif.dateTimeDigitized =
            PhotoFactory::exifDate(QDateTime(QDate(2017, 3, 1), QTime(10, 0)).addDays(day));
        QVERIFY(PhotoFactory::writeJpeg(path, QSize(64, 48), exif));
    };
    // The counts below expect the top file and the files one, two and three levels down to be
    // scanned. The hidden folder's file and the nine-level-deep file are not expected to be
    // counted.
    write(QStringLiteral("top.jpg"), 1);
    write(QStringLiteral("2016/a.jpg"), 2);
    write(QStringLiteral("2017/05/b.jpg"), 3);
    write(QStringLiteral("2018/06/01/c.jpg"), 4);
    write(QStringLiteral(".thumbnails/t.jpg"), 9);
    write(QStringLiteral("1/2/3/4/5/6/7/8/9/too-deep.jpg"), 9);
    // Installing the launch agent before the run already lists the deepest existing folder among
    // its WatchPaths.
    QVERIFY(agent::GFLaunchAgentHelper::installLaunchAgent());
    const auto watchedBefore = agent::PropertyList::read(agent::GFLaunchAgentHelper::plistPath());
    QVERIFY(watchedBefore);
    QVERIFY(watchedBefore->value(QStringLiteral("WatchPaths"))
                .toStringList()
                .contains(camera + QStringLiteral("/2018/06/01")));

    runAgent([&] {
        // Into a folder that exists, and into one that appears during the run.
        write(QStringLiteral("2017/05/during.jpg"), 5);
        write(QStringLiteral("2019/01/new-folder.jpg"), 6);
    });
    QCOMPARE(m_server->notifications().size(), 1);
    // Six photos: the four reachable files written before the run and the two written during it.
    QCOMPARE(m_server->notifications().first().summary, summaryFor(6));
    QCOMPARE(photoRowCount(databasePath()), 6);
    QStringList feed = QDir(feedFolder()).entryList(QDir::Files, QDir::Name);
    // new-folder.jpg (day 6) is the newest, so it is at position 0; top.jpg (day 1) is the oldest,
    // so it is at position 5.
    QCOMPARE(feed.first(), QStringLiteral("0@new-folder.jpg"));
    QCOMPARE(feed.last(), QStringLiteral("5@top.jpg"));

    // The launch agent watches the folder that appeared, so a photo written into it later starts
    // the next run.
    const auto watched = agent::PropertyList::read(agent::GFLaunchAgentHelper::plistPath());
    QVERIFY(watched);
    const QStringList paths = watched->value(QStringLiteral("WatchPaths")).toStringList();
    QVERIFY(paths.contains(camera));
    QVERIFY(paths.contains(camera + QStringLiteral("/2019/01")));
    QVERIFY(!paths.contains(camera + QStringLiteral("/.thumbnails")));
}

void TestAgentRun::waitingRunLeavesAFolderThatIsNoLongerChosen()
{
    installBrowserEntry();
    const QString old = m_home + QStringLiteral("/Pictures/Old");
    QDir(old).removeRecursively();
    // The photo folder has an existing sub-folder, so the run has a folder to watch while its
    // notification stands.
    QDir().mkpath(old + QStringLiteral("/2020"));
    const QString preferences = m_home + QStringLiteral("/.config/me.tessaly.glimmerfold.conf");
    // A notification that stands long: the run waits and watches its folder meanwhile.
    QVERIFY(PhotoFactory::writeBytes(
        preferences,
        "[General]\nNotificationLifetime=60\nPhotoFolder=" + QFile::encodeName(old) + "\n"));
    QVERIFY(PhotoFactory::writeJpeg(old + QStringLiteral("/2020/a.jpg"), QSize(32, 24)));
    bool moved = false;
    // On the first notification only, the preferences switch to another folder and a second photo
    // is written into the old one. The run must then drop the old folder instead of scanning b.jpg
    // or waiting out the 60-second lifetime.
    connect(
        m_server.get(), &RecordingNotificationServer::notified, this,
        [&] {
            if (moved)
                return;
            moved = true;
            // The browser names another folder; then a photo arrives in the old one.
            PhotoFactory::writeBytes(preferences,
                                     "[General]\nNotificationLifetime=60\nPhotoFolder=" +
                                         QFile::encodeName(m_home) + "/Other\n");
            PhotoFactory::writeJpeg(old + QStringLiteral("/2020/b.jpg"), QSize(32, 24));
        },
        Qt::QueuedConnection);
    runAgent();
    QVERIFY(moved);
    // Thirty seconds is well below the 60-second lifetime, so passing shows the run stopped
    // waiting early.
    QVERIFY2(m_exitedAt < 30000, "the run waited for its notification's whole lifetime");
    QVERIFY2(m_log.contains(QStringLiteral("this run scans it no more")), qPrintable(m_log));
    // Only a.jpg is stored; b.jpg arrived after the folder was no longer chosen.
    QCOMPARE(photoRowCount(databasePath()), 1);
    QCOMPARE(m_server->notifications().size(), 1);
}

void TestAgentRun::brokenPhotosDoNotStopTheRun()
{
    installBrowserEntry();
    addPhoto(QStringLiteral("good1"), 1);
    addPhoto(QStringLiteral("good2"), 2);
    const auto write = [&](const QString &relative, const QByteArray &bytes) {
        QDir(photoFolder()).mkpath(QFileInfo(relative).path());
        QVERIFY(PhotoFactory::writeBytes(photoFolder() + QLatin1Char('/') + relative, bytes));
    };
    // Four broken files: an empty one, a JPEG cut to 300 bytes, 5000 non-image bytes, and a JPEG
    // that declares 40000×40000 pixels.
    write(QStringLiteral("empty/zero.jpg"), QByteArray());
    write(QStringLiteral("cut/short.jpg"), PhotoFactory::jpegBytes(QSize(640, 480)).left(300));
    write(QStringLiteral("noise/noise.png"), QByteArray(5000, '\x42'));
    write(QStringLiteral("bomb/bomb.jpg"), PhotoFactory::jpegDeclaring(QSize(40000, 40000)));
    runAgent();
    QCOMPARE(m_server->notifications().size(), 1);
    // The summary counts all six files, while the check below expects only the two good photos to
    // reach the feed under their IMG_ names.
    QCOMPARE(m_server->notifications().first().summary, QStringLiteral("6 new photos"));
    const QStringList feed =
        QDir(dataFolder() + QStringLiteral("/me.tessaly.glimmerfold.shared/Entities"))
            .entryList(QDir::Files);
    QVERIFY2(feed.filter(QStringLiteral("@IMG_")).size() == 2,
             qPrintable(feed.join(QLatin1Char(' '))));
}

void TestAgentRun::feedNeverFollowsALink_data()
{
    QTest::addColumn<QString>("link");
    // The link is placed either at the feed folder itself or at its parent group folder.
    QTest::newRow("feed folder") << QStringLiteral("me.tessaly.glimmerfold.shared/Entities");
    QTest::newRow("group container") << QStringLiteral("me.tessaly.glimmerfold.shared");
}

void TestAgentRun::feedNeverFollowsALink()
{
    QFETCH(QString, link);
    installBrowserEntry();
    addPhoto(QStringLiteral("one"), 1);
    const QString victim = m_home + QStringLiteral("/Documents");
    QDir().mkpath(victim + QStringLiteral("/Entities"));
    QVERIFY(PhotoFactory::writeBytes(victim + QStringLiteral("/letter.txt"), "mine"));
    QVERIFY(PhotoFactory::writeBytes(victim + QStringLiteral("/Entities/note.txt"), "mine too"));
    const QString linkPath = dataFolder() + QLatin1Char('/') + link;
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    // The link points at a folder holding the user's own files, with an Entities sub-folder in
    // case the feed path is followed through the link.
    QVERIFY(QFile::link(victim, linkPath));
    runAgent();
    QCOMPARE(m_server->notifications().size(), 1);
    // The linked folder and its Entities sub-folder must still hold exactly the files written
    // here.
    QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("Entities"), QStringLiteral("letter.txt")}));
    QCOMPARE(QDir(victim + QStringLiteral("/Entities"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("note.txt")});
    // The agent must log that it skipped the feed and name the link's path.
    QVERIFY2(
        m_log.contains(QStringLiteral("The widget feed was not written: '%1' is a symbolic link.")
                           .arg(linkPath)),
        qPrintable(m_log));
    // The linked folder lives outside the folders that init wipes, so it is removed here.
    QDir(victim).removeRecursively();
}

void TestAgentRun::feedIsRewrittenWholeOnEveryRun()
{
    installBrowserEntry();
    addPhoto(QStringLiteral("one"), 1);
    // A name as long as a file name may be: with its position in front it no longer fits.
    const QString longName = QStringLiteral("IMG_%1.JPG").arg(QString(247, QLatin1Char('x')));
    QDir(photoFolder()).mkpath(QStringLiteral("long"));
    PhotoFactory::Exif exif;
    exif.dateTimeDigitized = PhotoFactory::exifDate(QDateTime(QDate(2017, 3, 9), QTime(10, 0)));
    QVERIFY(PhotoFactory::writeJpeg(photoFolder() + QStringLiteral("/long/") + longName,
                                    QSize(320, 240), exif, Qt::green));
    runAgent();
    // The expected feed name drops two x's to stay at 255 characters: "0@IMG_" plus 245 x's plus
    // ".JPG".
    const QString shortened = QStringLiteral("0@IMG_%1.JPG").arg(QString(245, QLatin1Char('x')));
    QCOMPARE(shortened.size(), 255);
    const QStringList whole{shortened, QStringLiteral("1@IMG_1.JPG")};
    QCOMPARE(QDir(feedFolder()).entryList(QDir::Files, QDir::Name), whole);

    // What a run ended half-way leaves behind: a partial feed and its unfinished new one.
    QVERIFY(QFile::remove(feedFolder() + QLatin1Char('/') + shortened));
    // A file the first run never wrote, as an interrupted run might leave behind.
    QVERIFY(PhotoFactory::writeBytes(feedFolder() + QStringLiteral("/7@stale.JPG"), "stale"));
    // A hidden folder beside Entities with a partial copy, standing for an unfinished new feed.
    const QString staging =
        dataFolder() + QStringLiteral("/me.tessaly.glimmerfold.shared/.Entities-Ab12Cd");
    QDir().mkpath(staging);
    QVERIFY(PhotoFactory::writeBytes(staging + QStringLiteral("/0@IMG_1.JPG"), "partial"));
    runAgent();                                    // nothing new
    QCOMPARE(m_server->notifications().size(), 1); // the first run's
    // With nothing new, the second run must still restore the first run's exact file set: the
    // removed file back and the stale file gone.
    QCOMPARE(QDir(feedFolder()).entryList(QDir::Files, QDir::Name), whole);
    // The staging folder must be gone as well, leaving only Entities in the shared folder.
    QCOMPARE(QDir(dataFolder() + QStringLiteral("/me.tessaly.glimmerfold.shared"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Entities")});
}

void TestAgentRun::unusableDatabaseAnnouncesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // Each row pairs a way of breaking the database with text its error must contain in the log.
    QTest::newRow("database is a folder")
        << QStringLiteral("database folder") << QStringLiteral("unable to open database file");
    QTest::newRow("lock is a folder")
        << QStringLiteral("lock folder") << QStringLiteral("Is a directory");
    QTest::newRow("folder is read-only")
        << QStringLiteral("read-only") << QStringLiteral("Read-only file system");
    QTest::newRow("no folder for it")
        << QStringLiteral("no folder")
        << QStringLiteral("Unable to find or create application support directory");
}

void TestAgentRun::unusableDatabaseAnnouncesNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    installBrowserEntry();
    addPhoto(QStringLiteral("one"), 1);
    addPhoto(QStringLiteral("two"), 2);
    const QString folder = QFileInfo(databasePath()).absolutePath();
    // Each fault makes the database unusable in its own way, before the run starts.
    if (fault == QLatin1String("database folder"))
        QVERIFY(QDir().mkpath(databasePath()));
    else if (fault == QLatin1String("lock folder"))
        QVERIFY(QDir().mkpath(databasePath() + QStringLiteral(".lock")));
    else if (fault == QLatin1String("read-only") &&
             !mountOver(folder, QStringLiteral("ro,size=64k,mode=0755")))
        QSKIP("this machine cannot mount a file system for the test");
    else if (fault == QLatin1String("no folder"))
        QVERIFY(PhotoFactory::writeBytes(folder, "a file where the folder belongs"));

    runAgent();
    QCOMPARE(m_server->notifications().size(), 0);
    // The run still announces its start, and then announces that nothing new is available.
    QCOMPARE(postedNames(), (QStringList{QStringLiteral("GlimmerfoldScanWillStart"),
                                         QStringLiteral("GlimmerfoldNoNewEntitiesAvailable")}));
    QVERIFY2(m_log.contains(QStringLiteral("The scan stopped: there is no usable database (")),
             qPrintable(m_log));
    QVERIFY2(m_log.contains(reason), qPrintable(m_log));
    // Nor did it fall back to a database of its own elsewhere.
    const QStringList databases{QStringLiteral("*.sqlite3")};
    QCOMPARE(QDir(dataFolder()).entryList(databases, QDir::Files), QStringList());
    QCOMPARE(QDir(m_home).entryList(databases, QDir::Files), QStringList());
}

void TestAgentRun::fullDiskAnnouncesOnlyStoredPhotos_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("photos");
    // Both sizes are too small to hold rows for all the photos, so the stored count must fall
    // short.
    QTest::newRow("64 KB") << QStringLiteral("64k") << 120;
    QTest::newRow("400 KB") << QStringLiteral("400k") << 3000;
}

void TestAgentRun::fullDiskAnnouncesOnlyStoredPhotos()
{
    QFETCH(QString, size);
    QFETCH(int, photos);
    installBrowserEntry();
    if (!mountOver(QFileInfo(databasePath()).absolutePath(),
                   QStringLiteral("size=%1,mode=0755").arg(size)))
        QSKIP("this machine cannot mount a file system for the test");
    for (int i = 0; i < photos; ++i) {
        const QString asset = QStringLiteral("asset%1").arg(i, 4, 10, QLatin1Char('0'));
        QDir(photoFolder()).mkpath(asset);
        QVERIFY(PhotoFactory::writeJpeg(
            QStringLiteral("%1/%2/IMG_%3.JPG").arg(photoFolder(), asset).arg(i), QSize(16, 12)));
    }
    runAgent();
    // A negative row count is treated as 0 stored.
    const int stored = std::max(0, photoRowCount(databasePath()));
    QVERIFY2(stored < photos, qPrintable(QStringLiteral("all %1 stored").arg(stored)));
    // Only committed rows are announced: no notification when none was stored, otherwise one for
    // exactly the stored count.
    if (stored == 0) {
        QCOMPARE(m_server->notifications().size(), 0);
    } else {
        QCOMPARE(m_server->notifications().size(), 1);
        QCOMPARE(m_server->notifications().first().summary, summaryFor(stored));
    }
    QVERIFY2(m_log.contains(QStringLiteral("database or disk is full")), qPrintable(m_log));
}

void TestAgentRun::hangingApplicationSearchKeepsTheLaunchAgent()
{
    // A copy of the agent's bundle whose search tool never answers.
    const QString bundle = m_home + QStringLiteral("/Applications/Freshframes.app");
    QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/Helpers")));
    m_agentExecutable = bundle + QStringLiteral("/Contents/MacOS/Freshframes");
    QVERIFY(QFile::copy(QStringLiteral(FRESHFRAMES_EXECUTABLE), m_agentExecutable));
    const QString search = bundle + QStringLiteral("/Contents/Helpers/glimmerfold-app-search");
    // The helper sleeps for ten minutes, far longer than the 10-second wait the log line below
    // reports.
    QVERIFY(PhotoFactory::writeBytes(search, "#!/bin/sh\nexec sleep 600\n"));
    QFile::setPermissions(search, QFile::permissions(search) | QFileDevice::ExeOwner);

    QVERIFY(agent::GFLaunchAgentHelper::installLaunchAgent());
    runAgent(); // no browser entry: the search decides
    // When the search times out, the host application counts as found, so the launch agent's file
    // stays.
    QVERIFY(QFile::exists(agent::GFLaunchAgentHelper::plistPath()));
    QVERIFY2(m_log.contains(QStringLiteral(
                 "The application search gave no answer within 10 seconds; the host application "
                 "counts as found.")),
             qPrintable(m_log));
    QVERIFY(!m_log.contains(QStringLiteral("Will uninstall launch agent.")));
}

void TestAgentRun::relativeDataHomeIsIgnored()
{
    installBrowserEntry();
    addPhoto(QStringLiteral("one"), 1);
    // A relative data home would be resolved against this working folder if the agent used it.
    m_agentWorkingFolder = m_home + QStringLiteral("/Desktop");
    QVERIFY(QDir().mkpath(m_agentWorkingFolder));
    m_agentEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relative/share"));
    runAgent();
    QCOMPARE(m_server->notifications().size(), 1);
    QCOMPARE(photoRowCount(databasePath()), 1); // in ~/.local/share, as if the variable were unset
    QCOMPARE(QDir(feedFolder()).entryList(QDir::Files), QStringList{QStringLiteral("0@IMG_1.JPG")});
    // Nothing was created under the working folder, so the relative path was never used.
    QVERIFY(!QFileInfo::exists(m_agentWorkingFolder + QStringLiteral("/relative")));
    QDir(m_agentWorkingFolder).removeRecursively();
}

void TestAgentRun::storedButUnannouncedPhotosAreAnnouncedNextRun()
{
    installBrowserEntry();
    // A marker beside the database. Its absence after a run means the stored photos were
    // announced.
    const QString marker = databasePath() + QStringLiteral(".unannounced");
    addPhoto(QStringLiteral("one"), 1);
    runAgent();
    QCOMPARE(m_server->notifications().size(), 1);
    QVERIFY(!QFile::exists(marker)); // announced

    addPhoto(QStringLiteral("two"), 2);
    addPhoto(QStringLiteral("three"), 3);
    {
        // What a run that ends after its commit and before its announcement leaves behind: the
        // rows stored and the marker, but no notification.
        RecordingDelegate delegate;
        // Scans the two new photos straight into the database, without the agent. The rows and the
        // marker now exist, but no notification was posted.
        photolibrary::PSPhotostreamAccess library(
            {photoFolder() + QLatin1Char('/'), databasePath()});
        library.setDelegate(&delegate);
        library.setAnnouncementMarker(marker);
        library.scan();
        // Waits until the delegate has recorded a finished scan with 2 photos.
        delegate.takeUntil(QStringLiteral("scanDidFinish 2"));
    }
    QCOMPARE(photoRowCount(databasePath()), 3);
    QVERIFY(QFile::exists(marker));

    runAgent();
    QCOMPARE(m_server->notifications().size(), 2);
    // The agent's second run announces only the two photos left over, not all three.
    QCOMPARE(m_server->notifications().last().summary, QStringLiteral("2 new photos"));
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(QDir(feedFolder()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("0@IMG_3.JPG"), QStringLiteral("1@IMG_2.JPG"),
                          QStringLiteral("2@IMG_1.JPG")}));
}

void TestAgentRun::refusedNotificationIsLogged()
{
    installBrowserEntry();
    addPhoto(QStringLiteral("one"), 1);
    // The server answers every notification with an error carrying this text.
    m_server->refuseNotifications(QStringLiteral("Do not disturb"));
    runAgent();
    QCOMPARE(m_server->notifications().size(), 0);
    // The log must name both the refused notification's summary and the server's reason.
    QVERIFY2(m_log.contains(
                 QStringLiteral("Could not post the notification \"1 new photo\": Do not disturb")),
             qPrintable(m_log));
}

// The fixed texts of the store, the scan, the load and the agent, each from a real run that calls
// for it. In the expected lines "<db>" stands for the database path and "<photos>" for the photo
// folder.
void TestAgentRun::logTexts_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("expected");
    // Every expected line must appear in the agent's standard error; logTexts builds the scenario
    // named in the first column.
    QTest::newRow("new photos")
        << QStringLiteral("new photos")
        << QStringList{
               QStringLiteral("glimmerfoldd starting ("),
               QStringLiteral("Will attempt to load 20 entries from idx 0 in database."),
               QStringLiteral("Time ellapsed: "),
           };
    QTest::newRow("empty library")
        << QStringLiteral("empty library")
        << QStringList{QStringLiteral("Failed, application database does not exist.")};
    QTest::newRow("browser gone")
        << QStringLiteral("browser gone")
        << QStringList{
               QStringLiteral("Did not find host application via its bundle identifier."),
               QStringLiteral("Will uninstall launch agent."),
               QStringLiteral("Did try to uninstall launch agent with success: YES"),
           };
    QTest::newRow("browser gone, nothing installed")
        << QStringLiteral("browser gone, nothing installed")
        << QStringList{QStringLiteral("Did try to uninstall launch agent with success: NO")};
    QTest::newRow("photo folder missing")
        << QStringLiteral("photo folder missing")
        << QStringList{QStringLiteral("Error while scanning folder, please contact the developer. "
                                      "No such file or directory")};
    QTest::newRow("pipe named like a photo")
        << QStringLiteral("pipe named like a photo")
        << QStringList{QStringLiteral(
               "Skipped a file that is not a regular file: <photos>/pipe/IMG_9.JPG: ")};
    QTest::newRow("unreadable sub-folder")
        << QStringLiteral("unreadable sub-folder")
        << QStringList{QStringLiteral(
               "Skipped a folder that cannot be read: <photos>/locked: Permission denied")};
    QTest::newRow("unreadable database")
        << QStringLiteral("unreadable database")
        << QStringList{
               QStringLiteral(
                   "Failed to open database with message '<db>: file is not a database'."),
               QStringLiteral(
                   "The database '<db>' could not be read; it was kept as '<db>.unreadable-"),
           };
    QTest::newRow("lock is a folder")
        << QStringLiteral("lock is a folder")
        << QStringList{
               QStringLiteral(
                   "Failed to open database with message 'cannot open lock file <db>.lock: "
                   "Is a directory'."),
               QStringLiteral(
                   "The scan stopped: there is no usable database (cannot open lock file "
                   "<db>.lock: Is a directory)."),
           };
    QTest::newRow("no folder for the database")
        << QStringLiteral("no folder for the database")
        << QStringList{
               QStringLiteral("Unable to find or create application support directory:\nError "
                              "Domain=NSCocoaErrorDomain Code=513"),
               QStringLiteral("The scan stopped: there is no usable database (no application "
                              "support folder for it)."),
           };
    // 120 photos of 16×12 pixels against a 64 KB database folder, matching the count that logTexts
    // writes.
    QTest::newRow("disk full") << QStringLiteral("disk full")
                               << QStringList{QStringLiteral(
                                      "The scan's 120 new photos could not be committed (database "
                                      "or disk is full); none was stored.")};
    QTest::newRow("database held by another program")
        << QStringLiteral("database held by another program")
        << QStringList{QStringLiteral("WARNING: Waiting for file access at path "
                                      "'../me.tessaly.glimmerfold.db.sqlite3' for more than 10s (1 "
                                      "blocking PIDs, {(")};
}

void TestAgentRun::logTexts()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, expected);
    const QString folder = QFileInfo(databasePath()).absolutePath();
    // The browser-gone scenarios run without a desktop entry.
    if (!scenario.startsWith(QLatin1String("browser gone")))
        installBrowserEntry();
    if (scenario == QLatin1String("new photos")) {
        addPhoto(QStringLiteral("one"), 1);
        addPhoto(QStringLiteral("two"), 2);
    } else if (scenario == QLatin1String("browser gone")) {
        // Gives the run a launch agent to remove. The "nothing installed" row has none, so the
        // removal reports NO.
        QVERIFY(agent::GFLaunchAgentHelper::installLaunchAgent());
    } else if (scenario == QLatin1String("photo folder missing")) {
        QVERIFY(QDir(photoFolder()).removeRecursively());
    } else if (scenario == QLatin1String("pipe named like a photo")) {
        QVERIFY(QDir(photoFolder()).mkpath(QStringLiteral("pipe")));
        // A named pipe under a JPEG name; mkfifo returns 0 on success.
        QCOMPARE(
            mkfifo(QFile::encodeName(photoFolder() + QStringLiteral("/pipe/IMG_9.JPG")).constData(),
                   0644),
            0);
    } else if (scenario == QLatin1String("unreadable sub-folder")) {
        // The agent runs without the right to read what its permissions forbid, even as root.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv is not installed");
        QVERIFY(QDir(photoFolder()).mkpath(QStringLiteral("locked")));
        QVERIFY(QFile::setPermissions(photoFolder() + QStringLiteral("/locked"), {}));
        // Runs the agent through setpriv without the capabilities that bypass file permissions, so
        // the locked folder is unreadable even to root.
        m_agentWrapper =
            QStringList{setpriv, QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                        QStringLiteral("--inh-caps=-dac_override,-dac_read_search")};
    } else if (scenario == QLatin1String("unreadable database")) {
        QVERIFY(QDir().mkpath(folder));
        // The text repeated 300 times, which is not an SQLite file.
        QVERIFY(
            PhotoFactory::writeBytes(databasePath(), QByteArray("not a database\n").repeated(300)));
    } else if (scenario == QLatin1String("lock is a folder")) {
        QVERIFY(QDir().mkpath(databasePath() + QStringLiteral(".lock")));
    } else if (scenario == QLatin1String("no folder for the database")) {
        QVERIFY(PhotoFactory::writeBytes(folder, "a file where the folder belongs"));
    } else if (scenario == QLatin1String("disk full")) {
        // The same 64 KB mount that fullDiskAnnouncesOnlyStoredPhotos uses, with asset names
        // padded to three digits.
        if (!mountOver(folder, QStringLiteral("size=64k,mode=0755")))
            QSKIP("this machine cannot mount a file system for the test");
        for (int i = 0; i < 120; ++i) {
            const QString asset = QStringLiteral("asset%1").arg(i, 3, 10, QLatin1Char('0'));
            QDir(photoFolder()).mkpath(asset);
            QVERIFY(PhotoFactory::writeJpeg(
                QStringLiteral("%1/%2/IMG_%3.JPG").arg(photoFolder(), asset).arg(i),
                QSize(16, 12)));
        }
    }

    QProcess holder; // another program with the database open for a little over ten seconds
    if (scenario == QLatin1String("database held by another program")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(PhotoFactory::writeBytes(databasePath(), QByteArray()));
        // The shell opens the path passed as $0 on descriptor 3, prints "open", and then sleeps
        // for 12 seconds while holding it.
        holder.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                            QStringLiteral("exec 3<\"$0\"; "
                                                           "echo open; exec sleep 12"),
                                            databasePath()});
        // Waits for "open", so the file is already held when the agent starts.
        QVERIFY(holder.waitForReadyRead(60000));
    }
    runAgent();
    // Lets the holder end before the next test touches the database folder.
    holder.waitForFinished(60000);

    // Each line is taken by value, so its placeholders can be replaced in place.
    for (QString line : std::as_const(expected)) {
        line.replace(QLatin1String("<db>"), databasePath());
        line.replace(QLatin1String("<photos>"), photoFolder());
        QVERIFY2(m_log.contains(line),
                 qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(line, m_log)));
    }
    // Restores the owner's permissions, so the next test's cleanup can delete the locked folder.
    if (scenario == QLatin1String("unreadable sub-folder"))
        QFile::setPermissions(photoFolder() + QStringLiteral("/locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
}

QTEST_GUILESS_MAIN(TestAgentRun)
#include "tst_agentrun.moc"
