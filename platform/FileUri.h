#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace platform {

// File URIs made from the file name's own bytes, so a name that is not UTF-8 (see
// platform/FileNameCodec.h) keeps its bytes in the URI, and the URI matches the one that the
// desktop's file managers and thumbnailers compute for the same file. Thread-safe.
class FileUri
{
public:
    // "file://" and the path's bytes, each byte outside the letters, digits and
    // "!$&'()*+,-./:=@_~" written as %XX (upper-case hex). An empty or relative path gives an
    // empty result.
    static QByteArray encodedUriForPath(const QString &path);
    // The same URI as a URL; invalid for an empty or relative path.
    static QUrl urlForPath(const QString &path);
};

} // namespace platform
