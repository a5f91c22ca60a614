#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Writes JPEG files that look like photos (sky, sun, hills, water, in varied light), for tests
// that must show what the grid looks like.
class GalleryPhotos
{
public:
    // The `index`-th scene, `size` pixels.
    static QImage scene(int index, const QSize &size);
    // `count` photos in `folder`, landscape mostly, some portrait (one stored sideways with an
    // orientation tag), each with a date, and with `embeddedPreviews` the 160-pixel EXIF
    // thumbnail a camera writes. Returns their paths.
    static QStringList write(const QString &folder, int count, bool embeddedPreviews = false);
    // The show-more tile's image.
    static QImage showMoreImage(const QSize &size);
};
