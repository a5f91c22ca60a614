#include "common/RawNamedFile.h"

#include <fcntl.h>
#include <unistd.h>

// Creates the file with open(2) on the raw path bytes, so no text encoding is applied to the name.
RawNamedFile::RawNamedFile(QByteArray nativePath, const QByteArray &contents)
    : m_nativePath(std::move(nativePath))
{
    const int fd = ::open(m_nativePath.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return;
    // Set before writing, so a file that was created but not fully written is still unlinked.
    m_created = true;
    m_ok = ::write(fd, contents.constData(), size_t(contents.size())) == ssize_t(contents.size());
    m_ok = ::close(fd) == 0 && m_ok;
}

RawNamedFile::~RawNamedFile()
{
    if (m_created)
        ::unlink(m_nativePath.constData());
}
