#include "browser/thumbnails/ThumbnailProducer.h"

#include "photolibrary/ExifReader.h"
#include "photolibrary/PhotoImageLoader.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace browser {

ThumbnailProducer::ThumbnailProducer(std::optional<FreedesktopThumbnailStore> store)
    : m_store(std::move(store))
{
    if (m_store) {
        m_writer = std::make_shared<QThreadPool>();
        m_writer->setMaxThreadCount(1);
        m_writer->setThreadPriority(QThread::LowPriority);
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
                                FreedesktopThumbnailStore::SizeClass sizeClass) const
{
    if (m_store) {
        QImage cached = m_store->read(photoPath, sizeClass);
        if (!cached.isNull()) {
            // A thumbnail of a larger class is brought down to the size asked for.
            const QSize wanted = thumbnailSize(cached.size(), sizeClass);
            if (wanted != cached.size())
                cached = cached.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return {cached, true};
        }
    }
    const auto preview = photolibrary::ExifReader::readEmbeddedPreview(
        photoPath, [sizeClass](const QSize &photo) { return thumbnailSize(photo, sizeClass); });
    if (!preview)
        return produceSharp(photoPath, sizeClass);
    // Brought to the thumbnail's exact size either way, so the sharp thumbnail that replaces a
    // stand-in takes the same place in the cell.
    QImage image = preview->image;
    if (image.size() != preview->drawnSize)
        image = image.scaled(preview->drawnSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Not stored: reading the preview again costs no more than reading a stored thumbnail, and
    // storing would cost the first screen a PNG encoding and a synced file per cell.
    return {image, false, preview->isLargeEnough()};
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
    return {image, false};
}

} // namespace browser
