#pragma once

#include "persistence/SQLitePersistentObject.h"
#include "photolibrary/PhotoMetadata.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace photolibrary {

// One photo file of the photo folder, stored in the table p_s_photostream_entity. A photo is
// identified across scans by `pathhash`, the MD5 of its path, and ordered newest first by
// `timestamp`. The image, its thumbnail and the camera and position values are kept in memory only.
//
// Threads: stored values and make, model, latitude and longitude may be read and set from any
// thread; image and thumbnail are used by one thread at a time.
class PSPhotostreamEntity : public persistence::SQLiteRecord<PSPhotostreamEntity>
{
public:
    static persistence::RecordDescription describe();

    PSPhotostreamEntity() = default;
    // A new record for the photo file at `path`; `pathhash` is left for the scan to set.
    static Pointer withPath(const QString &path);

    QString path() const;
    void setPath(const QString &path);
    QString pathhash() const;
    void setPathhash(const QString &pathhash);
    QDateTime timestamp() const;
    void setTimestamp(const QDateTime &timestamp);
    QDateTime importTimestamp() const;
    void setImportTimestamp(const QDateTime &timestamp);
    QDateTime timestampOriginal() const;
    void setTimestampOriginal(const QDateTime &timestamp);
    bool hidden() const;
    void setHidden(bool hidden);

    QString make() const;
    QString model() const;
    std::optional<double> latitude() const;
    std::optional<double> longitude() const;
    bool isMetaEntity() const;
    void setIsMetaEntity(bool isMetaEntity);

    // Copies dates, camera and position from the file's metadata; every value the metadata lacks
    // is emptied. No metadata at all changes nothing.
    void injectPropertiesFromEXIFDictionary(const std::optional<PhotoMetadata> &metadata);

    QImage image() const;
    void setImage(const QImage &image);
    // Loads the full image from `path` if it is not loaded yet; an unreadable file leaves it empty.
    void loadImage();

    QImage thumbnail() const;
    // A copy whose shorter side is 100 pixels, in the photo's orientation. Decodes the file
    // straight to that size unless the full image is already loaded, and never keeps a full image
    // it loaded for this.
    void generateThumbnail();
    // The thumbnail generateThumbnail() would make, without touching the record's own values.
    QImage makeThumbnail() const;
    void releaseThumbnail();

    // Newest first: negative when this photo is newer than `other`. Photos without a date sort
    // after every dated one.
    int compare(const PSPhotostreamEntity &other) const;
    // The same photo: another photo record with the same `pathhash`.
    bool isEqualTo(const persistence::SQLitePersistentObject *other) const;

    // What the image grid identifies and draws a photo by: its file path.
    QString imageUID() const { return path(); }
    QString imageRepresentation() const { return path(); }
};

} // namespace photolibrary
