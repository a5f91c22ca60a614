#include "FakeColorSchemeSource.h"
#include "RecordingAnnouncer.h"
#include "RecordingWorkspace.h"
#include "browser/appearance/QRVTheDarkSide.h"
#include "browser/bus/EventCode.h"
#include "browser/bus/NotificationBasedActor.h"
#include "browser/bus/NotificationCenter.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/mainwindow/LibraryPaging.h"
#include "browser/mainwindow/MainWindowController.h"
#include "browser/mainwindow/MainWindowView.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/OpacityAnimator.h"
#include "browser/preview/PreviewControlBar.h"
#include "browser/preview/PreviewControlsFader.h"
#include "browser/preview/PreviewOverlayController.h"
#include "browser/preview/PreviewPhotoPresenter.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/sharemenu/ShareMenu.h"
#include "browser/status/ScanProgressViewController.h"
#include "browser/window/GFAppWindow.h"
#include "common/PhotoFactory.h"
#include "common/TestDatabase.h"
#include "persistence/SQLiteInstanceManager.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "toolkit/FrameCoalescer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <limits>

using namespace browser;
using photolibrary::PSPhotostreamAccess;

namespace {

// A photo folder, a database, a library over both and a main window controller over the
// library, with recording stand-ins for the desktop's services.
class Fixture
{
public:
    explicit Fixture(bool withFolder = true)
        : m_folder(m_root.filePath(QStringLiteral("sub")) + QLatin1Char('/'))
        , defaults(m_root.filePath(QStringLiteral("defaults.conf")))
        , defaultsController(defaults)
        , source(std::make_shared<FakeColorSchemeSource>())
        , appearance(source)
    {
        BrowserDefaults::registerDefaults(defaults);
        defaults.setBool(BrowserDefaults::instructionsShown(), true);
        if (withFolder)
            QDir().mkpath(m_folder);
    }
    ~Fixture()
    {
        controller.reset();
        library.reset();
    }

    // Photo n is dated n minutes after a fixed start, so a higher n is newer.
    QString addPhoto(int n)
    {
        const QString asset = QStringLiteral("asset%1").arg(n, 5, 10, QLatin1Char('0'));
        QDir(m_folder).mkpath(asset);
        const QString path = QDir(m_folder).filePath(asset + QStringLiteral("/IMG_%1.JPG").arg(n));
        PhotoFactory::Exif exif;
        exif.dateTimeOriginal = PhotoFactory::exifDate(
            QDateTime(QDate(2016, 3, 1), QTime(8, 0), Qt::LocalTime).addSecs(60 * n));
        exif.dateTimeDigitized = exif.dateTimeOriginal;
        if (!PhotoFactory::writeJpeg(path, QSize(24, 16), exif))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    void addPhotos(int from, int to)
    {
        for (int n = from; n <= to; ++n)
            addPhoto(n);
    }

    // Photos 1 to `count`, indexed by another process, then the controller as a new process starts.
    MainWindowController &startWithIndexedPhotos(int count)
    {
        addPhotos(1, count);
        scanAsAgent();
        db.reopenAsNewProcess();
        return start();
    }

    // Starts the controller over a fresh library, as the program does.
    MainWindowController &start()
    {
        library = std::make_unique<PSPhotostreamAccess>(
            PSPhotostreamAccess::Locations{m_folder, db.path()});
        if (folderProbe)
            library->setDirectoryProbe(folderProbe);
        controller = std::make_unique<MainWindowController>(MainWindowController::Services{
            *library, defaults, defaultsController, center, appearance, workspace, announcer,
            [this](int count) { feedRefreshes << count; }, nullptr});
        return *controller;
    }

    // Runs a scan to its end in another process, as the agent would.
    void scanAsAgent()
    {
        QProcess scanner;
        scanner.setProcessChannelMode(QProcess::ForwardedChannels);
        // What the scan leaves for the process's end is not this test's business.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        scanner.setProcessEnvironment(environment);
        scanner.start(QStringLiteral(SCANNER_PROCESS), {m_folder, db.path()});
        QVERIFY(scanner.waitForStarted());
        QVERIFY(scanner.waitForFinished(60000));
        QCOMPARE(scanner.exitCode(), 0);
    }

    PSImageBrowserView &grid() const { return *controller->view()->imageBrowserView(); }
    quint64 items() const { return quint64(grid().model()->rowCount()); }
    QString fileNameAt(quint64 index) const
    {
        const auto entity = controller->itemAtIndex(&grid(), index);
        return entity ? QFileInfo(entity->path()).fileName() : QString();
    }
    bool isTileAt(quint64 index) const
    {
        const auto entity = controller->itemAtIndex(&grid(), index);
        return entity && entity->isMetaEntity();
    }
    void post(qint32 code)
    {
        NotificationBasedActor poster(&center);
        poster.post(code);
    }
    // Waits until the library has settled: no load running, the grid's reload done.
    bool settle(quint64 loaded)
    {
        return QTest::qWaitFor(
            [&] {
                return library->numberOfLoadedEntities() == loaded && !library->loading() &&
                       !library->scanning();
            },
            20000);
    }

    // Shows the window at 900 x 600 and waits until it is on screen and `loaded` photos settled.
    bool showSettled(quint64 loaded)
    {
        controller->window()->resize(900, 600);
        controller->show();
        return QTest::qWaitForWindowExposed(controller->window()) && settle(loaded);
    }

    QString folder() const { return m_folder; }

private:
    QTemporaryDir m_root;
    QString m_folder;

public:
    TestDatabase db;
    UserDefaults defaults;
    UserDefaultsController defaultsController;
    NotificationCenter center;
    std::shared_ptr<FakeColorSchemeSource> source;
    QRVTheDarkSide appearance;
    RecordingWorkspace workspace;
    RecordingAnnouncer announcer;
    QList<int> feedRefreshes;
    // Stands in for the file system when the controller looks at the photo folder; none: the disk.
    PSPhotostreamAccess::DirectoryProbe folderProbe;
    std::unique_ptr<PSPhotostreamAccess> library;
    std::unique_ptr<MainWindowController> controller;
};

} // namespace

class TestMainWindowController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void changingTheFolderReplacesTheGrid();

