#pragma once

#include "browser/thumbnails/FreedesktopThumbnailStore.h"

#include <QImage>
#include <QString>

#include <optional>

namespace browser {

// Makes one thumbnail: from the desktop's thumbnail cache when it holds a valid one, otherwise by
// decoding the photo file straight to the thumbnail's size (orientation honoured, decompression
// bombs refused) and storing the result in the cache for the next time and for other programs.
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
    };

    // Without a store, thumbnails are only decoded and never cached on disk.
    explicit ThumbnailProducer(std::optional<FreedesktopThumbnailStore> store);

    Result produce(const QString &photoPath, FreedesktopThumbnailStore::SizeClass sizeClass) const;

    // The size of a thumbnail in `sizeClass` for an image of `imageSize`: the longer side at most
    // the class's pixels, proportions kept, never larger than the image itself.
    static QSize thumbnailSize(const QSize &imageSize,
                               FreedesktopThumbnailStore::SizeClass sizeClass);

private:
    std::optional<FreedesktopThumbnailStore> m_store;
};

} // namespace browser
