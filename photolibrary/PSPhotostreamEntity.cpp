/*
 * Implements the photo record's accessors by reading and writing numbered value slots through
 * valueAt and setValueAt. Invalid dates, null images and absent optional values are stored as
 * empty QVariants, so getters return invalid dates, null images or nullopt for them. File metadata
 * fills the dates, camera and position in one call. The image and thumbnail are filled on demand
 * through PhotoImageLoader, and generateThumbnail stores what makeThumbnail computes. compare
 * orders records by timestamp and isEqualTo identifies them by pathhash.
 */
#include "photolibrary/PSPhotostreamEntity.h"

#include "photolibrary/PhotoImageLoader.h"

#include <cmath>

using persistence::RecordDescription;

namespace photolibrary {

namespace {

// Value slots, in the order describe() declares the properties.
enum Slot {
    // Each slot's number is the index of its property in describe(): Path is 0 because "path"
    // comes first. Reordering either list without the other makes getters read the wrong property.
    Path,
    Pathhash,
    Timestamp,
    ImportTimestamp,
    TimestampOriginal,
    Unread,
    Hidden,
    Image,
    Thumbnail,
    Make,
    Latitude,
    Longitude,
    Model,
    IsMetaEntity,
};

// Absent text becomes an invalid QVariant, so the slot is emptied rather than holding an empty
// string; make() still returns an empty QString through toString().
QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant optionalNumber(const std::optional<double> &number)
{
    return number ? QVariant(*number) : QVariant();
}

// Both a missing text and a text parseExifDate cannot read give an empty QVariant, so an
// unreadable date clears the slot instead of storing an invalid QDateTime.
QVariant exifDate(const std::optional<QString> &text)
{
    const QDateTime date = text ? parseExifDate(*text) : QDateTime();
    return date.isValid() ? QVariant(date) : QVariant();
}

std::optional<double> numberIn(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

RecordDescription PSPhotostreamEntity::describe()
{
    // The type codes follow Objective-C type encodings: a class name in quotes after @ for
    // objects, and c, a char, for the two flags.
    return {QStringLiteral("PSPhotostreamEntity"),
            {
                {QStringLiteral("path"), "@\"NSString\""},
                {QStringLiteral("pathhash"), "@\"NSString\""},
                {QStringLiteral("timestamp"), "@\"NSDate\""},
                {QStringLiteral("importTimestamp"), "@\"NSDate\""},
                {QStringLiteral("timestampOriginal"), "@\"NSDate\""},
                {QStringLiteral("unread"), "@\"NSNumber\""},
                {QStringLiteral("hidden"), "c"},
                {QStringLiteral("image"), "@\"NSImage\""},
                {QStringLiteral("thumbnail"), "@\"NSImage\""},
                {QStringLiteral("make"), "@\"NSString\""},
                {QStringLiteral("latitude"), "@\"NSNumber\""},
                {QStringLiteral("longitude"), "@\"NSNumber\""},
                {QStringLiteral("model"), "@\"NSString\""},
                {QStringLiteral("isMetaEntity"), "c"},
            },
            QStringList{QStringLiteral("image"), QStringLiteral("thumbnail"),
                        QStringLiteral("make"), QStringLiteral("latitude"),
                        QStringLiteral("longitude"), QStringLiteral("model"),
                        QStringLiteral("isMetaEntity")},
            // Serves the newest-first page query, which filters on the hidden mark: a page
            // reads the index from its offset instead of sorting the whole table.
            QList<QStringList>{{QStringLiteral("timestamp"), QStringLiteral("hidden")}}};
}

// Only the path is set here.
PSPhotostreamEntity::Pointer PSPhotostreamEntity::withPath(const QString &path)
{
    auto entity = std::make_shared<PSPhotostreamEntity>();
    entity->setPath(path);
    return entity;
}

QString PSPhotostreamEntity::path() const
{
    return valueAt(Path).toString();
}

void PSPhotostreamEntity::setPath(const QString &path)
{
    setValueAt(Path, path);
}

QString PSPhotostreamEntity::pathhash() const
{
    return valueAt(Pathhash).toString();
}

void PSPhotostreamEntity::setPathhash(const QString &pathhash)
{
    setValueAt(Pathhash, pathhash);
}

QDateTime PSPhotostreamEntity::timestamp() const
{
    return valueAt(Timestamp).toDateTime();
}

void PSPhotostreamEntity::setTimestamp(const QDateTime &timestamp)
{
    // An invalid date is stored as empty, so timestamp() returns an invalid QDateTime and compare
    // sorts the photo after every dated one.
    setValueAt(Timestamp, timestamp.isValid() ? QVariant(timestamp) : QVariant());
}

QDateTime PSPhotostreamEntity::importTimestamp() const
{
    return valueAt(ImportTimestamp).toDateTime();
}

void PSPhotostreamEntity::setImportTimestamp(const QDateTime &timestamp)
{
    setValueAt(ImportTimestamp, timestamp.isValid() ? QVariant(timestamp) : QVariant());
}

QDateTime PSPhotostreamEntity::timestampOriginal() const
{
    return valueAt(TimestampOriginal).toDateTime();
}

void PSPhotostreamEntity::setTimestampOriginal(const QDateTime &timestamp)
{
    setValueAt(TimestampOriginal, timestamp.isValid() ? QVariant(timestamp) : QVariant());
}

bool PSPhotostreamEntity::hidden() const
{
    return valueAt(Hidden).toBool();
}

void PSPhotostreamEntity::setHidden(bool hidden)
{
    setValueAt(Hidden, hidden);
}

QString PSPhotostreamEntity::make() const
{
    return valueAt(Make).toString();
}

QString PSPhotostreamEntity::model() const
{
    return valueAt(Model).toString();
}

std::optional<double> PSPhotostreamEntity::latitude() const
{
    return numberIn(valueAt(Latitude));
}

std::optional<double> PSPhotostreamEntity::longitude() const
{
    return numberIn(valueAt(Longitude));
}

bool PSPhotostreamEntity::isMetaEntity() const
{
    return valueAt(IsMetaEntity).toBool();
}

void PSPhotostreamEntity::setIsMetaEntity(bool isMetaEntity)
{
    setValueAt(IsMetaEntity, isMetaEntity);
}

void PSPhotostreamEntity::injectPropertiesFromEXIFDictionary(
    const std::optional<PhotoMetadata> &metadata)
{
    // With metadata present, all six slots are overwritten, even to empty.
    if (!metadata)
        return;
    // The sort timestamp takes the digitized date, not the original date, so newest-first order
    // follows when the photo was digitized.
    setValueAt(Timestamp, exifDate(metadata->dateTimeDigitized));
    setValueAt(TimestampOriginal, exifDate(metadata->dateTimeOriginal));
    setValueAt(Latitude, optionalNumber(metadata->latitude));
    setValueAt(Longitude, optionalNumber(metadata->longitude));
    setValueAt(Make, optionalText(metadata->make));
    setValueAt(Model, optionalText(metadata->model));
}

QImage PSPhotostreamEntity::image() const
{
    return valueAt(Image).value<QImage>();
}

void PSPhotostreamEntity::setImage(const QImage &image)
{
    // A null image is stored as empty, so loadImage treats it as not loaded yet.
    setValueAt(Image, image.isNull() ? QVariant() : QVariant(image));
}

void PSPhotostreamEntity::loadImage()
{
    // Returns early when an image is present, so repeated calls decode the file once; a failed
    // load stays null and is tried again on the next call.
    if (!image().isNull())
        return;
    setImage(PhotoImageLoader::load(path()));
}

QImage PSPhotostreamEntity::thumbnail() const
{
    return valueAt(Thumbnail).value<QImage>();
}

void PSPhotostreamEntity::generateThumbnail()
{
    // makeThumbnail sets no slots; only this call stores its result, and it empties the slot when
    // no thumbnail could be made.
    const QImage thumbnail = makeThumbnail();
    setValueAt(Thumbnail, thumbnail.isNull() ? QVariant() : QVariant(thumbnail));
}

QImage PSPhotostreamEntity::makeThumbnail() const
{
    const QImage loaded = image();
    // With the full image loaded, it is scaled in memory. IgnoreAspectRatio changes nothing
    // because thumbnailSizeFor keeps the proportions: 4000 x 3000 gives 133.33 x 100, which toSize
    // rounds to 133 x 100.
    if (!loaded.isNull()) {
        const QSizeF size = PhotoImageLoader::thumbnailSizeFor(loaded.size());
        return loaded.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The embedded preview when it is large enough, else decoded straight to the small size:
    // the full image is never in memory.
    return PhotoImageLoader::loadDrawn(path(), [](const QSize &photo) {
        // The callback receives the displayed size, after orientation, so a photo shown as 3000 x
        // 4000 asks for 100 x 133.
        return PhotoImageLoader::thumbnailSizeFor(QSizeF(photo)).toSize();
    });
}

void PSPhotostreamEntity::releaseThumbnail()
{
    setValueAt(Thumbnail, QVariant());
}

// Validity is checked first, so an undated photo returns 1 against a dated one. Two dated photos
// compare by time: one taken an hour after the other returns -1 from the later photo's side. Two
// undated photos compare equal and return 0.
int PSPhotostreamEntity::compare(const PSPhotostreamEntity &other) const
{
    const QDateTime mine = timestamp();
    const QDateTime theirs = other.timestamp();
    if (mine.isValid() != theirs.isValid())
        return mine.isValid() ? -1 : 1;
    if (mine == theirs)
        return 0;
    return theirs < mine ? -1 : 1;
}

bool PSPhotostreamEntity::isEqualTo(const persistence::SQLitePersistentObject *other) const
{
    // dynamic_cast yields null for a null pointer and for any other record type, so only photo
    // records can match.
    const auto *photo = dynamic_cast<const PSPhotostreamEntity *>(other);
    return photo && photo->pathhash() == pathhash();
}

} // namespace photolibrary
