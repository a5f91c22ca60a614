/*
 * Converts file names between raw bytes and QString so that invalid UTF-8 survives the round trip.
 * Decoding takes a fast path for fully valid input. Otherwise it walks the bytes, keeping each
 * valid sequence and turning each stray byte into one code unit in U+DC80 to U+DCFF. Encoding
 * finds those code units and writes their bytes back between the UTF-8 of the ordinary runs.
 */
#include "platform/FileNameCodec.h"

#include <QUtf8StringView>

namespace platform {

namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isEscapedByte(char16_t c)
{
    // Bytes below 0x80 always form a valid sequence, so only 0x80 to 0xFF are ever escaped, which
    // is exactly this range.
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Length of the valid UTF-8 sequence starting at `s`, or 0 when it is not valid.
int validSequenceLength(const unsigned char *s, const unsigned char *end)
{
    const unsigned char c = s[0];
    int length;
    char32_t minimum;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (end - s < length)
        return 0;
    // The lead byte's payload bits: 0x7F >> 2 is 0x1F, which keeps five bits of a two-byte lead;
    // 0x0F and 0x07 serve three and four bytes.
    char32_t code = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    // Overlong forms are rejected (C0 80 decodes to 0, below 0x80), as are values above U+10FFFF
    // and encoded surrogates, so no decoded character can land in the escape range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString decodeFileName(const QByteArray &bytes)
{
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);

    QString text;
    text.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = s + bytes.size();
    while (s < end) {
        const int length = validSequenceLength(s, end);
        if (length == 0) {
            // For example the stray byte 0xE9 becomes U+DCE9.
            text += QChar(char16_t(escapeBase + *s));
            ++s;
        } else {
            text += QString::fromUtf8(reinterpret_cast<const char *>(s), length);
            s += length;
        }
    }
    return text;
}

QByteArray encodeFileName(QStringView text)
{
    // Text without escaped units, such as any name that decoded as valid UTF-8, encodes as plain
    // UTF-8.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isEscapedByte(c.unicode()); }))
        return text.toUtf8();

    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isEscapedByte(c))
            continue;
        bytes += text.mid(runStart, i - runStart).toUtf8();
        // U+DCE9 minus 0xDC00 gives back the byte 0xE9.
        bytes += char(c - escapeBase);
        runStart = i + 1;
    }
    bytes += text.mid(runStart).toUtf8();
    return bytes;
}

} // namespace platform
