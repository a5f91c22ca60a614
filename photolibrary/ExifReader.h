#pragma once

#include "photolibrary/PhotoMetadata.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace photolibrary {

// Reads a photo's metadata with exiv2. exiv2 reports problems by throwing; this adapter keeps them
// inside and answers a result instead. Thread-safe.
class ExifReader
{
public:
    // The metadata of the image file at `path`, or nothing when the file is not a regular file or
    // cannot be opened as an image. `error` (optional) receives the reason.
    static std::optional<PhotoMetadata> read(const QString &path, QString *error = nullptr);

    // The size a caller draws a photo of `photoSize` (displayed orientation) at, in pixels.
    using DrawnSize = std::function<QSize(const QSize &photoSize)>;

    struct EmbeddedPreview
    {
        QImage image;    // decoded, the photo's orientation applied
        QSize photoSize; // the photo's displayed size, as its file states it
        QSize drawnSize; // what the caller's DrawnSize gives for it; empty without one

        // True when the preview is at least as large as what is drawn, so it can stand in for
        // the photo decoded at that size.
        bool isLargeEnough() const
        {
            return !drawnSize.isEmpty() && image.width() >= drawnSize.width() &&
                   image.height() >= drawnSize.height();
        }
    };

    // The small copy of the photo that cameras and phones embed in its metadata (the EXIF
    // thumbnail or a larger preview), read from the file's first bytes and decoded: about a
    // millisecond where decoding the photo takes tens. Of several, the smallest that is at least
    // as large as `drawnSize` says, else the largest.
    //
    // Only a preview that shows the whole photo is returned: a JPEG that decodes completely,
    // within the same size checks as any image, no larger than the photo, and of the photo's
    // proportions within 1% (an edited photo whose preview was not rewritten, or a letterboxed
    // preview, fails). Nothing otherwise; `error` (optional) receives the reason.
    static std::optional<EmbeddedPreview> readEmbeddedPreview(const QString &path,
                                                              const DrawnSize &drawnSize = {},
                                                              QString *error = nullptr);
};

} // namespace photolibrary
