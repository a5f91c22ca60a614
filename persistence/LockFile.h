#pragma once

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace platform {
class OpenFileLister;
}

namespace persistence {

// Waits until no other process has a file open. Stateless apart from its lister and timing; one
// shared instance serves the process and tests build their own.
class LockFile
{
public:
    struct Timing
    {
        std::chrono::milliseconds pollInterval{200};
        std::chrono::milliseconds warningInterval{10000};
    };

    LockFile(std::shared_ptr<const platform::OpenFileLister> lister, Timing timing);
    static LockFile &shared();

    // Blocks until no process other than this one has the file at `path` open; returns at once
    // when there is no such file. Waits without limit, warning every `warningInterval`.
    void waitForExclusiveAccessAtFileWithPath(const QString &path) const;

    // The same wait, which in addition ends only once `tryAcquire` succeeds while the file is free.
    // `tryAcquire` must not block; `lockPath` names the file whose holders block the acquisition.
    void waitForExclusiveAccessAtFileWithPath(const QString &path, const QString &lockPath,
                                              const std::function<bool()> &tryAcquire) const;

    // Every process with the file open, or nothing when the listing failed or the path is empty.
    std::optional<QSet<pid_t>> pidsAccessingPath(const QString &path) const;

    // Does nothing: access ends when the file is closed.
    bool releaseFileAccessAtPath(const QString &path) const;

private:
    std::shared_ptr<const platform::OpenFileLister> m_lister;
    Timing m_timing;
};

} // namespace persistence
