#pragma once

#include <QString>
#include <QStringList>

// Generates photo folders the way the photo service lays them out: one sub-folder per photo.
class SyntheticLibrary
{
public:
    // `count` small JPEGs with EXIF dates (one minute apart), camera and GPS, each in its own
    // sub-folder of `folder`. Returns the paths.
    static QStringList writeSmallPhotos(const QString &folder, int count);
    // `count` small JPEGs like those, taken about every hour and a half over two years and filed
    // by date as a camera or sync tool does: yyyy/MM/dd/IMG_<n>.JPG. Returns the paths.
    static QStringList writeSmallPhotosByDate(const QString &folder, int count);
    enum class Preview { None, Embedded };
    // `count` 12-megapixel JPEGs (4000 x 3000), each in its own sub-folder, with the 160 x 120
    // EXIF thumbnail a camera embeds when `preview` asks for it. Returns the paths.
    static QStringList writeLargePhotos(const QString &folder, int count,
                                        Preview preview = Preview::None);
};
