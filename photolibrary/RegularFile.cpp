/*
 * Opens a path for reading and keeps the descriptor and size only when the opened object is a
 * regular file; otherwise it keeps an error text and holds no descriptor.
 */
#include "photolibrary/RegularFile.h"

#include "platform/FileNameCodec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace photolibrary {

RegularFile::RegularFile(const QString &path)
{
    const QByteArray native = platform::encodeFileName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return;
    }
    struct stat info
    {
    };
    // fstat on the open descriptor checks the very object that was opened, not whatever the path
    // names later. A directory or device is closed and refused.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = QStringLiteral("not a regular file");
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = info.st_size;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RegularFile::procPath() const
{
    // The number is that of the held descriptor; it is -1 when the open failed.
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

} // namespace photolibrary
