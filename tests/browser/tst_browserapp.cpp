// The browser as the program runs it, in a real X window (run under Xvfb), with a home folder
// and a session bus of its own: the real agent program indexes photos while it runs, and a second
// real browser program hands a URL command over to it. Each case is its own CTest entry, since the
// browser's services exist once per process.
#include "common/PhotoFactory.h"

#include "browser/app/AppDelegate.h"
#include "browser/app/BrowserApplication.h"
#include "browser/app/SystemRegistration.h"
#include "browser/commands/SingleInstance.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/mainwindow/MainWindowController.h"
#include "browser/mainwindow/MainWindowView.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/PreviewPhotoPresenter.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/status/EULAWindowController.h"
#include "browser/status/EmptyPhotostreamViewController.h"
#include "browser/status/InstructionViewController.h"
#include "browser/status/ScanProgressViewController.h"
#include "browser/window/GFAppWindow.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "platform/DBusInstanceChannel.h"
#include "platform/DesktopIntegration.h"
#include "platform/StringTable.h"
#include "platform/UserDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

using namespace browser;

namespace {

QString artifactsDir()
{
    const QString dir = QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR) + QStringLiteral("/browserapp");
    QDir().mkpath(dir);
    return dir;
}

// The whole screen, with every window and sheet on it.
void saveScreenshot(const QString &name)
{
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(shot.save(artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

class TestBrowserApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void freshAccountShowsAgreementAfterWindow();
    void libraryPagesLiveReloadAndHandOver();
    void missingPhotoFolderShowsEmptyPanel();
    void previewStepsPastTheShownPhotos();

private:
    QString photoFolder() const
    {
        return m_home +
               QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub");
    }
    QString preferencesPath() const
    {
        return m_home + QStringLiteral("/.config/me.tessaly.glimmerfold.conf");
    }
    // Photo n dated n minutes after a fixed start, in a colour of its own.
    void addPhoto(int n);
    void acceptAgreementAndInstructions();
    void startBrowser();
    MainWindowController &controller() const
    {
        return m_browser->delegate().mainWindowController();
    }
    PSImageBrowserView &grid() const { return *controller().view()->imageBrowserView(); }
    QString fileNameAt(quint64 index) const;
    void runAgent();

    QString m_home;
    std::unique_ptr<platform::DBusInstanceChannel> m_channel;
    std::unique_ptr<BrowserApplication> m_browser;
};

void TestBrowserApp::initTestCase()
{
    if (qEnvironmentVariableIsSet("GLIMMERFOLD_NO_PRIVATE_HOME"))
        QSKIP("needs a private home folder (see tests/with-private-home.sh)");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
    m_home = platform::homeDirectoryFromUserDatabase();
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home + QStringLiteral("/no-system-data")));
    // The browser's desktop entry, as its start writes it from its bundle: the agent finds the
    // browser through it.
    const QString bundle = QStringLiteral(GLIMMERFOLD_BUNDLE);
    QVERIFY(
        platform::DesktopIntegration::create()->install(SystemRegistration::browserEntry(bundle)));
    const QString entry = m_home + QStringLiteral("/.local/share/applications/"
                                                  "me.tessaly.glimmerfold.desktop");
    QVERIFY(QFileInfo::exists(entry));
    QSettings mimeApps(m_home + QStringLiteral("/.config/mimeapps.list"), QSettings::IniFormat);
    QCOMPARE(mimeApps.value(QStringLiteral("Default Applications/x-scheme-handler/glimmerfold"))
                 .toString(),
             QStringLiteral("me.tessaly.glimmerfold.desktop"));
}

void TestBrowserApp::cleanup()
{
    // The browser goes first, then every background task it started has ended before the
    // process does.
    m_browser.reset();
    m_channel.reset();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
}

void TestBrowserApp::addPhoto(int n)
{
    const QString asset = QStringLiteral("asset%1").arg(n, 5, 10, QLatin1Char('0'));
    QDir(photoFolder()).mkpath(asset);
    PhotoFactory::Exif exif;
    exif.dateTimeOriginal = PhotoFactory::exifDate(
        QDateTime(QDate(2016, 3, 1), QTime(8, 0), Qt::LocalTime).addSecs(60 * n));
    exif.dateTimeDigitized = exif.dateTimeOriginal;
    const QColor colour = QColor::fromHsv((n * 37) % 360, 140 + (n * 13) % 100, 220);
    QVERIFY(PhotoFactory::writeJpeg(photoFolder() + QLatin1Char('/') + asset +
                                        QStringLiteral("/IMG_%1.JPG").arg(n),
                                    QSize(160, 120), exif, colour));
}

void TestBrowserApp::acceptAgreementAndInstructions()
{
    UserDefaults defaults(preferencesPath());
    defaults.setBool(BrowserDefaults::eulaAccepted(), true);
    defaults.setBool(BrowserDefaults::instructionsShown(), true);
    defaults.setValue(BrowserDefaults::prefsForAppVersion(),
                      QCoreApplication::applicationVersion());
    defaults.setInteger(BrowserDefaults::previewSize(), 0);
    QVERIFY(defaults.synchronize());
}

