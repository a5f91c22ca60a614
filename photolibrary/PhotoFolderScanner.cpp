#include "photolibrary/PhotoFolderScanner.h"

#include "platform/FileNameCodec.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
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

namespace {

// One walk of a photo folder: each folder is listed once, its photo files collected at the levels
// that hold photos and its sub-folders walked down to the deepest level.
class Walk
{
public:
    Walk(const PhotoFolder &folder, const std::function<void(qint64)> &onCollected,
         PhotoFolderScanner::Result &result)
        : m_firstPhotoLevel(folder.firstPhotoLevel())
        , m_deepestLevel(folder.deepestLevel())
        , m_reportTooDeep(folder.layout == PhotoFolder::Layout::Tree)
        , m_checkRevisits(folder.layout == PhotoFolder::Layout::Tree)
        , m_onCollected(onCollected)
        , m_result(result)
    {}

    void visit(DIR *dir, const QByteArray &path, int level)
    {
        struct stat self
        {
        };
        // A chosen tree may reach a folder twice through a bind mount; the phone's cache, one
        // folder per photo, is listed as it always was, without a look at each folder.
        if (m_checkRevisits && fstat(dirfd(dir), &self) == 0 &&
            !m_listed.insert({self.st_dev, self.st_ino}).second)
            return; // reached again through a bind mount
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const QByteArray name(entry->d_name);
            const bool photoName =
                level >= m_firstPhotoLevel && PhotoFolderScanner::hasPhotoFileName(name);
            const unsigned char type = typeOf(dir, entry);
            if (type == DT_DIR && !photoName) {
                descend(dir, path, name, level + 1);
                continue;
            }
            if (!photoName)
                continue;
            const QString filePath = platform::decodeFileName(path + name);
            if (type != DT_REG) {
                m_result.skipped.append(QStringLiteral("%1: %2").arg(filePath, describeType(type)));
                continue;
            }
            m_result.paths.append(filePath);
            if (m_onCollected)
                m_onCollected(m_result.paths.size());
        }
    }

private:
    void descend(DIR *parent, const QByteArray &parentPath, const QByteArray &name, int level)
    {
        const QByteArray path = parentPath + name + '/';
        if (level > m_deepestLevel) {
            // The phone's cache keeps nothing deeper; in a chosen folder a person should hear.
            if (m_reportTooDeep)
                m_result.tooDeep.append(platform::decodeFileName(parentPath + name));
            return;
        }
        DirHandle sub = openFolderAt(dirfd(parent), name.constData());
        if (!sub) {
            // An unreadable sub-folder contributes nothing, but a person should hear why.
            m_result.unreadableFolders.append(
                QStringLiteral("%1: %2").arg(platform::decodeFileName(parentPath + name),
                                             QString::fromLocal8Bit(strerror(errno))));
            return;
        }
        visit(sub.get(), path, level);
    }

    const int m_firstPhotoLevel;
    const int m_deepestLevel;
    const bool m_reportTooDeep;
    const bool m_checkRevisits;
    const std::function<void(qint64)> &m_onCollected;
    PhotoFolderScanner::Result &m_result;
    std::set<std::pair<dev_t, ino_t>> m_listed;
};

} // namespace

PhotoFolderScanner::Result
PhotoFolderScanner::collect(const QString &folder, const std::function<void(qint64)> &onCollected)
{
    return collect(PhotoFolder{folder, PhotoFolder::Layout::PhotoStream}, onCollected);
}

PhotoFolderScanner::Result
PhotoFolderScanner::collect(const PhotoFolder &folder,
                            const std::function<void(qint64)> &onCollected)
{
    Result result;
    result.paths.reserve(1000);
    QByteArray root = platform::encodeFileName(folder.path);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);

    DirHandle top(opendir(root.constData()));
    if (!top) {
        result.folderError = QString::fromLocal8Bit(strerror(errno));
        return result;
    }
    Walk(folder, onCollected, result).visit(top.get(), root == "/" ? root : root + '/', 0);
    return result;
}

} // namespace photolibrary
