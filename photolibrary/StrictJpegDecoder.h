#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace photolibrary {

// Decodes a JPEG held in memory and refuses it at the first sign of damage. A JPEG cut short or
// with corrupt data still decodes in the usual readers, with a warning nobody sees and grey where
// the data is missing: a wrong picture. Here any such warning makes the decode fail. The pixels
// come as they are stored; no orientation is applied. Thread-safe (each object on one thread).
class StrictJpegDecoder
{
public:
    // Reads the header of `bytes`, which must outlive the decoder.
    explicit StrictJpegDecoder(const QByteArray &bytes);

    // The size the header declares; invalid when the header cannot be read.
    QSize size() const { return m_size; }
    // The whole image, or a null image with errorString() set.
    QImage decode();
    QString errorString() const { return m_error; }

private:
    const QByteArray &m_bytes;
    QSize m_size;
    QString m_error;
};

} // namespace photolibrary
