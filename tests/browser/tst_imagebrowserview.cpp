#include "FakeImageBrowserDataSource.h"
#include "RecordingImageBrowserDelegate.h"

#include "browser/grid/OverlayScrollerStyle.h"
#include "browser/grid/PSImageBrowserModel.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "common/PhotoFactory.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>

using namespace browser;
using photolibrary::PSPhotostreamEntity;

class TestImageBrowserView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zoomFollowsThePreference_data();
    void zoomFollowsThePreference();
    void cellsGrowWithTheZoomAndFillTheWidth();
    void copyWithoutSelectionLeavesTheClipboard();
    void copyThreePhotosAsFiles();
    void copyAsImagePutsTheFirstPhotoOnly();
    void copySkipsUnreadablePhotosAndTheMetaEntry();
    void dragMasks_data();
    void dragMasks();
    void dragCarriesFileUrlsOnly();
    void delegateHearsClicksAndSelection();
    void rightClickKeepsTheSelection();
    void onlyVisibleThumbnailsAreRequested();
    void aBurstOfThumbnailsIsPaintedOncePerFrame();
    void thumbnailsComeAtThePixelsTheirCellsDraw();
    void aWindowMovedToAScreenOfAnotherRatioAsksAgain();
    void lateThumbnailsForAnOldCellSizeReplaceNothing();
    void photosHandedToAnEmptyGridAppearWithTheirPictures();
    void aFirstScreenAsksForEachPictureOnce();
    void aGridShownWithPhotosAsksAsItIsShown();
    void arrivingThumbnailsMoveNoCell();
    void aStandInWhoseSharpStageWasDroppedAsksAgain();
    void aStandInForASizeNoLongerShownAsksAgain();
    void decodingGoesOnHoweverTheFirstScreenEnds_data();
    void decodingGoesOnHoweverTheFirstScreenEnds();
    void undecodablePhotoBecomesAPlaceholder();
    void metaEntryShowsItsOwnImage();
    void theScrollerLiesOverTheGrid();
    void theScrollerIsAKnobToDrag();
    void knobGeometry_data();
    void knobGeometry();
    void theKnobStandsOutOfItsBackground_data();
    void theKnobStandsOutOfItsBackground();

private:
    void makeView(int width = 800, int height = 600, ThumbnailLoader *loader = nullptr);
    // Makes the test's view, of a grid class of the test's own, for `showView` to show.
    template<typename Grid>
    Grid &installView(ThumbnailLoader *loader)
    {
        auto grid = std::make_unique<Grid>(nullptr, m_controller.get(), loader);
        Grid &installed = *grid;
        m_view = std::move(grid);
        return installed;
    }
    void showView(int width, int height);
    QString writePhoto(int index, const QSize &size = QSize(320, 240));
    // Appends records of `count` photos p0.jpg, p1.jpg, ... (numbered on through the test) whose
    // files are not written: the test's loader makes their pictures, or none.
    void addPhotoRecords(int count);
    // Whether every cell in sight holds its thumbnail at the pixels of the frame it is drawn in,
    // so painting copies it as it is.
    bool visibleCellsAtTheirPixels() const;
    // Whether every cell in sight holds its final thumbnail of `sizeClass`.
    bool visibleCellsSharpAt(FreedesktopThumbnailStore::SizeClass sizeClass) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<UserDefaultsController> m_controller;
    FakeImageBrowserDataSource m_source;
    RecordingImageBrowserDelegate m_delegate;
    std::unique_ptr<PSImageBrowserView> m_view;
    int m_recordsAdded = 0;
};

void TestImageBrowserView::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestImageBrowserView::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Thumbnails go to a cache of this test's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("cache"))));
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("defaults.conf")));
    BrowserDefaults::registerDefaults(*m_defaults);
    m_controller = std::make_unique<UserDefaultsController>(*m_defaults);
    m_source = FakeImageBrowserDataSource();
    m_recordsAdded = 0;
    m_delegate = RecordingImageBrowserDelegate();
    QGuiApplication::clipboard()->clear();
}

void TestImageBrowserView::cleanup()
{
    m_view.reset();
    m_controller.reset();
    m_defaults.reset();
    m_dir.reset();
    qunsetenv("XDG_CACHE_HOME");
}

void TestImageBrowserView::makeView(int width, int height, ThumbnailLoader *loader)
{
    m_view = std::make_unique<PSImageBrowserView>(nullptr, m_controller.get(), loader);
    showView(width, height);
}

