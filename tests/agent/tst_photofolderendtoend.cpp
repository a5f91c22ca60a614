// A chosen photo folder end to end, with the real browser and the real agent in a private home on
// a session bus of the test's own, under Xvfb: the browser indexes a folder whose photos lie one
// to three folders down and shows them newest first; a photo copied into an existing sub-folder
// while the browser is closed is indexed and notified by the agent, which the launch agent's
// watched paths would start; a folder named anew replaces what the window shows. Screenshots of
// the screen go to tests/artifacts/photofolder.
#include "common/FakeTools.h"
#include "common/PhotoFactory.h"
#include "common/PhotoRows.h"
#include "common/RecordingNotificationServer.h"

#include "agent/GFLaunchAgentHelper.h"
#include "agent/PropertyList.h"
#include "platform/UserDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestPhotoFolderEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chosenFolderFromStartToNewPhoto();
    void cleanupTestCase();

private:
    QString feedFolder() const
    {
        return m_home + QStringLiteral("/.local/share/me.tessaly.glimmerfold.shared/Entities");
    }
    QStringList feed() const { return QDir(feedFolder()).entryList(QDir::Files, QDir::Name); }
    void writePreferences(const QString &folder);
    void writePhoto(const QString &path, const QDateTime &taken, const QColor &colour);
    void startBrowser();
    void stopBrowser();
    void screenshot(const QString &name);

    QString m_home;
    std::unique_ptr<FakeTools> m_tools;
    std::unique_ptr<RecordingNotificationServer> m_server;
    QProcess m_browser;
    QProcessEnvironment m_environment;
};

void TestPhotoFolderEndToEnd::initTestCase()
{
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME"))
        QSKIP("needs a private home folder (see tests/with-private-home.sh)");
    m_home = platform::homeDirectoryFromUserDatabase();
    QDir().mkpath(m_home + QStringLiteral("/.config"));
    // The service manager is not ours to touch: a stand-in answers for it.
    m_tools = std::make_unique<FakeTools>();
    m_tools->install(QStringLiteral("systemctl"));
    m_server = std::make_unique<RecordingNotificationServer>();
    QVERIFY(m_server->isRegistered());
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.remove(QStringLiteral("XDG_DATA_HOME"));
    m_environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    m_environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QDir().mkpath(QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR "/photofolder"));
}

void TestPhotoFolderEndToEnd::cleanupTestCase()
{
    stopBrowser();
}

void TestPhotoFolderEndToEnd::writePreferences(const QString &folder)
{
    QVERIFY(PhotoFactory::writeBytes(
        m_home + QStringLiteral("/.config/me.tessaly.glimmerfold.conf"),
        // Started from the build tree, the browser would first offer to move itself.
        "[General]\nEULAAccepted=true\nInstructionsShown=true\nNotificationLifetime=1\n"
        "moveToApplicationsFolderAlertSuppress=true\nPhotoFolder=" +
            QFile::encodeName(folder) + "\n"));
}

void TestPhotoFolderEndToEnd::writePhoto(const QString &path, const QDateTime &taken,
                                         const QColor &colour)
{
    QDir().mkpath(QFileInfo(path).path());
    PhotoFactory::Exif exif;
    exif.dateTimeOriginal = PhotoFactory::exifDate(taken);
    exif.dateTimeDigitized = exif.dateTimeOriginal;
    exif.make = QStringLiteral("Glimmer");
    exif.model = QStringLiteral("Pocket 7");
    QVERIFY(PhotoFactory::writeJpeg(path, QSize(320, 240), exif, colour));
}

void TestPhotoFolderEndToEnd::startBrowser()
{
    m_browser.setProcessEnvironment(m_environment);
    m_browser.setWorkingDirectory(m_home);
    m_browser.setProcessChannelMode(QProcess::ForwardedChannels);
    m_browser.start(QStringLiteral(GLIMMERFOLD_EXECUTABLE));
    QVERIFY(m_browser.waitForStarted());
}

void TestPhotoFolderEndToEnd::stopBrowser()
{
    if (m_browser.state() == QProcess::NotRunning)
        return;
    m_browser.terminate();
    if (!m_browser.waitForFinished(20000))
        m_browser.kill();
    m_browser.waitForFinished(5000);
}

