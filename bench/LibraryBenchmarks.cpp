/*
 * Measures how fast the photo library scans a folder of generated photos, loads its records and
 * fetches pages of them, and sets each cost against a floor done by hand: listing and stat'ing the
 * tree, reading EXIF with exiv2, and inserting and reading the rows with plain SQLite. Each run
 * generates the photos, warms the file cache with an untimed pass, times the floors, then drives
 * PSPhotostreamAccess through WaitingDelegate, whose nested event loop blocks until the awaited
 * callback arrives. Between steps, startAsNewProcess closes the shared database and clears the
 * object cache, so the next step reads from the file as a fresh process would. Both run functions
 * return named costs, mostly in milliseconds, which printGrowth compares across two runs of
 * different sizes.
 */
#include "LibraryBenchmarks.h"

#include "BenchReport.h"
#include "SyntheticLibrary.h"

#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "persistence/ValueClass.h"
#include "photolibrary/MD5Digest.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PSPhotostreamDelegate.h"
#include "photolibrary/PSPhotostreamEntity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <exiv2/exiv2.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace photolibrary;

namespace {

// Runs the event loop until the library reports the callback a step waits for.
class WaitingDelegate : public PSPhotostreamDelegate
{
public:
    // Chooses which callback ends waitFor: ScanFinished for scans, LoadFinished for loads.
    enum class Until { ScanFinished, LoadFinished };

    // The target is stored before exec because the callbacks arrive while the nested loop is
    // running. The call returns when finish sees that target or when the photostream reports it is
    // unavailable.
    void waitFor(Until until)
    {
        m_until = until;
        m_loop.exec();
    }

    void entitySetDidChange() override {}
    void scanDidFinish(qint64) override { finish(Until::ScanFinished); }
    void initialScanDidFinish(qint64) override {}
    void scanProgressChanged(qint64, qint64) override {}
    // An initial load and a later load both end a LoadFinished wait.
    void initialLoadDidFinish(quint64) override { finish(Until::LoadFinished); }
    void loadDidFinish(quint64) override { finish(Until::LoadFinished); }
    void databaseDoesExist() override {}
    // A missing database also ends a load wait, so waiting for a load returns when there is
    // nothing to load.
    void databaseDoesNotExist() override { finish(Until::LoadFinished); }
    // Quits whatever the current wait is, so an unavailable photostream also ends a scan wait.
    void photostreamIsNotAvailable() override { m_loop.quit(); }
    void gainReadAccessRequired() override {}

private:
    // A callback of the other kind is ignored, so a scan report during a load wait keeps the loop
    // running.
    void finish(Until reached)
    {
        if (reached == m_until)
            m_loop.quit();
    }

    Until m_until = Until::ScanFinished;
    QEventLoop m_loop;
};

// The folder tree listed and every entry stat'ed: what finding the files costs at least.
int listAndStat(const QByteArray &folder)
{
    int files = 0;
    DIR *dir = opendir(folder.constData());
    // If opendir fails, dir stays null and the loop gets no entry, so a folder that cannot be
    // opened counts zero files.
    while (const dirent *entry = dir ? readdir(dir) : nullptr) {
        // Skips ".", ".." and every hidden entry alike.
        if (entry->d_name[0] == '.')
            continue;
        struct stat info
        {
        };
        const QByteArray path = folder + '/' + entry->d_name;
        // An entry that cannot be stat'ed is neither counted nor descended into.
        if (stat(path.constData(), &info) != 0)
            continue;
        // stat follows symlinks, so a link to a folder is recursed into like the folder itself.
        if (S_ISDIR(info.st_mode))
            files += listAndStat(path);
        else
            ++files;
    }
    if (dir)
        closedir(dir);
    return files;
}

int listAndStat(const QString &folder)
{
    return listAndStat(QFile::encodeName(folder));
}

void readMetadataWithExiv2(const QStringList &paths)
{
    // Muted so that failing files print nothing while they are timed.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    for (const QString &path : paths) {
        // Any exception, whether from opening or from reading, is swallowed and the loop goes on,
        // so failed files still count in the time.
        try {
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
            image->readMetadata();
            const Exiv2::ExifData &exif = image->exifData();
            // Each of these six tags that is found is converted to text, so the cost covers
            // formatting the values as well as parsing the file.
            for (const char *key :
                 {"Exif.Photo.DateTimeDigitized", "Exif.Photo.DateTimeOriginal", "Exif.Image.Make",
                  "Exif.Image.Model", "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLongitude"}) {
                const auto it = exif.findKey(Exiv2::ExifKey(key));
                if (it != exif.end())
                    (void)it->toString();
            }
        } catch (...) {
        }
    }
}