void TestImageBrowserView::showView(int width, int height)
{
    m_view->resize(width, height);
    m_view->setDataSource(&m_source);
    m_view->setDelegate(&m_delegate);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestImageBrowserView::addPhotoRecords(int count)
{
    for (int i = 0; i < count; ++i)
        m_source.items << FakeImageBrowserDataSource::photo(
            m_dir->filePath(QStringLiteral("p%1.jpg").arg(m_recordsAdded++)));
}

bool TestImageBrowserView::visibleCellsAtTheirPixels() const
{
    const auto [begin, end] = m_view->visibleItemRange();
    for (int row = begin; row < end; ++row) {
        const QModelIndex index = m_view->model()->index(row, 0);
        const QImage image = index.data(PSImageBrowserModel::ThumbnailRole).value<QImage>();
        const QSize pixels =
            (m_view->imageFrameAtIndex(quint64(row)).size() * m_view->devicePixelRatioF()).toSize();
        if (image.isNull() || image.size() != pixels ||
            index.data(PSImageBrowserModel::CellStateRole).toInt() != PSImageBrowserCell::Ready)
            return false;
    }
    return end > begin;
}

bool TestImageBrowserView::visibleCellsSharpAt(FreedesktopThumbnailStore::SizeClass sizeClass) const
{
    const auto [begin, end] = m_view->visibleItemRange();
    for (int row = begin; row < end; ++row) {
        if (!m_view->thumbnailCache().satisfies(m_source.items[row]->path(), sizeClass))
            return false;
    }
    return end > begin;
}

QString TestImageBrowserView::writePhoto(int index, const QSize &size)
{
    const QString path =
        m_dir->filePath(QStringLiteral("IMG_%1.JPG").arg(index, 4, 10, QLatin1Char('0')));
    PhotoFactory::writeJpeg(path, size, {}, QColor::fromHsv((index * 37) % 360, 160, 200));
    return path;
}

void TestImageBrowserView::zoomFollowsThePreference_data()
{
    QTest::addColumn<QVariantList>("stored"); // values written one after the other
    QTest::addColumn<float>("zoom");
    QTest::addColumn<int>("previewSize");
    QTest::newRow("0 is small") << QVariantList{0} << 0.2f << 0;
    QTest::newRow("1 is medium") << QVariantList{1} << 0.35f << 1;
    QTest::newRow("2 is large") << QVariantList{2} << 0.6f << 2;
    QTest::newRow("a stored 3 keeps the zoom it starts with") << QVariantList{3} << 0.2f << 3;
    QTest::newRow("3 after large keeps large") << QVariantList{2, 3} << 0.6f << 3;
    QTest::newRow("-1 after medium keeps medium") << QVariantList{1, -1} << 0.35f << -1;
    QTest::newRow("back from 3 to small") << QVariantList{2, 3, 0} << 0.2f << 0;
}

void TestImageBrowserView::zoomFollowsThePreference()
{
    QFETCH(QVariantList, stored);
    QFETCH(float, zoom);
    QFETCH(int, previewSize);
    // The first value is there when the view is made; the others arrive while it lives.
    m_defaults->setValue(BrowserDefaults::previewSize(), stored.first());
    makeView();
    for (qsizetype i = 1; i < stored.size(); ++i)
        m_defaults->setValue(BrowserDefaults::previewSize(), stored.at(i));
    QCOMPARE(m_view->zoomValue(), zoom);
    QCOMPARE(m_view->previewSize(), previewSize);
    QCOMPARE(m_view->cellsStyleMask(), PSImageBrowserView::CellsStyleShadowed);
}

void TestImageBrowserView::cellsGrowWithTheZoomAndFillTheWidth()
{
    for (int i = 0; i < 200; ++i)
        m_source.items << FakeImageBrowserDataSource::photo(QStringLiteral("/none/%1.jpg").arg(i));
    makeView(800, 600);
    int previousSide = 0;
    for (int size : {0, 1, 2}) {
        m_view->setPreviewSize(size);
        const int side = m_view->cellSide();
        QCOMPARE(side, qRound(PSImageBrowserView::largestCellSize() * m_view->zoomValue()));
        QVERIFY(side > previousSide);
        previousSide = side;
        const int width = m_view->viewport()->width();
        const int columns = width / m_view->gridSize().width();
        // Every column the grid computed was really laid out.
        QCOMPARE(m_view->visualRect(m_view->model()->index(columns - 1, 0)).top(),
                 m_view->visualRect(m_view->model()->index(0, 0)).top());
        // Whole columns share the width, with less than one column's worth left over.
        QVERIFY(columns >= 1);
        QVERIFY(width - columns * m_view->gridSize().width() < m_view->gridSize().width());
        QVERIFY(m_view->gridSize().width() >= side + PSImageBrowserView::minimumSpacing());
    }
}

void TestImageBrowserView::copyWithoutSelectionLeavesTheClipboard()
{
    m_source.items = {FakeImageBrowserDataSource::photo(writePhoto(0))};
    makeView();
    auto before = std::make_unique<QMimeData>();
    before->setText(QStringLiteral("left alone"));
    before->setData(QStringLiteral("application/x-marker"), "1");
    QGuiApplication::clipboard()->setMimeData(before.release());
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    for (const bool asFiles : {true, false}) {
        m_defaults->setBool(BrowserDefaults::copyAsFiles(), asFiles);
        QTest::keySequence(m_view.get(), QKeySequence::Copy);
    }
    QCOMPARE(changed.size(), 0);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(
        QStringLiteral("application/x-marker")));
}

void TestImageBrowserView::copyThreePhotosAsFiles()
{
    for (int i = 0; i < 5; ++i)
        m_source.items << FakeImageBrowserDataSource::photo(writePhoto(i));
    makeView();
    m_view->setSelectionIndexes({3, 0, 2}, false);
    QCOMPARE(m_view->selectionIndexes(), (QList<quint64>{0, 2, 3}));
    QTest::keySequence(m_view.get(), QKeySequence::Copy);

    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    const QStringList paths{m_source.items[0]->path(), m_source.items[2]->path(),
                            m_source.items[3]->path()};
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    QCOMPARE(copied->urls(), urls);
    QCOMPARE(copied->text(), paths.join(QLatin1Char('\n')));
    QCOMPARE(copied->text().count(QLatin1Char('\n')), 2);
    QVERIFY(!copied->hasImage());
}

void TestImageBrowserView::copyAsImagePutsTheFirstPhotoOnly()
{
    m_source.items << FakeImageBrowserDataSource::photo(writePhoto(0, QSize(64, 48)))
                   << FakeImageBrowserDataSource::photo(writePhoto(1, QSize(300, 200)))
                   << FakeImageBrowserDataSource::photo(writePhoto(2, QSize(200, 300)))
                   << FakeImageBrowserDataSource::photo(writePhoto(3, QSize(100, 100)));
    makeView();
    m_defaults->setBool(BrowserDefaults::copyAsFiles(), false);
    m_view->setSelectionIndexes({1, 2, 3}, false);
    m_view->copy();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied && copied->hasImage());
    QCOMPARE(qvariant_cast<QImage>(copied->imageData()).size(), QSize(300, 200));
    QVERIFY(!copied->hasUrls());
    // Only the first selected photo was loaded; it stays loaded on its record.
    QVERIFY(!m_source.items[1]->image().isNull());
    QVERIFY(m_source.items[2]->image().isNull());
    QVERIFY(m_source.items[3]->image().isNull());
}

void TestImageBrowserView::copySkipsUnreadablePhotosAndTheMetaEntry()
{
    const QString gone = m_dir->filePath(QStringLiteral("gone.jpg"));
    m_source.items << FakeImageBrowserDataSource::photo(gone)
                   << FakeImageBrowserDataSource::photo(writePhoto(1, QSize(120, 90)))
                   << FakeImageBrowserDataSource::metaEntry(QImage(50, 50, QImage::Format_RGB32));
    makeView();
    m_view->setSelectionIndexes({0, 1, 2}, false);
    m_defaults->setBool(BrowserDefaults::copyAsFiles(), false);
    m_view->copy();
    QCOMPARE(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(),
             QSize(120, 90));

    m_defaults->setBool(BrowserDefaults::copyAsFiles(), true);
    m_view->copy();
    // The vanished photo is still a file URL (copying files does not read them); the meta entry
    // is no photo.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls().size(), 2);

    // Only the meta entry selected: nothing to copy, the clipboard stays.
    m_view->setSelectionIndexes({2}, false);
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    m_view->copy();
    QCOMPARE(changed.size(), 0);
}

