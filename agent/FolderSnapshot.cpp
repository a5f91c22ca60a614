/*
 * Opens the folder once and records its own modification time and the times of its direct
 * sub-folders, in nanoseconds, so that two snapshots compare equal only when none of those times
 * moved.
 */
#include "agent/FolderSnapshot.h"

#include "platform/FileNameCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace agent {

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};

qint64 nanoseconds(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

} // namespace

FolderSnapshot FolderSnapshot::take(const QString &folder)
{
    FolderSnapshot snapshot;
    const QByteArray root = platform::encodeFileName(folder);
    std::unique_ptr<DIR, DirCloser> dir(opendir(root.constData()));
    // A folder that cannot be opened gives an empty snapshot, which equals every other failed one.
    if (!dir)
        return snapshot;
    struct stat info
    {
    };
    if (fstat(dirfd(dir.get()), &info) == 0)
        snapshot.m_times.insert(QByteArray(), nanoseconds(info));
    while (const dirent *entry = readdir(dir.get())) {
        // Entries whose names start with a dot are skipped, hidden sub-folders included.
        if (entry->d_name[0] == '.')
            continue;
        // With AT_SYMLINK_NOFOLLOW, a link to a folder is not recorded.
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode))
            snapshot.m_times.insert(QByteArray(entry->d_name), nanoseconds(info));
    }
    return snapshot;
}

} // namespace agent