// The rows a first scan writes, inserted by hand with one prepared statement in one transaction.
double insertFloor(const QString &databasePath, const QStringList &paths)
{
    // Starts from no file, so CREATE TABLE runs on a fresh, empty table.
    QFile::remove(databasePath);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(databasePath).constData(), &db);
    sqlite3_exec(
        db,
        "CREATE TABLE p_s_photostream_entity (pk INTEGER PRIMARY KEY, path TEXT, pathhash TEXT, "
        "timestamp REAL, import_timestamp REAL, timestamp_original REAL, unread REAL, hidden TEXT)",
        nullptr, nullptr, nullptr);
    const QDateTime now = QDateTime::currentDateTime();
    // Only the transaction is timed; opening the file, creating the table and closing it are not.
    const double ms = BenchReport::milliseconds([&] {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(
            db,
            "INSERT OR REPLACE INTO p_s_photostream_entity (pk, path, pathhash, timestamp, "
            "import_timestamp, timestamp_original, unread, hidden) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &insert, nullptr);
        int pk = 0;
        for (const QString &path : paths) {
            const QByteArray utf8 = path.toUtf8();
            const QByteArray hash = QCryptographicHash::hash(utf8, QCryptographicHash::Md5).toHex();
            // pk still holds the previous row's value here, so the first row gets now plus 0 s and
            // pk 1, and the second gets now plus 1 s and pk 2.
            const QByteArray date = persistence::dateToStorageText(now.addSecs(pk)).toUtf8();
            sqlite3_bind_int(insert, 1, ++pk);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 and hash
            // are destroyed at the end of each pass.
            sqlite3_bind_text(insert, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
            // Columns 4 to 6 (timestamp, import_timestamp and timestamp_original) all get the same
            // date text.
            for (int column = 4; column <= 6; ++column)
                sqlite3_bind_text(insert, column, date.constData(), int(date.size()),
                                  SQLITE_TRANSIENT);
            sqlite3_bind_null(insert, 7);
            sqlite3_bind_text(insert, 8, "0", 1, SQLITE_STATIC);
            sqlite3_step(insert);
            // Resetting lets one prepared statement serve every row; each pass binds every column
            // again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_close(db);
    return ms;
}

// The newest rows read by hand with the same date parsing as the store.
double loadFloor(const QString &databasePath, int count)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(databasePath).constData(), &db);
    int rows = 0;
    // Only preparing, stepping and converting the rows are timed.
    const double ms = BenchReport::milliseconds([&] {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(
            db,
            QStringLiteral(
                "SELECT pk,* FROM p_s_photostream_entity WHERE hidden!=1 ORDER BY timestamp "
                "DESC LIMIT 0, %1")
                .arg(count)
                .toUtf8()
                .constData(),
            -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto text = [&](int column) {
                return QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                    sqlite3_column_bytes(select, column));
            };
            // The extra pk is column 0 and the table's own pk is column 1, so `SELECT pk,*` puts
            // path at 2, hash at 3 and the three dates at 4 to 6.
            QString path = text(2);
            QString hash = text(3);
            QDateTime dates[3] = {persistence::dateFromStorageText(text(4)),
                                  persistence::dateFromStorageText(text(5)),
                                  persistence::dateFromStorageText(text(6))};
            // Counts only the rows that have a path, a hash and a first date that parses.
            rows += int(!path.isEmpty() && !hash.isEmpty() && dates[0].isValid());
        }
        sqlite3_finalize(select);
    });
    sqlite3_close(db);
    // Returns -1 when no row was read, so an empty read is never reported as a fast floor;
    // printGrowth skips values of zero or below.
    return rows > 0 ? ms : -1;
}

void startAsNewProcess()
{
    // Closing the shared database and clearing the cached persistent objects makes the next step
    // read from the file, as a new process would.
    persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
    persistence::SQLitePersistentObject::clearCache();
}

// One page of the newest-first query at `offset`, as the library asks for it, with nothing of the
// table in memory yet.
double pageLoad(qint64 offset, qint64 count)
{
    // Run before the timer starts, so the page is fetched with nothing of the table in memory.
    startAsNewProcess();
    qsizetype rows = 0;
    const double ms = BenchReport::milliseconds([&] {
        rows = PSPhotostreamEntity::findSortedBy(QStringLiteral("timestamp"), offset, count,
                                                 QStringLiteral("WHERE hidden!=1"))
                   .size();
    });
    // Returns -1 when the page comes back short, for instance when the offset lies too near the
    // end of the table.
    return rows == count ? ms : -1;
}

} // namespace