void TestImageBrowserView::dragMasks_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("actions");
    QTest::newRow("outside the application: copy only")
        << int(PSImageBrowserView::DraggingContext::OutsideApplication) << 1 << int(Qt::CopyAction);
    QTest::newRow("within the application: copy, link, generic, private")
        << int(PSImageBrowserView::DraggingContext::WithinApplication) << 15
        << int(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction);
}

void TestImageBrowserView::dragMasks()
{
    QFETCH(int, context);
    QFETCH(int, mask);
    QFETCH(int, actions);
    const auto dragging = PSImageBrowserView::DraggingContext(context);
    QCOMPARE(PSImageBrowserView::draggingSourceOperationMask(dragging), mask);
    QCOMPARE(int(PSImageBrowserView::dropActionsForOperationMask(mask)), actions);
}

void TestImageBrowserView::dragCarriesFileUrlsOnly()
{
    m_source.items << FakeImageBrowserDataSource::photo(writePhoto(0))
                   << FakeImageBrowserDataSource::photo(writePhoto(1))
                   << FakeImageBrowserDataSource::metaEntry(QImage(50, 50, QImage::Format_RGB32));
    makeView();
    QAbstractItemModel *model = m_view->model();
    QCOMPARE(int(model->supportedDragActions()), int(Qt::CopyAction));
    QCOMPARE(int(model->supportedDropActions()), int(Qt::IgnoreAction));
    std::unique_ptr<QMimeData> mime(
        model->mimeData({model->index(1, 0), model->index(2, 0), model->index(0, 0)}));
    QVERIFY(mime);
    QCOMPARE(mime->urls(), (QList<QUrl>{QUrl::fromLocalFile(m_source.items[0]->path()),
                                        QUrl::fromLocalFile(m_source.items[1]->path())}));
    QVERIFY(!model->mimeData({model->index(2, 0)}));
}

void TestImageBrowserView::delegateHearsClicksAndSelection()
{
    for (int i = 0; i < 6; ++i)
        m_source.items << FakeImageBrowserDataSource::photo(writePhoto(i));
    makeView();
    const QPoint second = m_view->itemFrameAtIndex(1).center();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(m_delegate.log, QStringList{QStringLiteral("selection")});
    QCOMPARE(m_view->selectionIndexes(), QList<quint64>{1});
    m_delegate.log.clear();
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, second);
    QVERIFY(m_delegate.log.contains(QStringLiteral("double 1")));
    m_delegate.log.clear();
    // A double click on empty space is no cell's.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {},
                       QPoint(m_view->viewport()->width() - 2, m_view->viewport()->height() - 2));
    QVERIFY(!m_delegate.log.join(u' ').contains(QStringLiteral("double")));
}

void TestImageBrowserView::rightClickKeepsTheSelection()
{
    for (int i = 0; i < 6; ++i)
        m_source.items << FakeImageBrowserDataSource::photo(writePhoto(i));
    makeView();
    m_view->setSelectionIndexes({0, 1}, false);
    m_delegate.log.clear();
    QList<quint64> selectionAtClick;
    m_delegate.onRightClick = [&] { selectionAtClick = m_view->selectionIndexes(); };
    const QPoint fourth = m_view->itemFrameAtIndex(3).center();
    QTest::mousePress(m_view->viewport(), Qt::RightButton, {}, fourth);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, fourth,
                           m_view->viewport()->mapToGlobal(fourth));
    QApplication::sendEvent(m_view->viewport(), &menu);
    QTest::mouseRelease(m_view->viewport(), Qt::RightButton, {}, fourth);
    QCOMPARE(m_delegate.log, QStringList{QStringLiteral("right 3")});
    QCOMPARE(selectionAtClick, (QList<quint64>{0, 1}));
    QCOMPARE(m_view->selectionIndexes(), (QList<quint64>{0, 1}));
}

void TestImageBrowserView::onlyVisibleThumbnailsAreRequested()
{
    // 10,000 items; only the first and the last 60 files exist, so a thumbnail asked for in the
    // middle would show up as a failure.
    const QString top0 = writePhoto(0);
    const QString bottom0 = writePhoto(1);
    addPhotoRecords(10000);
    for (int i = 0; i < 60; ++i) {
        QVERIFY(QFile::copy(top0, m_source.items[i]->path()));
        QVERIFY(QFile::copy(bottom0, m_source.items[9999 - i]->path()));
    }
    m_defaults->setInteger(BrowserDefaults::previewSize(), 1);
    makeView(800, 600);
    QCOMPARE(m_source.countQueries, 1);

    QSignalSpy loaded(&m_view->thumbnailLoader(), &ThumbnailLoader::thumbnailLoaded);
    auto visiblePaths = [&] {
        std::set<QString> paths;
        const auto [begin, end] = m_view->visibleItemRange();
        for (int row = begin; row < end; ++row)
            paths.insert(m_source.items[row]->path());
        return paths;
    };
    auto waitForVisible = [&] {
        const auto [begin, end] = m_view->visibleItemRange();
        auto allReady = [&, begin = begin, end = end] {
            for (int row = begin; row < end; ++row) {
                if (m_view->model()
                        ->index(row, 0)
                        .data(PSImageBrowserModel::CellStateRole)
                        .toInt() != PSImageBrowserCell::Ready)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allReady(), 20000);
    };
    waitForVisible();
    const std::set<QString> top = visiblePaths();
    QVERIFY(top.size() >= 8 && top.size() < 60);
    // Every visible cell really lies in the viewport.
    const auto [begin, end] = m_view->visibleItemRange();
    for (int row = begin; row < end; ++row)
        QVERIFY(m_view->viewport()->rect().intersects(m_view->itemFrameAtIndex(quint64(row))));
    QVERIFY(!m_view->viewport()->rect().intersects(m_view->itemFrameAtIndex(quint64(end))));

    // Through the middle in big jumps, then to the bottom: the middle is never asked for.
    for (int step = 1; step <= 20; ++step)
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum() * step / 21);
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
    waitForVisible();
    const std::set<QString> bottom = visiblePaths();
    QVERIFY(bottom.count(m_source.items[9999]->path()));
    QTRY_COMPARE(m_view->thumbnailLoader().pendingCount(), 0);
    for (const QList<QVariant> &arguments : loaded)
        QVERIFY2(top.count(arguments.at(0).toString()) || bottom.count(arguments.at(0).toString()),
                 qPrintable(arguments.at(0).toString()));
    QCOMPARE(loaded.size(), int(top.size() + bottom.size()));
    QCOMPARE(m_source.countQueries, 1);
}

