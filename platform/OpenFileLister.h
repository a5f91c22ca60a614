#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform {

// Lists the processes that have a given file open.
class OpenFileLister
{
public:
    virtual ~OpenFileLister() = default;

    // The ids of every process that has the file at `path` open, or nothing when the listing
    // itself failed. Callable from any thread.
    virtual std::optional<QSet<pid_t>> pidsAccessingPath(const QString &path) const = 0;
};

} // namespace platform
