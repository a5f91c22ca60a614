/*
 * Turns an absolute path into a percent-encoded file URI built from the name's own bytes, as
 * encodeFileName restores them, so names that are not UTF-8 keep their exact bytes.
 */
#include "platform/FileUri.h"

#include "platform/FileNameCodec.h"

#include <string_view>

namespace platform {

QByteArray FileUri::encodedUriForPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = platform::encodeFileName(path);
    QByteArray uri("file://");
    uri.reserve(uri.size() + bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = uchar(c);
        const bool kept =
            (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') ||
            std::string_view("!$&'()*+,-./:=@_~").find(char(byte)) != std::string_view::npos;
        if (kept && byte != 0) {
            uri.append(char(byte));
        } else {
            uri.append('%');
            uri.append(hex[byte >> 4]);
            uri.append(hex[byte & 0x0f]);
        }
    }
    return uri;
}

QUrl FileUri::urlForPath(const QString &path)
{
    const QByteArray uri = encodedUriForPath(path);
    // The bytes are parsed as already encoded; a relative path gives an invalid QUrl instead of a
    // URL parsed from empty input.
    return uri.isEmpty() ? QUrl() : QUrl::fromEncoded(uri, QUrl::StrictMode);
}

} // namespace platform