namespace {

// Plain pictures, made on two workers, whose first stages wait until the test lets them through;
// `gated` picks the requests that wait (all of them unless set). The view must go before the
// loader, and the gate is opened on the way out so that no worker is left waiting.
struct GatedPictures
{
    QSemaphore gate;
    std::function<bool(const ThumbnailLoader::Request &)> gated;
    // Time each picture takes once let through.
    int workMilliseconds = 0;
    QSize size = QSize(256, 192);
    // First stages answer with stand-ins, which sharp stages replace.
    bool standIns = false;
    // Released once for every first stage made.
    QSemaphore firstStagesMade;
    // The size classes of the sharp stages made, in the order they began.
    std::mutex sharpMutex;
    std::vector<FreedesktopThumbnailStore::SizeClass> sharpClasses;
    ThumbnailLoader loader{[this](const ThumbnailLoader::Request &request) {
                               const bool first = request.stage == ThumbnailLoader::Stage::First;
                               if (first && (!gated || gated(request)))
                                   gate.acquire();
                               if (!first) {
                                   const std::lock_guard lock(sharpMutex);
                                   sharpClasses.push_back(request.sizeClass);
                               }
                               QThread::msleep(workMilliseconds);
                               QImage image(size, QImage::Format_RGB32);
                               image.fill(Qt::darkCyan);
                               if (first)
                                   firstStagesMade.release();
                               return ThumbnailLoader::Produced{image, false, !(standIns && first)};
                           },
                           2};

    ~GatedPictures() { open(); }
    void open() { gate.release(1000000); }
    void close() { gate.acquire(gate.available()); }
};

// The options `bar` is drawn with as it stands now, and its knob's area.
QStyleOptionSlider sliderOptionOf(const QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.sliderPosition = option.sliderValue = bar->value();
    return option;
}

QRect knobOf(const QScrollBar *bar)
{
    const QStyleOptionSlider option = sliderOptionOf(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        bar);
}

// A grid whose device pixel ratio the test sets, as moving its window to another screen would.
class RatioGrid : public PSImageBrowserView
{
public:
    using PSImageBrowserView::PSImageBrowserView;
    qreal ratio = 1;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        if (metric == PdmDevicePixelRatio)
            return int(std::ceil(ratio));
        if (metric == PdmDevicePixelRatioScaled)
            return int(ratio * devicePixelRatioFScale());
        return PSImageBrowserView::metric(metric);
    }
};

// A grid that counts how often it lays out its items.
class CountingGrid : public PSImageBrowserView
{
public:
    using PSImageBrowserView::PSImageBrowserView;
    int layouts = 0;
    void doItemsLayout() override
    {
        ++layouts;
        PSImageBrowserView::doItemsLayout();
    }
};

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

void TestImageBrowserView::aBurstOfThumbnailsIsPaintedOncePerFrame()
{
    // Thumbnails held back until the test lets them go, then made in 2 ms each, as embedded
    // previews are read: they arrive one by one, with the event loop idle between them.
    GatedPictures pictures;
    pictures.workMilliseconds = 2;
    pictures.size = QSize(128, 96);
    ThumbnailLoader &loader = pictures.loader;
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(200);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 0);
    makeView(800, 600, &loader);
    QTRY_VERIFY(loader.waitingCount() > 0);
    const auto [begin, end] = m_view->visibleItemRange();
    QVERIFY(end - begin >= 30);

    // When the last first picture arrives, every cell in sight is told at once, without waiting
    // for the next frame.
    std::set<int> changedRows;
    connect(m_view->model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    changedRows.insert(row);
            });
    // The event loop runs as the program's does, painting whenever it is idle between two
    // thumbnails.
    QEventLoop loop;
    bool lastShownAtOnce = false;
    connect(&loader, &ThumbnailLoader::thumbnailLoaded, &loop, [&] {
        if (loader.firstStagesPending())
            return;
        lastShownAtOnce = int(changedRows.size()) == end - begin;
        // The last paint comes on the next turn of the event loop.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    PaintCounter counter;
    m_view->viewport()->installEventFilter(&counter);
    QElapsedTimer burst;
    burst.start();
    pictures.open();
    loop.exec();
    QCOMPARE(loader.producedCount(), qint64(end - begin));
    QVERIFY(lastShownAtOnce);
    QVERIFY(counter.paints > 0);
    // One paint per frame at most (and the last one), not one per thumbnail.
    const qint64 frames = burst.elapsed() / toolkit::FrameCoalescer::frameMilliseconds();
    QVERIFY2(counter.paints <= frames + 2,
             qPrintable(QStringLiteral("%1 paints in %2 frames for %3 thumbnails")
                            .arg(counter.paints)
                            .arg(frames)
                            .arg(end - begin)));
    for (int row = begin; row < end; ++row)
        QCOMPARE(m_view->model()->index(row, 0).data(PSImageBrowserModel::CellStateRole).toInt(),
                 int(PSImageBrowserCell::Ready));
}

void TestImageBrowserView::thumbnailsComeAtThePixelsTheirCellsDraw()
{
    for (int i = 0; i < 12; ++i)
        m_source.items << FakeImageBrowserDataSource::photo(
            writePhoto(i, i % 3 == 0 ? QSize(240, 320) : QSize(320, 240)));
    m_defaults->setInteger(BrowserDefaults::previewSize(), 0);
    makeView(900, 700);
    QTRY_VERIFY_WITH_TIMEOUT(visibleCellsAtTheirPixels(), 20000);
    // Larger cells, and back: the thumbnails made for the old size give way to new ones, also
    // when going back to a size class that the larger thumbnails would satisfy.
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(visibleCellsAtTheirPixels(), 20000);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(visibleCellsAtTheirPixels(), 20000);
    QTRY_COMPARE(m_view->thumbnailLoader().pendingCount(), 0);
    QVERIFY(visibleCellsAtTheirPixels());
}

void TestImageBrowserView::aWindowMovedToAScreenOfAnotherRatioAsksAgain()
{
    GatedPictures pictures;
    pictures.open();
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(40);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 0);
    RatioGrid &moved = installView<RatioGrid>(&pictures.loader);
    showView(900, 700);
    QTRY_VERIFY_WITH_TIMEOUT(visibleCellsAtTheirPixels(), 10000);
    // On a screen of twice the pixels, the window paints again, and its thumbnails follow.
    moved.ratio = 2;
    m_view->viewport()->update();
    QTRY_VERIFY_WITH_TIMEOUT(visibleCellsAtTheirPixels(), 10000);
}