    void pageSizes_data();
    void pageSizes();
    void itemCounts_data();
    void itemCounts();
    void reloadsAreCoalesced();

    void firstScanShowsNewestFirstWithTile();
    void showMoreTileAddsAPage();
    void missingPhotoFolderShowsEmptyPanel();
    void photoFolderThatDoesNotAnswerLeavesTheWindowFree();
    void fileNameSelectionWaitsForASmallLibrary();
    void indexSelectionIsClampedAndStaysARange_data();
    void indexSelectionIsClampedAndStaysARange();
    void previewSteps();
    void returnKeyCases();
    void liveReloadKeepsSelectionAndScrollPosition();
    void liveReloadAtTheTopShowsNewPhotosFirst();
    void lockedDatabaseLeavesTheWindowResponsive();
    void vanishingPhotoFolderEmptiesTheGrid();
    void aGridRepaintLeavesTheWindowBeneathAlone();
    void rightClickMenuCoversTheSelectionOrTheClickedPhoto();
    void shareButtonPopsTheMenuWithoutHoldingTheBar();
    void appearanceSwitchWaitsForThePreview();
    void adaptPhotoSizeOnlyInAWindowedPreview();
    void imageScalingFollowsThePreference();
    void fullScreenSheetAndKeyLooks();
    void screenshots_data();
    void screenshots();
    void previewScreenshots_data();
    void previewScreenshots();
};

void TestMainWindowController::pageSizes_data()
{
    QTest::addColumn<qint64>("initialPhotoNumber");
    QTest::addColumn<qint32>("pageSize");
    QTest::newRow("0") << qint64(0) << 50;
    QTest::newRow("1") << qint64(1) << 300;
    QTest::newRow("2") << qint64(2) << 10000;
    QTest::newRow("7") << qint64(7) << 300;
    QTest::newRow("negative") << qint64(-1) << 300;
}

void TestMainWindowController::pageSizes()
{
    QFETCH(qint64, initialPhotoNumber);
    QFETCH(qint32, pageSize);
    QCOMPARE(LibraryPaging::pageSizeForInitialPhotoNumber(initialPhotoNumber), pageSize);
}

void TestMainWindowController::itemCounts_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<quint64>("loaded");
    QTest::addColumn<quint64>("stored");
    QTest::addColumn<qint32>("shownLimit");
    QTest::addColumn<quint64>("items");
    QTest::newRow("limit 50, 100 loaded, 120 stored: tile at 50")
        << qint64(50) << quint64(100) << quint64(120) << 50 << quint64(51);
    QTest::newRow("limit 150 with 120 loaded: 120 items, no tile")
        << qint64(150) << quint64(120) << quint64(120) << 120 << quint64(120);
    QTest::newRow("stored equals the limit: no tile")
        << qint64(50) << quint64(50) << quint64(50) << 50 << quint64(50);
    QTest::newRow("nothing stored") << qint64(50) << quint64(0) << quint64(0) << 0 << quint64(0);
    QTest::newRow("negative limit") << qint64(-5) << quint64(10) << quint64(10) << 0 << quint64(1);
    QTest::newRow("limit past 32 bits") << qint64(std::numeric_limits<qint64>::max()) << quint64(70)
                                        << quint64(90) << 70 << quint64(71);
}

void TestMainWindowController::itemCounts()
{
    QFETCH(qint64, limit);
    QFETCH(quint64, loaded);
    QFETCH(quint64, stored);
    QFETCH(qint32, shownLimit);
    QFETCH(quint64, items);
    LibraryPaging paging;
    paging.setShownLimit(limit, loaded);
    QCOMPARE(paging.shownLimit(), shownLimit);
    QCOMPARE(paging.numberOfItems(loaded, stored), items);
    QCOMPARE(paging.finalNumberOfShownItems(), items);
    QCOMPARE(paging.isShowMoreIndex(quint64(shownLimit)), true);
}

