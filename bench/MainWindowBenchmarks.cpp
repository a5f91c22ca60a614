/*
 * Drives a full MainWindowController over a synthetic library and reports timings through
 * BenchReport. It measures three things: the first scan with and without the window, the time from
 * building a controller to a painted grid against a bare PSImageBrowserView fed by the same kind
 * of controller, and the average cost of reloadBrowser. Each measurement builds its own library
 * and controller inside a scope, so they are destroyed before the next one is built. The shared
 * SQLite manager and record cache are reset before each cold start. spinUntil pumps the event loop
 * until the widgets report the awaited state, so the timers cover the asynchronous loading and not
 * only the constructors.
 */
#include "MainWindowBenchmarks.h"

#include "BenchReport.h"
#include "MainWindowDesk.h"
#include "SyntheticLibrary.h"

#include "browser/appearance/QRVTheDarkSide.h"
#include "browser/bus/NotificationCenter.h"
#include "browser/grid/PSImageBrowserCell.h"
#include "browser/grid/PSImageBrowserModel.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/mainwindow/MainWindowController.h"
#include "browser/mainwindow/MainWindowView.h"
#include "browser/mainwindow/NewPhotoAnnouncer.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/window/GFAppWindow.h"
#include "common/LibraryWaiter.h"
#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "platform/ColorSchemeSource.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QScrollBar>

#include <functional>
#include <memory>

using browser::MainWindowController;
using photolibrary::PSPhotostreamAccess;

