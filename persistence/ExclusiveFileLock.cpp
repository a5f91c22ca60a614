/*
 * Holds one lock-file descriptor: open gets it, tryLock takes a non-blocking exclusive flock on
 * it, and release closes it, which drops the lock. Moves hand the descriptor over and leave the
 * source at -1, so exactly one object closes it.
 */
#include "persistence/ExclusiveFileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace persistence {

ExclusiveFileLock::~ExclusiveFileLock()
{
    release();
}

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_locked(std::exchange(other.m_locked, false))
    , m_error(std::move(other.m_error))
{}

ExclusiveFileLock &ExclusiveFileLock::operator=(ExclusiveFileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_locked = std::exchange(other.m_locked, false);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool ExclusiveFileLock::open(const QString &path)
{
    release();
    // O_NOFOLLOW refuses a symbolic link at the path; O_CLOEXEC keeps the descriptor, and so the
    // lock, out of programs this process starts. New files get mode 0644.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                  0644);
    if (m_fd < 0) {
        // The error is set only on failure; a later success does not clear it.
        m_error = QStringLiteral("cannot open lock file %1: %2")
                      .arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

bool ExclusiveFileLock::tryLock()
{
    // Already locked: no second flock is taken.
    if (m_locked)
        return true;
    if (m_fd < 0)
        return false;
    int result;
    do {
        result = flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    m_locked = result == 0;
    return m_locked;
}

void ExclusiveFileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor drops the flock
    m_fd = -1;
    m_locked = false;
}

} // namespace persistence
