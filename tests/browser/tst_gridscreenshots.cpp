/*
 * Draws the photo grid in a real window, saves screenshots into the build's artifacts folder and
 * checks pixels in them. initTestCase writes gallery photos, truncates one, and points the cache
 * folder into a temporary directory shared by both tests. The data-driven test shows the grid at
 * three preview sizes in light and dark looks, waits until every visible cell has an image or has
 * failed, and checks the selection frame colour. The second test gives the grid a ThumbnailLoader
 * whose sharp stage blocks on a semaphore, photographs the embedded previews first, releases the
 * sharp thumbnails, then compares sizes, frames and mean colours cell by cell.
 */
#include "FakeImageBrowserDataSource.h"
#include "GalleryPhotos.h"
#include "WindowBackground.h"

#include "browser/bus/NotificationCenter.h"
#include "browser/grid/PSImageBrowserModel.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/preview/PreviewControlBar.h"
#include "browser/preview/PreviewOverlayController.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/thumbnails/ThumbnailLoader.h"
#include "browser/thumbnails/ThumbnailProducer.h"
#include "browser/window/GFAppWindow.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

using namespace browser;

namespace {

// Where the pictures go: the build tree's tests/artifacts.
QString artifactsFolder()
{
    // The folder is fixed at build time through a macro and created on each call, so saving works
    // in a fresh build tree.
    const QString folder = QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    return folder;
}

QImage screenshot(QWidget &window)
{
    // The offscreen platform has no screen to read back, so the widget renders itself; elsewhere
    // the pixels are grabbed from the screen the window is on.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        return window.grab().toImage();
    return window.screen()->grabWindow(window.winId()).toImage();
}

QString saveShot(const QImage &shot, const QString &name)
{
    // Names look like "grid-dark-small-offscreen.png"; an empty return marks a failed save for the
    // caller's QVERIFY.
    const QString file = QDir(artifactsFolder())
                             .filePath(name + QLatin1Char('-') + QGuiApplication::platformName() +
                                       QStringLiteral(".png"));
    return shot.save(file) ? file : QString();
}

// The mean colour of `area` in `image`.
QColor meanColour(const QImage &image, const QRect &area)
{
    // 64-bit sums, sampling every second pixel both ways, so a 20×20 area contributes 100 samples.
    qint64 red = 0;
    qint64 green = 0;
    qint64 blue = 0;
    qint64 count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor colour = image.pixelColor(x, y);
            red += colour.red();
            green += colour.green();
            blue += colour.blue();
            ++count;
        }
    }
    // An empty area gives no samples; clamping the count to 1 avoids a division by zero and
    // returns black.
    count = std::max<qint64>(count, 1);
    return QColor(int(red / count), int(green / count), int(blue / count));
}

} // namespace

class TestGridScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridInEverySizeAndLook_data();
    void gridInEverySizeAndLook();
    void standInsAreReplacedInPlace();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_photos;
};

void TestGridScreenshots::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // XDG_CACHE_HOME points at the temporary directory, so cached thumbnails start empty each run
    // and are removed with it.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("cache"))));
    // 44 photos, enough to fill the window and run past its bottom edge.
    m_photos = GalleryPhotos::write(m_dir->filePath(QStringLiteral("photos")), 44);
    // One photo whose file is damaged.
    QFile::resize(m_photos[6], 300);
}

void TestGridScreenshots::cleanupTestCase()
{
    qunsetenv("XDG_CACHE_HOME");
    // Dropping the QTemporaryDir deletes the photos and the cache.
    m_dir.reset();
}

void TestGridScreenshots::gridInEverySizeAndLook_data()
{
    QTest::addColumn<int>("previewSize");
    QTest::addColumn<bool>("dark");
    // Six rows, light and dark times previewSize 0 to 2; tags such as "grid-dark-medium" also name
    // the saved screenshot.
    for (const bool dark : {false, true}) {
        for (int size = 0; size <= 2; ++size) {
            const char *names[] = {"small", "medium", "large"};
            QTest::addRow("grid-%s-%s", dark ? "dark" : "light", names[size]) << size << dark;
        }
    }
}