void TestMainWindowController::reloadsAreCoalesced()
{
    int runs = 0;
    toolkit::FrameCoalescer coalescer([&runs] { ++runs; });
    for (int i = 0; i < 10000; ++i)
        coalescer.request();
    QVERIFY(coalescer.isPending());
    QTRY_COMPARE(runs, 1);
    // A flush runs a pending action at once, and only then.
    coalescer.request();
    coalescer.flush();
    QCOMPARE(runs, 2);
    coalescer.flush();
    QCOMPARE(runs, 2);
}

void TestMainWindowController::firstScanShowsNewestFirstWithTile()
{
    Fixture f;
    f.addPhotos(1, 120);
    MainWindowController &controller = f.start();
    // No database yet: a full scan under the progress sheet.
    QTRY_VERIFY(controller.scanProgressViewController());
    QVERIFY(f.settle(120));
    QTRY_COMPARE(f.items(), quint64(51));
    QCOMPARE(controller.pageSize(), 50);
    QCOMPARE(controller.countShownPhotostreamItems(), 50);
    QCOMPARE(f.fileNameAt(0), QStringLiteral("IMG_120.JPG"));
    QCOMPARE(f.fileNameAt(49), QStringLiteral("IMG_71.JPG"));
    QVERIFY(f.isTileAt(50));
    QVERIFY(!controller.scanProgressViewController()->isSheetShown());
    QVERIFY(f.announcer.calls.contains(QStringLiteral("initial")));
    QVERIFY(f.announcer.calls.contains(QStringLiteral("new 120 with preview")));
    QVERIFY(!f.feedRefreshes.isEmpty());
    QVERIFY(!controller.emptyPanelIsShown());
}

void TestMainWindowController::showMoreTileAddsAPage()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(250);
    QVERIFY(f.settle(100));
    QTRY_COMPARE(f.items(), quint64(51));
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 50);
    QVERIFY(f.settle(200));
    QTRY_COMPARE(f.items(), quint64(101));
    QVERIFY(f.isTileAt(100));
    QCOMPARE(f.fileNameAt(99), QStringLiteral("IMG_151.JPG"));
    // Return with nothing selected acts on the tile as well.
    f.grid().clearSelection();
    f.post(OpenPreview);
    QVERIFY(f.settle(250));
    QTRY_COMPARE(f.items(), quint64(151));
    QVERIFY(!controller.previewCurrentlyIsShown());
    // Idle, the browser holds no connection, so the agent gets its turn at once.
    QTRY_VERIFY(!persistence::SQLiteInstanceManager::sharedManager().isOpen());
}

void TestMainWindowController::missingPhotoFolderShowsEmptyPanel()
{
    Fixture f(false);
    MainWindowController &controller = f.start();
    QTRY_VERIFY(controller.emptyPanelIsShown());
    QCOMPARE(f.items(), quint64(0));
    // The folder then appears and the agent fills it: the first reload hides the panel.
    QDir().mkpath(f.folder());
    f.addPhotos(1, 3);
    f.scanAsAgent();
    controller.handleDistributedNotification(QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    QTRY_COMPARE(f.items(), quint64(3));
    QVERIFY(!controller.emptyPanelIsShown());
}

// A folder on a network drive that went away holds whoever looks at it until the drive answers:
// the window goes on meanwhile and takes the answer when it comes.
void TestMainWindowController::photoFolderThatDoesNotAnswerLeavesTheWindowFree()
{
    Fixture f;
    f.addPhotos(1, 3);
    auto answer = std::make_shared<QSemaphore>();
    f.folderProbe = [answer](const QString &path) {
        answer->acquire();
        return PSPhotostreamAccess::probeDirectory(path);
    };
    MainWindowController &controller = f.start();
    bool windowWentOn = false;
    QTimer::singleShot(0, [&] { windowWentOn = true; });
    QTRY_VERIFY(windowWentOn);
    QTest::qWait(50);
    QVERIFY(!controller.emptyPanelIsShown());
    QCOMPARE(f.items(), quint64(0));

    answer->release();
    QTRY_COMPARE_WITH_TIMEOUT(f.items(), quint64(3), 20000);
    QVERIFY(!controller.emptyPanelIsShown());
}

void TestMainWindowController::fileNameSelectionWaitsForASmallLibrary()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(12);
    // Asked before anything is loaded; the library is smaller than one page.
    controller.selectEntityWithFileName(QStringLiteral("IMG_5.JPG"));
    controller.selectEntityWithFileName(QStringLiteral("no-such-photo.jpg"));
    QTRY_VERIFY(controller.previewCurrentlyIsShown());
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 7);
    QCOMPARE(f.grid().selectionIndexes(), QList<quint64>{7});
    QTRY_VERIFY(!controller.view()->fullImage()->image().isNull()); // decoded off the main thread
}