void TestPhotoFolderEndToEnd::screenshot(const QString &name)
{
    QProcess::execute(QStringLiteral("/usr/bin/import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR "/photofolder/") + name +
                           QStringLiteral(".png")});
}

void TestPhotoFolderEndToEnd::chosenFolderFromStartToNewPhoto()
{
    const QString phone = m_home + QStringLiteral("/Pictures/Phone");
    const QDateTime day(QDate(2024, 5, 1), QTime(9, 0));
    writePhoto(phone + QStringLiteral("/2023/shallow.jpg"), day.addDays(3), QColor(200, 80, 60));
    writePhoto(phone + QStringLiteral("/2024/05/middle.jpg"), day.addDays(2), QColor(60, 160, 90));
    writePhoto(phone + QStringLiteral("/2024/05/01/deep.jpg"), day.addDays(1), QColor(60, 90, 200));
    writePhoto(phone + QStringLiteral("/.cache/hidden.jpg"), day.addDays(9), Qt::black);
    writePreferences(phone);

    // The browser indexes the folder and feeds the widget newest first.
    startBrowser();
    const QStringList expected{QStringLiteral("0@shallow.jpg"), QStringLiteral("1@middle.jpg"),
                               QStringLiteral("2@deep.jpg")};
    QTRY_COMPARE_WITH_TIMEOUT(feed(), expected, 60000);
    QTest::qWait(1500); // the grid's thumbnails, for the picture
    screenshot(QStringLiteral("1-chosen-folder"));
    // The launch agent the browser installed watches the sub-folders too.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(agent::GFLaunchAgentHelper::plistPath()), 20000);
    const auto plist = agent::PropertyList::read(agent::GFLaunchAgentHelper::plistPath());
    QVERIFY(plist);
    QVERIFY(plist->value(QStringLiteral("WatchPaths"))
                .toStringList()
                .contains(phone + QStringLiteral("/2024/05")));
    stopBrowser();

    // Closed browser: a photo copied into an existing sub-folder. The launch agent's path unit
    // for that folder starts the agent; here the test starts it as the service manager would.
    QElapsedTimer clock;
    clock.start();
    writePhoto(phone + QStringLiteral("/2024/05/copied.jpg"), day.addDays(5), QColor(230, 190, 40));
    const int before = int(m_server->notifications().size());
    QProcess agentRun;
    agentRun.setProcessEnvironment(m_environment);
    agentRun.setWorkingDirectory(m_home);
    agentRun.start(QStringLiteral(FRESHFRAMES_EXECUTABLE));
    QVERIFY(agentRun.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_server->notifications().size() > before, 5000);
    qInfo("indexed and notified %lld ms after the copy", clock.elapsed());
    QCOMPARE(m_server->notifications().last().summary, QStringLiteral("1 new photo"));
    QTRY_VERIFY_WITH_TIMEOUT(agentRun.state() == QProcess::NotRunning, 30000);
    QCOMPARE(feed().first(), QStringLiteral("0@copied.jpg"));

    // Another folder named while the browser was closed replaces what it shows.
    const QString camera = m_home + QStringLiteral("/Camera");
    writePhoto(camera + QStringLiteral("/DCIM/100/IMG_0001.JPG"), day.addYears(-2), Qt::darkCyan);
    writePhoto(camera + QStringLiteral("/DCIM/100/IMG_0002.JPG"), day.addYears(-1),
               Qt::darkMagenta);
    writePreferences(camera);
    startBrowser();
    QTRY_COMPARE_WITH_TIMEOUT(
        feed(), (QStringList{QStringLiteral("0@IMG_0002.JPG"), QStringLiteral("1@IMG_0001.JPG")}),
        60000);
    QTest::qWait(1500);
    screenshot(QStringLiteral("2-other-folder"));
    stopBrowser();

    // A folder without photos: the window says where it looks and offers another folder.
    const QString empty = m_home + QStringLiteral("/Empty Folder");
    QDir().mkpath(empty);
    writePreferences(empty);
    startBrowser();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(feedFolder()) && feed().isEmpty(), 60000);
    QTest::qWait(1500);
    screenshot(QStringLiteral("3-empty-folder"));
    stopBrowser();
}

QTEST_GUILESS_MAIN(TestPhotoFolderEndToEnd)
#include "tst_photofolderendtoend.moc"
