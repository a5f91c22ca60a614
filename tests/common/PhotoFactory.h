#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QString>

class QImage;

#include <array>
#include <optional>

// What a camera writes into a photo's EXIF, TIFF and GPS sections.
struct PhotoExif
{
    std::optional<QString> dateTimeDigitized; // "yyyy:MM:dd HH:mm:ss"
    std::optional<QString> dateTimeOriginal;
    std::optional<QString> make;
    std::optional<QString> model;
    // Degrees, minutes, seconds as rationals (numerator, denominator).
    std::optional<std::array<std::pair<int, int>, 3>> latitude;
    std::optional<std::array<std::pair<int, int>, 3>> longitude;
    int orientation = 0; // 0: none written
    // Bytes stored as the EXIF thumbnail (a camera writes a small JPEG there), unchecked.
    std::optional<QByteArray> thumbnail;
};

// Writes real image files for tests and benchmarks: JPEGs with the EXIF, TIFF and GPS values a
// camera writes, PNGs, and a few kinds of damaged files.
class PhotoFactory
{
public:
    using Exif = PhotoExif;

    // A JPEG of `size` in one colour with the given EXIF; returns false when it cannot be written.
    static bool writeJpeg(const QString &path, const QSize &size, const Exif &exif = {},
                          const QColor &colour = QColor(70, 130, 180), int quality = 90);
    // The bytes of such a JPEG, for writing many copies quickly.
    static QByteArray jpegBytes(const QSize &size, const Exif &exif = {},
                                const QColor &colour = QColor(70, 130, 180), int quality = 90);
    // The bytes of `image` as a JPEG with the given EXIF.
    static QByteArray jpegBytes(const QImage &image, const Exif &exif, int quality = 90);
    // `size` in two halves, `left` and `right` colours, so a turned or mirrored copy shows.
    static QImage twoColourImage(const QSize &size, const QColor &left, const QColor &right);
    static bool writePng(const QString &path, const QSize &size,
                         const QColor &colour = Qt::darkGreen);
    static bool writeBytes(const QString &path, const QByteArray &bytes);

    // A small progressive JPEG whose header claims `declared` pixels: a decompression bomb.
    static QByteArray jpegDeclaring(const QSize &declared);

    static QString exifDate(const QDateTime &date);

    // Photo number `n` of a photo folder as a phone lays it out: asset<n, five digits>/IMG_<n>.JPG,
    // 160 x 120 in `colour`, taken n minutes after 1 March 2016, 08:00, so a higher number is
    // newer. Returns false when it cannot be written.
    static bool writeNumberedPhoto(const QString &photoFolder, int n, const QColor &colour);
};