void TestBrowserApp::startBrowser()
{
    // As the program starts: the preferences' fallbacks, then the single-instance rule.
    BrowserDefaults::registerDefaults(UserDefaults::standardUserDefaults());
    m_channel = std::make_unique<platform::DBusInstanceChannel>(QDBusConnection::sessionBus());
    QCOMPARE(SingleInstance::enforce(*m_channel, SingleInstance::handOverUrl({})),
             SingleInstance::Outcome::FirstInstance);
    m_browser = std::make_unique<BrowserApplication>();
    connect(m_channel.get(), &platform::InstanceChannel::urlReceived, m_browser.get(),
            &BrowserApplication::handleURL);
    m_browser->start();
}

QString TestBrowserApp::fileNameAt(quint64 index) const
{
    const auto entity = controller().itemAtIndex(&grid(), index);
    return entity && !entity->isMetaEntity() ? QFileInfo(entity->path()).fileName() : QString();
}

void TestBrowserApp::runAgent()
{
    QProcess agent;
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(QStringLiteral(FRESHFRAMES_EXECUTABLE));
    QVERIFY(agent.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(agent.state() == QProcess::NotRunning, 60000);
    QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
    QCOMPARE(agent.exitCode(), 0);
}

void TestBrowserApp::freshAccountShowsAgreementAfterWindow()
{
    QDir().mkpath(photoFolder());
    addPhoto(1);
    bool windowShownFirst = false;
    bool instructionsWaited = false;
    // The agreement runs in a modal loop of its own: look at it and quit from inside that loop.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        EULAWindowController *agreement =
            m_browser ? m_browser->delegate().eulaWindowController() : nullptr;
        QDialog *dialog = agreement ? agreement->window() : nullptr;
        if (!dialog || !dialog->isVisible())
            return;
        watcher.stop();
        windowShownFirst = controller().window()->isVisible();
        // The first scan has run meanwhile; its instruction sheet waits for the agreement.
        instructionsWaited = !controller().instructionViewController() ||
                             !controller().instructionViewController()->isSheetShown();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(300); // painted
        saveScreenshot(QStringLiteral("agreement"));
        auto *quit = dialog->findChild<QAbstractButton *>(QStringLiteral("eulaQuitButton"));
        if (quit && quit->text() == platform::StringTable::text(QStringLiteral("UI"),
                                                                QStringLiteral("eulaQuitButton")))
            quit->click();
        else
            dialog->reject(); // the check below then fails
    });
    watcher.start(50);
    startBrowser();
    QSignalSpy terminated(&m_browser->delegate(), &AppDelegate::terminateRequested);
    QTRY_COMPARE_WITH_TIMEOUT(terminated.size(), 1, 30000);
    QVERIFY(windowShownFirst);
    QVERIFY(instructionsWaited);
    // Quitting leaves the agreement unaccepted: it is shown again at the next start.
    QSettings stored(preferencesPath(), QSettings::IniFormat);
    QVERIFY(!stored.contains(BrowserDefaults::eulaAccepted()));
}

void TestBrowserApp::libraryPagesLiveReloadAndHandOver()
{
    acceptAgreementAndInstructions();
    QDir().mkpath(photoFolder());
    for (int n = 1; n <= 250; ++n)
        addPhoto(n);
    startBrowser();
    MainWindowController &window = controller();
    window.window()->resize(1100, 760);

    // The first scan runs under the progress sheet.
    QTRY_VERIFY_WITH_TIMEOUT(window.scanProgressViewController() &&
                                 window.scanProgressViewController()->isSheetShown(),
                             20000);
    const QString before = window.scanProgressViewController()->progressText();
    QTRY_VERIFY_WITH_TIMEOUT(window.scanProgressViewController()->progressText() != before ||
                                 !window.scanProgressViewController()->isSheetShown(),
                             20000);
    saveScreenshot(QStringLiteral("scan-progress"));

    // Newest first, a page of 50 and the show-more tile.
    QTRY_COMPARE_WITH_TIMEOUT(quint64(grid().model()->rowCount()), quint64(51), 30000);
    QVERIFY(!window.scanProgressViewController()->isSheetShown());
    QCOMPARE(fileNameAt(0), QStringLiteral("IMG_250.JPG"));
    QCOMPARE(fileNameAt(49), QStringLiteral("IMG_201.JPG"));
    QVERIFY(window.itemAtIndex(&grid(), 50)->isMetaEntity());
    QTest::qWait(300); // thumbnails in sight
    saveScreenshot(QStringLiteral("grid-first-page"));

    // A double click on the tile shows 100.
    const QRect tile = grid().itemFrameAtIndex(50);
    QVERIFY(tile.isValid());
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, tile.center());
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, tile.center());
    QTRY_COMPARE_WITH_TIMEOUT(quint64(grid().model()->rowCount()), quint64(101), 30000);
    QCOMPARE(fileNameAt(99), QStringLiteral("IMG_151.JPG"));

    // The real agent indexes three new photos while the browser shows the grid; the browser
    // holds no database connection meanwhile, so the agent gets in at once.
    for (int n = 251; n <= 253; ++n)
        addPhoto(n);
    runAgent();
    QElapsedTimer sinceAgent;
    sinceAgent.start();
    QTRY_COMPARE_WITH_TIMEOUT(fileNameAt(0), QStringLiteral("IMG_253.JPG"), 10000);
    qInfo("The new photos led the grid %lld ms after the agent ended", sinceAgent.elapsed());
    QCOMPARE(fileNameAt(2), QStringLiteral("IMG_251.JPG"));
    QCOMPARE(fileNameAt(3), QStringLiteral("IMG_250.JPG"));

    // A second browser hands its URL over and ends; this one selects exactly the three.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(GLIMMERFOLD_EXECUTABLE),
                 {QStringLiteral("glimmerfold://selectEntitiesWithIndexesInRange/0/3")});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(grid().selectionIndexes(), (QList<quint64>{0, 1, 2}), 10000);
    QVERIFY(window.window()->isVisible());
    QTest::qWait(300);
    saveScreenshot(QStringLiteral("grid-new-photos-selected"));

    // The preview opens on Return.
    QTest::keyClick(window.window(), Qt::Key_Return);
    QTRY_VERIFY(window.previewCurrentlyIsShown());
    QCOMPARE(window.currentlyPreviewedItemIndex(), 0);
    QTest::qWait(200);
    saveScreenshot(QStringLiteral("preview"));
    QTest::keyClick(window.window(), Qt::Key_Escape);
    QTRY_VERIFY(!window.previewCurrentlyIsShown());
}