// Uses the same steps as run, on a Camera folder in the Tree layout filled by
// writeSmallPhotosByDate, without the memory, reload and page figures.
LibraryBenchmarks::Figures LibraryBenchmarks::runDatedTree(const QString &workFolder,
                                                           int photoCount)
{
    Figures figures;
    // Records the named cost for printGrowth and returns ms unchanged, so it can be used inline in
    // the figures.
    const auto cost = [&figures](const QString &name, double ms) {
        figures.append({name, ms});
        return ms;
    };
    const QString folder = QDir(workFolder).filePath(QStringLiteral("Camera"));
    const QString databasePath = QDir(workFolder).filePath(QStringLiteral("tree.sqlite3"));
    QDir().mkpath(folder);
    QStringList paths;
    BenchReport::figure(QStringLiteral("dated tree: generate %1 small photos").arg(photoCount),
                        BenchReport::milliseconds([&] {
                            paths = SyntheticLibrary::writeSmallPhotosByDate(folder, photoCount);
                        }),
                        QStringLiteral("ms"));

    // An untimed pass, so the timed listing finds the file cache warm.
    listAndStat(folder);
    const double listing =
        cost(QStringLiteral("listing"), BenchReport::milliseconds([&] { listAndStat(folder); }));
    BenchReport::figure(QStringLiteral("dated tree floor: list and stat the tree"), listing,
                        QStringLiteral("ms"));
    const double metadata = cost(QStringLiteral("metadata"),
                                 BenchReport::milliseconds([&] { readMetadataWithExiv2(paths); }));
    BenchReport::figure(QStringLiteral("dated tree floor: metadata of every file with exiv2"),
                        metadata, QStringLiteral("ms"));
    const double insert = cost(QStringLiteral("insert"), insertFloor(databasePath, paths));
    BenchReport::figure(QStringLiteral("dated tree floor: insert the rows in one transaction"),
                        insert, QStringLiteral("ms"));
    // Removes the floor's database, so the library's first scan begins without one.
    QFile::remove(databasePath);

    // Declared outside the block, so the delegate outlives the library that holds a pointer to it.
    WaitingDelegate delegate;
    startAsNewProcess();
    {
        PSPhotostreamAccess library(
            {folder, databasePath, photolibrary::PhotoFolder::Layout::Tree});
        library.setDelegate(&delegate);
        const double firstScan = BenchReport::milliseconds([&] {
            library.scan();
            delegate.waitFor(WaitingDelegate::Until::ScanFinished);
        });
        BenchReport::figure(
            QStringLiteral("dated tree: first scan of %1 new photos").arg(photoCount),
            cost(QStringLiteral("first scan"), firstScan), QStringLiteral("ms"));
        // Checked against 1.5 times the sum of the floors: with floors summing to 200 ms, a 300 ms
        // scan sits at the limit.
        BenchReport::ratio(QStringLiteral("dated tree: first scan / (listing + metadata + insert)"),
                           firstScan, listing + metadata + insert, 1.5);
        BenchReport::figure(QStringLiteral("dated tree: photos indexed"),
                            double(library.numberOfStoredEntities()), QStringLiteral("photos"));
        // A second scan on the same library object, with every photo already indexed.
        const double rescan = BenchReport::milliseconds([&] {
            library.scan();
            delegate.waitFor(WaitingDelegate::Until::ScanFinished);
        });
        BenchReport::ratio(QStringLiteral("dated tree: rescan, same process / listing"),
                           cost(QStringLiteral("rescan, same process"), rescan), listing, 2.0);
    }
    startAsNewProcess();
    QFile::remove(databasePath);
    return figures;
}

