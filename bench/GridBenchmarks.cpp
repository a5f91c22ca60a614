#include "GridBenchmarks.h"

#include "BenchReport.h"
#include "SyntheticLibrary.h"

#include "browser/grid/PSImageBrowserCell.h"
#include "browser/grid/PSImageBrowserDataSource.h"
#include "browser/grid/PSImageBrowserModel.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/thumbnails/SmoothScaling.h"
#include "browser/thumbnails/ThumbnailProducer.h"
#include "photolibrary/ExifReader.h"
#include "photolibrary/MD5Digest.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

using browser::FreedesktopThumbnailStore;
using browser::PSImageBrowserView;
using photolibrary::PSPhotostreamEntity;

namespace {

class ListDataSource : public browser::PSImageBrowserDataSource
{
public:
    QList<PSPhotostreamEntity::Pointer> items;

    quint64 numberOfItemsInImageBrowser(PSImageBrowserView *) override
    {
        return quint64(items.size());
    }
    PSPhotostreamEntity::Pointer itemAtIndex(PSImageBrowserView *, quint64 index) override
    {
        return index < quint64(items.size()) ? items.at(qsizetype(index)) : nullptr;
    }
};

bool visibleCellsSettled(PSImageBrowserView &view)
{
    const auto [begin, end] = view.visibleItemRange();
    for (int row = begin; row < end; ++row) {
        if (view.model()->index(row, 0).data(browser::PSImageBrowserModel::CellStateRole).toInt() ==
            browser::PSImageBrowserCell::NoImage)
            return false;
    }
    return end > begin;
}

// Runs the event loop until `done`, sleeping while nothing happens as a running program does: a
// loop that spins would take a core from the thumbnail workers.
void runUntil(const std::function<bool()> &done)
{
    QElapsedTimer timeout;
    timeout.start();
    QTimer wake; // events come from the workers; this only bounds a wait for one that never comes
    wake.start(20);
    while (!done() && timeout.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until every cell in sight has its thumbnail (or its placeholder).
void waitUntilSettled(PSImageBrowserView &view)
{
    runUntil([&] { return visibleCellsSettled(view); });
    view.viewport()->repaint();
}

// Watches the grid's paints for the first that shows a picture (or a placeholder) in every cell
// in sight, and notes when it ends: the moment a person sees the screen filled.
class FilledScreenWatcher : public QObject
{
public:
    FilledScreenWatcher(PSImageBrowserView &view, const QElapsedTimer &clock)
        : m_view(view)
        , m_clock(clock)
    {
        view.viewport()->installEventFilter(this);
    }
    ~FilledScreenWatcher() override { m_view.viewport()->removeEventFilter(this); }

    bool seen() const { return m_seen; }
    // Nanoseconds on the clock when that paint ended.
    qint64 seenAt() const { return m_seenAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_inPaint || m_seen || event->type() != QEvent::Paint || m_view.cellsHeld() ||
            !visibleCellsSettled(m_view))
            return false;
        // The paint is run here, inside the filter, so that its end can be timed; the event is
        // then taken as handled.
        m_inPaint = true;
        QCoreApplication::sendEvent(watched, event);
        m_inPaint = false;
        m_seen = true;
        m_seenAt = m_clock.nsecsElapsed();
        return true;
    }

private:
    PSImageBrowserView &m_view;
    const QElapsedTimer &m_clock;
    bool m_inPaint = false;
    bool m_seen = false;
    qint64 m_seenAt = 0;
};

// Runs the event loop until every thumbnail in sight is final (no stand-in left).
void waitUntilSharp(PSImageBrowserView &view)
{
    runUntil([&] {
        const auto [begin, end] = view.visibleItemRange();
        for (int row = begin; row < end; ++row) {
            const QString path =
                view.model()->index(row, 0).data(browser::PSImageBrowserModel::PathRole).toString();
            if (!view.thumbnailCache().satisfies(path, view.thumbnailSizeClass()))
                return false;
        }
        return end > begin;
    });
    view.viewport()->repaint();
}

std::unique_ptr<PSImageBrowserView> makeGrid(browser::UserDefaultsController &controller,
                                             ListDataSource &source,
                                             browser::ThumbnailLoader *loader = nullptr)
{
    auto view = std::make_unique<PSImageBrowserView>(nullptr, &controller, loader);
    view->resize(1280, 800);
    view->setDataSource(&source);
    return view;
}

struct FirstScreen
{
    double firstImagesMs = 0; // a picture in every cell in sight
    double sharpMs = 0;       // every one of them final
    QStringList visiblePaths;
    FreedesktopThumbnailStore::SizeClass sizeClass = FreedesktopThumbnailStore::SizeClass::Normal;
    qint64 fromStore = 0;
    qint64 standIns = 0;
};

// Where a first screen starts: a grid window shown for the first time, or a grid already on
// screen that is handed the library's photos, as in the program, whose window is up while the
// library loads.
enum class Start { NewWindow, LibraryArrives };

// The time from `start` (empty memory caches) to the grid's first screen of thumbnails. Without
// a loader of its own, the grid has the program's, and every thumbnail it made is in the
// desktop's cache before it goes, as it would be while a person looks at the screen.
FirstScreen firstScreen(browser::UserDefaultsController &controller, ListDataSource &source,
                        browser::ThumbnailLoader *loader = nullptr, Start start = Start::NewWindow)
{
    QPixmapCache::clear();
    FirstScreen result;
    QElapsedTimer timer;
    std::shared_ptr<browser::ThumbnailProducer> producer;
    std::unique_ptr<browser::ThumbnailLoader> programLoader;
    if (!loader) {
        producer = std::make_shared<browser::ThumbnailProducer>(FreedesktopThumbnailStore());
        programLoader = std::make_unique<browser::ThumbnailLoader>(producer);
        loader = programLoader.get();
    }
    ListDataSource noPhotos;
    std::unique_ptr<PSImageBrowserView> view;
    std::unique_ptr<FilledScreenWatcher> watcher;
    if (start == Start::LibraryArrives) {
        view = makeGrid(controller, noPhotos, loader);
        view->show();
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        watcher = std::make_unique<FilledScreenWatcher>(*view, timer);
    }
    timer.start();
    if (view) {
        view->setDataSource(&source);
    } else {
        view = makeGrid(controller, source, loader);
        watcher = std::make_unique<FilledScreenWatcher>(*view, timer);
        view->show();
    }
    runUntil([&] { return watcher->seen(); });
    if (!watcher->seen())
        qFatal("The grid never showed a picture in every cell of its first screen.");
    result.firstImagesMs = double(watcher->seenAt()) / 1e6;
    watcher.reset();
    waitUntilSharp(*view);
    result.sharpMs = double(timer.nsecsElapsed()) / 1e6;
    const auto [begin, end] = view->visibleItemRange();
    for (int row = begin; row < end; ++row)
        result.visiblePaths << source.items.at(row)->path();
    result.sizeClass = view->thumbnailSizeClass();
    result.fromStore = view->thumbnailLoader().fromStoreCount();
    result.standIns = view->thumbnailLoader().standInCount();
    if (producer)
        producer->waitUntilStored();
    return result;
}

// Runs of each first screen and each floor, of which the median is reported: screens that show
// embedded previews take milliseconds and the machine's noise is of their size.
constexpr int quickRuns = 5;
// Screens that decode every photo take seconds.
constexpr int slowRuns = 3;

// The thumbnail loader as it was before embedded previews: the desktop's cache, else the photo
// decoded at once and stored before the next.
std::unique_ptr<browser::ThumbnailLoader> decodingLoader(int threads)
{
    return std::make_unique<browser::ThumbnailLoader>(
        [](const browser::ThumbnailLoader::Request &request) {
            const FreedesktopThumbnailStore store;
            if (const QImage cached = store.read(request.path, request.sizeClass); !cached.isNull())
                return browser::ThumbnailLoader::Produced{cached, true};
            const auto original = photolibrary::PhotoImageLoader::displaySize(request.path);
            if (!original)
                return browser::ThumbnailLoader::Produced{};
            const QImage image = photolibrary::PhotoImageLoader::loadScaled(
                request.path,
                browser::ThumbnailProducer::thumbnailSize(*original, request.sizeClass));
            if (!image.isNull())
                store.write(request.path, request.sizeClass, image, *original);
            return browser::ThumbnailLoader::Produced{image, false};
        },
        threads);
}

// A loader that has every thumbnail at once: what showing a screen of thumbnails costs the grid
// itself.
std::unique_ptr<browser::ThumbnailLoader> instantLoader()
{
    return std::make_unique<browser::ThumbnailLoader>(
        [](const browser::ThumbnailLoader::Request &request) {
            QImage image(
                browser::ThumbnailProducer::thumbnailSize(QSize(4000, 3000), request.sizeClass),
                QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            return browser::ThumbnailLoader::Produced{image, false};
        },
        QThread::idealThreadCount());
}

// Floor: the embedded previews of `paths` read one after the other, nothing else; or, with a
// pool, on every core at once, which shows how far reading gains from more cores.
double previewFloor(const QStringList &paths, FreedesktopThumbnailStore::SizeClass sizeClass,
                    QThreadPool *pool = nullptr)
{
    const auto read = [sizeClass](const QString &path) {
        (void)photolibrary::ExifReader::readEmbeddedPreview(path, [sizeClass](const QSize &photo) {
            return browser::ThumbnailProducer::thumbnailSize(photo, sizeClass);
        });
    };
    return BenchReport::milliseconds([&] {
        if (pool)
            QtConcurrent::blockingMap(pool, paths, read);
        else
            std::for_each(paths.begin(), paths.end(), read);
    });
}

// Floor: the photos decoded straight to the thumbnail's size on every core at once.
double decodeFloor(const QStringList &paths, FreedesktopThumbnailStore::SizeClass sizeClass)
{
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    return BenchReport::milliseconds([&] {
        QtConcurrent::blockingMap(&pool, paths, [sizeClass](const QString &path) {
            const auto size = photolibrary::PhotoImageLoader::displaySize(path);
            if (size)
                (void)photolibrary::PhotoImageLoader::loadScaled(
                    path, browser::ThumbnailProducer::thumbnailSize(*size, sizeClass));
        });
    });
}

// The figures of one size of one set. Each run measures every figure once, one after the other,
// so that a slow spell of a shared machine weighs on a figure and its floor alike; each figure is
// the median of its runs.
struct SizeFigures
{
    FirstScreen cold;          // of the first run; its times the medians
    double previewFloor = 0;   // with embedded previews
    double parallelFloor = 0;  // the same on every core
    double ownCost = 0;        // with embedded previews
    double arriving = 0;       // with embedded previews: into a grid on screen
    double decodeFloor = 0;    // where the cold screen decoded photos
    double beforePreviews = 0; // without embedded previews: the loader that did not look
    FirstScreen warm;          // of the first warm run; its time the median
};

SizeFigures measureSize(browser::UserDefaultsController &controller, ListDataSource &source,
                        const QString &cacheFolder, bool previews)
{
    const int runs = previews ? quickRuns : slowRuns;
    const std::unique_ptr<browser::ThumbnailLoader> instant = instantLoader();
    const std::unique_ptr<browser::ThumbnailLoader> decoding =
        decodingLoader(QThread::idealThreadCount());
    std::vector<double> firstImages, sharp, previewFloors, parallelFloors, own, arriving,
        decodeFloors, before;
    QThreadPool allCores;
    allCores.setMaxThreadCount(QThread::idealThreadCount());
    SizeFigures figures;
    for (int run = 0; run < runs; ++run) {
        QDir(cacheFolder).removeRecursively();
        const FirstScreen cold = firstScreen(controller, source, nullptr);
        if (run == 0)
            figures.cold = cold;
        firstImages.push_back(cold.firstImagesMs);
        sharp.push_back(cold.sharpMs);
        if (previews) {
            previewFloors.push_back(previewFloor(cold.visiblePaths, cold.sizeClass));
            parallelFloors.push_back(previewFloor(cold.visiblePaths, cold.sizeClass, &allCores));
            own.push_back(firstScreen(controller, source, instant.get()).firstImagesMs);
            QDir(cacheFolder).removeRecursively();
            arriving.push_back(
                firstScreen(controller, source, nullptr, Start::LibraryArrives).firstImagesMs);
        }
        if (cold.standIns > 0 || !previews)
            decodeFloors.push_back(decodeFloor(cold.visiblePaths, cold.sizeClass));
        if (!previews) {
            QDir(cacheFolder).removeRecursively();
            before.push_back(firstScreen(controller, source, decoding.get()).sharpMs);
        }
    }
    figures.cold.firstImagesMs = BenchReport::median(firstImages);
    figures.cold.sharpMs = BenchReport::median(sharp);
    figures.previewFloor = BenchReport::median(previewFloors);
    figures.parallelFloor = BenchReport::median(parallelFloors);
    figures.ownCost = BenchReport::median(own);
    figures.arriving = BenchReport::median(arriving);
    figures.decodeFloor = BenchReport::median(decodeFloors);
    figures.beforePreviews = BenchReport::median(before);

    // The same screen again over the cache a cold screen filled.
    QDir(cacheFolder).removeRecursively();
    (void)firstScreen(controller, source, nullptr);
    std::vector<double> warm;
    for (int run = 0; run < runs; ++run) {
        const FirstScreen screen = firstScreen(controller, source, nullptr);
        if (run == 0)
            figures.warm = screen;
        warm.push_back(screen.sharpMs);
    }
    figures.warm.sharpMs = BenchReport::median(warm);
    return figures;
}

QStringList libraryOf(const QString &folder, int items, SyntheticLibrary::Preview preview,
                      const QStringList &smallPhotos)
{
    // The newest 100 photos are 12-megapixel camera files, the rest small ones.
    const int large = std::min(items, 100);
    return SyntheticLibrary::writeLargePhotos(folder, large, preview) + smallPhotos;
}

// A camera's 160x120 preview enlarged to stand in for a large cell's 300x225 pixels, the grid's
// own way and Qt's smooth scaling: the median of many, in milliseconds.
void measureStandInScaling()
{
    QImage preview(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < preview.height(); ++y) {
        for (int x = 0; x < preview.width(); ++x)
            preview.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, x * y % 256));
    }
    const QSize cell(300, 225);
    constexpr int runs = 200;
    const double ours = BenchReport::medianMilliseconds(
        runs, [&] { (void)browser::smoothlyScaled(preview, cell); });
    const double qts = BenchReport::medianMilliseconds(
        runs, [&] { (void)preview.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); });
    BenchReport::figure(QStringLiteral("a 160x120 stand-in enlarged to a 300x225 cell"), ours,
                        QStringLiteral("ms"));
    BenchReport::figure(QStringLiteral("  with Qt's smooth scaling"), qts, QStringLiteral("ms"));
    BenchReport::ratio(QStringLiteral("  enlarged / with Qt's smooth scaling"), ours, qts, 0.5);
}