void TestMainWindowController::indexSelectionIsClampedAndStaysARange_data()
{
    QTest::addColumn<qint32>("location");
    QTest::addColumn<qint32>("length");
    QTest::addColumn<QList<quint64>>("selected");
    QTest::newRow("the three newest") << 0 << 3 << QList<quint64>{0, 1, 2};
    QTest::newRow("length 2^31 - 1")
        << 0 << std::numeric_limits<qint32>::max() << QList<quint64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("past the end") << 40 << 3 << QList<quint64>{};
    QTest::newRow("largest location") << std::numeric_limits<qint32>::max()
                                      << std::numeric_limits<qint32>::max() << QList<quint64>{};
    QTest::newRow("negative location") << -2 << 4 << QList<quint64>{0, 1};
    QTest::newRow("negative length") << 3 << -4 << QList<quint64>{};
    QTest::newRow("empty range clears") << 0 << 0 << QList<quint64>{};
}

void TestMainWindowController::indexSelectionIsClampedAndStaysARange()
{
    QFETCH(qint32, location);
    QFETCH(qint32, length);
    QFETCH(QList<quint64>, selected);
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(10);
    QVERIFY(f.settle(10));
    QTRY_COMPARE(f.items(), quint64(10));
    f.grid().setSelectionIndexes({5}, false);
    controller.selectEntitiesWithIndexSet(IndexRange::fromLocationAndLength(location, length));
    QCOMPARE(f.grid().selectionIndexes(), selected);
    QVERIFY(f.grid().selectionModel()->selection().size() <= 1);
}

void TestMainWindowController::previewSteps()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(60);
    QVERIFY(f.settle(60));
    QTRY_COMPARE(f.items(), quint64(51));

    // Codes 0 and 1 do nothing while the preview is closed.
    f.post(ShowNextPhoto);
    QVERIFY(!controller.previewCurrentlyIsShown());
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 0);
    QVERIFY(controller.previewCurrentlyIsShown());
    QVERIFY(!f.grid().isVisibleTo(controller.view()));
    QWidget *title = controller.window()->yosemiteTitleView();
    QVERIFY(!title->isVisibleTo(controller.window()));
    f.post(ShowPreviousPhoto);
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 0);
    f.post(ShowNextPhoto);
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 1);
    QCOMPARE(f.grid().selectionIndexes(), QList<quint64>{1});

    // Past the last shown photo the limit grows, within what is loaded.
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 49);
    f.post(ShowNextPhoto);
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 50);
    QCOMPARE(controller.countShownPhotostreamItems(), 60);
    // The grid has taken in the larger page and selects the photo shown.
    QCOMPARE(f.grid().selectionIndexes(), QList<quint64>{50});
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 59);
    f.post(ShowNextPhoto);
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 59);

    f.post(ClosePreview);
    QVERIFY(!controller.previewCurrentlyIsShown());
    QVERIFY(f.grid().isVisibleTo(controller.view()));
    QVERIFY(title->isVisibleTo(controller.window()));
}

void TestMainWindowController::returnKeyCases()
{
    Fixture f;
    MainWindowController &controller = f.start();
    // Nothing loaded: Return does nothing.
    f.post(OpenPreview);
    QVERIFY(!controller.previewCurrentlyIsShown());

    f.addPhotos(1, 5);
    f.scanAsAgent();
    controller.handleDistributedNotification(QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    QTRY_COMPARE(f.items(), quint64(5));
    f.grid().setSelectionIndexes({2, 3}, false);
    f.post(OpenPreview);
    QVERIFY(controller.previewCurrentlyIsShown());
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 2);
    // Return while the preview is open does nothing.
    f.grid().setSelectionIndexes({4}, false);
    f.post(OpenPreview);
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 2);
}

void TestMainWindowController::liveReloadKeepsSelectionAndScrollPosition()
{
    Fixture f;
    f.defaults.setInteger(BrowserDefaults::initialPhotoNumber(), 1); // pages of 300
    MainWindowController &controller = f.startWithIndexedPhotos(200);
    QVERIFY(f.showSettled(200));
    QTRY_COMPARE(f.items(), quint64(200));

    PSImageBrowserView &grid = f.grid();
    QScrollBar *bar = grid.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int firstVisible = grid.visibleItemRange().first;
    const QString anchor = f.fileNameAt(quint64(firstVisible));
    const int anchorTop = grid.itemFrameAtIndex(quint64(firstVisible)).top();
    grid.setSelectionIndexes({10, 11, 150}, false);
    const QStringList selected = {f.fileNameAt(10), f.fileNameAt(11), f.fileNameAt(150)};

    // The agent indexes three newer photos and says so.
    f.addPhotos(201, 203);
    f.scanAsAgent();
    QSignalSpy reloaded(&controller, &MainWindowController::browserReloaded);
    controller.handleDistributedNotification(QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    // A page is read again: the new photos lead and the others move down.
    QTRY_COMPARE(f.fileNameAt(0), QStringLiteral("IMG_203.JPG"));
    QTRY_VERIFY(!reloaded.isEmpty());
    QCOMPARE(f.items(), quint64(203));

    QStringList selectedNow;
    for (const quint64 index : grid.selectionIndexes())
        selectedNow << f.fileNameAt(index);
    QCOMPARE(selectedNow, selected);
    QCOMPARE(grid.selectionIndexes(), (QList<quint64>{13, 14, 153}));
    // The same photo stays at the same place in the viewport.
    const int anchorIndex = firstVisible + 3;
    QCOMPARE(f.fileNameAt(quint64(anchorIndex)), anchor);
    QCOMPARE(grid.itemFrameAtIndex(quint64(anchorIndex)).top(), anchorTop);
}

void TestMainWindowController::liveReloadAtTheTopShowsNewPhotosFirst()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(80);
    QVERIFY(f.showSettled(80));
    QTRY_COMPARE(f.items(), quint64(51));

    f.addPhotos(81, 83);
    f.scanAsAgent();
    controller.handleDistributedNotification(QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    QTRY_COMPARE(f.fileNameAt(0), QStringLiteral("IMG_83.JPG"));
    QCOMPARE(f.grid().verticalScrollBar()->value(), f.grid().verticalScrollBar()->minimum());
    QCOMPARE(f.grid().visibleItemRange().first, 0);

    // With the preview open, a reload keeps it on the same photo.
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 5);
    const QString previewed = f.fileNameAt(5);
    f.addPhotos(84, 85);
    f.scanAsAgent();
    controller.handleDistributedNotification(QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    QTRY_COMPARE(f.fileNameAt(0), QStringLiteral("IMG_85.JPG"));
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 7);
    QCOMPARE(f.fileNameAt(7), previewed);
}