LibraryBenchmarks::Figures LibraryBenchmarks::run(const QString &workFolder, int photoCount)
{
    Figures figures;
    const auto cost = [&figures](const QString &name, double ms) {
        figures.append({name, ms});
        return ms;
    };
    const QString folder = QDir(workFolder).filePath(QStringLiteral("sub"));
    const QString databasePath = QDir(workFolder).filePath(QStringLiteral("library.sqlite3"));
    QDir().mkpath(folder);

    QStringList paths;
    BenchReport::figure(QStringLiteral("generate %1 small photos").arg(photoCount),
                        BenchReport::milliseconds([&] {
                            paths = SyntheticLibrary::writeSmallPhotos(folder, photoCount);
                        }),
                        QStringLiteral("ms"));

    // Floors, each after a warm-up pass so the file cache is warm.
    listAndStat(folder);
    const double listing =
        cost(QStringLiteral("listing"), BenchReport::milliseconds([&] { listAndStat(folder); }));
    BenchReport::figure(QStringLiteral("floor: list and stat the tree"), listing,
                        QStringLiteral("ms"));
    // Warms up on at most the first 100 paths; mid returns fewer when the library is smaller.
    readMetadataWithExiv2(paths.mid(0, 100));
    const double metadata = cost(QStringLiteral("metadata"),
                                 BenchReport::milliseconds([&] { readMetadataWithExiv2(paths); }));
    BenchReport::figure(QStringLiteral("floor: metadata of every file with exiv2"), metadata,
                        QStringLiteral("ms"));
    BenchReport::figure(QStringLiteral("floor: MD5 of every path"), BenchReport::milliseconds([&] {
                            for (const QString &path : paths)
                                (void)md5Digest(path);
                        }),
                        QStringLiteral("ms"));
    const double insert = cost(QStringLiteral("insert"), insertFloor(databasePath, paths));
    BenchReport::figure(QStringLiteral("floor: insert the rows in one transaction"), insert,
                        QStringLiteral("ms"));
    QFile::remove(databasePath);

    // The library's first scan, in a process that has not scanned before.
    WaitingDelegate delegate;
    startAsNewProcess();
    double firstScan = 0;
    qint64 memoryGrowth = 0;
    {
        // The folder is passed with a trailing slash, unlike the tree run.
        PSPhotostreamAccess library({folder + QLatin1Char('/'), databasePath});
        library.setDelegate(&delegate);
        // The baselines are taken right before the scan, and the peak is reset so that it covers
        // the scan alone.
        const qint64 residentBefore = BenchReport::residentKilobytes();
        const qint64 heapBefore = BenchReport::heapInUse();
        BenchReport::resetPeakResident();
        firstScan = BenchReport::milliseconds([&] {
            library.scan();
            delegate.waitFor(WaitingDelegate::Until::ScanFinished);
        });
        // Peak during the scan minus resident before, in kilobytes; times 1024 over photoCount
        // gives bytes per photo, so 10240 KB over 10000 photos is about 1049 bytes.
        memoryGrowth = BenchReport::peakResidentKilobytes() - residentBefore;
        // Heap still in use after the scan, less the heap in use before it, divided by the number
        // of photos.
        BenchReport::figure(QStringLiteral("first scan: heap kept per photo"),
                            double(BenchReport::heapInUse() - heapBefore) / photoCount,
                            QStringLiteral("bytes"));
        BenchReport::figure(QStringLiteral("first scan of %1 new photos").arg(photoCount),
                            cost(QStringLiteral("first scan"), firstScan), QStringLiteral("ms"));
        BenchReport::ratio(QStringLiteral("first scan / (listing + metadata + insert)"), firstScan,
                           listing + metadata + insert, 1.5);
        BenchReport::figure(QStringLiteral("first scan: peak memory growth per photo"),
                            memoryGrowth * 1024.0 / photoCount,
                            QStringLiteral("bytes (target <= 1024)"));
        // Recorded in kilobytes, not milliseconds, so that printGrowth can also compare memory.
        cost(QStringLiteral("first scan: peak memory growth"), double(memoryGrowth));

        const double rescan = BenchReport::milliseconds([&] {
            library.scan();
            delegate.waitFor(WaitingDelegate::Until::ScanFinished);
        });
        BenchReport::ratio(QStringLiteral("rescan, same process / listing"),
                           cost(QStringLiteral("rescan, same process"), rescan), listing, 2.0);
    }
    startAsNewProcess();
    {
        // A new library object after startAsNewProcess, so this rescan finds no records in memory.
        PSPhotostreamAccess library({folder + QLatin1Char('/'), databasePath});
        library.setDelegate(&delegate);
        const double rescan = BenchReport::milliseconds([&] {
            library.scan();
            delegate.waitFor(WaitingDelegate::Until::ScanFinished);
        });
        BenchReport::ratio(QStringLiteral("rescan, new process / listing"),
                           cost(QStringLiteral("rescan, new process"), rescan), listing, 2.0);
    }

    // All records as one page, in a process that has none in memory yet.
    startAsNewProcess();
    // A floor of -1 means no row came back; the ratio below then compares against that value.
    const double floor = cost(QStringLiteral("read all rows"), loadFloor(databasePath, photoCount));
    BenchReport::figure(QStringLiteral("floor: read %1 rows with date parsing").arg(photoCount),
                        floor, QStringLiteral("ms"));
    {
        PSPhotostreamAccess library({folder + QLatin1Char('/'), databasePath});
        library.setDelegate(&delegate);
        const double load = BenchReport::milliseconds([&] {
            // One page as large as the whole library.
            library.loadNextNumberOfEntities(photoCount);
            delegate.waitFor(WaitingDelegate::Until::LoadFinished);
        });
        BenchReport::ratio(QStringLiteral("load all as one page / plain read"),
                           cost(QStringLiteral("load all as one page"), load), floor, 3.0);
    }

    // A page costs the page, wherever it lies in the index.
    {
        // On this thread, as the library's worker runs it; no library is running meanwhile.
        persistence::SQLiteInstanceManager::sharedManager().setDatabaseFilepath(
            databasePath, persistence::SQLiteInstanceManager::PathFallback::None);
        // With 10000 photos the deep offset is 9000 − 300 = 8700; below 334 photos it is clamped
        // to 0, since 300 × 9 / 10 − 300 is negative.
        constexpr qint64 pageSize = 300;
        const qint64 deep = std::max<qint64>(0, photoCount * 9 / 10 - pageSize);
        // The result is discarded; this call only warms the file cache.
        pageLoad(0, pageSize); // warm the file cache
        // Each pageLoad first calls startAsNewProcess, so neither page finds rows cached by the
        // page before it.
        const double first = cost(QStringLiteral("page of 300 at offset 0"), pageLoad(0, pageSize));
        const double later =
            cost(QStringLiteral("page of 300 deep in the index"), pageLoad(deep, pageSize));
        BenchReport::figure(QStringLiteral("page of %1 at offset 0").arg(pageSize), first,
                            QStringLiteral("ms"));
        BenchReport::ratio(
            QStringLiteral("page of %1 at offset %2 / at offset 0").arg(pageSize).arg(deep), later,
            first, 3.0);
    }
    // Leaves the shared database closed and the cache empty for whatever runs next.
    startAsNewProcess();
    return figures;
}

void LibraryBenchmarks::printGrowth(const Figures &smaller, int smallerCount, const Figures &larger,
                                    int largerCount)
{
    // For example, 1000 photos growing to 10000 gives 10.
    const double photosGrew = double(largerCount) / smallerCount;
    BenchReport::figure(
        QStringLiteral("growth %1 -> %2 photos: photos").arg(smallerCount).arg(largerCount),
        photosGrew, QStringLiteral("x"));
    // Pairs the figures by name; a name found in only one run is never reported.
    for (const auto &[name, large] : larger) {
        for (const auto &[smallName, small] : smaller) {
            // Skips mismatched names and values of zero or below, which include the -1 that marks
            // a failed read or a short page.
            if (smallName != name || small <= 0 || large <= 0)
                continue;
            // The first scan may grow a little faster than the photos (its floors do), never
            // with their square; the other figures are reported for reading.
            if (name == QLatin1String("first scan"))
                BenchReport::ratio(QStringLiteral("growth of the first scan"), large, small,
                                   photosGrew * 1.1);
            else
                BenchReport::figure(QStringLiteral("growth of %1").arg(name), large / small,
                                    QStringLiteral("x"));
        }
    }
}
