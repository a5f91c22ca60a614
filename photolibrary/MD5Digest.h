#pragma once

#include <QString>

namespace photolibrary {

// The 32 lower-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes (for a file
// name that is not UTF-8: of its own bytes, see platform/FileNameCodec.h). Thread-safe.
QString md5Digest(QStringView text);

} // namespace photolibrary