void TestMainWindowController::lockedDatabaseLeavesTheWindowResponsive()
{
    Fixture f;
    f.addPhotos(1, 30);
    f.scanAsAgent();
    f.db.reopenAsNewProcess();
    // Another program holds the database: the library waits for its turn off the main thread.
    const int lock = ::open(QFile::encodeName(f.db.path() + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX), 0);
    MainWindowController &controller = f.start();
    controller.show();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);
    QTRY_VERIFY(ticks >= 20); // the event loop runs on
    QCOMPARE(f.items(), quint64(0));
    ::close(lock);
    QVERIFY(f.settle(30));
    QTRY_COMPARE(f.items(), quint64(30));
}

void TestMainWindowController::vanishingPhotoFolderEmptiesTheGrid()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(8);
    QVERIFY(f.settle(8));
    QTRY_COMPARE(f.items(), quint64(8));
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 3);
    QVERIFY(controller.previewCurrentlyIsShown());

    QVERIFY(QDir(f.folder()).removeRecursively());
    // Stepping onto a photo whose file is gone shows no image, and nothing breaks.
    f.post(ShowNextPhoto);
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 4);
    QVERIFY(controller.view()->fullImage()->image().isNull());
    f.post(ClosePreview);
    // The next reload finds the photos gone: the grid empties and says what to do.
    controller.handleDistributedNotification(QStringLiteral("GlimmerfoldNewEntitiesAvailable"));
    QTRY_VERIFY(controller.emptyPanelIsShown());
    QCOMPARE(f.items(), quint64(0));
}

void TestMainWindowController::aGridRepaintLeavesTheWindowBeneathAlone()
{
    // The grid is see-through over the main view's background, which covers the window: a
    // scrolling grid repaints that background on every frame, and nothing beneath it.
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(12);
    QVERIFY(f.showSettled(12));
    QTRY_VERIFY(!f.grid().cellsHeld());

    struct PaintLog : QObject
    {
        QList<QObject *> painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted << watched;
            return false;
        }
    } log;
    GFAppWindow *window = controller.window();
    MainWindowView *view = controller.view();
    window->installEventFilter(&log);
    view->installEventFilter(&log);
    f.grid().viewport()->repaint();
    window->removeEventFilter(&log);
    view->removeEventFilter(&log);
    QCOMPARE(log.painted, QList<QObject *>{view});
}

void TestMainWindowController::rightClickMenuCoversTheSelectionOrTheClickedPhoto()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(5);
    QVERIFY(f.settle(5));
    QTRY_COMPARE(f.items(), quint64(5));
    const auto pathAt = [&](quint64 index) {
        return QUrl::fromLocalFile(controller.itemAtIndex(&f.grid(), index)->path());
    };
    const auto hideTitle = [&] { return controller.contextMenu()->hideItem()->text(); };

    // A click inside the selection covers the whole selection, in index order.
    f.grid().setSelectionIndexes({3, 1}, false);
    controller.cellWasRightClickedAtIndex(&f.grid(), 3, QPoint(40, 40));
    QVERIFY(controller.contextMenu());
    QCOMPARE(controller.contextMenu()->paths(), (QList<QUrl>{pathAt(1), pathAt(3)}));
    QCOMPARE(controller.contextMenu()->entities().size(), 2);
    QCOMPARE(hideTitle(), QStringLiteral("Hide Photos"));
    QTRY_VERIFY(controller.contextMenu()->isVisible());
    controller.contextMenu()->hide();

    // A click outside it covers the clicked photo alone; the selection stays.
    controller.cellWasRightClickedAtIndex(&f.grid(), 4, QPoint(40, 40));
    QCOMPARE(controller.contextMenu()->paths(), QList<QUrl>{pathAt(4)});
    QCOMPARE(hideTitle(), QStringLiteral("Hide Photo"));
    QCOMPARE(f.grid().selectionIndexes(), (QList<quint64>{1, 3}));
    controller.contextMenu()->hide();

    // A photo whose file is no image any more is left out; alone, it gets no menu.
    QFile broken(pathAt(0).toLocalFile());
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a photo");
    broken.close();
    f.grid().setSelectionIndexes({0, 2}, false);
    controller.cellWasRightClickedAtIndex(&f.grid(), 0, QPoint(40, 40));
    QCOMPARE(controller.contextMenu()->paths(), QList<QUrl>{pathAt(2)});
    controller.contextMenu()->hide();
    QPointer<ShareMenu> previous = controller.contextMenu();
    f.grid().clearSelection();
    controller.cellWasRightClickedAtIndex(&f.grid(), 0, QPoint(40, 40));
    QCOMPARE(controller.contextMenu(), previous.data());
    QVERIFY(!controller.contextMenu()->isVisible());
}

