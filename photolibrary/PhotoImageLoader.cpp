/*
 * Every decode goes through CheckedReader. It opens the path as a RegularFile, shares that
 * descriptor with a QFile for QImageReader, and refuses the file unless the header's size is valid
 * and plausible for the file's byte count. Each public call builds a fresh reader. loadDrawn first
 * tries the embedded preview; otherwise it reads the header once for the size and again to decode
 * at the drawn size.
 */
#include "photolibrary/PhotoImageLoader.h"

#include "photolibrary/ExifReader.h"
#include "photolibrary/RegularFile.h"

#include <QFile>
#include <QImageReader>

#include <cmath>

namespace photolibrary {

namespace {

// Real photos stay well below these: a 200-megapixel photo is larger than 10 MB, and even a flat
// black JPEG needs a byte for every 128 pixels or so.
constexpr qint64 maximumPixels = qint64(1) << 28; // 268 megapixels
// Up to 16 megapixels no density check applies. Above that, each byte may account for at most 2048
// pixels, so a 50-megapixel image needs a file of at least about 24 KB.
constexpr qint64 pixelsWithoutDensityCheck = 16'000'000;
constexpr qint64 maximumPixelsPerByte = 2048;

// Opens the file and prepares a reader on it; null reader state when the file is refused.
class CheckedReader
{
public:
    explicit CheckedReader(const QString &path)
        : m_file(path)
    {
        // DontCloseHandle leaves the descriptor to m_file. m_device is declared after m_file, so
        // it is destroyed first.
        if (!m_file.isOpen() ||
            !m_device.open(m_file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return;
        m_reader.setDevice(&m_device);
        m_reader.setAutoTransform(true);
        // Reads only the header, and the size comes before orientation: a file stored as 4000 x
        // 3000 with a quarter turn is recorded as 3000 x 4000 below.
        const QSize declared = m_reader.size();
        if (!declared.isValid() || !PhotoImageLoader::isPlausible(declared, m_file.size()))
            return;
        m_displaySize = m_reader.transformation() & QImageIOHandler::TransformationRotate90
                            ? declared.transposed()
                            : declared;
    }

    // A refused or unreadable file leaves m_displaySize invalid, which is what makes isUsable
    // false.
    bool isUsable() const { return m_displaySize.isValid(); }
    QSize displaySize() const { return m_displaySize; }
    QImageReader &reader() { return m_reader; }

private:
    RegularFile m_file;
    QFile m_device;
    QImageReader m_reader;
    QSize m_displaySize;
};

} // namespace

std::optional<QSize> PhotoImageLoader::displaySize(const QString &path)
{
    CheckedReader checked(path);
    if (!checked.isUsable())
        return std::nullopt;
    return checked.displaySize();
}

QImage PhotoImageLoader::load(const QString &path)
{
    CheckedReader checked(path);
    if (!checked.isUsable())
        return {};
    return checked.reader().read();
}

QImage PhotoImageLoader::loadScaled(const QString &path, const QSize &size)
{
    CheckedReader checked(path);
    // An empty target size returns null instead of decoding at full size.
    if (!checked.isUsable() || size.isEmpty())
        return {};
    // The reader scales before it rotates, so a rotated photo is scaled to the transposed size.
    const bool rotated = checked.displaySize() != checked.reader().size();
    checked.reader().setScaledSize(rotated ? size.transposed() : size);
    return checked.reader().read();
}

QImage PhotoImageLoader::loadDrawn(const QString &path,
                                   const std::function<QSize(const QSize &photoSize)> &drawnSize)
{
    if (const auto preview = ExifReader::readEmbeddedPreview(path, drawnSize);
        preview && preview->isLargeEnough()) {
        // isLargeEnough decides whether the preview may stand in; a preview already at the drawn
        // size is returned without scaling.
        if (preview->image.size() == preview->drawnSize)
            return preview->image;
        return preview->image.scaled(preview->drawnSize, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    }
    const std::optional<QSize> photoSize = displaySize(path);
    if (!photoSize)
        return {};
    return loadScaled(path, drawnSize(*photoSize));
}

QSizeF PhotoImageLoader::thumbnailSizeFor(const QSizeF &imageSize)
{
    const qreal width = imageSize.width();
    const qreal height = imageSize.height();
    if (width <= 0 || height <= 0)
        return {};
    // For example, 3000 x 4000 gives 100 x 133.33; a square image takes the last branch and gives
    // 100 x 100.
    if (width > height)
        return {width * 100 / height, 100};
    return {100, height * 100 / width};
}

bool PhotoImageLoader::isPlausible(const QSize &declared, qint64 fileSize)
{
    // Multiplying in 64 bits keeps 40000 x 40000, 1.6 billion pixels, from overflowing, and the
    // 2^28 cap then refuses it.
    const qint64 pixels = qint64(declared.width()) * declared.height();
    if (pixels <= 0 || pixels > maximumPixels)
        return false;
    return pixels <= pixelsWithoutDensityCheck || pixels <= fileSize * maximumPixelsPerByte;
}

bool PhotoImageLoader::hasSameProportions(const QSize &a, const QSize &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const double first = double(a.width()) / a.height();
    const double second = double(b.width()) / b.height();
    // The tolerance is 1% of the second ratio: 1.334 against 1.3333 passes, while 4:3 against 3:4,
    // 1.33 against 0.75, fails.
    return std::abs(first - second) <= 0.01 * second;
}

} // namespace photolibrary
