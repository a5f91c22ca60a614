#pragma once

#include "browser/thumbnails/FreedesktopThumbnailStore.h"

#include <QImage>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace browser {

// Makes one thumbnail: from the desktop's thumbnail cache when it holds a valid one, else from the
// photo's embedded preview when that is at least the thumbnail's size, otherwise by decoding the
// photo file straight to the thumbnail's size (orientation honoured, decompression bombs
// refused). A decoded thumbnail is stored in the cache for the next time and for other programs,
// by a writer thread of the producer's own, at the lowest priority: a stored file is encoded and
// synced to disk, which must not hold up the next thumbnail.
//
// In two steps for a grid that must fill at once: `produceFirst` answers in about a millisecond
// when the photo carries a preview, with a stand-in when the preview is smaller than the
// thumbnail; `produceSharp` then decodes the photo.
//
// Thread-safe; meant to run on worker threads.
class ThumbnailProducer
{
public:
    struct Result
    {
        // Null when the file cannot be decoded.
        QImage image;
        // Taken from the thumbnail cache rather than decoded.
        bool fromStore = false;
        // False for a stand-in: the embedded preview, smaller than the thumbnail, to be drawn at
        // the thumbnail's size until what `produceSharp` makes replaces it.
        bool final = true;
        // The thumbnail's size (a stand-in's image is smaller).
        QSize thumbnailSize = QSize();
    };

    // Without a store, thumbnails are only decoded and never cached on disk.
    explicit ThumbnailProducer(std::optional<FreedesktopThumbnailStore> store);

    // The thumbnail, final, and stored by the time this returns.
    Result produce(const QString &photoPath, FreedesktopThumbnailStore::SizeClass sizeClass) const;
    // The pixels a thumbnail of the given size is drawn at.
    using DisplaySize = std::function<QSize(const QSize &thumbnailSize)>;

    // The thumbnail from the cache or the embedded preview; a stand-in when the preview is too
    // small; decoded when the photo has no usable preview. With `displaySize`, a thumbnail made
    // from the preview is scaled once, straight to the pixels it is drawn at (its
    // `thumbnailSize` stays the thumbnail's).
    Result produceFirst(const QString &photoPath, FreedesktopThumbnailStore::SizeClass sizeClass,
                        const DisplaySize &displaySize = {}) const;
    // The thumbnail decoded from the photo, never from a preview.
    Result produceSharp(const QString &photoPath,
                        FreedesktopThumbnailStore::SizeClass sizeClass) const;

    // The size of a thumbnail in `sizeClass` for an image of `imageSize`: the longer side at most
    // the class's pixels, proportions kept, never larger than the image itself.
    static QSize thumbnailSize(const QSize &imageSize,
                               FreedesktopThumbnailStore::SizeClass sizeClass);

    // Returns once every thumbnail made so far is in the store (or could not be written).
    void waitUntilStored() const;

private:
    void store(const QString &photoPath, FreedesktopThumbnailStore::SizeClass sizeClass,
               const QImage &image, const QSize &photoSize) const;

    std::optional<FreedesktopThumbnailStore> m_store;
    // Shared by copies of the producer; when the last copy goes, it waits for the write under
    // way and drops those still queued.
    std::shared_ptr<QThreadPool> m_writer;
};

} // namespace browser
