#include "photolibrary/ExifReader.h"

#include "photolibrary/PhotoImageLoader.h"
#include "photolibrary/RegularFile.h"
#include "photolibrary/StrictJpegDecoder.h"

#include <QImageIOHandler>
#include <QSet>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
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

namespace {

// Parses the metadata at the start of the file; `bytes` receives what was read and must outlive
// the returned image, which reads from it. A file whose metadata lies further in is read whole.
// Throws what exiv2 throws.
Exiv2::Image::AutoPtr openMetadata(const RegularFile &file, QByteArray &bytes)
{
    bytes = readFrom(file.descriptor(), std::min<qint64>(file.size(), headBytes));
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                           long(bytes.size()));
    if (!image.get())
        return image;
    try {
        image->readMetadata();
    } catch (const std::exception &) {
        if (bytes.size() == file.size())
            throw;
        bytes = readFrom(file.descriptor(), file.size());
        image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                          long(bytes.size()));
        image->readMetadata();
    }
    return image;
}

// Runs `work` with exiv2's exceptions turned into nothing and a reason.
template<typename Work>
auto guarded(Work work, QString *error) -> decltype(work())
{
    try {
        return work();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("unknown exiv2 failure");
    }
    return std::nullopt;
}

// A preview of more bytes than this is no longer cheap to read; real ones are far smaller.
constexpr qint64 maximumPreviewBytes = 4 * 1024 * 1024;
// Even a flat grey JPEG spends about a byte on every 256 pixels; a preview that declares far more
// pixels than its bytes can hold is damaged or hostile.
constexpr qint64 maximumPreviewPixelsPerByte = 1024;

// How the EXIF orientation tag (1 to 8) turns the stored pixels upright.
QImageIOHandler::Transformations transformationForOrientation(long orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImage transformed(const QImage &image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    if (transformation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    QImage result = image.mirrored(transformation & QImageIOHandler::TransformationMirror,
                                   transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        result = result.transformed(QTransform().rotate(90));
    return result;
}

// The decoded preview in the photo's stored orientation, or a null image with `error` set.
QImage decodePreview(const QByteArray &bytes, const QSize &storedPhotoSize, QString *error)
{
    // The photo's orientation applies to its preview, whatever the preview's own header says;
    // the strict decoder applies none.
    StrictJpegDecoder decoder(bytes);
    const QSize declared = decoder.size();
    if (!declared.isValid() || declared.isEmpty() ||
        !PhotoImageLoader::isPlausible(declared, bytes.size()) ||
        qint64(declared.width()) * declared.height() > bytes.size() * maximumPreviewPixelsPerByte) {
        *error = QStringLiteral("the embedded preview has no plausible size");
        return {};
    }
    if (declared.width() > storedPhotoSize.width() ||
        declared.height() > storedPhotoSize.height()) {
        *error = QStringLiteral("the embedded preview is larger than the photo");
        return {};
    }
    if (!PhotoImageLoader::hasSameProportions(declared, storedPhotoSize)) {
        *error = QStringLiteral("the embedded preview does not show the photo's whole frame");
        return {};
    }
    QImage image = decoder.decode();
    if (image.isNull())
        *error =
            QStringLiteral("the embedded preview cannot be decoded: %1").arg(decoder.errorString());
    return image;
}

struct PreviewCandidate
{
    QSize declared; // stored orientation; empty when exiv2 does not know
    std::function<QByteArray()> bytes;
};

// The order to try the previews in for a photo drawn at `wanted` (stored orientation): the
// smallest that is large enough first, then the others from the largest down.
void orderForWanted(std::vector<PreviewCandidate> &candidates, const QSize &wanted)
{
    const auto area = [](const QSize &size) { return qint64(size.width()) * size.height(); };
    const auto largeEnough = [&](const PreviewCandidate &candidate) {
        return !wanted.isEmpty() && candidate.declared.width() >= wanted.width() &&
               candidate.declared.height() >= wanted.height();
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const PreviewCandidate &a, const PreviewCandidate &b) {
                         const bool aEnough = largeEnough(a);
                         if (aEnough != largeEnough(b))
                             return aEnough;
                         return aEnough ? area(a.declared) < area(b.declared)
                                        : area(a.declared) > area(b.declared);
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
    return guarded(
        [&]() -> std::optional<PhotoMetadata> {
            // Metadata sits at the start of a photo file; parsing it from memory read through
            // the descriptor checked above means no second open.
            QByteArray bytes;
            const auto image = openMetadata(file, bytes);
            if (!image.get()) {
                if (error)
                    *error = QStringLiteral("not an image");
                return std::nullopt;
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
        },
        error);
}

std::optional<ExifReader::EmbeddedPreview>
ExifReader::readEmbeddedPreview(const QString &path, const DrawnSize &drawnSize, QString *error)
{
    prepareExiv2();
    RegularFile file(path);
    if (!file.isOpen()) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QString reason = QStringLiteral("the photo has no embedded preview");
    const auto preview = guarded(
        [&]() -> std::optional<EmbeddedPreview> {
            QByteArray bytes;
            const auto image = openMetadata(file, bytes);
            if (!image.get())
                return std::nullopt;
            const QSize stored(image->pixelWidth(), image->pixelHeight());
            if (stored.isEmpty()) {
                reason = QStringLiteral("the photo's size is unknown");
                return std::nullopt;
            }
            Exiv2::ExifData &exif = image->exifData();
            long orientation = 1;
            if (const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
                it != exif.end() && it->count() > 0)
                orientation = it->toLong();
            const QImageIOHandler::Transformations transformation =
                transformationForOrientation(orientation);
            const bool turned = transformation & QImageIOHandler::TransformationRotate90;
            const QSize photoSize = turned ? stored.transposed() : stored;
            const QSize drawn = drawnSize ? drawnSize(photoSize) : QSize();

            std::vector<PreviewCandidate> candidates;
            const Exiv2::PreviewManager previews(*image);
            for (const Exiv2::PreviewProperties &properties : previews.getPreviewProperties()) {
                if (properties.size_ == 0 || properties.size_ > maximumPreviewBytes)
                    continue;
                candidates.push_back(
                    {QSize(int(properties.width_), int(properties.height_)), [&, properties] {
                         const Exiv2::PreviewImage found = previews.getPreviewImage(properties);
                         return QByteArray(reinterpret_cast<const char *>(found.pData()),
                                           qsizetype(found.size()));
                     }});
            }
            // The EXIF thumbnail, when the preview manager did not list it already.
            if (candidates.empty()) {
                const Exiv2::ExifThumbC thumbnail(exif);
                candidates.push_back({QSize(), [thumbnail] {
                                          const Exiv2::DataBuf data = thumbnail.copy();
                                          if (data.size_ <= 0 || data.size_ > maximumPreviewBytes)
                                              return QByteArray();
                                          return QByteArray(
                                              reinterpret_cast<const char *>(data.pData_),
                                              qsizetype(data.size_));
                                      }});
            }
            orderForWanted(candidates, turned ? drawn.transposed() : drawn);
            for (const PreviewCandidate &candidate : candidates) {
                const QByteArray previewBytes = candidate.bytes();
                if (previewBytes.isEmpty())
                    continue;
                const QImage decoded = decodePreview(previewBytes, stored, &reason);
                if (decoded.isNull())
                    continue;
                return EmbeddedPreview{transformed(decoded, transformation), photoSize, drawn};
            }
            return std::nullopt;
        },
        &reason);
    if (!preview && error)
        *error = reason;
    return preview;
}

} // namespace photolibrary
