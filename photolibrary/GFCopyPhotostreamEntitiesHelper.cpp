#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"

#include "photolibrary/PSPhotostreamAccess.h"

#include "platform/FileNameCodec.h"
#include "platform/FolderTree.h"
#include "platform/SystemLog.h"
#include "platform/ThreadPriority.h"
#include "platform/XdgDirectories.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace photolibrary {

namespace {

// Feeds are written one after the other, each by one thread of this pool.
QThreadPool &feedPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives until the process ends
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// The photos of a feed are made two at a time, on this pool's threads, while the feed's own
// thread waits: two bound the memory (a photo without a usable preview is decoded) and use a
// second core.
QThreadPool &feedPhotoPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives until the process ends
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

void log(const QString &line)
{
    platform::SystemLog::agent(line);
}

// "<position>@<photo file name>", shortened to fit the file system's name limit: the position
// prefix and the extension stay, the middle of the name gives way (never inside a character).
QByteArray feedFileName(qsizetype position, const QString &photoName, long nameMax)
{
    const QByteArray prefix = QByteArray::number(position) + '@';
    QByteArray name = platform::encodeFileName(photoName);
    if (nameMax <= 0 || prefix.size() + name.size() <= nameMax)
        return prefix + name;
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QByteArray();
    qsizetype keep = nameMax - prefix.size() - extension.size();
    if (keep <= 0)
        return prefix.left(nameMax);
    while (keep > 0 && (uchar(name.at(keep)) & 0xC0) == 0x80)
        --keep; // back to the start of a UTF-8 character
    return prefix + name.left(keep) + extension;
}

bool writeFile(const QByteArray &path, const QByteArray &bytes, QString *error)
{
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = QString::fromLocal8Bit(strerror(n < 0 ? errno : ENOSPC));
            ::close(fd);
            return false;
        }
        written += n;
    }
    if (::close(fd) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

// Puts the finished folder `staging` in place of `folder` with one rename, then removes the old
// feed. Readers see the old feed or the new one, never a mixture.
bool swapIntoPlace(const QString &staging, const QString &folder, QString *error)
{
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(folder);
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return platform::FolderTree::removeTree(staging, error, 2);
    if (errno == ENOENT && ::rename(from.constData(), to.constData()) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // No atomic exchange on this file system: move the old feed aside first.
        const QString old = staging + QStringLiteral("-old");
        if (::rename(to.constData(), QFile::encodeName(old).constData()) != 0 && errno != ENOENT) {
            *error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        if (::rename(from.constData(), to.constData()) == 0)
            return platform::FolderTree::removeTree(old, error, 2);
    }
    *error = QString::fromLocal8Bit(strerror(errno));
    platform::FolderTree::removeTree(staging, nullptr, 2);
    return false;
}

// Writes the feed file of the photo at `position` into `staging`; an unreadable photo leaves its
// position empty.
void writeFeedPhoto(const QByteArray &staging, long nameMax, qsizetype position,
                    const PSPhotostreamEntity &photo)
{
    const QImage thumbnail = photo.makeThumbnail();
    if (thumbnail.isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    writer.write(thumbnail);
    const QByteArray path =
        staging + '/' + feedFileName(position, QFileInfo(photo.path()).fileName(), nameMax);
    QString error;
    if (!writeFile(path, bytes, &error))
        log(QStringLiteral("Could not write the widget feed file '%1': %2")
                .arg(platform::decodeFileName(path), error));
}

void writeFeed(const QString &folder, const QList<PSPhotostreamEntity::Pointer> &newest)
{
    if (folder.isEmpty())
        return;
    // The feed folder and its container are ours; a link in their place leads to someone else's.
    const QString link = platform::FolderTree::linkAmong(folder, 2);
    if (!link.isEmpty()) {
        log(QStringLiteral("The widget feed was not written: '%1' is a symbolic link.").arg(link));
        return;
    }
    const QFileInfo feed(folder);
    const QString container = feed.absolutePath();
    const QString stagingPrefix = QStringLiteral(".%1-").arg(feed.fileName());
    if (!QDir().mkpath(container)) {
        log(QStringLiteral("The widget feed was not written: cannot create '%1'.").arg(container));
        return;
    }
    // Staging folders of runs that ended half-way.
    const QStringList leftovers = QDir(container).entryList(
        {stagingPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &leftover : leftovers)
        platform::FolderTree::removeTree(QStringLiteral("%1/%2").arg(container, leftover), nullptr,
                                         2);

    QByteArray staging = QFile::encodeName(container + QLatin1Char('/') + stagingPrefix) + "XXXXXX";
    if (!mkdtemp(staging.data())) {
        log(QStringLiteral("The widget feed was not written: cannot create a folder in '%1': %2")
                .arg(container, QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    chmod(staging.constData(), 0755);
    const long nameMax = pathconf(staging.constData(), _PC_NAME_MAX);
    std::vector<qsizetype> positions(size_t(newest.size()));
    std::iota(positions.begin(), positions.end(), 0);
    QtConcurrent::blockingMap(&feedPhotoPool(), positions, [&](qsizetype position) {
        // The feed gives way to the browser's interface and its thumbnails.
        platform::lowerCurrentThreadPriorityOnce();
        writeFeedPhoto(staging, nameMax, position, *newest.at(position));
    });
    QString error;
    if (!swapIntoPlace(QFile::decodeName(staging), folder, &error))
        log(QStringLiteral("The widget feed could not be put in place at '%1': %2")
                .arg(folder, error));
}

} // namespace

GFCopyPhotostreamEntitiesHelper &GFCopyPhotostreamEntitiesHelper::sharedInstance()
{
    static auto *instance = new GFCopyPhotostreamEntitiesHelper(
        PSPhotostreamAccess::sharedInstance(), standardFeedFolder());
    return *instance;
}

GFCopyPhotostreamEntitiesHelper::GFCopyPhotostreamEntitiesHelper(PSPhotostreamAccess &photostream,
                                                                 QString feedFolder)
    : m_photostream(photostream)
    , m_feedFolder(std::move(feedFolder))
{}

QString GFCopyPhotostreamEntitiesHelper::standardFeedFolder()
{
    const QString applicationSupport = platform::XdgDirectories::dataHome();
    return QStringLiteral("%1/%2/Entities")
        .arg(applicationSupport, QStringLiteral("me.tessaly.glimmerfold.shared"));
}

QFuture<void> GFCopyPhotostreamEntitiesHelper::copyLastEntityFilesToSandbox(int count)
{
    // The snapshot is taken now, on the caller's thread, while the library's list is settled.
    const QList<PSPhotostreamEntity::Pointer> entities = m_photostream.entities();
    const qsizetype wanted =
        std::clamp<qint64>(std::min<qint64>(qint64(m_photostream.numberOfLoadedEntities()), count),
                           0, entities.size());
    return QtConcurrent::run(&feedPool(), writeFeed, m_feedFolder, entities.mid(0, wanted));
}

} // namespace photolibrary
