#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace photolibrary {

// Decodes photo files safely: only regular files, orientation applied, and images whose header
// declares more pixels than a real photo could hold for its file size are refused before any
// decoding (a few kilobytes can declare 40000 x 40000 and cost gigabytes). Qt's image allocation
// limit stays in force. Thread-safe.
class PhotoImageLoader
{
public:
    // The displayed size of the image (after its orientation), or nothing when it cannot be read
    // or is refused.
    static std::optional<QSize> displaySize(const QString &path);

    // The whole image, or a null image.
    static QImage load(const QString &path);

    // The image decoded straight to about `size` pixels (the displayed size, after orientation);
    // far cheaper than decoding the whole image and scaling it.
    static QImage loadScaled(const QString &path, const QSize &size);

    // The photo at the size `drawnSize` gives for its displayed size: its embedded preview
    // scaled down when that shows the whole photo at least that large (a millisecond), else the
    // photo decoded straight to that size. Null when neither can be read.
    static QImage loadDrawn(const QString &path,
                            const std::function<QSize(const QSize &photoSize)> &drawnSize);

    // A thumbnail's size for an image of `imageSize`: the shorter side 100, the other side in
    // proportion (4000 x 3000 gives 133.33 x 100).
    static QSizeF thumbnailSizeFor(const QSizeF &imageSize);

    // True when a file of `fileSize` bytes may plausibly hold an image of `declared` pixels.
    static bool isPlausible(const QSize &declared, qint64 fileSize);

    // True when two images have the same proportions within 1%: a smaller copy of a picture,
    // not a crop, a letterbox or a picture turned on its side.
    static bool hasSameProportions(const QSize &a, const QSize &b);
};

} // namespace photolibrary
