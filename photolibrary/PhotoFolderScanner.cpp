#include "photolibrary/PhotoFolderScanner.h"

#include "platform/FileNameCodec.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace photolibrary {

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a folder below `parent` without following a link in its name.
DirHandle openFolderAt(int parent, const char *name)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    DIR *dir = fdopendir(fd);
    if (!dir)
        close(fd);
    return DirHandle(dir);
}

// The entry's type, asking the file system when the listing does not say.
unsigned char typeOf(DIR *dir, const dirent *entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat info
    {
    };
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISDIR(info.st_mode))
        return DT_DIR;
    if (S_ISREG(info.st_mode))
        return DT_REG;
    if (S_ISLNK(info.st_mode))
        return DT_LNK;
    return DT_UNKNOWN;
}

QString describeType(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return QStringLiteral("a folder");
    case DT_LNK:
        return QStringLiteral("a link");
    case DT_FIFO:
        return QStringLiteral("a named pipe");
    case DT_CHR:
    case DT_BLK:
        return QStringLiteral("a device");
    case DT_SOCK:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("not a regular file");
    }
}

} // namespace

bool PhotoFolderScanner::hasPhotoFileName(const QByteArray &name)
{
    return name.endsWith(".JPG") || name.endsWith(".jpg") || name.endsWith(".PNG") ||
           name.endsWith(".png");
}

PhotoFolderScanner::Result
PhotoFolderScanner::collect(const QString &folder, const std::function<void(qint64)> &onCollected)
{
    Result result;
    result.paths.reserve(1000);
    QByteArray root = platform::encodeFileName(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);

    DirHandle top(opendir(root.constData()));
    if (!top) {
        result.folderError = QString::fromLocal8Bit(strerror(errno));
        return result;
    }
    while (const dirent *child = readdir(top.get())) {
        if (child->d_name[0] == '.' || typeOf(top.get(), child) != DT_DIR)
            continue;
        DirHandle sub = openFolderAt(dirfd(top.get()), child->d_name);
        if (!sub) {
            // An unreadable sub-folder contributes nothing, but a person should hear why.
            result.unreadableFolders.append(
                QStringLiteral("%1: %2").arg(platform::decodeFileName(root + '/' + child->d_name),
                                             QString::fromLocal8Bit(strerror(errno))));
            continue;
        }
        const QByteArray subPath = root + '/' + child->d_name + '/';
        while (const dirent *entry = readdir(sub.get())) {
            const QByteArray name(entry->d_name);
            if (name.startsWith('.') || !hasPhotoFileName(name))
                continue;
            const unsigned char type = typeOf(sub.get(), entry);
            const QString path = platform::decodeFileName(subPath + name);
            if (type != DT_REG) {
                result.skipped.append(QStringLiteral("%1: %2").arg(path, describeType(type)));
                continue;
            }
            result.paths.append(path);
            if (onCollected)
                onCollected(result.paths.size());
        }
    }
    return result;
}

} // namespace photolibrary
