/*
 * Stats the target once. Then, for each numeric entry under the proc root, it opens that process's
 * fd folder and stats every descriptor link, matching device and inode. Each matching process id
 * is collected. Only a failure to stat the target or to open the root gives nullopt; unreadable
 * processes simply add nothing.
 */
#include "platform/ProcOpenFileLister.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace platform {

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Process folders are named by digits only: "1234" is true, "self" and "" are false.
bool isNumeric(const char *name)
{
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

bool processHasFileOpen(const QByteArray &fdDirPath, dev_t device, ino_t inode)
{
    DirHandle fdDir(opendir(fdDirPath.constData()));
    if (!fdDir)
        return false; // not ours to inspect, or already gone
    while (const dirent *entry = readdir(fdDir.get())) {
        // Skips "." and ".."; descriptor entries are named by their numbers.
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray linkPath = fdDirPath + '/' + entry->d_name;
        struct stat target
        {
        };
        // stat follows the link to the open file. A descriptor closed in the meantime fails here
        // and is ignored.
        if (stat(linkPath.constData(), &target) == 0 && target.st_dev == device &&
            target.st_ino == inode)
            return true;
    }
    return false;
}

} // namespace

ProcOpenFileLister::ProcOpenFileLister(QString procRoot)
    : m_procRoot(std::move(procRoot))
{}

std::optional<QSet<pid_t>> ProcOpenFileLister::pidsAccessingPath(const QString &path) const
{
    struct stat file
    {
    };
    if (stat(QFile::encodeName(path).constData(), &file) != 0) {
        qWarning("Cannot inspect %s: %s", qPrintable(path), strerror(errno));
        return std::nullopt;
    }

    const QByteArray root = QFile::encodeName(m_procRoot);
    DirHandle procDir(opendir(root.constData()));
    if (!procDir) {
        qWarning("Cannot list processes in %s: %s", root.constData(), strerror(errno));
        return std::nullopt;
    }

    QSet<pid_t> pids;
    while (const dirent *entry = readdir(procDir.get())) {
        if (!isNumeric(entry->d_name))
            continue;
        const QByteArray fdDirPath = root + '/' + entry->d_name + "/fd";
        if (processHasFileOpen(fdDirPath, file.st_dev, file.st_ino))
            pids.insert(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
    }
    return pids;
}

} // namespace platform
