/*
 * Deletes folder trees through open directory descriptors, so that no symbolic link is followed.
 * removeTree checks the path's shape with isRemovablePath and opens the trusted prefix by path. It
 * then descends through each owned component with openat and O_NOFOLLOW, refusing any link, and
 * hands the last component to removeAt. removeAt deletes depth first, relative to its parent's
 * descriptor. linkAmong is a separate, path-based check of the owned components.
 */
#include "platform/FolderTree.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Owns one file descriptor and closes it on destruction or reset; copying is deleted, so two
// objects never close the same descriptor.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

QStringList componentsOf(const QString &path)
{
    // Empty parts are dropped, so "//a///b/" gives ["a", "b"]; repeated or trailing slashes do not
    // count as components.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Removes the entry `name` inside the open folder `parent`, not following links.
bool removeAt(int parent, const QByteArray &name, QString *error)
{
    struct stat info
    {
    };
    // A missing entry counts as already removed; any other stat error fails without setting a
    // message.
    if (fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) {
        // Anything but a folder, links included, is unlinked itself; ENOENT means another process
        // removed it first, which is also success.
        if (unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT)
            return true;
        if (error)
            *error = QStringLiteral("cannot remove '%1': %2")
                         .arg(QFile::decodeName(name), systemError(errno));
        return false;
    }
    // O_NOFOLLOW covers the gap after fstatat: if the folder was replaced by a link in between,
    // the open fails instead of entering it.
    const int fd =
        openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open '%1': %2")
                         .arg(QFile::decodeName(name), systemError(errno));
        return false;
    }
    DIR *folder = fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return false;
    }
    bool removed = true;
    while (const dirent *entry = readdir(folder)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        // The recursive call comes first, so an earlier failure does not short-circuit it; every
        // child is tried, and `error` holds the last failure's message.
        removed = removeAt(dirfd(folder), child, error) && removed;
    }
    closedir(folder);
    if (!removed)
        return false;
    // The folder itself goes only when all of its entries went.
    if (unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = QStringLiteral("cannot remove '%1': %2")
                     .arg(QFile::decodeName(name), systemError(errno));
    return false;
}

} // namespace

bool FolderTree::isRemovablePath(const QString &path, QString *reason)
{
    const auto refuse = [&](const QString &why) {
        if (reason)
            *reason = QStringLiteral("refusing to remove '%1': %2").arg(path, why);
        return false;
    };
    if (!path.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("not an absolute path"));
    const QStringList components = componentsOf(path);
    for (const QString &component : components) {
        if (component == QLatin1String(".") || component == QLatin1String(".."))
            return refuse(QStringLiteral("the path is not plain"));
    }
    // For example "/home" has one component and is refused, while "/home/user" passes.
    if (components.size() < 2)
        return refuse(QStringLiteral("too close to the root folder"));
    return true;
}

QString FolderTree::linkAmong(const QString &path, int ownComponents)
{
    const QStringList components = componentsOf(path);
    // Only the last ownComponents components are examined; for "/a/b/c" with 2, "/a/b" and
    // "/a/b/c" are checked and "/a" is only built.
    const int first = std::max<int>(0, int(components.size()) - ownComponents);
    QString current;
    for (int i = 0; i < components.size(); ++i) {
        current += QLatin1Char('/') + components.at(i);
        if (i < first)
            continue;
        struct stat info
        {
        };
        // A component that cannot be inspected, for example a missing one, ends the search with an
        // empty result.
        if (lstat(QFile::encodeName(current).constData(), &info) != 0)
            return {};
        if (S_ISLNK(info.st_mode))
            return current;
    }
    return {};
}

bool FolderTree::removeTree(const QString &path, QString *error, int ownComponents)
{
    if (!isRemovablePath(path, error))
        return false;
    const QStringList components = componentsOf(path);
    // At least one component is owned and at least one is trusted (isRemovablePath guaranteed
    // two), so the prefix is never the bare root; "/home/u/cache/app" with 2 trusts "/home/u" and
    // owns "cache" and "app".
    ownComponents = std::clamp<int>(ownComponents, 1, int(components.size()) - 1);
    const int firstOwn = int(components.size()) - ownComponents;
    const QString trusted = QLatin1Char('/') + components.mid(0, firstOwn).join(QLatin1Char('/'));

    // The trusted prefix is opened by path and may itself pass through links; every later step is
    // relative to an open descriptor.
    Descriptor parent(
        ::open(QFile::encodeName(trusted).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) {
        // A missing prefix means nothing below it exists, so the tree counts as removed.
        if (errno == ENOENT)
            return true;
        if (error)
            *error = QStringLiteral("cannot open '%1': %2").arg(trusted, systemError(errno));
        return false;
    }
    QString reached = trusted;
    for (int i = firstOwn; i < components.size(); ++i) {
        const QByteArray name = QFile::encodeName(components.at(i));
        reached += QLatin1Char('/') + components.at(i);
        struct stat info
        {
        };
        if (fstatat(parent.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return true;
            if (error)
                *error = QStringLiteral("cannot inspect '%1': %2").arg(reached, systemError(errno));
            return false;
        }
        // A link in any owned component is refused, not removed, the last component included.
        if (S_ISLNK(info.st_mode)) {
            if (error)
                *error = QStringLiteral("refusing to remove '%1': '%2' is a symbolic link")
                             .arg(path, reached);
            return false;
        }
        // The last component is removed relative to its parent's descriptor, so no path lookup
        // happens between the checks and the removal.
        if (i + 1 == components.size())
            return removeAt(parent.get(), name, error);
        const int next =
            openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            if (error)
                *error = QStringLiteral("cannot open '%1': %2").arg(reached, systemError(errno));
            return false;
        }
        // reset closes the previous folder, so at most one descriptor stays open during the
        // descent.
        parent.reset(next);
    }
    return true;
}

} // namespace platform
