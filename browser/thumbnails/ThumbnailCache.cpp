#include "browser/thumbnails/ThumbnailCache.h"

#include <algorithm>
#include <memory>

namespace browser {

namespace {

// Even a failure costs its key and bookkeeping.
constexpr qint64 minimumCostKilobytes = 1;

qint64 costKilobytes(const QImage &image)
{
    // Truncated to whole kilobytes: a 128×128 32-bit image of 65536 bytes costs 64, and a 500-byte
    // image would cost 0, so it is raised to 1.
    return std::max(minimumCostKilobytes, qint64(image.sizeInBytes() / 1024));
}

} // namespace

// At least 1024 bytes, so the cache's maximum cost is at least 1; the default 128 MiB gives
// 131072.
ThumbnailCache::ThumbnailCache(qint64 budgetBytes)
    : m_budgetBytes(std::max<qint64>(budgetBytes, 1024))
    , m_entries(qsizetype(m_budgetBytes / 1024))
{}

const ThumbnailCache::Entry *ThumbnailCache::find(const QString &path) const
{
    return m_entries.object(path);
}

bool ThumbnailCache::satisfies(const QString &path,
                               FreedesktopThumbnailStore::SizeClass sizeClass) const
{
    const Entry *entry = m_entries.object(path);
    // Classes compare by enum order, so a final Large entry satisfies a Normal request but not an
    // XLarge one.
    return entry && (entry->failed || (entry->final && int(entry->sizeClass) >= int(sizeClass)));
}

void ThumbnailCache::insert(const QString &path, const QImage &image,
                            FreedesktopThumbnailStore::SizeClass sizeClass,
                            const QSize &thumbnailSize)
{
    if (image.isNull()) {
        insertFailure(path);
        return;
    }
    const qint64 cost = costKilobytes(image);
    // The cache owns its entries from here on.
    m_entries.insert(path,
                     new Entry{image, sizeClass, false, true,
                               thumbnailSize.isValid() ? thumbnailSize : image.size()},
                     qsizetype(cost));
}

void ThumbnailCache::insertStandIn(const QString &path, const QImage &image,
                                   const QSize &thumbnailSize,
                                   FreedesktopThumbnailStore::SizeClass sizeClass)
{
    if (image.isNull() || satisfies(path, sizeClass))
        return;
    m_entries.insert(path, new Entry{image, sizeClass, false, false, thumbnailSize},
                     qsizetype(costKilobytes(image)));
}

void ThumbnailCache::insertFailure(const QString &path)
{
    m_entries.insert(
        path,
        new Entry{QImage(), FreedesktopThumbnailStore::SizeClass::Normal, true, true, QSize()},
        qsizetype(minimumCostKilobytes));
}

void ThumbnailCache::forget(const QString &path)
{
    m_entries.remove(path);
}

void ThumbnailCache::clear()
{
    m_entries.clear();
}

qint64 ThumbnailCache::usedBytes() const
{
    // Rounded down per entry, so this can fall short of the images' real bytes.
    return qint64(m_entries.totalCost()) * 1024;
}

int ThumbnailCache::count() const
{
    return int(m_entries.count());
}

} // namespace browser