void TestMainWindowController::shareButtonPopsTheMenuWithoutHoldingTheBar()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(3);
    QVERIFY(f.settle(3));
    QTRY_COMPARE(f.items(), quint64(3));
    controller.show();
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 0);
    QVERIFY(controller.previewCurrentlyIsShown());
    const QString newest = controller.itemAtIndex(&f.grid(), 0)->path();
    QVERIFY(controller.shareMenuForCurrent());
    QCOMPARE(controller.shareMenuForCurrent()->paths(), QList<QUrl>{QUrl::fromLocalFile(newest)});

    // The press returns at once; the menu opens afterwards, the button back up.
    PreviewOverlayController *bar = controller.view()->previewOverlayController();
    QAbstractButton *share = bar->shareItemButton();
    // Heard after the bar's own handler has returned from the press.
    bool handlerReturned = false;
    connect(share, &QAbstractButton::pressed, this, [&] { handlerReturned = true; });
    bool blocked = false;
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, this, [&] {
        // Runs inside the press only if the handler sits in a loop of its own.
        blocked = !handlerReturned;
        if (blocked && QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    stuck.start(0);
    QTest::mousePress(share, Qt::LeftButton);
    QVERIFY(handlerReturned);
    QVERIFY(!blocked);
    stuck.stop();
    ShareMenu *menu = controller.shareMenuForCurrent();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!share->isDown());
    QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(-5, -5));
    menu->hide();

    // The bar goes on reacting: next moves on, and the menu follows the previewed photo.
    QTest::mouseClick(bar->nextItemButton(), Qt::LeftButton);
    QCOMPARE(controller.currentlyPreviewedItemIndex(), 1);
    QCOMPARE(controller.shareMenuForCurrent()->paths(),
             QList<QUrl>{QUrl::fromLocalFile(controller.itemAtIndex(&f.grid(), 1)->path())});
}

void TestMainWindowController::appearanceSwitchWaitsForThePreview()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(3);
    QVERIFY(f.settle(3));
    MainWindowView &view = *controller.view();
    GFAppWindow &window = *controller.window();
    QVERIFY(!view.hasPlainBlackBackground());

    // Dark while the preview is open: the window keeps its look until the preview closes.
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 0);
    f.source->broadcast(true);
    QVERIFY(!view.hasPlainBlackBackground());
    f.post(ClosePreview);
    QVERIFY(view.hasPlainBlackBackground());
    QCOMPARE(window.appearance(), GFAppWindow::Appearance::VibrantDark);

    // And back to light the same way.
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 1);
    f.source->broadcast(false);
    QVERIFY(view.hasPlainBlackBackground());
    QCOMPARE(window.appearance(), GFAppWindow::Appearance::VibrantDark);
    f.post(ClosePreview);
    QVERIFY(!view.hasPlainBlackBackground());
    QCOMPARE(window.appearance(), GFAppWindow::Appearance::Aqua);
    // The dark layer goes once it has faded away.
    QTRY_VERIFY(!view.overlayWindowBackgroundView()->isVisibleTo(&view));
}

void TestMainWindowController::adaptPhotoSizeOnlyInAWindowedPreview()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(2); // 24 x 16 photos
    QVERIFY(f.settle(2));
    GFAppWindow &window = *controller.window();
    window.setGeometry(100, 100, 500, 400);
    controller.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();
    const auto animations = [&] { return window.findChildren<QPropertyAnimation *>().size(); };

    // Nothing with the preview closed, nor in full screen.
    controller.adaptPhotoSize();
    QCOMPARE(animations(), 0);
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 0);
    window.showFullScreen();
    QTRY_VERIFY(window.isFullScreen());
    controller.adaptPhotoSize();
    QCOMPARE(animations(), 0);
    window.showNormal();
    QTRY_VERIFY(!window.isFullScreen());
    window.setGeometry(before);
    QTRY_COMPARE(window.geometry(), before);

    // 3 : 2 at 400 high is 600 wide, around the same centre.
    controller.adaptPhotoSize();
    QTRY_COMPARE(window.geometry(), QRect(before.x() - 50, before.y(), 600, 400));
}

