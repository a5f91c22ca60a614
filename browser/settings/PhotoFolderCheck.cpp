/*
 * Checks a chosen photo folder in stages and stops at the first failure: an absolute path, stat, a
 * folder type, opening it as a directory and reading one entry. A folder that passes is judged too
 * broad when it is the root, the home folder or any folder above home. textKey maps each outcome
 * to a text key, empty for Usable.
 */
#include "browser/settings/PhotoFolderCheck.h"

#include "platform/FileNameCodec.h"

#include <QDir>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace browser {

namespace {

PhotoFolderCheck::Outcome outcomeOfError(int error)
{
    switch (error) {
    case ENOENT:
        return PhotoFolderCheck::Outcome::Missing;
    case ENOTDIR:
        return PhotoFolderCheck::Outcome::NotAFolder;
    case EACCES:
    case EPERM:
        return PhotoFolderCheck::Outcome::Unreadable;
    case ELOOP:
        return PhotoFolderCheck::Outcome::LinkLoop;
    default: // EIO, ENOTCONN, ESTALE, EHOSTDOWN and the like: the drive is not there as it was
        return PhotoFolderCheck::Outcome::Unavailable;
    }
}

} // namespace

PhotoFolderCheck::Outcome PhotoFolderCheck::check(const QString &path, const QString &home)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return Outcome::Missing;
    const QByteArray native = platform::encodeFileName(path);
    struct stat info
    {
    };
    if (stat(native.constData(), &info) != 0)
        return outcomeOfError(errno);
    if (!S_ISDIR(info.st_mode))
        return Outcome::NotAFolder;
    // O_DIRECTORY fails if the path is no longer a folder since stat; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return outcomeOfError(errno);
    DIR *folder = fdopendir(fd);
    if (!folder) {
        // errno is saved before close, which may overwrite it; on failure fdopendir leaves the
        // descriptor to be closed here.
        const int error = errno;
        close(fd);
        return outcomeOfError(error);
    }
    // Listing, not only opening, is what a scan needs (and what a stale mount fails at).
    errno = 0;
    // readdir answers null both at the end and on error; errno, reset to 0 beforehand, tells them
    // apart, so a finished listing counts.
    const bool listed = readdir(folder) != nullptr || errno == 0;
    const int error = errno;
    closedir(folder);
    if (!listed)
        return outcomeOfError(error);

    const QString chosen = QDir::cleanPath(path);
    const QString homeFolder = QDir::cleanPath(home);
    // cleanPath drops trailing slashes and the added slash keeps prefixes whole: with home
    // /home/user, /home is VeryBroad, while /home/us and /home/user/Pictures are not.
    if (chosen == QStringLiteral("/") ||
        (!homeFolder.isEmpty() &&
         (chosen == homeFolder || homeFolder.startsWith(chosen + QLatin1Char('/')))))
        return Outcome::VeryBroad;
    return Outcome::Usable;
}

QString PhotoFolderCheck::textKey(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Usable:
        return {};
    case Outcome::Missing:
        return QStringLiteral("photoFolderMissing");
    case Outcome::NotAFolder:
        return QStringLiteral("photoFolderNotAFolder");
    case Outcome::Unreadable:
        return QStringLiteral("photoFolderUnreadable");
    case Outcome::LinkLoop:
        return QStringLiteral("photoFolderLinkLoop");
    case Outcome::Unavailable:
        return QStringLiteral("photoFolderUnavailable");
    case Outcome::VeryBroad:
        return QStringLiteral("photoFolderVeryBroad");
    }
    return {};
}

} // namespace browser
