/*
 * Runs the feed benchmark twice, on photos without and then with embedded previews, each in its
 * own subfolder of the work folder. Each round times writing the photos, then times its floors:
 * decoding every file at thumbnail size, and either reading the embedded previews or decoding the
 * files whole. It then scans the photos into a library with a fresh database and times copying the
 * newest photoCount entity files to the Entities folder, reporting that time as a ratio to the
 * round's floor, with a target of 2.
 */
#include "FeedBenchmarks.h"

#include "BenchReport.h"
#include "SyntheticLibrary.h"

#include "common/LibraryWaiter.h"

#include "persistence/SQLiteInstanceManager.h"
#include "persistence/SQLitePersistentObject.h"
#include "photolibrary/ExifReader.h"
#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QDir>
#include <QImageReader>

using namespace photolibrary;

namespace {

// A feed with previews takes milliseconds, the size of a shared machine's noise: its figure and
// floor are the medians of several runs.
constexpr int quickRuns = 5;

} // namespace

void FeedBenchmarks::run(const QString &workFolder, int photoCount)
{
    const struct
    {
        SyntheticLibrary::Preview preview;
        const char *name;
    } sets[] = {{SyntheticLibrary::Preview::None, "without"},
                {SyntheticLibrary::Preview::Embedded, "with"}};
    for (const auto &set : sets) {
        const QString work = QDir(workFolder).filePath(QLatin1String(set.name));
        const QString folder = QDir(work).filePath(QStringLiteral("large"));
        QDir().mkpath(folder);
        QStringList paths;
        BenchReport::figure(
            QStringLiteral("generate %1 photos of 12 megapixels %2 embedded previews")
                .arg(photoCount)
                .arg(QLatin1String(set.name)),
            BenchReport::milliseconds([&] {
                // The paths are captured by reference so that the floors below can read the files
                // this call writes.
                paths = SyntheticLibrary::writeLargePhotos(folder, photoCount, set.preview);
            }),
            QStringLiteral("ms"));

        // Floors: the files decoded straight to thumbnail size, and their previews read.
        const auto decodeScaled = [&] {
            for (const QString &path : paths) {
                QImageReader reader(path);
                // Sets the target size before reading, so the decoder scales while it decodes, as
                // the floor requires.
                reader.setScaledSize(
                    PhotoImageLoader::thumbnailSizeFor(QSizeF(reader.size())).toSize());
                (void)reader.read();
            }
        };
        // This untimed run puts the files in the file cache, so the timed run measures decoding
        // rather than disk reads.
        decodeScaled(); // warm the file cache
        const double floor = BenchReport::milliseconds(decodeScaled);
        BenchReport::figure(
            QStringLiteral("floor: decode %1 photos at thumbnail size").arg(photoCount), floor,
            QStringLiteral("ms"));
        // Stays 0 in the round without previews, where only the scaled-decoding floor is used.
        double previewFloor = 0;
        if (set.preview == SyntheticLibrary::Preview::Embedded) {
            previewFloor = BenchReport::medianMilliseconds(quickRuns, [&] {
                for (const QString &path : paths)
                    (void)ExifReader::readEmbeddedPreview(path, [](const QSize &photo) {
                        return PhotoImageLoader::thumbnailSizeFor(QSizeF(photo)).toSize();
                    });
            });
            BenchReport::figure(QStringLiteral("floor: read their embedded previews"), previewFloor,
                                QStringLiteral("ms"));
        } else {
            BenchReport::figure(QStringLiteral("for comparison: decode them whole"),
                                BenchReport::milliseconds([&] {
                                    for (const QString &path : paths)
                                        (void)QImage(path);
                                }),
                                QStringLiteral("ms"));
        }

        // Closes the shared database and clears the object cache, so this round's library does not
        // start from the previous round's database or cached objects.
        persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
        persistence::SQLitePersistentObject::clearCache();
        PSPhotostreamAccess library(
            {folder + QLatin1Char('/'), QDir(work).filePath(QStringLiteral("feed.sqlite3"))});
        // The scan must end before the feed is timed, or the feed would find only some of the
        // photos.
        LibraryWaiter::scanToTheEnd(library);
        GFCopyPhotostreamEntitiesHelper feed(library,
                                             QDir(work).filePath(QStringLiteral("Entities")));
        const double written = BenchReport::medianMilliseconds(
            quickRuns, [&] { feed.copyLastEntityFilesToSandbox(photoCount).waitForFinished(); });
        if (set.preview == SyntheticLibrary::Preview::Embedded) {
            BenchReport::figure(
                QStringLiteral("widget feed of %1 with embedded previews").arg(photoCount), written,
                QStringLiteral("ms"));
            BenchReport::ratio(QStringLiteral("  feed / reading their embedded previews"), written,
                               previewFloor, 2.0);
        } else {
            BenchReport::ratio(
                QStringLiteral("widget feed of %1 / scaled decoding").arg(photoCount), written,
                floor, 2.0);
        }
        // Closes this round's database so that what runs next does not reuse it.
        persistence::SQLiteInstanceManager::sharedManager().closeDatabase();
    }
}