void TestMainWindowController::imageScalingFollowsThePreference()
{
    Fixture f;
    f.defaults.setBool(BrowserDefaults::scalePhotosUpDown(), false);
    MainWindowController &controller = f.startWithIndexedPhotos(1); // a 24 x 16 photo
    QVERIFY(f.settle(1));
    controller.window()->resize(900, 600);
    controller.show();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    DragDropImageView &image = *controller.view()->fullImage();
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 0);
    QTRY_VERIFY(!image.image().isNull());
    // Off: a photo smaller than the view keeps its own size; on: it fills the view.
    QCOMPARE(image.imageRect().size(), QSizeF(24, 16));
    f.defaultsController.setValueForKeyPath(
        UserDefaultsController::keyPathForKey(BrowserDefaults::scalePhotosUpDown()), true);
    QCOMPARE(image.imageRect().size(), QSizeF(image.width(), image.width() * 16.0 / 24));
    f.defaultsController.setValueForKeyPath(
        UserDefaultsController::keyPathForKey(BrowserDefaults::scalePhotosUpDown()), false);
    QCOMPARE(image.imageRect().size(), QSizeF(24, 16));
}

void TestMainWindowController::fullScreenSheetAndKeyLooks()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(2);
    QVERIFY(f.settle(2));
    GFAppWindow &window = *controller.window();
    MainWindowView &view = *controller.view();
    QWidget *title = window.yosemiteTitleView();
    controller.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Full screen is black without pattern and without the title, in the light look too.
    window.showFullScreen();
    QTRY_VERIFY(view.hasPlainBlackBackground());
    QVERIFY(!title->isVisibleTo(&window));
    controller.cellWasDoubleClickedAtIndex(&f.grid(), 0);

    // A sheet keeps the controls in while it stands.
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    QTRY_VERIFY(controller.controlsFader()->sheetSession());
    sheet.close();
    QTRY_VERIFY(!controller.controlsFader()->sheetSession());

    // Back in a window the look waits, like any switch, until the preview closes; so does the
    // title.
    window.showNormal();
    QTRY_VERIFY(!window.isFullScreen());
    QVERIFY(view.hasPlainBlackBackground());
    QVERIFY(!title->isVisibleTo(&window));
    f.post(ClosePreview);
    QVERIFY(!view.hasPlainBlackBackground());
    QVERIFY(title->isVisibleTo(&window));

    // Another window taking the keys dims the title and the content; coming back restores them.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_COMPARE(OpacityAnimator::targetOpacity(&view), 0.8);
    QCOMPARE(OpacityAnimator::targetOpacity(title), 0.6);
    window.activateWindow();
    QTRY_COMPARE(OpacityAnimator::targetOpacity(&view), 1.0);
    QCOMPARE(OpacityAnimator::targetOpacity(title), 1.0);
}

void TestMainWindowController::screenshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("photos");
    QTest::newRow("grid-light") << false << true;
    QTest::newRow("grid-dark") << true << true;
    QTest::newRow("empty-light") << false << false;
    QTest::newRow("empty-dark") << true << false;
}

// Pictures of the window as a person sees it, in the build tree's tests/artifacts/mainwindow.
void TestMainWindowController::screenshots()
{
    QFETCH(bool, dark);
    QFETCH(bool, photos);
    Fixture f(photos);
    f.source->setDark(dark);
    if (photos) {
        for (int n = 1; n <= 40; ++n) {
            const QString path = f.addPhoto(n);
            PhotoFactory::writeJpeg(path, QSize(400, 300), {},
                                    QColor::fromHsv((n * 41) % 360, 150, 210));
        }
        f.scanAsAgent();
        f.db.reopenAsNewProcess();
    }
    MainWindowController &controller = f.start();
    controller.window()->resize(1000, 680);
    controller.show();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    if (photos) {
        QVERIFY(f.settle(40));
        QTRY_COMPARE(f.items(), quint64(40));
        f.grid().setSelectionIndexes({1, 2}, false);
    } else {
        QTRY_VERIFY(controller.emptyPanelIsShown());
    }
    QTest::qWait(400); // thumbnails
    const QString dir = QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR) + QStringLiteral("/mainwindow");
    QDir().mkpath(dir);
    QVERIFY(controller.window()->grab().save(dir + QLatin1Char('/') +
                                             QString::fromLatin1(QTest::currentDataTag()) +
                                             QStringLiteral(".png")));
}

void TestMainWindowController::previewScreenshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("faded");
    QTest::newRow("preview-light") << false << false << false;
    QTest::newRow("preview-dark") << true << false << false;
    QTest::newRow("preview-fullscreen-controls") << false << true << false;
    QTest::newRow("preview-fullscreen-faded") << false << true << true;
}