void TestImageBrowserView::lateThumbnailsForAnOldCellSizeReplaceNothing()
{
    // Thumbnails for the small cells wait until the test lets them go; others come at once.
    GatedPictures pictures;
    pictures.gated = [](const ThumbnailLoader::Request &request) {
        return request.displaySize && request.displaySize(QSize(256, 192)).width() < 150;
    };
    ThumbnailLoader &loader = pictures.loader;
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(60);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    makeView(900, 700, &loader);
    auto shownImages = [&] {
        std::vector<QImage> images;
        const auto [begin, end] = m_view->visibleItemRange();
        for (int row = begin; row < end; ++row)
            images.push_back(m_view->model()
                                 ->index(row, 0)
                                 .data(PSImageBrowserModel::ThumbnailRole)
                                 .value<QImage>());
        return images;
    };
    auto atCellPixels = [&] {
        const std::vector<QImage> images = shownImages();
        for (size_t i = 0; i < images.size(); ++i) {
            const QSize pixels =
                (m_view->imageFrameAtIndex(quint64(i)).size() * m_view->devicePixelRatioF())
                    .toSize();
            if (images[i].size() != pixels)
                return false;
        }
        return !images.empty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(atCellPixels(), 20000);
    const std::vector<QImage> large = shownImages();

    // Small cells for a moment: two of their thumbnails are being made when the cells grow again.
    m_defaults->setInteger(BrowserDefaults::previewSize(), 0);
    QTRY_COMPARE(loader.pendingCount() - loader.waitingCount(), 2);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    QTRY_COMPARE(loader.waitingCount(), 0);
    pictures.open();
    QTRY_COMPARE(loader.pendingCount(), 0);
    QTest::qWait(50); // a request the late thumbnails may have asked for

    // The late small thumbnails replaced nothing: every cell keeps the one made for its size.
    QTRY_COMPARE(loader.pendingCount(), 0);
    QVERIFY(atCellPixels());
    const std::vector<QImage> after = shownImages();
    QCOMPARE(after.size(), large.size());
    for (size_t i = 0; i < after.size(); ++i)
        QCOMPARE(after[i].cacheKey(), large[i].cacheKey());
}

void TestImageBrowserView::photosHandedToAnEmptyGridAppearWithTheirPictures()
{
    GatedPictures pictures;
    ThumbnailLoader &loader = pictures.loader;
    const auto release = qScopeGuard([&] { m_view.reset(); });
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    makeView(900, 700, &loader);
    const auto addPhotos = [&](int count) {
        addPhotoRecords(count);
        m_view->reloadData();
    };
    // What the first cell's image frame shows on screen now.
    const auto firstCellPixel = [&] {
        const QPoint centre = m_view->imageFrameAtIndex(0).center().toPoint();
        return m_view->viewport()->grab().toImage().pixel(centre);
    };
    const QRgb background = m_view->viewport()->grab().toImage().pixel(10, 10);

    // The grid was empty: its cells wait for their pictures instead of showing empty tiles...
    addPhotos(20);
    QCOMPARE(firstCellPixel(), background);
    // ...and paint nothing meanwhile: the background is on screen already, and painting it again
    // would only take the interface thread from the workers reading the pictures...
    PaintCounter counter;
    m_view->viewport()->installEventFilter(&counter);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const bool held = m_view->cellsHeld(); // a stall past the hold's limit shows tiles
    m_view->viewport()->removeEventFilter(&counter);
    if (held)
        QCOMPARE(counter.paints, 0);
    // ...but not for long: pictures that take their time follow tiles of their own.
    QTRY_VERIFY_WITH_TIMEOUT(firstCellPixel() != background, 5000);
    pictures.open();
    QTRY_COMPARE_WITH_TIMEOUT(firstCellPixel(), QColor(Qt::darkCyan).rgb(), 10000);

    // The next photos join cells on screen, which stay as they are.
    addPhotos(5);
    QCOMPARE(firstCellPixel(), QColor(Qt::darkCyan).rgb());

    // Emptied and handed other photos: again their cells come with their pictures.
    QTRY_COMPARE(loader.pendingCount(), 0);
    pictures.close();
    m_source.items.clear();
    m_view->reloadData();
    addPhotos(20);
    QCOMPARE(firstCellPixel(), background);
    pictures.open();
    QTRY_COMPARE_WITH_TIMEOUT(firstCellPixel(), QColor(Qt::darkCyan).rgb(), 10000);
}

void TestImageBrowserView::aFirstScreenAsksForEachPictureOnce()
{
    // Every stand-in that arrives has its sharp stage queued behind it: the grid has no reason
    // to ask again, and each request costs the interface thread a pass over the screen.
    GatedPictures pictures;
    pictures.standIns = true;
    ThumbnailLoader &loader = pictures.loader;
    const auto release = qScopeGuard([&] { m_view.reset(); });
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    makeView(900, 700, &loader);
    QSignalSpy requests(m_view.get(), &PSImageBrowserView::thumbnailsRequested);
    addPhotoRecords(60);
    m_view->reloadData();
    const auto [begin, end] = m_view->visibleItemRange();
    QVERIFY(end - begin >= 6);
    pictures.open();
    QTRY_COMPARE_WITH_TIMEOUT(loader.producedCount(), qint64(end - begin), 10000);
    QCOMPARE(loader.standInCount(), qint64(end - begin));
    // Once for the screen; the scroll bar that appears with the photos changes nothing in sight.
    QCOMPARE(requests.size(), 1);
}

void TestImageBrowserView::aGridShownWithPhotosAsksAsItIsShown()
{
    // A grid made with its photos has their pictures read while its window is put on screen,
    // which for a large window takes about as long as reading a screen of embedded previews.
    GatedPictures pictures;
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(60);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 1);
    m_view = std::make_unique<PSImageBrowserView>(nullptr, m_controller.get(), &pictures.loader);
    m_view->resize(900, 700);
    m_view->setDataSource(&m_source);
    QSignalSpy requests(m_view.get(), &PSImageBrowserView::thumbnailsRequested);
    QVERIFY(requests.isEmpty()); // a hidden grid does not know what will be in sight

    m_view->show(); // no turn of the event loop: the request went out as the grid was shown
    const auto [begin, end] = m_view->visibleItemRange();
    QVERIFY(end - begin >= 6);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().first().toInt(), end - begin);
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestImageBrowserView::arrivingThumbnailsMoveNoCell()
{
    // Every cell has the grid's size: a thumbnail that arrives repaints its cell and lays out
    // nothing, which for a large library would cost more than the thumbnail itself.
    GatedPictures pictures;
    pictures.open();
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(2000);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 1);
    CountingGrid &counting = installView<CountingGrid>(&pictures.loader);
    showView(900, 700);
    const auto screenShown = [&] {
        const auto [begin, end] = m_view->visibleItemRange();
        return end > begin && pictures.loader.producedCount() >= end &&
               pictures.loader.pendingCount() == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(screenShown(), 10000);

    // The next screen's thumbnails arrive one by one into cells already on screen.
    counting.layouts = 0;
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + m_view->viewport()->height());
    const auto [begin, end] = m_view->visibleItemRange();
    QTRY_VERIFY_WITH_TIMEOUT(
        pictures.loader.producedCount() >= end && pictures.loader.pendingCount() == 0, 10000);
    const QImage shown = m_view->viewport()->grab().toImage();
    for (int row = begin; row < end; ++row) {
        const QRect frame = m_view->imageFrameAtIndex(quint64(row)).toRect();
        if (m_view->viewport()->rect().contains(frame.center()))
            QCOMPARE(shown.pixel(frame.center()), QColor(Qt::darkCyan).rgb());
    }
    QCOMPARE(counting.layouts, 0);
}

