/*
 * Polls which processes have a file open until only this process does, and optionally until a
 * caller-supplied acquisition also succeeds. Listing goes through an injected lister; the shared
 * instance uses the process-table lister with default timing. A wait on the main thread logs a
 * warning before it starts. While waiting it logs again each time the warning interval passes,
 * naming the blocking processes.
 */
#include "persistence/LockFile.h"

#include "platform/MainThread.h"
#include "platform/ProcOpenFileLister.h"
#include "platform/SystemLog.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <thread>
#include <unistd.h>

namespace persistence {

namespace {

bool isFree(const std::optional<QSet<pid_t>> &pids, pid_t self)
{
    // Free means the listing succeeded and found no process or only this one; a failed listing
    // (nullopt) never counts as free, so the wait goes on.
    return pids && (pids->isEmpty() || (pids->size() == 1 && pids->contains(self)));
}

QString describePids(const std::optional<QSet<pid_t>> &pids)
{
    if (!pids)
        return QStringLiteral("(null)");
    QList<pid_t> sorted(pids->begin(), pids->end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (pid_t pid : sorted)
        parts << QString::number(pid);
    return QStringLiteral("{(%1)}").arg(parts.join(QStringLiteral(", ")));
}

} // namespace

LockFile::LockFile(std::shared_ptr<const platform::OpenFileLister> lister, Timing timing)
    : m_lister(std::move(lister))
    , m_timing(timing)
{}

LockFile &LockFile::shared()
{
    static LockFile instance(std::make_shared<platform::ProcOpenFileLister>(), Timing{});
    return instance;
}

void LockFile::waitForExclusiveAccessAtFileWithPath(const QString &path) const
{
    // Without a lock file, acquiring always succeeds, so only the open-file check decides.
    waitForExclusiveAccessAtFileWithPath(path, QString(), [] { return true; });
}

void LockFile::waitForExclusiveAccessAtFileWithPath(const QString &path, const QString &lockPath,
                                                    const std::function<bool()> &tryAcquire) const
{
    using Clock = std::chrono::steady_clock;

    if (platform::isMainThread())
        platform::SystemLog::agent(
            QStringLiteral("WARNING: Blocking main thread in %1")
                .arg(QStringLiteral("waitForExclusiveAccessAtFileWithPath:")));

    const pid_t self = getpid();
    auto start = Clock::now();
    int warnings = 1;
    for (;;) {
        std::optional<QSet<pid_t>> blockers;
        // A missing file counts as having no holders, so the first check finds it free.
        if (QFileInfo::exists(path))
            blockers = pidsAccessingPath(path);
        else
            blockers = QSet<pid_t>();
        if (isFree(blockers, self)) {
            if (tryAcquire())
                return;
            // The file is closed but another process holds the lock: it is about to open it.
            if (!lockPath.isEmpty()) {
                // The next warning then reports the lock file's holders, minus this process,
                // instead of the empty set of the free file.
                blockers = pidsAccessingPath(lockPath);
                if (blockers)
                    blockers->remove(self);
            }
        }

        // Restarting start spaces warnings one interval apart; the text reports the warning count
        // times 10 seconds, e.g. 30s at the third warning.
        if (Clock::now() - start > m_timing.warningInterval) {
            start = Clock::now();
            platform::SystemLog::agent(
                QStringLiteral(
                    "WARNING: Waiting for file access at path '../%1' for more than %2s (%3 blocking PIDs, %4)")
                    .arg(QFileInfo(path).fileName())
                    .arg(warnings * 10)
                    .arg(blockers ? blockers->size() : 0)
                    .arg(describePids(blockers)));
            ++warnings;
        }
        std::this_thread::sleep_for(m_timing.pollInterval);
    }
}

std::optional<QSet<pid_t>> LockFile::pidsAccessingPath(const QString &path) const
{
    // An empty path is logged and answered with nullopt, which the wait treats as not free.
    if (path.isEmpty()) {
        platform::SystemLog::diagnostic(QStringLiteral("Invalid parameter not satisfying: %1")
                                            .arg(QStringLiteral("path && [path length]")));
        return std::nullopt;
    }
    return m_lister->pidsAccessingPath(path);
}

bool LockFile::releaseFileAccessAtPath(const QString &) const
{
    return true;
}

} // namespace persistence