void TestGridScreenshots::gridInEverySizeAndLook()
{
    QFETCH(int, previewSize);
    QFETCH(bool, dark);
    UserDefaults defaults(m_dir->filePath(QStringLiteral("defaults.conf")));
    BrowserDefaults::registerDefaults(defaults);
    // The preview size is stored before the controller and grid are built, so the grid starts at
    // that size.
    defaults.setInteger(BrowserDefaults::previewSize(), previewSize);
    UserDefaultsController controller(defaults);
    NotificationCenter center;

    FakeImageBrowserDataSource source;
    for (const QString &path : std::as_const(m_photos))
        source.items << FakeImageBrowserDataSource::photo(path);
    // The last item is a meta entry carrying the "show more" image.
    source.items << FakeImageBrowserDataSource::metaEntry(
        GalleryPhotos::showMoreImage(QSize(400, 400)));

    GFAppWindow window(nullptr, &center);
    window.setWindowTitle(QStringLiteral("Glimmerfold"));
    auto *background = new WindowBackground;
    background->dark = dark;
    window.setContentView(background);
    auto *grid = new PSImageBrowserView(background, &controller);
    // A transparent grid lets the WindowBackground's light or dark colour show through.
    grid->setBackgroundColor(Qt::transparent);
    grid->setContentInsets(43);
    grid->setDataSource(&source);
    window.setAppearance(dark ? GFAppWindow::Appearance::VibrantDark
                              : GFAppWindow::Appearance::Aqua);
    window.resize(1000, 680);
    grid->setGeometry(background->rect());
    grid->setSelectionIndexes({1, 2, 9}, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Set again after the window is exposed, so the grid matches the background's size at that
    // point.
    grid->setGeometry(background->rect());

    // Every cell in sight finished (or failed) before the picture is taken.
    auto allSettled = [&] {
        const auto [begin, end] = grid->visibleItemRange();
        for (int row = begin; row < end; ++row) {
            if (grid->model()->index(row, 0).data(PSImageBrowserModel::CellStateRole).toInt() ==
                PSImageBrowserCell::NoImage)
                return false;
        }
        return end > begin;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allSettled(), 30000);
    // Pending events are processed once more so the last repaint is done before the grab.
    QTest::qWait(0);
    const QImage shot = screenshot(window);
    QVERIFY(!shot.isNull());
    const QString file = saveShot(shot, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(!file.isEmpty());
    qInfo("saved %s", qPrintable(file));

    // The selected cells carry the blue frame, the others do not.
    const QRect selected =
        grid->itemFrameAtIndex(1).translated(grid->viewport()->mapTo(&window, QPoint()));
    const QRectF cell = grid->cellFrameInItemRect(selected);
    QCOMPARE(shot.pixelColor(cell.center().toPoint().x(), int(cell.top()) + 1),
             QColor(73, 157, 227));
    const QRect plain =
        grid->itemFrameAtIndex(3).translated(grid->viewport()->mapTo(&window, QPoint()));
    const QRectF plainCell = grid->cellFrameInItemRect(plain);
    QVERIFY(shot.pixelColor(plainCell.center().toPoint().x(), int(plainCell.top()) + 1) !=
            QColor(73, 157, 227));
}

void TestGridScreenshots::standInsAreReplacedInPlace()
{
    // Camera photos with embedded previews in cells larger than the previews: each cell shows
    // its preview first, then the sharp thumbnail, which the test holds back until it has taken
    // the first picture.
    const QStringList photos =
        GalleryPhotos::write(m_dir->filePath(QStringLiteral("camera")), 24, true);
    // A separate prefs file keeps this test's medium size (1) out of the first test's settings.
    UserDefaults defaults(m_dir->filePath(QStringLiteral("defaults-standins.conf")));
    BrowserDefaults::registerDefaults(defaults);
    defaults.setInteger(BrowserDefaults::previewSize(), 1);
    UserDefaultsController controller(defaults);
    NotificationCenter center;

    // The semaphore starts with no permits, so every sharp request blocks in acquire until the
    // test releases it.
    QSemaphore sharpAllowed;
    const ThumbnailProducer producer(
        FreedesktopThumbnailStore(m_dir->filePath(QStringLiteral("standin-cache"))));
    ThumbnailLoader loader(
        [&](const ThumbnailLoader::Request &request) {
            ThumbnailProducer::Result result;
            // The first stage returns the embedded preview at once and never waits.
            if (request.stage == ThumbnailLoader::Stage::First) {
                result = producer.produceFirst(request.path, request.sizeClass);
            } else {
                sharpAllowed.acquire();
                result = producer.produceSharp(request.path, request.sizeClass);
            }
            return ThumbnailLoader::Produced{result.image, result.fromStore, result.final,
                                             result.thumbnailSize};
        },
        // A worker for every photo: the held-back sharp stages must not keep the first stages
        // of a later wanted list (the window's layout settling) from running.
        int(photos.size()));
    // However the test ends, the workers are let go before the loader waits for them.
    const std::unique_ptr<QSemaphore, void (*)(QSemaphore *)> letGo(
        &sharpAllowed, [](QSemaphore *semaphore) { semaphore->release(1000); });

    FakeImageBrowserDataSource source;
    for (const QString &path : photos)
        source.items << FakeImageBrowserDataSource::photo(path);
    GFAppWindow window(nullptr, &center);
    window.setWindowTitle(QStringLiteral("Glimmerfold"));
    auto *background = new WindowBackground;
    window.setContentView(background);
    auto *grid = new PSImageBrowserView(background, &controller, &loader);
    grid->setBackgroundColor(Qt::transparent);
    grid->setContentInsets(43);
    grid->setDataSource(&source);
    window.resize(1000, 680);
    grid->setGeometry(background->rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grid->setGeometry(background->rect());

    // Once a cell shows a picture it never goes back to an empty frame.
    std::set<int> shown;
    bool emptiedAgain = false;
    connect(
        grid->model(), &QAbstractItemModel::dataChanged, this,
        [&](const QModelIndex &from, const QModelIndex &to) {
            for (int row = from.row(); row <= to.row(); ++row) {
                const int state =
                    grid->model()->index(row, 0).data(PSImageBrowserModel::CellStateRole).toInt();
                if (state == PSImageBrowserCell::NoImage && shown.count(row))
                    emptiedAgain = true;
                if (state != PSImageBrowserCell::NoImage)
                    shown.insert(row);
            }
        });
    // The visible range is taken once and every later check uses these same rows; at least 10 must
    // be visible.
    const auto [begin, end] = grid->visibleItemRange();
    QVERIFY(end - begin >= 10);
    auto imagesInSight = [&] {
        std::vector<QImage> images;
        for (int row = begin; row < end; ++row)
            images.push_back(grid->model()
                                 ->index(row, 0)
                                 .data(PSImageBrowserModel::ThumbnailRole)
                                 .value<QImage>());
        return images;
    };
    // At least one preview per visible cell must have been delivered before the visible thumbnails
    // are checked.
    QTRY_VERIFY_WITH_TIMEOUT(loader.standInCount() >= end - begin, 30000);
    const auto allShown = [&] {
        const std::vector<QImage> images = imagesInSight();
        return std::none_of(images.begin(), images.end(),
                            [](const QImage &image) { return image.isNull(); });
    };
    QTRY_VERIFY(allShown());
    // No sharp thumbnail exists yet while the semaphore is closed, so what is shown now are the
    // previews.
    QCOMPARE(loader.producedCount(), 0);
    // Images, frames and sizes are snapshotted before release, to compare against the sharp state.
    const std::vector<QImage> standIns = imagesInSight();
    std::vector<QRectF> frames;
    std::vector<QSize> sizes;
    for (int row = begin; row < end; ++row) {
        frames.push_back(grid->imageFrameAtIndex(quint64(row)));
        sizes.push_back(
            grid->model()->index(row, 0).data(PSImageBrowserModel::ThumbnailSizeRole).toSize());
    }
    QTest::qWait(0);
    const QImage before = screenshot(window);
    QVERIFY(!saveShot(before, QStringLiteral("grid-standins")).isEmpty());

    // 1000 permits cover every blocked worker; the guard releases again when the test ends, so a
    // failed check does not leave the loader waiting on blocked workers.
    sharpAllowed.release(1000);
    // One sharp thumbnail per visible cell must be produced before the second picture.
    QTRY_COMPARE_WITH_TIMEOUT(loader.producedCount(), qint64(end - begin), 30000);
    QTest::qWait(0);
    const QImage after = screenshot(window);
    const QString file = saveShot(after, QStringLiteral("grid-standins-replaced"));
    QVERIFY(!file.isEmpty());
    qInfo("saved %s", qPrintable(file));
    QVERIFY(!emptiedAgain);

    // Every sharp thumbnail has the size its stand-in was drawn for and takes its place; both come
    // at the pixels of that place, so painting only copies them; the two pictures agree cell by
    // cell (a stand-in turned the wrong way would not).
    const std::vector<QImage> sharp = imagesInSight();
    const QPoint offset = grid->viewport()->mapTo(&window, QPoint());
    for (int row = begin; row < end; ++row) {
        // Vectors are indexed from the first visible row.
        const size_t i = size_t(row - begin);
        QCOMPARE(grid->model()->index(row, 0).data(PSImageBrowserModel::ThumbnailSizeRole).toSize(),
                 sizes[i]);
        // Frames are in device-independent pixels; a 150×100 frame at a ratio of 2 expects 300×200
        // images.
        const QSize pixels = (frames[i].size() * grid->devicePixelRatioF()).toSize();
        QCOMPARE(sharp[i].size(), pixels);
        QCOMPARE(standIns[i].size(), pixels);
        // Different cache keys show that the sharp image really replaced the preview instead of
        // reusing it.
        QVERIFY(sharp[i].cacheKey() != standIns[i].cacheKey());
        // The frame must not move when the sharp image arrives.
        QCOMPARE(grid->imageFrameAtIndex(quint64(row)), frames[i]);
        // The part of the cell inside the window; a cell cut off at the bottom counts too.
        const QRect area =
            frames[i].toRect().translated(offset).adjusted(4, 4, -4, -4) & after.rect();
        // Cells with less than 16 pixels of height visible are too small to compare.
        if (area.height() < 16)
            continue;
        // Top-left and bottom-right quarters are compared separately; a preview turned the wrong
        // way would swap their content. The summed channel difference must stay under 30, so
        // (120,80,60) against (125,78,66) gives 5+2+6=13 and passes.
        for (const QRect &part :
             {QRect(area.topLeft(), area.size() / 2), QRect(area.center(), area.size() / 2)}) {
            const QColor a = meanColour(before, part);
            const QColor b = meanColour(after, part);
            QVERIFY2(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                             std::abs(a.blue() - b.blue()) <
                         30,
                     qPrintable(QStringLiteral("cell %1").arg(row)));
        }
    }
}

QTEST_MAIN(TestGridScreenshots)
#include "tst_gridscreenshots.moc"
