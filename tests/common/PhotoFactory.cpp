/*
 * Builds test images in memory with Qt's JPEG and PNG writers and, when any EXIF value is set,
 * inserts that EXIF through Exiv2 before the bytes are returned or written. The JPEG methods
 * funnel into encodeJpeg and then withExif, while jpegDeclaring instead rewrites the frame header
 * of a tiny progressive JPEG.
 */
#include "common/PhotoFactory.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>

#include <array>

namespace {

QByteArray encodeJpeg(const QImage &image, int quality, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray encodeJpeg(const QSize &size, const QColor &colour, int quality,
                      bool progressive = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // A little structure, so the photo is not a single flat block.
    for (int y = 0; y < size.height(); y += 8)
        for (int x = 0; x < std::min(size.width(), 8); ++x)
            image.setPixelColor(x, y, Qt::white);
    return encodeJpeg(image, quality, progressive);
}

// Each pair becomes one unsigned rational, so {{51,1},{30,1},{0,1}} reads as 51 degrees, 30
// minutes, 0 seconds.
Exiv2::URationalValue rationals(const std::array<std::pair<int, int>, 3> &parts)
{
    Exiv2::URationalValue value;
    for (const auto &[numerator, denominator] : parts)
        value.value_.push_back({uint32_t(numerator), uint32_t(denominator)});
    return value;
}

QByteArray withExif(const QByteArray &jpeg, const PhotoFactory::Exif &exif)
{
    Exiv2::ExifData data;
    if (exif.dateTimeDigitized)
        data["Exif.Photo.DateTimeDigitized"] = exif.dateTimeDigitized->toStdString();
    if (exif.dateTimeOriginal)
        data["Exif.Photo.DateTimeOriginal"] = exif.dateTimeOriginal->toStdString();
    if (exif.make)
        data["Exif.Image.Make"] = exif.make->toStdString();
    if (exif.model)
        data["Exif.Image.Model"] = exif.model->toStdString();
    if (exif.latitude) {
        // The reference is fixed to north here and to west for longitude, so only those
        // hemispheres can be expressed.
        data["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
        data["Exif.GPSInfo.GPSLatitude"] = rationals(*exif.latitude);
    }
    if (exif.longitude) {
        data["Exif.GPSInfo.GPSLongitudeRef"] = std::string("W");
        data["Exif.GPSInfo.GPSLongitude"] = rationals(*exif.longitude);
    }
    // Zero is PhotoExif's "none" value, so no Orientation tag is written for it.
    if (exif.orientation)
        data["Exif.Image.Orientation"] = uint16_t(exif.orientation);
    if (exif.thumbnail)
        Exiv2::ExifThumb(data).setJpegThumbnail(
            reinterpret_cast<const Exiv2::byte *>(exif.thumbnail->constData()),
            long(exif.thumbnail->size()));
    // With no tag set, the encoded JPEG is returned untouched instead of passing through Exiv2.
    if (data.empty())
        return jpeg;
    // Exiv2 opens an in-memory copy; writeMetadata rewrites that memory image, which is then read
    // back whole from its start.
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                           long(jpeg.size()));
    image->setExifData(data);
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buffer = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char *>(buffer.pData_), buffer.size_);
}

} // namespace

QByteArray PhotoFactory::jpegBytes(const QSize &size, const Exif &exif, const QColor &colour,
                                   int quality)
{
    return withExif(encodeJpeg(size, colour, quality), exif);
}

QByteArray PhotoFactory::jpegBytes(const QImage &image, const Exif &exif, int quality)
{
    return withExif(encodeJpeg(image, quality), exif);
}

bool PhotoFactory::writeJpeg(const QString &path, const QSize &size, const Exif &exif,
                             const QColor &colour, int quality)
{
    return writeBytes(path, jpegBytes(size, exif, colour, quality));
}

QImage PhotoFactory::twoColourImage(const QSize &size, const QColor &left, const QColor &right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixelColor(x, y, left);
    return image;
}

bool PhotoFactory::writePng(const QString &path, const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "png");
}

bool PhotoFactory::writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray PhotoFactory::jpegDeclaring(const QSize &declared)
{
    // Progressive, so the frame marker is SOF2 (0xC2); quality 50 keeps the file small.
    QByteArray jpeg = encodeJpeg(QSize(16, 16), Qt::black, 50, true);
    // Patch the frame header (SOF0 or SOF2): marker, length (2), precision (1), height, width.
    for (qsizetype i = 0; i + 9 < jpeg.size(); ++i) {
        const auto marker = quint8(jpeg.at(i + 1));
        if (quint8(jpeg.at(i)) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // Each side takes two bytes, so it must be at most 65535: 30000 x 20000 gives height
            // bytes 0x75 0x30 and width bytes 0x4E 0x20.
            jpeg[i + 5] = char(declared.height() >> 8);
            jpeg[i + 6] = char(declared.height() & 0xFF);
            jpeg[i + 7] = char(declared.width() >> 8);
            jpeg[i + 8] = char(declared.width() & 0xFF);
            break;
        }
    }
    return jpeg;
}

QString PhotoFactory::exifDate(const QDateTime &date)
{
    return date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

bool PhotoFactory::writeNumberedPhoto(const QString &photoFolder, int n, const QColor &colour)
{
    // n = 7 gives asset00007/IMG_7.JPG, dated 2016:03:01 08:07:00 in local time.
    const QString asset = QStringLiteral("asset%1").arg(n, 5, 10, QLatin1Char('0'));
    if (!QDir(photoFolder).mkpath(asset))
        return false;
    Exif exif;
    exif.dateTimeOriginal =
        exifDate(QDateTime(QDate(2016, 3, 1), QTime(8, 0), Qt::LocalTime).addSecs(60 * n));
    // Both date fields carry the same text.
    exif.dateTimeDigitized = exif.dateTimeOriginal;
    return writeJpeg(photoFolder + QLatin1Char('/') + asset + QStringLiteral("/IMG_%1.JPG").arg(n),
                     QSize(160, 120), exif, colour);
}
