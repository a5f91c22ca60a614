/*
 * Writes synthetic JPEG folders through PhotoFactory. Small photos carry EXIF dates, a camera and
 * a GPS fix, and are filed either one per numbered sub-folder or in year/month/day folders. Large
 * photos are textured so that decoding them costs what a camera photo's decode does. Small photos
 * are encoded once and copied with their date text patched, so the files differ only in their
 * dates. Large photos are one encoded image written as identical copies. Every writer returns the
 * paths in the order it wrote them.
 */
#include "SyntheticLibrary.h"

#include "common/PhotoFactory.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <functional>

namespace {

PhotoFactory::Exif cameraExif(const QDateTime &date)
{
    PhotoFactory::Exif exif;
    exif.dateTimeDigitized = PhotoFactory::exifDate(date);
    exif.dateTimeOriginal = exif.dateTimeDigitized;
    exif.make = QStringLiteral("Glimmer");
    exif.model = QStringLiteral("Bench 1");
    // Each coordinate is degrees, minutes and seconds as rationals: 52/1, 31/1 and 1234/100 read
    // as 52 degrees 31 minutes 12.34 seconds.
    exif.latitude = std::array<std::pair<int, int>, 3>{{{52, 1}, {31, 1}, {1234, 100}}};
    exif.longitude = std::array<std::pair<int, int>, 3>{{{13, 1}, {24, 1}, {5678, 100}}};
    return exif;
}

// `count` small photos taken `spacing` seconds apart, photo i written at the relative path that
// `place` gives for its number and date.
QStringList writeSmallPhotosAt(const QString &folder, int count, qint64 spacing,
                               const std::function<QString(int, const QDateTime &)> &place)
{
    // One template file; each copy gets its own date by rewriting the date text in place.
    const QDateTime first(QDate(2014, 1, 1), QTime(8, 0), Qt::LocalTime);
    // The template's date text is searched for in the encoded bytes. Each match is overwritten
    // with date.size() bytes, so file length and offsets stay unchanged when both date texts have
    // the same width, as fixed-format EXIF dates do.
    const QByteArray templateDate = PhotoFactory::exifDate(first).toLatin1();
    const QByteArray bytes = PhotoFactory::jpegBytes(QSize(64, 48), cameraExif(first));
    QStringList paths;
    paths.reserve(count);
    QDir root(folder);
    for (int i = 0; i < count; ++i) {
        // Photo i is taken spacing * i seconds after the first; with a 60-second spacing, photo 3
        // is at 08:03.
        const QDateTime taken = first.addSecs(spacing * i);
        const QString path = root.filePath(place(i, taken));
        root.mkpath(QFileInfo(path).path());
        const QByteArray date = PhotoFactory::exifDate(taken).toLatin1();
        QByteArray copy = bytes;
        // The search resumes one byte after each match, so every occurrence is rewritten,
        // including the original-date field that is set equal to the digitized one.
        for (qsizetype at = copy.indexOf(templateDate); at >= 0;
             at = copy.indexOf(templateDate, at + 1))
            copy.replace(at, date.size(), date);
        PhotoFactory::writeBytes(path, copy);
        paths << path;
    }
    return paths;
}

} // namespace

QStringList SyntheticLibrary::writeSmallPhotos(const QString &folder, int count)
{
    return writeSmallPhotosAt(folder, count, 60, [](int i, const QDateTime &) {
        // Photo 42 goes to 000042/IMG_0042.JPG. Widths are minimums, so from 10000 on the file
        // number simply takes five digits.
        return QStringLiteral("%1/IMG_%2.JPG")
            .arg(i, 6, 10, QLatin1Char('0'))
            .arg(i, 4, 10, QLatin1Char('0'));
    });
}

QStringList SyntheticLibrary::writeSmallPhotosByDate(const QString &folder, int count)
{
    // QString, not auto: a string builder would refer to the temporaries it was made of.
    return writeSmallPhotosAt(folder, count, 97 * 60, [](int i, const QDateTime &taken) -> QString {
        return taken.toString(QStringLiteral("yyyy/MM/dd/")) +
               QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
    });
}

QStringList SyntheticLibrary::writeLargePhotos(const QString &folder, int count, Preview preview)
{
    const QDateTime first(QDate(2020, 6, 1), QTime(8, 0), Qt::LocalTime);
    // Texture like a real photo's, so decoding costs what it costs for one.
    QImage image(4000, 3000, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            // noise >> 27 gives grain from 0 to 31, and & 0xff wraps each channel into a byte.
            const int grain = int(noise >> 27);
            line[x] = qRgb((x / 16 + grain) & 0xff, (y / 12 + grain) & 0xff,
                           ((x + y) / 24 + grain) & 0xff);
        }
    }
    PhotoFactory::Exif exif = cameraExif(first);
    // The embedded thumbnail is the same texture scaled to 160 x 120, a 4:3 match, so ignoring the
    // aspect ratio does not distort it.
    if (preview == Preview::Embedded)
        exif.thumbnail = PhotoFactory::jpegBytes(
            image.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), {}, 80);
    const QByteArray bytes = PhotoFactory::jpegBytes(image, exif, 92);
    QStringList paths;
    QDir root(folder);
    for (int i = 0; i < count; ++i) {
        // Folder names are zero-padded to three digits, so large000 to large999 sort in writing
        // order.
        const QString asset = QStringLiteral("large%1").arg(i, 3, 10, QLatin1Char('0'));
        root.mkpath(asset);
        const QString path = root.filePath(asset + QStringLiteral("/IMG_L%1.JPG").arg(i));
        PhotoFactory::writeBytes(path, bytes);
        paths << path;
    }
    return paths;
}