void TestImageBrowserView::aStandInWhoseSharpStageWasDroppedAsksAgain()
{
    // A stand-in made while its cell left the screen loses its queued sharp stage; the cell came
    // back before the stand-in reached it, so its new request was not queued (the path was being
    // made). The stand-in's arrival must ask for the sharp thumbnail again.
    GatedPictures pictures;
    pictures.standIns = true;
    ThumbnailLoader &loader = pictures.loader;
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(4);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    makeView(900, 700, &loader);
    const auto [begin, end] = m_view->visibleItemRange();
    QCOMPARE(end - begin, 4);
    QTRY_COMPARE(loader.pendingCount(), 4);
    pictures.open();
    // The stand-ins are made and wait for this thread, which does not turn its event loop: their
    // sharp stages wait behind them.
    QVERIFY(pictures.firstStagesMade.tryAcquire(4, 10000));
    QElapsedTimer timer;
    timer.start();
    while (loader.waitingCount() < 4 && timer.elapsed() < 10000)
        QThread::msleep(1);
    QCOMPARE(loader.waitingCount(), 4);
    loader.holdSharpStages();
    loader.setWanted({});               // the cells leave the screen...
    m_view->requestVisibleThumbnails(); // ...and come back
    QCOMPARE(loader.waitingCount(), 0);
    loader.releaseSharpStages();
    QTRY_COMPARE_WITH_TIMEOUT(loader.producedCount(), qint64(4), 10000);
    QVERIFY(visibleCellsSharpAt(m_view->thumbnailSizeClass()));
}

void TestImageBrowserView::aStandInForASizeNoLongerShownAsksAgain()
{
    // The zoom changes while the first pictures are being read. The two being made are for the
    // old size, and so are the sharp stages queued behind their stand-ins. Their arrival must ask
    // for the new size at once, not after a sharp thumbnail of the old size has been decoded.
    GatedPictures pictures;
    pictures.standIns = true;
    ThumbnailLoader &loader = pictures.loader;
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(4);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 0);
    makeView(900, 700, &loader);
    const FreedesktopThumbnailStore::SizeClass oldClass = m_view->thumbnailSizeClass();
    QTRY_COMPARE(loader.pendingCount(), 4);
    QSignalSpy requests(m_view.get(), &PSImageBrowserView::thumbnailsRequested);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    const FreedesktopThumbnailStore::SizeClass newClass = m_view->thumbnailSizeClass();
    QVERIFY(newClass != oldClass);
    QTRY_COMPARE(requests.size(), 1); // the new size; the two being made are not asked again
    const auto [begin, end] = m_view->visibleItemRange();
    QCOMPARE(end - begin, 4);

    // What reaches the grid, in order: stand-ins of either size, and its requests.
    QStringList events;
    connect(&loader, &ThumbnailLoader::previewLoaded, m_view.get(),
            [&](const QString &, FreedesktopThumbnailStore::SizeClass sizeClass) {
                events << (sizeClass == oldClass ? QStringLiteral("old stand-in")
                                                 : QStringLiteral("stand-in"));
            });
    connect(m_view.get(), &PSImageBrowserView::thumbnailsRequested, m_view.get(),
            [&] { events << QStringLiteral("request"); });
    loader.holdSharpStages();
    pictures.open();
    QTRY_COMPARE_WITH_TIMEOUT(loader.standInCount(), qint64(4), 10000);
    QCOMPARE(events.count(QStringLiteral("old stand-in")), 2);
    // A request follows the stand-ins of the old size, while their sharp stages are still held.
    QTRY_VERIFY(events.lastIndexOf(QStringLiteral("request")) >
                events.lastIndexOf(QStringLiteral("old stand-in")));
    loader.releaseSharpStages();
    QTRY_VERIFY_WITH_TIMEOUT(visibleCellsSharpAt(newClass), 10000);
    const std::lock_guard lock(pictures.sharpMutex);
    QCOMPARE(pictures.sharpClasses.size(), size_t(4));
    QCOMPARE(std::count(pictures.sharpClasses.begin(), pictures.sharpClasses.end(), oldClass), 0);
}