namespace {

// True only once every row in the view's visible range has left the NoImage state. An empty range
// (end equal to begin) returns false, so a grid that has laid out no rows yet never counts as
// settled. With rows 0 to 11 visible, a single NoImage cell at row 7 keeps the answer false.
bool visibleCellsSettled(const browser::PSImageBrowserView &view)
{
    const auto [begin, end] = view.visibleItemRange();
    for (int row = begin; row < end; ++row) {
        if (view.model()->index(row, 0).data(browser::PSImageBrowserModel::CellStateRole).toInt() ==
            browser::PSImageBrowserCell::NoImage)
            return false;
    }
    return end > begin;
}

// From a controller's creation over a stored library to its first grid with every thumbnail in
// sight painted.
double startToFirstPaintedGrid(MainWindowDesk &desk, const QString &photoFolder,
                               const QString &database, quint64 photos)
{
    // Closing the shared database and clearing the record and pixmap caches makes each call start
    // as cold in memory as a new process would. Whatever was written under XDG_CACHE_HOME stays on
    // disk, and the warm-cache figure relies on that.
    persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
    persistence::SQLitePersistentObject::clearCache();
    QPixmapCache::clear();
    QElapsedTimer timer;
    timer.start();
    PSPhotostreamAccess library(PSPhotostreamAccess::Locations{photoFolder, database});
    MainWindowController window(desk.services(library));
    window.window()->resize(1280, 800);
    window.show();
    browser::PSImageBrowserView &grid = *window.view()->imageBrowserView();
    // The timer keeps running while the loop is pumped in 2 ms batches. The figure therefore
    // includes the loading and thumbnail work the window does asynchronously until the visible
    // cells settle.
    spinUntil([&] {
        return grid.model()->rowCount() > 0 && visibleCellsSettled(grid) &&
               library.numberOfLoadedEntities() <= photos;
    });
    // A forced synchronous repaint puts the cost of painting the settled cells inside the measured
    // time. Settled cell states alone do not show that a paint has happened.
    grid.viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

void MainWindowBenchmarks::run(const QString &folder, int photos)
{
    // Points the XDG cache at a folder inside the work folder, so this run's cached files land
    // there rather than in the user's cache. The variable is removed again at the end of run.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("cache"))));
    const QString photoFolder = QDir(folder).filePath(QStringLiteral("sub")) + QLatin1Char('/');
    const QString database = QDir(folder).filePath(QStringLiteral("index.sqlite3"));
    SyntheticLibrary::writeSmallPhotos(photoFolder, photos);
    BenchReport::figure(QStringLiteral("main window photos"), photos, QStringLiteral("photos"));
    MainWindowDesk desk(folder);

    // First scan: the library alone, then the same under the main window and its progress sheet.
    // A scan before both warms the file cache for them alike.
    for (int pass = 0; pass < 2; ++pass) {
        // Removing the database before each pass forces a full first scan. The result of pass 0 is
        // dropped by the continue below, so that pass only warms the file system cache and both
        // figures of pass 1 read the photos warm.
        startAsNewProcess(database);
        PSPhotostreamAccess library(PSPhotostreamAccess::Locations{photoFolder, database});
        const double alone =
            BenchReport::milliseconds([&] { LibraryWaiter::scanToTheEnd(library); });
        if (pass == 0)
            continue;
        BenchReport::figure(QStringLiteral("first scan, library alone"), alone,
                            QStringLiteral("ms"));
        startAsNewProcess(database);
        double underSheet = 0;
        {
            QElapsedTimer timer;
            timer.start();
            PSPhotostreamAccess shown(PSPhotostreamAccess::Locations{photoFolder, database});
            MainWindowController window(desk.services(shown));
            window.window()->resize(1280, 800);
            window.show();
            spinUntil([&] {
                return !shown.scanning() && shown.numberOfLoadedEntities() == quint64(photos) &&
                       window.view()->imageBrowserView()->model()->rowCount() > 0;
            });
            underSheet = double(timer.nsecsElapsed()) / 1e6;
        }
        BenchReport::figure(QStringLiteral("first scan under the progress sheet"), underSheet,
                            QStringLiteral("ms"));
        BenchReport::ratio(QStringLiteral("  under the sheet / alone"), underSheet, alone, 1.3);
    }

    // Start to the first painted grid, warm thumbnail cache, against a plain grid's warm first
    // screen over the same photos.
    desk.defaults.setInteger(browser::BrowserDefaults::previewSize(), 1);
    startToFirstPaintedGrid(desk, photoFolder, database, quint64(photos)); // fills the cache
    const double start = startToFirstPaintedGrid(desk, photoFolder, database, quint64(photos));
    BenchReport::figure(QStringLiteral("start to first painted grid, warm cache"), start,
                        QStringLiteral("ms"));
    double plain = 0;
    {
        // This controller serves only as a data source. Once its model has rows, the pixmap cache
        // is cleared and a separate bare grid of the same size is timed from its construction to a
        // settled, repainted first screen.
        PSPhotostreamAccess library(PSPhotostreamAccess::Locations{photoFolder, database});
        MainWindowController source(desk.services(library));
        spinUntil([&] { return source.view()->imageBrowserView()->model()->rowCount() > 0; });
        QPixmapCache::clear();
        QElapsedTimer timer;
        timer.start();
        browser::PSImageBrowserView grid(nullptr, &desk.controller);
        grid.resize(1280, 800);
        grid.setDataSource(&source);
        grid.show();
        spinUntil([&] { return visibleCellsSettled(grid); });
        grid.viewport()->repaint();
        plain = double(timer.nsecsElapsed()) / 1e6;
        grid.setDataSource(nullptr);
    }
    BenchReport::figure(QStringLiteral("plain grid first screen, warm cache"), plain,
                        QStringLiteral("ms"));
    BenchReport::ratio(QStringLiteral("  start / plain grid"), start, plain, 3.0);

    // A live reload of every loaded photo: pages of 10000, a selection, scrolled half way.
    desk.defaults.setInteger(browser::BrowserDefaults::initialPhotoNumber(), 2);
    {
        persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
        persistence::SQLitePersistentObject::clearCache();
        PSPhotostreamAccess library(PSPhotostreamAccess::Locations{photoFolder, database});
        MainWindowController window(desk.services(library));
        window.window()->resize(1280, 800);
        window.show();
        browser::PSImageBrowserView &grid = *window.view()->imageBrowserView();
        // Waits until every written photo is loaded, loading has stopped and the grid holds a row
        // for each, so the reloads below cover the whole set.
        spinUntil([&] {
            return library.numberOfLoadedEntities() == quint64(photos) && !library.loading() &&
                   grid.model()->rowCount() >= photos;
        });
        // Selects rows 10, 11 and the middle row (5000 with 10000 photos) and scrolls half way, so
        // the reloads run with a selection and a scrolled view in place.
        grid.setSelectionIndexes({10, 11, quint64(photos) / 2}, false);
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
        constexpr int rounds = 5;
        // Five reloads are timed in one block and averaged, so a single slow call weighs only a
        // fifth.
        const double reload = BenchReport::milliseconds([&] {
                                  for (int i = 0; i < rounds; ++i)
                                      window.reloadBrowser();
                              }) /
                              rounds;
        BenchReport::figure(
            QStringLiteral("live reload of %1 loaded photos, main thread").arg(photos), reload,
            QStringLiteral("ms"));
        // Scales the average to 1000 photos and compares it with one 60 Hz frame. For example, 40
        // ms over 10000 photos is 4 ms per 1000, a ratio of 0.24 against 16.7 ms.
        BenchReport::ratio(QStringLiteral("  per 1000 photos / one frame (16.7 ms)"),
                           reload * 1000.0 / photos, 1000.0 / 60.0, 1.0);
        // Idle, the browser holds no connection: the agent may open the database at once.
        BenchReport::figure(QStringLiteral("database open while idle"),
                            persistence::SQLiteInstanceManager::sharedManager().isOpen() ? 1 : 0,
                            QStringLiteral("(0 = closed)"));
    }
    // Removes the override so that benchmarks run later in the same process do not inherit the
    // work-folder cache.
    qunsetenv("XDG_CACHE_HOME");
}
