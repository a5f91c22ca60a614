// The browser as the program runs it, in a real X window (run under Xvfb), with a home folder
// and a session bus of its own: the real agent program indexes photos while it runs, and a second
// real browser program hands a URL command over to it. Each case is its own CTest entry, since the
// browser's services exist once per process.
#include "common/PhotoFactory.h"

#include "FakePortal.h"

#include "browser/app/AppDelegate.h"
#include "browser/app/BrowserApplication.h"
#include "browser/app/SystemRegistration.h"
#include "browser/appearance/QRVTheDarkSide.h"
#include "browser/commands/SingleInstance.h"
#include "browser/export/HideConfirmation.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/mainwindow/MainWindowController.h"
#include "browser/mainwindow/MainWindowView.h"
#include "browser/menu/ApplicationReset.h"
#include "browser/menu/MainMenuController.h"
#include "browser/menu/PreferencesDialog.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/PreviewControlBar.h"
#include "browser/preview/PreviewOverlayController.h"
#include "browser/preview/PreviewPhotoPresenter.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/sharemenu/ShareMenu.h"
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
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <sqlite3.h>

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

QString ui(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One number from the photo index, through a connection of the test's own; -1 when it cannot be
// read.
qint64 indexCount(const QString &databasePath, const char *sql)
{
    sqlite3 *db = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// Runs `answer` on the first application-modal message box that comes up while `action` runs
// (it blocks in the box's own loop), and says whether one came.
bool answerMessageBox(const std::function<void()> &action,
                      const std::function<void(QMessageBox &)> &answer)
{
    bool answered = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        watcher.stop();
        answered = true;
        answer(*box);
    });
    watcher.start(50);
    action();
    const bool came = QTest::qWaitFor([&] { return answered; }, 10000);
    watcher.stop();
    return came;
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
    void exportingTwiceShowsTheAlert();
    void hidingAsksThenNoLonger();
    void viewMenuChoosesTheLargeSize();
    void resetBringsHiddenPhotosBack();
    void contextMenuOpensTheSelectionWithAnApplication();
    void contextMenuFollowsTheDarkLook();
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
    QString recorderOutput() const { return m_home + QStringLiteral("/opened.txt"); }
    // Pops up the photo menu of the grid with a real right click at the item, and waits for it.
    ShareMenu *rightClickItem(quint64 index);
    // Saves the screen with the menu that `popUp` opened, in the look of the moment; the menu.
    ShareMenu *saveMenuScreenshot(const QString &name, const std::function<ShareMenu *()> &popUp);
    // Twelve photos in the grid of the real window.
    void showPhotosInTheGrid();
    // Clicks the preview's share button; its menu, once open with the button up again.
    ShareMenu *popUpPreviewMenu();
    void runAgent();
    // Photos 1 to `count` in the folder, the agreement accepted, the browser started and its
    // first page shown.
    void startWithPhotos(int count);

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
    // An application for photos that records what it was asked to open, and the system's file
    // types and icons without its applications; before anything reads the desktop's entries.
    const QString recorder = m_home + QStringLiteral("/bin/photo-recorder");
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/bin")));
    QFile script(recorder);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n/usr/bin/printf '%s\\n' \"$@\" > \"$HOME/opened.partial\"\n"
                 "/bin/mv \"$HOME/opened.partial\" \"$HOME/opened.txt\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString applications = m_home + QStringLiteral("/.local/share/applications");
    QVERIFY(QDir().mkpath(applications));
    QFile recorderEntry(applications + QStringLiteral("/photo-recorder.desktop"));
    QVERIFY(recorderEntry.open(QIODevice::WriteOnly));
    recorderEntry.write(
        "[Desktop Entry]\nType=Application\nName=Photo Recorder\nIcon=image-x-generic\n"
        "MimeType=image/jpeg;image/png;\nExec=" +
        QFile::encodeName(recorder) + " %F\n");
    recorderEntry.close();
    QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"),
                        m_home + QStringLiteral("/.local/share/mime")));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/icons"),
                        m_home + QStringLiteral("/.local/share/icons")));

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
    const QColor colour = QColor::fromHsv((n * 37) % 360, 140 + (n * 13) % 100, 220);
    QVERIFY(PhotoFactory::writeNumberedPhoto(photoFolder(), n, colour));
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