// The preview as a person sees it, in the build tree's tests/artifacts/mainwindow.
void TestMainWindowController::previewScreenshots()
{
    QFETCH(bool, dark);
    QFETCH(bool, fullScreen);
    QFETCH(bool, faded);
    Fixture f;
    f.source->setDark(dark);
    for (int n = 1; n <= 3; ++n) {
        // A landscape of sky, hills and sun, so the pictures show the photo's real proportions.
        // Photo 2 stands upright, to show the dark layer beside it.
        QImage photo = n == 2 ? QImage(1200, 1800, QImage::Format_RGB32)
                              : QImage(1800, 1200, QImage::Format_RGB32);
        const int w = photo.width();
        const int h = photo.height();
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, h * 2 / 3);
        sky.setColorAt(0, QColor::fromHsv((200 + n * 20) % 360, 160, 230));
        sky.setColorAt(1, QColor(250, 220, 180));
        painter.fillRect(photo.rect(), sky);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 240, 200));
        painter.drawEllipse(QPoint(w * 72 / 100, h * 29 / 100), h / 10, h / 10);
        painter.setBrush(QColor(60, 110 + n * 20, 70));
        painter.drawEllipse(QRect(-w / 4, h * 62 / 100, w * 9 / 10, h * 3 / 4));
        painter.setBrush(QColor(40, 90 + n * 20, 60));
        painter.drawEllipse(QRect(w * 4 / 10, h * 68 / 100, w * 9 / 10, h * 3 / 4));
        painter.end();
        QVERIFY(PhotoFactory::writeBytes(f.addPhoto(n), PhotoFactory::jpegBytes(photo, {})));
    }
    f.scanAsAgent();
    f.db.reopenAsNewProcess();
    MainWindowController &controller = f.start();
    GFAppWindow &window = *controller.window();
    window.resize(1000, 680);
    controller.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(f.settle(3));
    // The dark look shows the upright photo, the others a landscape.
    quint64 index = 0;
    while (f.fileNameAt(index) !=
           (dark ? QStringLiteral("IMG_2.JPG") : QStringLiteral("IMG_3.JPG")))
        QVERIFY(++index < 3);
    controller.cellWasDoubleClickedAtIndex(&f.grid(), index);
    if (fullScreen) {
        window.showFullScreen();
        QTRY_VERIFY(window.isFullScreen());
        // Without a window manager nothing resizes a full-screen window: do it as one would.
        window.setGeometry(window.screen()->geometry());
    }
    QTRY_VERIFY(!controller.view()->fullImage()->image().isNull());
    QTRY_VERIFY(!controller.previewPhoto()->isDecoding());
    if (faded)
        controller.controlsFader()->fadeOutControls();
    QTest::qWait(500); // fades and the sharper picture for the new size
    const QString dir = QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR) + QStringLiteral("/mainwindow");
    QDir().mkpath(dir);
    QVERIFY(window.grab().save(dir + QLatin1Char('/') +
                               QString::fromLatin1(QTest::currentDataTag()) +
                               QStringLiteral(".png")));
}

void TestMainWindowController::changingTheFolderReplacesTheGrid()
{
    Fixture f;
    MainWindowController &controller = f.startWithIndexedPhotos(3);
    QVERIFY(f.settle(3));
    QTRY_COMPARE(f.fileNameAt(0), QStringLiteral("IMG_3.JPG"));
    controller.showPreview();

    // A camera folder with photos one to three folders down, newest in the shallowest.
    QTemporaryDir camera;
    const QStringList layout{QStringLiteral("2016/old.jpg"), QStringLiteral("2017/05/mid.jpg"),
                             QStringLiteral("2018/06/01/new.jpg")};
    for (int i = 0; i < layout.size(); ++i) {
        const QString path = camera.filePath(layout.at(i));
        QDir().mkpath(QFileInfo(path).absolutePath());
        PhotoFactory::Exif exif;
        exif.dateTimeOriginal =
            PhotoFactory::exifDate(QDateTime(QDate(2016 + i, 5, 1), QTime(9, 0)));
        QVERIFY(PhotoFactory::writeJpeg(path, QSize(24, 16), exif));
    }
    f.feedRefreshes.clear();
    bool done = false;
    controller.changePhotoFolder(photolibrary::PhotoFolder::chosen(camera.path()),
                                 [&] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(!controller.previewCurrentlyIsShown());
    QVERIFY(f.feedRefreshes.contains(16)); // the feed loses the old folder's photos at once
    QVERIFY(f.settle(3));
    QTRY_COMPARE(f.items(), 3u);
    QCOMPARE(f.fileNameAt(0), QStringLiteral("new.jpg"));
    QCOMPARE(f.fileNameAt(1), QStringLiteral("mid.jpg"));
    QCOMPARE(f.fileNameAt(2), QStringLiteral("old.jpg"));
    QVERIFY(!controller.emptyPanelIsShown());

    // An empty folder leaves an empty grid with the panel that names it.
    QTemporaryDir empty;
    done = false;
    controller.changePhotoFolder(photolibrary::PhotoFolder::chosen(empty.path()),
                                 [&] { done = true; });
    QTRY_VERIFY(done);
    QTRY_VERIFY(controller.emptyPanelIsShown());
    QCOMPARE(f.items(), 0u);
}

QTEST_MAIN(TestMainWindowController)
#include "tst_mainwindowcontroller.moc"
