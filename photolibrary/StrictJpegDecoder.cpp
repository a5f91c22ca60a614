#include "photolibrary/StrictJpegDecoder.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace photolibrary {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decode. Warnings (corrupt data, premature end) count as errors too.
struct StrictErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr info)
{
    auto *manager = reinterpret_cast<StrictErrorManager *>(info->err);
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void failOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        fail(info);
}

// A decompressor reading from memory, destroyed with the object.
class Decompressor
{
public:
    explicit Decompressor(const QByteArray &bytes)
    {
        m_info.err = jpeg_std_error(&m_errors.base);
        m_errors.base.error_exit = fail;
        m_errors.base.emit_message = failOnWarning;
        m_errors.message[0] = '\0';
        jpeg_create_decompress(&m_info);
        jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
    }
    ~Decompressor() { jpeg_destroy_decompress(&m_info); }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;

    jpeg_decompress_struct &info() { return m_info; }
    std::jmp_buf &jump() { return m_errors.jump; }
    QString message() const { return QString::fromLatin1(m_errors.message); }

private:
    StrictErrorManager m_errors;
    jpeg_decompress_struct m_info;
};

// The steps below run between setjmp and a possible longjmp: they create no object with a
// destructor, so the jump skips nothing.
bool readHeader(Decompressor &decompressor)
{
    if (setjmp(decompressor.jump()))
        return false;
    return jpeg_read_header(&decompressor.info(), TRUE) == JPEG_HEADER_OK;
}

bool readPixels(Decompressor &decompressor, uchar *pixels, qsizetype bytesPerLine)
{
    if (setjmp(decompressor.jump()))
        return false;
    jpeg_decompress_struct &info = decompressor.info();
    // The byte order of QImage::Format_RGB32, whose fourth byte libjpeg fills with 0xFF.
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + qsizetype(info.output_scanline) * bytesPerLine;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

StrictJpegDecoder::StrictJpegDecoder(const QByteArray &bytes)
    : m_bytes(bytes)
{
    Decompressor decompressor(m_bytes);
    if (!readHeader(decompressor)) {
        m_error = decompressor.message();
        return;
    }
    m_size = QSize(int(decompressor.info().image_width), int(decompressor.info().image_height));
}

QImage StrictJpegDecoder::decode()
{
    if (m_size.isEmpty()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("the JPEG declares no pixels");
        return {};
    }
    Decompressor decompressor(m_bytes);
    if (!readHeader(decompressor)) {
        m_error = decompressor.message();
        return {};
    }
    QImage image(m_size, QImage::Format_RGB32);
    if (image.isNull()) {
        m_error = QStringLiteral("no memory for the image");
        return {};
    }
    if (!readPixels(decompressor, image.bits(), image.bytesPerLine())) {
        m_error = decompressor.message();
        return {};
    }
    return image;
}

} // namespace photolibrary