void TestBrowserApp::missingPhotoFolderShowsEmptyPanel()
{
    acceptAgreementAndInstructions();
    QDir(photoFolder()).removeRecursively();
    startBrowser();
    MainWindowController &window = controller();
    QTRY_VERIFY(window.window()->isVisible());
    QTRY_VERIFY(window.emptyPanelIsShown());
    QVERIFY(!grid().isVisible());
    QCOMPARE(QDir::cleanPath(window.emptyPhotostreamViewController()->photoFolderPath()),
             photoFolder());
    QTest::qWait(200);
    saveScreenshot(QStringLiteral("empty-panel"));
}

void TestBrowserApp::previewStepsPastTheShownPhotos()
{
    acceptAgreementAndInstructions();
    QDir().mkpath(photoFolder());
    for (int n = 1; n <= 120; ++n)
        addPhoto(n);
    startBrowser();
    MainWindowController &window = controller();
    window.window()->resize(1000, 700);
    // A page of 50 shown, two pages loaded.
    QTRY_COMPARE_WITH_TIMEOUT(quint64(grid().model()->rowCount()), quint64(51), 30000);
    const auto previewedName = [&] { return QFileInfo(window.previewPhoto()->path()).fileName(); };
    const auto press = [&](Qt::Key key, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window.window(), key);
    };

    // The photo before the last shown one, opened with Return.
    grid().setSelectionIndexes({48}, false);
    QTest::keyClick(window.window(), Qt::Key_Return);
    QTRY_VERIFY(window.previewCurrentlyIsShown());
    QCOMPARE(previewedName(), QStringLiteral("IMG_72.JPG"));
    QTRY_VERIFY(!window.view()->fullImage()->image().isNull());

    // Right past the last shown photo: the next page is shown and the step goes on.
    press(Qt::Key_Right, 2);
    QCOMPARE(window.currentlyPreviewedItemIndex(), 50);
    QCOMPARE(previewedName(), QStringLiteral("IMG_70.JPG"));
    QCOMPARE(window.countShownPhotostreamItems(), 100);
    // The library loads what lies beyond, and stepping goes on into it to the very last photo.
    QTRY_COMPARE_WITH_TIMEOUT(quint64(grid().model()->rowCount()), quint64(101), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window.itemAtIndex(&grid(), 119), 30000);
    press(Qt::Key_Right, 50);
    QCOMPARE(window.currentlyPreviewedItemIndex(), 100);
    QCOMPARE(window.countShownPhotostreamItems(), 120);
    press(Qt::Key_Right, 30);
    QCOMPARE(window.currentlyPreviewedItemIndex(), 119);
    QCOMPARE(previewedName(), QStringLiteral("IMG_1.JPG"));
    QTRY_VERIFY(!window.previewPhoto()->isDecoding());
    QCOMPARE(grid().selectionIndexes(), QList<quint64>{119});
    QTest::qWait(300); // the dark layer has faded in
    saveScreenshot(QStringLiteral("preview-last-photo"));

    // Left steps back; Escape closes and the grid returns with the photo selected.
    press(Qt::Key_Left, 2);
    QCOMPARE(window.currentlyPreviewedItemIndex(), 117);
    QTest::keyClick(window.window(), Qt::Key_Escape);
    QTRY_VERIFY(!window.previewCurrentlyIsShown());
    QTRY_VERIFY(grid().isVisible());
    QCOMPARE(grid().selectionIndexes(), QList<quint64>{117});
}

QTEST_MAIN(TestBrowserApp)
#include "tst_browserapp.moc"