void fillSource(ListDataSource &source, const QStringList &paths)
{
    source.items.clear();
    for (const QString &path : paths) {
        PSPhotostreamEntity::Pointer entity = PSPhotostreamEntity::withPath(path);
        entity->setPathhash(photolibrary::md5Digest(path));
        source.items << entity;
    }
}

} // namespace

QStringList GridBenchmarks::sizeNames()
{
    return {QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")};
}

void GridBenchmarks::run(const QString &folder, int items, const QList<int> &sizes)
{
    const QString cacheFolder = QDir(folder).filePath(QStringLiteral("cache"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder));
    browser::UserDefaults defaults(QDir(folder).filePath(QStringLiteral("defaults.conf")));
    browser::BrowserDefaults::registerDefaults(defaults);
    browser::UserDefaultsController controller(defaults);

    const QStringList smallPhotos = SyntheticLibrary::writeSmallPhotos(
        QDir(folder).filePath(QStringLiteral("small")), std::max(0, items - 100));
    ListDataSource source;
    BenchReport::figure(QStringLiteral("grid items"), items, QStringLiteral("photos"));
    BenchReport::figure(QStringLiteral("cores"), QThread::idealThreadCount(),
                        QStringLiteral("cores"));
    measureStandInScaling();

    const QStringList names = sizeNames();
    const struct
    {
        SyntheticLibrary::Preview preview;
        const char *name;
    } sets[] = {{SyntheticLibrary::Preview::Embedded, "with embedded previews"},
                {SyntheticLibrary::Preview::None, "without embedded previews"}};
    for (const auto &set : sets) {
        fillSource(source, libraryOf(QDir(folder).filePath(QLatin1String(set.name).left(7) +
                                                           QStringLiteral("-large")),
                                     items, set.preview, smallPhotos));
        for (int size = 0; size < names.size(); ++size) {
            if (!sizes.isEmpty() && !sizes.contains(size))
                continue;
            defaults.setInteger(browser::BrowserDefaults::previewSize(), size);
            const QString label =
                QStringLiteral("%1, %2").arg(names.at(size), QLatin1String(set.name));
            const bool previews = set.preview == SyntheticLibrary::Preview::Embedded;
            const SizeFigures figures = measureSize(controller, source, cacheFolder, previews);
            const FirstScreen &cold = figures.cold;
            BenchReport::figure(QStringLiteral("first screen, cold cache, %1 (%2 cells)")
                                    .arg(label)
                                    .arg(cold.visiblePaths.size()),
                                cold.firstImagesMs, QStringLiteral("ms"));
            BenchReport::figure(QStringLiteral("  sharp thumbnails in every cell (%1 stand-ins)")
                                    .arg(cold.standIns),
                                cold.sharpMs, QStringLiteral("ms"));
            if (previews) {
                BenchReport::figure(QStringLiteral("  floor: read their embedded previews"),
                                    figures.previewFloor, QStringLiteral("ms"));
                BenchReport::ratio(QStringLiteral("  first image in every cell / previews read"),
                                   cold.firstImagesMs, figures.previewFloor, 2.0);
                BenchReport::figure(
                    QStringLiteral("  for comparison: read them on %1 cores at once")
                        .arg(QThread::idealThreadCount()),
                    figures.parallelFloor, QStringLiteral("ms"));
                BenchReport::figure(QStringLiteral("  the grid's own cost: a screen of thumbnails "
                                                   "that are there at once"),
                                    figures.ownCost, QStringLiteral("ms"));
                BenchReport::ratio(QStringLiteral("  first image in every cell, less the grid's "
                                                  "own cost / previews read"),
                                   std::max(0.0, cold.firstImagesMs - figures.ownCost),
                                   figures.previewFloor, 2.0);
                BenchReport::figure(QStringLiteral("  the library arriving in a grid on screen: "
                                                   "first image in every cell"),
                                    figures.arriving, QStringLiteral("ms"));
                BenchReport::ratio(QStringLiteral("  first image in every cell, library arriving "
                                                  "/ previews read"),
                                   figures.arriving, figures.previewFloor, 2.0);
            }
            if (cold.standIns > 0 || !previews) {
                BenchReport::figure(QStringLiteral("  floor: decode them at cell size on %1 cores")
                                        .arg(QThread::idealThreadCount()),
                                    figures.decodeFloor, QStringLiteral("ms"));
                BenchReport::ratio(QStringLiteral("  sharp thumbnails / decoding on all cores"),
                                   cold.sharpMs, figures.decodeFloor, 1.2);
            }
            if (!previews) {
                // The same screen made as before embedded previews were read, for comparison.
                BenchReport::ratio(QStringLiteral("  cold / decoding without looking for previews"),
                                   cold.sharpMs, figures.beforePreviews, 1.05);
            }
            const FirstScreen &warm = figures.warm;
            BenchReport::figure(QStringLiteral("first screen, warm cache, %1 (%2 from cache)")
                                    .arg(label)
                                    .arg(warm.fromStore),
                                warm.sharpMs, QStringLiteral("ms"));
            // The cache pays off where the cold screen decoded photos. Where every cell showed
            // its embedded preview, nothing was decoded or stored, and the warm screen reads the
            // previews again after finding no stored thumbnail: it must only be no slower, within
            // the cost of that look.
            const bool decodedCold = cold.standIns > 0 || !previews;
            BenchReport::ratio(
                QStringLiteral("  warm / cold, %1%2")
                    .arg(label, decodedCold ? QString() : QStringLiteral(" (none decoded)")),
                warm.sharpMs, cold.sharpMs, decodedCold ? 0.5 : 1.1);
        }
    }

    // Scrolling top to bottom at the medium size, a screen at a time, each screen shown
    // complete before the next.
    defaults.setInteger(browser::BrowserDefaults::previewSize(), 1);
    QDir(QDir(folder).filePath(QStringLiteral("cache"))).removeRecursively();
    QPixmapCache::clear();
    std::unique_ptr<PSImageBrowserView> view = makeGrid(controller, source);
    view->show();
    waitUntilSettled(*view);
    QScrollBar *bar = view->verticalScrollBar();
    std::set<int> seen;
    auto noteVisible = [&] {
        const auto [begin, end] = view->visibleItemRange();
        for (int row = begin; row < end; ++row)
            seen.insert(row);
    };
    noteVisible();
    const qint64 producedBefore = view->thumbnailLoader().producedCount();
    QElapsedTimer timer;
    timer.start();
    int screens = 0;
    while (bar->value() < bar->maximum()) {
        bar->setValue(std::min(bar->maximum(), bar->value() + view->viewport()->height()));
        waitUntilSettled(*view);
        noteVisible();
        ++screens;
    }
    const double scrollMs = double(timer.nsecsElapsed()) / 1e6;
    const qint64 produced = view->thumbnailLoader().producedCount() - producedBefore;
    BenchReport::figure(QStringLiteral("scroll to the bottom, screen by screen"), scrollMs,
                        QStringLiteral("ms"));
    BenchReport::figure(QStringLiteral("  screens"), screens, QStringLiteral("screens"));
    BenchReport::figure(QStringLiteral("  per screen"), scrollMs / std::max(1, screens),
                        QStringLiteral("ms"));
    BenchReport::ratio(QStringLiteral("  thumbnails made / cells seen"),
                       double(produced + producedBefore), double(seen.size()), 1.0);

    // A fling: the scroll bar jumps a third of a screen per frame, each frame painted at once,
    // without waiting for thumbnails; only the last screen's should be made.
    view = makeGrid(controller, source);
    view->show();
    waitUntilSettled(*view);
    bar = view->verticalScrollBar();
    const qint64 madeBefore = view->thumbnailLoader().producedCount();
    QElapsedTimer frames;
    frames.start();
    int frameCount = 0;
    while (bar->value() < bar->maximum()) {
        bar->setValue(std::min(bar->maximum(), bar->value() + view->viewport()->height() / 3));
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        ++frameCount;
    }
    const double flingMs = double(frames.nsecsElapsed()) / 1e6;
    waitUntilSettled(*view);
    const auto [begin, end] = view->visibleItemRange();
    BenchReport::figure(
        QStringLiteral("fling to the bottom, per frame (%1 frames)").arg(frameCount),
        flingMs / std::max(1, frameCount), QStringLiteral("ms"));
    BenchReport::ratio(QStringLiteral("  thumbnails made in the fling / cells at the end"),
                       double(view->thumbnailLoader().producedCount() - madeBefore),
                       double(end - begin), 2.0);
    qunsetenv("XDG_CACHE_HOME");
}
