#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// File names on Linux are bytes, not always valid UTF-8. These two functions map them to text and
// back without loss: valid UTF-8 decodes as usual, and each byte of an invalid sequence becomes the
// lone surrogate U+DC80 + (byte - 0x80), which encodes back to that same byte. Two different file
// names therefore never share a text, and every text made here opens its file again.
QString decodeFileName(const QByteArray &bytes);
QByteArray encodeFileName(QStringView text);

} // namespace platform
