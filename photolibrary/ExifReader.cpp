#include "photolibrary/ExifReader.h"

#include "photolibrary/RegularFile.h"

#include <QSet>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>
#include <unistd.h>

namespace photolibrary {

namespace {

std::optional<QString> textOf(const Exiv2::ExifData &exif, const char *key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return std::nullopt;
    std::string value = it->toString();
    // ASCII values carry their terminating NUL in some files.
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// GPS coordinates are three rationals (degrees, minutes, seconds). A zero denominator or a
// missing part makes the coordinate unreadable rather than infinite.
std::optional<double> degreesOf(const Exiv2::ExifData &exif, const char *key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1 || it->count() > 3)
        return std::nullopt;
    double degrees = 0;
    double scale = 1;
    for (long i = 0; i < long(it->count()); ++i) {
        const Exiv2::Rational part = it->toRational(i);
        if (part.second == 0 || part.first < 0 || part.second < 0)
            return std::nullopt;
        degrees += double(part.first) / double(part.second) / scale;
        scale *= 60;
    }
    if (!std::isfinite(degrees))
        return std::nullopt;
    return degrees;
}

// A JPEG keeps its EXIF in one APP1 segment of at most 64 KB near the start of the file.
constexpr qint64 headBytes = 128 * 1024;

// Camera makers and models repeat across a whole library: every photo shares one copy of each
// name instead of holding its own. Bounded, so odd files cannot make it grow without end.
std::optional<QString> shared(std::optional<QString> name)
{
    static std::mutex mutex;
    static QSet<QString> names;
    if (!name)
        return name;
    std::lock_guard lock(mutex);
    if (const auto found = names.constFind(*name); found != names.constEnd())
        return *found;
    if (names.size() < 1024)
        names.insert(*name);
    return name;
}

QByteArray readFrom(int fd, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, bytes.data() + done, size_t(length - done), off_t(done));
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// exiv2 writes its warnings to stderr and must set up its XMP parser once before threads use it.
void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

} // namespace

std::optional<PhotoMetadata> ExifReader::read(const QString &path, QString *error)
{
    prepareExiv2();
    RegularFile file(path);
    if (!file.isOpen()) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    try {
        // Metadata sits at the start of a photo file; parsing it from memory read through the
        // descriptor checked above means no second open. A file whose metadata lies further in
        // is read whole.
        QByteArray head = readFrom(file.descriptor(), std::min<qint64>(file.size(), headBytes));
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(head.constData()), long(head.size()));
        if (!image.get()) {
            if (error)
                *error = QStringLiteral("not an image");
            return std::nullopt;
        }
        try {
            image->readMetadata();
        } catch (const std::exception &) {
            if (head.size() == file.size())
                throw;
            head = readFrom(file.descriptor(), file.size());
            image = Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte *>(head.constData()), long(head.size()));
            image->readMetadata();
        }
        const Exiv2::ExifData &exif = image->exifData();
        PhotoMetadata metadata;
        metadata.dateTimeDigitized = textOf(exif, "Exif.Photo.DateTimeDigitized");
        metadata.dateTimeOriginal = textOf(exif, "Exif.Photo.DateTimeOriginal");
        metadata.make = shared(textOf(exif, "Exif.Image.Make"));
        metadata.model = shared(textOf(exif, "Exif.Image.Model"));
        metadata.latitude = degreesOf(exif, "Exif.GPSInfo.GPSLatitude");
        metadata.longitude = degreesOf(exif, "Exif.GPSInfo.GPSLongitude");
        return metadata;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    } catch (...) {
        if (error)
            *error = QStringLiteral("unknown exiv2 failure");
        return std::nullopt;
    }
}

} // namespace photolibrary
