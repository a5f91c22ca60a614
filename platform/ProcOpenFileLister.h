#pragma once

#include "platform/OpenFileLister.h"

namespace platform {

// Finds open files by walking /proc/<pid>/fd and comparing each descriptor's device and inode with
// the file's, so a file reached through a link or another path still matches. Processes whose
// descriptors cannot be read (another user's, or one that just ended) are skipped.
class ProcOpenFileLister final : public OpenFileLister
{
public:
    // `procRoot` lets tests point the lister at a fixture tree.
    explicit ProcOpenFileLister(QString procRoot = QStringLiteral("/proc"));

    std::optional<QSet<pid_t>> pidsAccessingPath(const QString &path) const override;

private:
    QString m_procRoot;
};

} // namespace platform
