#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace photolibrary {

// The metadata of one photo file that the library keeps: what the image's EXIF, TIFF and GPS
// sections say, each absent when the file does not state it (or states it unreadably).
struct PhotoMetadata
{
    std::optional<QString> dateTimeDigitized; // EXIF text, "yyyy:MM:dd HH:mm:ss"
    std::optional<QString> dateTimeOriginal;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<double> latitude; // unsigned decimal degrees, hemisphere not applied
    std::optional<double> longitude;
};

// Parses an EXIF date text as local time; invalid when it is not exactly a valid
// "yyyy:MM:dd HH:mm:ss".
QDateTime parseExifDate(QStringView text);

} // namespace photolibrary
