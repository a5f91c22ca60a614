#include "browser/thumbnails/ThumbnailProducer.h"

#include "browser/thumbnails/SmoothScaling.h"
#include "photolibrary/ExifReader.h"
#include "photolibrary/PhotoImageLoader.h"
#include "platform/ThreadPriority.h"

#include <algorithm>
#include <cmath>

namespace browser {

ThumbnailProducer::ThumbnailProducer(std::optional<FreedesktopThumbnailStore> store)
    : m_store(std::move(store))
{
    if (m_store) {
        // Writes queued when the last copy goes are dropped rather than waited for: the files
        // are a cache, and quitting must not wait for them.
        m_writer = std::shared_ptr<QThreadPool>(new QThreadPool, [](QThreadPool *pool) {
            pool->clear();
            delete pool;
        });
        m_writer->setMaxThreadCount(1);
    }
}

void ThumbnailProducer::waitUntilStored() const
{
    if (m_writer)
        m_writer->waitForDone();
}

void ThumbnailProducer::store(const QString &photoPath,
                              FreedesktopThumbnailStore::SizeClass sizeClass, const QImage &image,
                              const QSize &photoSize) const
{
    if (!m_store)
        return;
    m_writer->start([store = *m_store, photoPath, sizeClass, image, photoSize] {
        // Storing gives way to everything else: the thumbnails still to be made come first.
        // (Qt's lower thread priorities change nothing on Linux; its idle one would let a busy
        // machine hold a write, and whoever waits for it, for seconds.)
        platform::lowestCurrentThreadPriority();
        store.write(photoPath, sizeClass, image, photoSize);
    });
}

QSize ThumbnailProducer::thumbnailSize(const QSize &imageSize,
                                       FreedesktopThumbnailStore::SizeClass sizeClass)
{
    if (imageSize.isEmpty())
        return {};
    const int limit = FreedesktopThumbnailStore::pixelsForSizeClass(sizeClass);
    const int longer = std::max(imageSize.width(), imageSize.height());
    if (longer <= limit)
        return imageSize;
    const double scale = double(limit) / longer;
    return {std::max(1, int(std::lround(imageSize.width() * scale))),
            std::max(1, int(std::lround(imageSize.height() * scale)))};
}

ThumbnailProducer::Result
ThumbnailProducer::produce(const QString &photoPath,
                           FreedesktopThumbnailStore::SizeClass sizeClass) const
{
    Result first = produceFirst(photoPath, sizeClass);
    const Result result = first.final ? first : produceSharp(photoPath, sizeClass);
    waitUntilStored();
    return result;
}

ThumbnailProducer::Result
ThumbnailProducer::produceFirst(const QString &photoPath,
                                FreedesktopThumbnailStore::SizeClass sizeClass,
                                const DisplaySize &displaySize) const
{
    if (m_store) {
        QImage cached = m_store->read(photoPath, sizeClass);
        if (!cached.isNull()) {
            // A thumbnail of a larger class is brought down to the size asked for.
            const QSize wanted = thumbnailSize(cached.size(), sizeClass);
            if (wanted != cached.size())
                cached = smoothlyScaled(cached, wanted);
            return {cached, true, true, cached.size()};
        }
    }
    const auto preview = photolibrary::ExifReader::readEmbeddedPreview(
        photoPath, [sizeClass](const QSize &photo) { return thumbnailSize(photo, sizeClass); });
    if (!preview)
        return produceSharp(photoPath, sizeClass);
    // A stand-in stays as small as it is; the cell scales it once, to what it draws. A
    // thumbnail is brought down to its exact size. Not stored: reading the preview again costs
    // no more than reading a stored thumbnail, and storing would cost the first screen a PNG
    // encoding and a synced file per cell.
    if (!preview->isLargeEnough())
        return {preview->image, false, false, preview->drawnSize};
    const QSize pixels = displaySize ? displaySize(preview->drawnSize) : preview->drawnSize;
    QImage image = preview->image;
    if (!pixels.isEmpty() && image.size() != pixels)
        image = smoothlyScaled(image, pixels);
    return {image, false, true, preview->drawnSize};
}

ThumbnailProducer::Result
ThumbnailProducer::produceSharp(const QString &photoPath,
                                FreedesktopThumbnailStore::SizeClass sizeClass) const
{
    const std::optional<QSize> original = photolibrary::PhotoImageLoader::displaySize(photoPath);
    if (!original)
        return {};
    const QImage image =
        photolibrary::PhotoImageLoader::loadScaled(photoPath, thumbnailSize(*original, sizeClass));
    if (image.isNull())
        return {};
    store(photoPath, sizeClass, image, *original);
    return {image, false, true, image.size()};
}

} // namespace browser
