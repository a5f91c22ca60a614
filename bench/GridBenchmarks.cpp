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
#include "photolibrary/MD5Digest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QScrollBar>

#include <memory>
#include <set>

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

// Runs the event loop until every cell in sight has its thumbnail (or its placeholder).
void waitUntilSettled(PSImageBrowserView &view)
{
    QElapsedTimer timeout;
    timeout.start();
    while (!visibleCellsSettled(view) && timeout.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    view.viewport()->repaint();
}

std::unique_ptr<PSImageBrowserView> makeGrid(browser::UserDefaultsController &controller,
                                             ListDataSource &source)
{
    auto view = std::make_unique<PSImageBrowserView>(nullptr, &controller);
    view->resize(1280, 800);
    view->setDataSource(&source);
    return view;
}

// The time from showing a fresh grid (empty memory caches) to its first screen of thumbnails.
double firstScreen(browser::UserDefaultsController &controller, ListDataSource &source,
                   int *visible, qint64 *fromStore)
{
    QPixmapCache::clear();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<PSImageBrowserView> view = makeGrid(controller, source);
    view->show();
    waitUntilSettled(*view);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const auto [begin, end] = view->visibleItemRange();
    *visible = end - begin;
    *fromStore = view->thumbnailLoader().fromStoreCount();
    return ms;
}

} // namespace

void GridBenchmarks::run(const QString &folder, int items)
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("cache"))));
    browser::UserDefaults defaults(QDir(folder).filePath(QStringLiteral("defaults.conf")));
    browser::BrowserDefaults::registerDefaults(defaults);
    browser::UserDefaultsController controller(defaults);

    // The newest 100 photos are 12-megapixel camera files, the rest small ones.
    const int large = std::min(items, 100);
    QStringList paths =
        SyntheticLibrary::writeLargePhotos(QDir(folder).filePath(QStringLiteral("large")), large);
    paths += SyntheticLibrary::writeSmallPhotos(QDir(folder).filePath(QStringLiteral("small")),
                                                items - large);
    ListDataSource source;
    for (const QString &path : std::as_const(paths)) {
        PSPhotostreamEntity::Pointer entity = PSPhotostreamEntity::withPath(path);
        entity->setPathhash(photolibrary::md5Digest(path));
        source.items << entity;
    }
    BenchReport::figure(QStringLiteral("grid items"), items, QStringLiteral("photos"));

    for (int size = 0; size <= 2; ++size) {
        defaults.setInteger(browser::BrowserDefaults::previewSize(), size);
        const char *names[] = {"small", "medium", "large"};
        QDir(QDir(folder).filePath(QStringLiteral("cache"))).removeRecursively();
        int visible = 0;
        qint64 fromStore = 0;
        const double cold = firstScreen(controller, source, &visible, &fromStore);
        BenchReport::figure(QStringLiteral("first screen, cold cache, %1 (%2 cells)")
                                .arg(QLatin1String(names[size]))
                                .arg(visible),
                            cold, QStringLiteral("ms"));
        const double warm = firstScreen(controller, source, &visible, &fromStore);
        BenchReport::figure(QStringLiteral("first screen, warm cache, %1 (%2 from cache)")
                                .arg(QLatin1String(names[size]))
                                .arg(fromStore),
                            warm, QStringLiteral("ms"));
        BenchReport::ratio(QStringLiteral("  warm / cold, %1").arg(QLatin1String(names[size])),
                           warm, cold, 0.5);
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
