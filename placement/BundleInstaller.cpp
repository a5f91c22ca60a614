/*
 * Places an application bundle at its destination by copying first and swapping in afterwards. As
 * the user, the copy goes into a fresh hidden folder beside the destination and is moved in with a
 * no-replace rename or an exchange, and the earlier copy then goes to the trash. With
 * administrator rights, the same steps run as a shell script under pkexec, and its exit code maps
 * to the result.
 */
#include "placement/BundleInstaller.h"

#include "placement/ShellQuoting.h"
#include "platform/XdgDirectories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace placement {

namespace {

// pkexec's own exit code when the person dismissed its authentication dialog.
constexpr int pkexecDismissed = 126;
// pkexec's exit code for refused or failed authorisation; the script never uses it.
constexpr int pkexecNotAuthorized = 127;

bool exists(const QString &path)
{
    // exists() is false for a dangling link, so a link alone still counts as occupying the path
    // and leads to the exchange path.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// A fresh hidden folder beside `destinationPath`, or empty.
QString makeStagingFolder(const QString &destinationPath)
{
    const QFileInfo destination(destinationPath);
    // Example: "/opt/Foo.app" gives "/opt/.Foo.app.XXXXXX". mkdtemp replaces the Xs in place, so
    // the pattern then holds the created folder's name.
    QByteArray pattern = QFile::encodeName(destination.absolutePath() + QStringLiteral("/.") +
                                           destination.fileName() + QStringLiteral(".XXXXXX"));
    if (!mkdtemp(pattern.data())) {
        qWarning("Cannot make a folder beside %s: %s", qPrintable(destinationPath),
                 strerror(errno));
        return {};
    }
    return QFile::decodeName(pattern);
}

bool copyTree(const QString &from, const QString &to)
{
    std::error_code error;
    // copy_symlinks copies links as links instead of copying what they point to.
    std::filesystem::copy(
        QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
        error);
    if (error)
        qWarning("Cannot copy %s to %s: %s", qPrintable(from), qPrintable(to),
                 error.message().c_str());
    return !error;
}

bool renameFile(const QString &from, const QString &to, unsigned int flags)
{
    // With RENAME_NOREPLACE the rename fails instead of overwriting an existing target.
    if (renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                  QFile::encodeName(to).constData(), flags) == 0)
        return true;
    qWarning("Cannot rename %s to %s: %s", qPrintable(from), qPrintable(to), strerror(errno));
    return false;
}

// Exchanges two paths in one step; where the file system cannot, moves `b` aside first.
bool exchange(const QString &a, const QString &b, const QString &aside)
{
    // RENAME_EXCHANGE swaps both paths at once; it fails where the file system does not support
    // it.
    if (renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                  QFile::encodeName(b).constData(), RENAME_EXCHANGE) == 0)
        return true;
    // Fallback in three renames: b to aside, a to b, aside to a. This ends like the swap, for
    // example with the new copy at b and the old one at a.
    if (!renameFile(b, aside, RENAME_NOREPLACE))
        return false;
    if (renameFile(a, b, RENAME_NOREPLACE)) {
        return renameFile(aside, a, RENAME_NOREPLACE);
    }
    // The middle rename failed, so b gets its earlier content back from aside.
    renameFile(aside, b, RENAME_NOREPLACE);
    return false;
}

} // namespace

BundleInstaller::Result BundleInstaller::installAsUser(const QString &bundlePath,
                                                       const QString &destinationPath)
{
    // The staging folder is created beside the destination, so the later renames stay within one
    // parent folder.
    const QString staging = makeStagingFolder(destinationPath);
    if (staging.isEmpty())
        return Result::Failed;
    const QString staged = staging + QLatin1Char('/') + QFileInfo(destinationPath).fileName();
    const auto fail = [&staging] {
        QDir(staging).removeRecursively();
        return Result::Failed;
    };
    if (!copyTree(bundlePath, staged))
        return fail();
    // Nothing at the destination: one no-replace rename. Something appearing there meanwhile makes
    // it fail instead of being overwritten.
    if (!exists(destinationPath)) {
        if (!renameFile(staged, destinationPath, RENAME_NOREPLACE))
            return fail();
        QDir(staging).removeRecursively();
        return Result::Installed;
    }
    // The new copy takes the destination's place; the earlier one is then at `staged`.
    const QString aside = staging + QStringLiteral("/aside");
    if (!exchange(staged, destinationPath, aside))
        return fail();
    // After the exchange, `staged` holds the earlier copy.
    if (!moveToTrash(staged)) {
        qWarning("Cannot put the earlier copy %s into the trash; it stays",
                 qPrintable(destinationPath));
        // Swapping back returns the earlier copy to the destination, and the new copy, now at
        // `staged`, is removed by fail().
        exchange(staged, destinationPath, aside);
        return fail();
    }
    QDir(staging).removeRecursively();
    return Result::Installed;
}

QString BundleInstaller::privilegedScript(const QString &bundlePath, const QString &destinationPath)
{
    const QFileInfo destination(destinationPath);
    // Each path goes through shellQuoted before being put into the script.
    const QString pattern = shellQuoted(destination.absolutePath() + QStringLiteral("/.") +
                                        destination.fileName() + QStringLiteral(".XXXXXX"));
    const QString bundle = shellQuoted(bundlePath);
    const QString target = shellQuoted(destinationPath);
    // Absolute tool paths: the script must not depend on the PATH it is given.
    return QStringLiteral("s=$(/usr/bin/mktemp -d %1) || exit 1\n"
                          "if /bin/cp -pR %2 \"$s/new\"; then\n"
                          "  if [ -e %3 ] || [ -L %3 ]; then\n"
                          "    /bin/mv %3 \"$s/old\" || { /bin/rm -rf \"$s\"; exit 1; }\n"
                          "  fi\n"
                          "  if /bin/mv \"$s/new\" %3; then /bin/rm -rf \"$s\"; exit 0; fi\n"
                          "  if [ -e \"$s/old\" ]; then /bin/mv \"$s/old\" %3; fi\n"
                          "fi\n"
                          "/bin/rm -rf \"$s\"\n"
                          "exit 1\n")
        .arg(pattern, bundle, target);
}

BundleInstaller::Result BundleInstaller::installPrivileged(const QString &bundlePath,
                                                           const QString &destinationPath)
{
    // Refuses a blank path and any destination not ending in ".app" before anything runs as root.
    if (!destinationPath.endsWith(QLatin1String(".app")) || destinationPath.trimmed().isEmpty() ||
        bundlePath.trimmed().isEmpty())
        return Result::Failed;
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        qWarning("No pkexec found: cannot install %s with administrator rights",
                 qPrintable(destinationPath));
        return Result::Failed;
    }
    QProcess process;
    // The script's and pkexec's output goes straight to this process's own standard output and
    // error.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(pkexec, {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                           privilegedScript(bundlePath, destinationPath)});
    // The password dialog waits for the person: no time limit.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return Result::Failed;
    switch (process.exitCode()) {
    case 0:
        return Result::Installed;
    // Only pkexec itself produces 126, since the script exits with 0 or 1.
    case pkexecDismissed:
        return Result::Cancelled;
    case pkexecNotAuthorized:
    default:
        return Result::Failed;
    }
}

bool moveToTrash(const QString &path)
{
    // Without the data folder, Qt would report success and leave the file in the working folder.
    if (!QDir().mkpath(platform::XdgDirectories::dataHome()))
        return false;
    return QFile::moveToTrash(path);
}

} // namespace placement
