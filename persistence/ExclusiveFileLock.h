#pragma once

#include <QString>

namespace persistence {

// An exclusive advisory lock (flock) on a lock file. The kernel drops it when the descriptor
// closes, also when the process dies, so a crashed program never leaves the database locked.
class ExclusiveFileLock
{
public:
    ExclusiveFileLock() = default;
    ~ExclusiveFileLock();
    ExclusiveFileLock(ExclusiveFileLock &&other) noexcept;
    ExclusiveFileLock &operator=(ExclusiveFileLock &&other) noexcept;
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

    // Opens (creating if needed) the lock file without locking it. On failure returns false and
    // leaves the reason in errorString().
    bool open(const QString &path);
    // Takes the lock if nobody holds it; never blocks.
    bool tryLock();
    bool isLocked() const { return m_locked; }
    // Drops the lock and closes the descriptor.
    void release();

    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    bool m_locked = false;
    QString m_error;
};

} // namespace persistence