void TestBrowserApp::startWithPhotos(int count)
{
    acceptAgreementAndInstructions();
    QDir().mkpath(photoFolder());
    for (int n = 1; n <= count; ++n)
        addPhoto(n);
    startBrowser();
    controller().window()->resize(1100, 760);
    QTRY_VERIFY_WITH_TIMEOUT(controller().window()->isVisible(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(fileNameAt(0), QStringLiteral("IMG_%1.JPG").arg(count), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller().scanProgressViewController() ||
                                 !controller().scanProgressViewController()->isSheetShown(),
                             30000);
    // The ended sheet gave the focus back to no one (there is no window manager): the window's
    // keys need it active.
    controller().show();
    QVERIFY(QTest::qWaitForWindowActive(controller().window()));
}

void TestBrowserApp::exportingTwiceShowsTheAlert()
{
    startWithPhotos(4);
    MainWindowController &window = controller();
    grid().setSelectionIndexes({1}, false);
    QTest::keyClick(window.window(), Qt::Key_Return);
    QTRY_VERIFY(window.previewCurrentlyIsShown());
    QAbstractButton *download = window.view()->previewOverlayController()->downloadItemButton();
    const QString source = photoFolder() + QStringLiteral("/asset00003/IMG_3.JPG");
    const QString copy = m_home + QStringLiteral("/Downloads/IMG_3.JPG");
    QVERIFY(!QFileInfo::exists(copy));

    QTest::mouseClick(download, Qt::LeftButton);
    QTRY_VERIFY(QFileInfo::exists(copy));
    const QByteArray original = fileContents(source);
    QVERIFY(!original.isEmpty());
    QCOMPARE(fileContents(copy), original);

    // The second time the copy is there already: an alert says so, and what to do.
    QString message;
    QString informative;
    const bool alerted = answerMessageBox([&] { QTest::mouseClick(download, Qt::LeftButton); },
                                          [&](QMessageBox &box) {
                                              message = box.text();
                                              informative = box.informativeText();
                                              QTest::qWait(300); // painted
                                              saveScreenshot(QStringLiteral("export-alert"));
                                              box.buttons().first()->click();
                                          });
    QVERIFY(alerted);
    QCOMPARE(message, ui(QStringLiteral("exportFileExistsTitle"))
                          .arg(QStringLiteral("IMG_3.JPG"), QStringLiteral("Downloads")));
    QCOMPARE(informative, ui(QStringLiteral("exportFileExistsAdvice")));
    QCOMPARE(fileContents(copy), original);
    QCOMPARE(QDir(m_home + QStringLiteral("/Downloads")).entryList(QDir::Files),
             QStringList{QStringLiteral("IMG_3.JPG")});
    QVERIFY(window.previewCurrentlyIsShown());
}

void TestBrowserApp::hidingAsksThenNoLonger()
{
    startWithPhotos(8);
    MainWindowController &window = controller();
    HideConfirmation &confirmation = m_browser->delegate().hideConfirmation();
    // Three photos selected, hidden with the menu's key: the plural question names the number.
    grid().setSelectionIndexes({0, 2, 3}, false);
    QTest::keyClick(window.window(), Qt::Key_Delete);
    AlertSheetController &sheet = confirmation.sheetController();
    QTRY_VERIFY(sheet.isSheetShown());
    QWidget *question = sheet.sheetWindow();
    QCOMPARE(question->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
             ui(QStringLiteral("Hide these photos permanentely?")));
    const QString informative =
        question->findChild<QLabel *>(QStringLiteral("alertInformativeText"))->text();
    QCOMPARE(informative, ui(QStringLiteral("confirmHidingPhotos")).arg(3));
    QVERIFY(informative.contains(u'3'));
    QVERIFY(QTest::qWaitForWindowExposed(question));
    QTest::qWait(300);
    saveScreenshot(QStringLiteral("hide-sheet"));

    // "Do not ask again" and "Hide Photos".
    question->findChild<QCheckBox *>(QStringLiteral("alertSuppressionButton"))->click();
    auto *hide = question->findChild<QAbstractButton *>(QStringLiteral("alertDefaultButton"));
    QCOMPARE(hide->text(), ui(QStringLiteral("Hide Photos")));
    hide->click();
    QTRY_COMPARE_WITH_TIMEOUT(fileNameAt(0), QStringLiteral("IMG_7.JPG"), 10000);
    QCOMPARE(fileNameAt(1), QStringLiteral("IMG_4.JPG"));
    QCOMPARE(photolibrary::PSPhotostreamAccess::sharedInstance().numberOfStoredEntities(), 5u);
    QVERIFY(UserDefaults::standardUserDefaults().boolForKey(
        BrowserDefaults::suppressHidePhotosAlert()));

    // Now in the preview: no question, the photo goes and the preview closes. (The ended sheet
    // gave the focus back to no one: there is no window manager.)
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(window.window()));
    grid().setSelectionIndexes({1}, false);
    QTest::keyClick(window.window(), Qt::Key_Return);
    QTRY_VERIFY(window.previewCurrentlyIsShown());
    QTest::keyClick(window.window(), Qt::Key_Delete);
    QVERIFY(!sheet.isSheetShown());
    QTRY_VERIFY(!window.previewCurrentlyIsShown());
    QTRY_COMPARE_WITH_TIMEOUT(fileNameAt(1), QStringLiteral("IMG_3.JPG"), 10000);
    QCOMPARE(photolibrary::PSPhotostreamAccess::sharedInstance().numberOfStoredEntities(), 4u);
}

void TestBrowserApp::viewMenuChoosesTheLargeSize()
{
    startWithPhotos(12);
    MainWindowController &window = controller();
    MainMenuController &menu = m_browser->delegate().mainMenuController();
    QCOMPARE(grid().previewSize(), 0);

    // The View menu opened with the mouse, as a person does.
    QMenuBar *bar = menu.menuBar();
    QVERIFY(bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(menu.viewMenu()->menuAction()).center());
    QTRY_VERIFY(menu.viewMenu()->isVisible());
    QAction *small = menu.viewMenu()->actions().at(1);
    QAction *medium = menu.viewMenu()->actions().at(2);
    QAction *large = menu.viewMenu()->actions().at(3);
    QVERIFY(small->isChecked());
    QTest::qWait(300);
    saveScreenshot(QStringLiteral("menu-bar-open"));
    QTest::mouseClick(menu.viewMenu(), Qt::LeftButton, {},
                      menu.viewMenu()->actionGeometry(large).center());
    QTRY_VERIFY(!menu.viewMenu()->isVisible());

    // The check mark and the keys move; the grid follows.
    QVERIFY(large->isChecked());
    QVERIFY(!small->isChecked());
    QVERIFY(large->shortcuts().isEmpty());
    QVERIFY(small->shortcuts().isEmpty());
    QCOMPARE(medium->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QTRY_COMPARE(grid().previewSize(), 2);
    QCOMPARE(UserDefaults(preferencesPath()).integerForKey(BrowserDefaults::previewSize()), 2);
    QTest::qWait(300);
    saveScreenshot(QStringLiteral("grid-large"));

    // Ctrl+- steps back to medium.
    QTest::keyClick(window.window(), Qt::Key_Minus, Qt::ControlModifier);
    QTRY_COMPARE(grid().previewSize(), 1);
    QVERIFY(medium->isChecked());

    // The preferences window, from its key.
    QTest::keyClick(window.window(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_VERIFY(m_browser->delegate().preferencesDialog() &&
                m_browser->delegate().preferencesDialog()->isVisible());
    PreferencesDialog *preferences = m_browser->delegate().preferencesDialog();
    QVERIFY(QTest::qWaitForWindowExposed(preferences));
    QTest::qWait(300);
    saveScreenshot(QStringLiteral("preferences"));
    preferences->checkBoxForKey(BrowserDefaults::copyAsFiles())->click();
    QVERIFY(!UserDefaults(preferencesPath()).boolForKey(BrowserDefaults::copyAsFiles()));
    preferences->close();
}

void TestBrowserApp::resetBringsHiddenPhotosBack()
{
    {
        UserDefaults defaults(preferencesPath());
        defaults.setBool(BrowserDefaults::suppressHidePhotosAlert(), true);
        QVERIFY(defaults.synchronize());
    }
    startWithPhotos(6);
    MainWindowController &window = controller();
    const QString index = photolibrary::PSPhotostreamAccess::Locations::standard().databasePath;
    QVERIFY(index.startsWith(m_home));

    // Two photos hidden.
    grid().setSelectionIndexes({0, 1}, false);
    QTest::keyClick(window.window(), Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(fileNameAt(0), QStringLiteral("IMG_4.JPG"), 10000);
    QTRY_COMPARE(
        indexCount(index, "SELECT count(*) FROM p_s_photostream_entity WHERE hidden = '1'"), 2);

    // Reset from the menu: the question, then the notice that the application quits.
    ApplicationReset &reset = m_browser->delegate().applicationReset();
    QSignalSpy terminated(&m_browser->delegate(), &AppDelegate::terminateRequested);
    m_browser->delegate().mainMenuController().resetAppItem()->trigger();
    QTRY_VERIFY(reset.sheetController().isSheetShown());
    QWidget *question = reset.sheetController().sheetWindow();
    QVERIFY(QTest::qWaitForWindowExposed(question));
    QTest::qWait(300);
    saveScreenshot(QStringLiteral("reset-sheet"));
    QString notice;
    const bool noticed = answerMessageBox(
        [&] {
            question->findChild<QAbstractButton *>(QStringLiteral("alertDefaultButton"))->click();
        },
        [&](QMessageBox &box) {
            notice = box.text();
            box.buttons().first()->click();
        });
    QVERIFY(noticed);
    QCOMPARE(notice, ui(QStringLiteral("resetAppCompleteAlertTitle")));
    QTRY_COMPARE(terminated.size(), 1);
    QVERIFY(!QFileInfo::exists(index));
    QVERIFY(QSettings(preferencesPath(), QSettings::IniFormat).allKeys().isEmpty());

    // The browser ends; the next start is a first start: it scans afresh, every photo is back.
    m_browser.reset();
    m_channel.reset();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // Started from the build tree, it would first offer to move itself into ~/Applications.
    UserDefaults(preferencesPath())
        .setBool(QStringLiteral("moveToApplicationsFolderAlertSuppress"), true);
    QProcess restarted;
    restarted.setProcessChannelMode(QProcess::ForwardedChannels);
    restarted.start(QStringLiteral(GLIMMERFOLD_EXECUTABLE));
    QVERIFY(restarted.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(indexCount(index, "SELECT count(*) FROM p_s_photostream_entity"), 6,
                              30000);
    QCOMPARE(indexCount(index, "SELECT count(*) FROM p_s_photostream_entity WHERE hidden = '1'"),
             0);
    QTest::qWait(500);
    saveScreenshot(QStringLiteral("after-reset-restart"));
    restarted.terminate();
    QVERIFY(restarted.waitForFinished(10000));
}

ShareMenu *TestBrowserApp::rightClickItem(quint64 index)
{
    QWidget *window = controller().window();
    const QPoint at = grid().viewport()->mapTo(window, grid().itemFrameAtIndex(index).center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    if (!QTest::qWaitFor(
            [&] { return controller().contextMenu() && controller().contextMenu()->isVisible(); }))
        return nullptr;
    return controller().contextMenu();
}

ShareMenu *TestBrowserApp::saveMenuScreenshot(const QString &name,
                                              const std::function<ShareMenu *()> &popUp)
{
    ShareMenu *menu = popUp();
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    QTest::qWait(300); // painted, thumbnails in sight
    const bool dark = QRVTheDarkSide::shared().applicationIsOnTheDarkSide();
    saveScreenshot(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    menu->hide();
    return menu;
}

void TestBrowserApp::showPhotosInTheGrid()
{
    acceptAgreementAndInstructions();
    QDir().mkpath(photoFolder());
    for (int n = 1; n <= 12; ++n)
        addPhoto(n);
    startBrowser();
    MainWindowController &window = controller();
    window.window()->resize(1100, 760);
    QTRY_COMPARE_WITH_TIMEOUT(grid().model()->rowCount(), 12, 30000);
    QTRY_VERIFY(window.window()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window.window()));
}

ShareMenu *TestBrowserApp::popUpPreviewMenu()
{
    QAbstractButton *share = controller().view()->previewOverlayController()->shareItemButton();
    QTest::mouseClick(share, Qt::LeftButton);
    ShareMenu *current = controller().shareMenuForCurrent();
    return current && QTest::qWaitFor([&] { return current->isVisible(); }) && !share->isDown()
               ? current
               : nullptr;
}

void TestBrowserApp::contextMenuOpensTheSelectionWithAnApplication()
{
    // The light look, as the desktop's portal says.
    PortalOnBus portal(QVariant(0u));
    showPhotosInTheGrid();
    MainWindowController &window = controller();

    // A real right click on the second of two selected photos covers both.
    grid().setSelectionIndexes({0, 1}, false);
    QVERIFY(
        saveMenuScreenshot(QStringLiteral("context-menu-grid"), [&] { return rightClickItem(1); }));
    ShareMenu *menu = rightClickItem(1);
    QVERIFY(menu);
    const QString newest = window.itemAtIndex(&grid(), 0)->path();
    const QString second = window.itemAtIndex(&grid(), 1)->path();
    QCOMPARE(menu->paths(),
             (QList<QUrl>{QUrl::fromLocalFile(newest), QUrl::fromLocalFile(second)}));
    QAction *recorder = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->text() == QLatin1String("Photo Recorder"))
            recorder = item;
    }
    QVERIFY(recorder);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recorder).center());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recorderOutput()), 20000);
    QFile opened(recorderOutput());
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(opened.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{newest, second}));

    // The preview's share button pops up the menu of the previewed photo, and is up again.
    window.cellWasDoubleClickedAtIndex(&grid(), 0);
    QVERIFY(window.previewCurrentlyIsShown());
    QVERIFY(saveMenuScreenshot(QStringLiteral("context-menu-preview"),
                               [&] { return popUpPreviewMenu(); }));
}

void TestBrowserApp::contextMenuFollowsTheDarkLook()
{
    PortalOnBus portal(QVariant(1u));
    showPhotosInTheGrid();
    QVERIFY(QRVTheDarkSide::shared().applicationIsOnTheDarkSide());
    grid().setSelectionIndexes({0, 1}, false);
    ShareMenu *menu =
        saveMenuScreenshot(QStringLiteral("context-menu-grid"), [&] { return rightClickItem(1); });
    QVERIFY(menu);
    QVERIFY(menu->palette().color(QPalette::Window).lightness() < 80);
    QVERIFY(menu->palette().color(QPalette::Disabled, QPalette::Text) !=
            menu->palette().color(QPalette::Active, QPalette::Text));

    controller().cellWasDoubleClickedAtIndex(&grid(), 0);
    menu = saveMenuScreenshot(QStringLiteral("context-menu-preview"),
                              [&] { return popUpPreviewMenu(); });
    QVERIFY(menu);
    QVERIFY(menu->palette().color(QPalette::Window).lightness() < 80);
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