void TestImageBrowserView::decodingGoesOnHoweverTheFirstScreenEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("painted") << QStringLiteral("painted");
    QTest::newRow("never shown") << QStringLiteral("hidden");
    QTest::newRow("emptied while held") << QStringLiteral("emptied");
    QTest::newRow("closed while held") << QStringLiteral("closed");
}

void TestImageBrowserView::decodingGoesOnHoweverTheFirstScreenEnds()
{
    // The grid holds the loader's decoding while it waits for its first pictures; however that
    // wait ends, decoding must go on for this grid or the next.
    QFETCH(QString, end);
    GatedPictures pictures;
    pictures.standIns = true;
    ThumbnailLoader &loader = pictures.loader;
    QSignalSpy sharp(&loader, &ThumbnailLoader::thumbnailLoaded);
    const auto release = qScopeGuard([&] { m_view.reset(); });
    addPhotoRecords(12);
    m_defaults->setInteger(BrowserDefaults::previewSize(), 2);
    m_view = std::make_unique<PSImageBrowserView>(nullptr, m_controller.get(), &loader);
    m_view->resize(900, 700);
    m_view->setDataSource(&m_source);
    QVERIFY(m_view->cellsHeld());
    if (end == QLatin1String("painted") || end == QLatin1String("hidden")) {
        if (end == QLatin1String("painted"))
            m_view->show();
        pictures.open();
        // Every stand-in the grid was given is followed by its sharp thumbnail.
        QTRY_VERIFY_WITH_TIMEOUT(
            loader.standInCount() > 0 && loader.producedCount() == loader.standInCount(), 10000);
        return;
    }
    m_view->show();
    if (end == QLatin1String("emptied")) {
        m_source.items.clear();
        m_view->reloadData();
    } else {
        m_view.reset();
    }
    pictures.open();
    // The grid has nothing more to ask for; another photo's decoding is asked for, and comes.
    QTest::qWait(20);
    QTRY_COMPARE(loader.pendingCount(), 0);
    const QString other = m_dir->filePath(QStringLiteral("other.jpg"));
    loader.setWanted(
        {{other, FreedesktopThumbnailStore::SizeClass::Large, ThumbnailLoader::Stage::Sharp}});
    const auto otherMade = [&] {
        return std::any_of(sharp.cbegin(), sharp.cend(), [&](const QList<QVariant> &arguments) {
            return arguments.at(0).toString() == other;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(otherMade(), 10000);
}

void TestImageBrowserView::undecodablePhotoBecomesAPlaceholder()
{
    const QString broken = m_dir->filePath(QStringLiteral("broken.jpg"));
    QVERIFY(PhotoFactory::writeBytes(broken, PhotoFactory::jpegBytes(QSize(300, 200)).left(100)));
    m_source.items << FakeImageBrowserDataSource::photo(broken)
                   << FakeImageBrowserDataSource::photo(writePhoto(1));
    makeView();
    const QModelIndex first = m_view->model()->index(0, 0);
    QTRY_COMPARE(first.data(PSImageBrowserModel::CellStateRole).toInt(),
                 int(PSImageBrowserCell::Invalid));
    QTRY_COMPARE(m_view->model()->index(1, 0).data(PSImageBrowserModel::CellStateRole).toInt(),
                 int(PSImageBrowserCell::Ready));
    // Painted without trouble, and not tried again on the next look.
    m_view->grab();
    const qint64 produced = m_view->thumbnailLoader().producedCount();
    m_view->requestVisibleThumbnails();
    QCOMPARE(m_view->thumbnailLoader().pendingCount(), 0);
    QCOMPARE(m_view->thumbnailLoader().producedCount(), produced);
}

void TestImageBrowserView::metaEntryShowsItsOwnImage()
{
    QImage tile(120, 120, QImage::Format_RGB32);
    tile.fill(Qt::magenta);
    m_source.items << FakeImageBrowserDataSource::photo(writePhoto(0))
                   << FakeImageBrowserDataSource::metaEntry(tile);
    makeView();
    const QModelIndex meta = m_view->model()->index(1, 0);
    QCOMPARE(meta.data(PSImageBrowserModel::CellStateRole).toInt(), int(PSImageBrowserCell::Ready));
    QTRY_COMPARE(m_view->thumbnailLoader().producedCount(), 1); // the photo only
    const QImage shot = m_view->grab().toImage();
    const QPoint centre = m_view->imageFrameAtIndex(1).center().toPoint();
    QCOMPARE(shot.pixelColor(centre), QColor(Qt::magenta));
}

void TestImageBrowserView::theScrollerLiesOverTheGrid()
{
    // The scroll bar appears with the photos without narrowing the grid: no column moves, and
    // nothing in sight changes.
    makeView(800, 600);
    const QSize emptyGrid = m_view->gridSize();
    const int emptyWidth = m_view->viewport()->width();
    addPhotoRecords(200);
    m_view->reloadData();
    QScrollBar *bar = m_view->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(m_view->viewport()->width(), emptyWidth);
    QCOMPARE(m_view->viewport()->width(), m_view->width());
    QCOMPARE(m_view->gridSize(), emptyGrid);
    // It lies over the grid's right edge, narrow.
    const QRect barArea(bar->mapTo(m_view.get(), QPoint(0, 0)), bar->size());
    QCOMPARE(barArea.right(), m_view->rect().right());
    QVERIFY(barArea.width() <= 12);
    QVERIFY(m_view->viewport()->geometry().contains(barArea.center()));
}

void TestImageBrowserView::theScrollerIsAKnobToDrag()
{
    addPhotoRecords(400);
    makeView(800, 600);
    QScrollBar *bar = m_view->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > bar->pageStep());
    const QStyleOptionSlider option = sliderOptionOf(bar);
    const auto knob = [bar] { return knobOf(bar); };
    // No arrows anywhere along it.
    for (int y = 0; y < bar->height(); ++y) {
        const QStyle::SubControl hit = bar->style()->hitTestComplexControl(
            QStyle::CC_ScrollBar, &option, QPoint(bar->width() / 2, y), bar);
        QVERIFY2(hit != QStyle::SC_ScrollBarAddLine && hit != QStyle::SC_ScrollBarSubLine,
                 qPrintable(QStringLiteral("an arrow at %1").arg(y)));
    }
    // Drawn as the knob alone: the rest of the bar lets the grid show through.
    const auto drawn = [&] {
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage image = drawn();
    QVERIFY(qAlpha(image.pixel(knob().center())) > 0);
    QCOMPARE(qAlpha(image.pixel(bar->width() / 2, bar->height() - 3)), 0);

    // A click below the knob turns a page; the knob dragged to the end scrolls to the bottom.
    const auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    const QPoint below(bar->width() / 2, bar->height() - 5);
    send(QEvent::MouseButtonPress, below, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, below, Qt::NoButton);
    QCOMPARE(bar->value(), bar->pageStep());
    const QPoint grip = knob().center();
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(grip.x(), bar->height() + 50), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(grip.x(), bar->height() + 50), Qt::NoButton);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(knob().bottom() >= bar->height() - 1);

    // With nothing to scroll, nothing is drawn.
    bar->setRange(0, 0);
    image = drawn();
    for (int y = 0; y < image.height(); y += 7)
        QCOMPARE(qAlpha(image.pixel(image.width() / 2, y)), 0);
}

void TestImageBrowserView::knobGeometry_data()
{
    QTest::addColumn<int>("barLength");
    QTest::addColumn<int>("topMargin");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("upsideDown");
    // Where the knob lies along the bar, and its length.
    QTest::addColumn<int>("knobStart");
    QTest::addColumn<int>("knobLength");

    constexpr int huge = std::numeric_limits<int>::max() - 1000;
    QTest::newRow("all in sight") << 400 << 0 << 0 << 400 << 0 << false << 0 << 400;
    QTest::newRow("two pages, at the top") << 400 << 0 << 400 << 400 << 0 << false << 0 << 200;
    QTest::newRow("two pages, at the end") << 400 << 0 << 400 << 400 << 400 << false << 200 << 200;
    QTest::newRow("half way") << 400 << 0 << 400 << 400 << 200 << false << 100 << 200;
    QTest::newRow("a huge library: the shortest knob")
        << 400 << 0 << huge << 400 << 0 << false << 0 << 32;
    QTest::newRow("a huge library, at the end")
        << 400 << 0 << huge << 400 << huge << false << 368 << 32;
    QTest::newRow("no page step") << 400 << 0 << 1000 << 0 << 0 << false << 0 << 32;
    QTest::newRow("a bar shorter than the shortest knob")
        << 20 << 0 << 1000 << 10 << 0 << false << 0 << 20;
    QTest::newRow("upside down") << 400 << 0 << 400 << 400 << 0 << true << 200 << 200;
    QTest::newRow("under a title bar, at the top")
        << 443 << 43 << 400 << 400 << 0 << false << 43 << 200;
    QTest::newRow("under a title bar, at the end")
        << 443 << 43 << 400 << 400 << 400 << false << 243 << 200;
    QTest::newRow("a margin longer than the bar")
        << 30 << 43 << 400 << 400 << 0 << false << 30 << 0;
}

void TestImageBrowserView::knobGeometry()
{
    QFETCH(int, barLength);
    QFETCH(int, topMargin);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QFETCH(int, value);
    QFETCH(bool, upsideDown);
    QFETCH(int, knobStart);
    QFETCH(int, knobLength);
    QScrollArea area;
    OverlayScrollerStyle *style = OverlayScrollerStyle::applyTo(&area);
    style->setTopMargin(topMargin);
    QStyleOptionSlider option;
    option.orientation = Qt::Vertical;
    option.rect = QRect(0, 0, 10, barLength);
    option.minimum = 0;
    option.maximum = maximum;
    option.pageStep = pageStep;
    option.sliderPosition = option.sliderValue = value;
    option.upsideDown = upsideDown;
    const auto rect = [&](QStyle::SubControl part) {
        return style->subControlRect(QStyle::CC_ScrollBar, &option, part);
    };
    const QRect knob = rect(QStyle::SC_ScrollBarSlider);
    QCOMPARE(knob.top(), knobStart);
    QCOMPARE(knob.height(), knobLength);
    QCOMPARE(knob.width(), 10);
    // The groove runs from below the margin to the bar's end; the pages on either side of the
    // knob fill it without covering the knob, and there are no arrows.
    const QRect groove = rect(QStyle::SC_ScrollBarGroove);
    QCOMPARE(groove.top(), std::min(topMargin, barLength));
    QCOMPARE(groove.bottom(), barLength - 1);
    const QRect before = rect(QStyle::SC_ScrollBarSubPage);
    const QRect after = rect(QStyle::SC_ScrollBarAddPage);
    if (before.isValid())
        QCOMPARE(before.bottom() + 1, knob.top());
    QCOMPARE((before.isValid() ? before.height() : 0) + knobLength +
                 (after.isValid() ? after.height() : 0),
             groove.height());
    QVERIFY(!rect(QStyle::SC_ScrollBarAddLine).isValid());
    QVERIFY(!rect(QStyle::SC_ScrollBarSubLine).isValid());
}

void TestImageBrowserView::theKnobStandsOutOfItsBackground_data()
{
    QTest::addColumn<QString>("look");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
    QTest::newRow("full screen, which is black") << QStringLiteral("full screen");
}

void TestImageBrowserView::theKnobStandsOutOfItsBackground()
{
    QFETCH(QString, look);
    addPhotoRecords(400);
    makeView(800, 600);
    const bool dark = look != QLatin1String("light");
    if (look == QLatin1String("dark"))
        m_view->setDarkAppearance(true);
    else if (look == QLatin1String("full screen"))
        m_view->showFullScreen();
    QScrollBar *bar = m_view->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // The bar drawn over the background its look puts under it.
    const QColor background = dark ? QColor(Qt::black) : QColor(236, 236, 236);
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int contrast = qGray(image.pixel(knobOf(bar).center())) - qGray(background.rgb());
    QVERIFY2(dark ? contrast > 60 : contrast < -60, qPrintable(QString::number(contrast)));
}

QTEST_MAIN(TestImageBrowserView)
#include "tst_imagebrowserview.moc"
