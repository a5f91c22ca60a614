#pragma once

#include "photolibrary/PhotoMetadata.h"

#include <QString>

#include <optional>

namespace photolibrary {

// Reads a photo's metadata with exiv2. exiv2 reports problems by throwing; this adapter keeps them
// inside and answers a result instead. Thread-safe.
class ExifReader
{
public:
    // The metadata of the image file at `path`, or nothing when the file is not a regular file or
    // cannot be opened as an image. `error` (optional) receives the reason.
    static std::optional<PhotoMetadata> read(const QString &path, QString *error = nullptr);
};

} // namespace photolibrary
