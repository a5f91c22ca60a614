#include "FeedBenchmarks.h"

#include "BenchReport.h"
#include "SyntheticLibrary.h"

#include "common/LibraryWaiter.h"

#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QDir>
#include <QImageReader>

using namespace photolibrary;

void FeedBenchmarks::run(const QString &workFolder, int photoCount)
{
    const QString folder = QDir(workFolder).filePath(QStringLiteral("large"));
    QDir().mkpath(folder);
    QStringList paths;
    BenchReport::figure(QStringLiteral("generate %1 photos of 12 megapixels").arg(photoCount),
                        BenchReport::milliseconds([&] {
                            paths = SyntheticLibrary::writeLargePhotos(folder, photoCount);
                        }),
                        QStringLiteral("ms"));

    // Floor: the files decoded straight to thumbnail size, nothing else.
    const auto decodeScaled = [&] {
        for (const QString &path : paths) {
            QImageReader reader(path);
            reader.setScaledSize(
                PhotoImageLoader::thumbnailSizeFor(QSizeF(reader.size())).toSize());
            (void)reader.read();
        }
    };
    decodeScaled(); // warm the file cache
    const double floor = BenchReport::milliseconds(decodeScaled);
    BenchReport::figure(QStringLiteral("floor: decode %1 photos at thumbnail size").arg(photoCount),
                        floor, QStringLiteral("ms"));
    BenchReport::figure(QStringLiteral("for comparison: decode them whole"),
                        BenchReport::milliseconds([&] {
                            for (const QString &path : paths)
                                (void)QImage(path);
                        }),
                        QStringLiteral("ms"));

    persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
    persistence::SQLitePersistentObject::clearCache();
    PSPhotostreamAccess library(
        {folder + QLatin1Char('/'), QDir(workFolder).filePath(QStringLiteral("feed.sqlite3"))});
    LibraryWaiter::scanToTheEnd(library);
    GFCopyPhotostreamEntitiesHelper feed(library,
                                         QDir(workFolder).filePath(QStringLiteral("Entities")));
    const double written = BenchReport::milliseconds(
        [&] { feed.copyLastEntityFilesToSandbox(photoCount).waitForFinished(); });
    BenchReport::ratio(QStringLiteral("widget feed of %1 / scaled decoding").arg(photoCount),
                       written, floor, 2.0);
    persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
}
