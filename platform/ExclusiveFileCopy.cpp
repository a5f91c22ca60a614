/*
 * Copies one file to a new name without touching anything already there. The source is opened
 * first. The destination is then created with NewOnly, which fails if any entry exists, and the
 * data is moved in chunks. A read, write or flush error removes the new file before Failed is
 * returned. Every outcome is a Result with a readable sentence, and DestinationExists is kept
 * apart from Failed so that a caller can tell a name clash from other errors.
 */
#include "platform/ExclusiveFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// One mebibyte per read; a shorter read simply loops again, and only an empty read ends the copy.
constexpr qint64 ChunkSize = 1 << 20;

ExclusiveFileCopy::Result failure(ExclusiveFileCopy::Status status, const QString &destination,
                                  const QString &text)
{
    return {status, destination, text};
}

} // namespace

ExclusiveFileCopy::Result ExclusiveFileCopy::copy(const QString &sourcePath,
                                                  const QString &destinationPath)
{
    const QString name = QFileInfo(destinationPath).fileName();
    QFile source(sourcePath);
    // The source is opened before the destination is created, so an unreadable photo leaves
    // nothing behind.
    if (!source.open(QIODevice::ReadOnly)) {
        return failure(Status::Failed, destinationPath,
                       QStringLiteral("The photo “%1” could not be read: %2.")
                           .arg(QFileInfo(sourcePath).fileName(), source.errorString()));
    }
    // A dangling link at the destination counts as existing, so nothing is created through it.
    if (QFileInfo(destinationPath).isSymLink()) {
        return failure(Status::DestinationExists, destinationPath,
                       QStringLiteral("An item named “%1” already exists in “%2”.")
                           .arg(name, QFileInfo(destinationPath).absolutePath()));
    }
    QFile destination(destinationPath);
    if (!destination.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // NewOnly reports an existing name only as a generic OpenError, so existence is checked
        // again to tell a clash apart from, say, a missing folder or a missing permission.
        const bool exists =
            destination.error() == QFileDevice::OpenError && QFile::exists(destinationPath);
        if (exists) {
            return failure(Status::DestinationExists, destinationPath,
                           QStringLiteral("An item named “%1” already exists in “%2”.")
                               .arg(name, QFileInfo(destinationPath).absolutePath()));
        }
        return failure(Status::Failed, destinationPath,
                       QStringLiteral("“%1” could not be created: %2.")
                           .arg(destinationPath, destination.errorString()));
    }
    QByteArray chunk;
    for (;;) {
        chunk = source.read(ChunkSize);
        // An empty chunk means either end of file or a read error; which one it was is decided
        // after the loop from the source's error state.
        if (chunk.isEmpty())
            break;
        // A short write stops the loop, and the destination's error state then marks the copy as
        // not written.
        if (destination.write(chunk) != chunk.size())
            break;
    }
    const bool readFailed = source.error() != QFileDevice::NoError;
    const bool written =
        !readFailed && destination.flush() && destination.error() == QFileDevice::NoError;
    if (!written) {
        // A read failure takes precedence in the message, since the destination then only stopped
        // short.
        const QString reason = readFailed ? source.errorString() : destination.errorString();
        destination.close();
        // Ours alone: it was created exclusively above.
        QFile::remove(destinationPath);
        return failure(Status::Failed, destinationPath,
                       QStringLiteral("“%1” could not be copied: %2. Nothing was left behind.")
                           .arg(name, reason));
    }
    destination.close();
    return {Status::Copied, destinationPath, {}};
}

ExclusiveFileCopy::Result ExclusiveFileCopy::copyIntoFolder(const QString &sourcePath,
                                                            const QString &folderPath)
{
    // For example "/cam/IMG_1.jpg" into "/photos" gives "/photos/IMG_1.jpg"; copy's rules on
    // existing names apply unchanged.
    return copy(sourcePath, QDir(folderPath).filePath(QFileInfo(sourcePath).fileName()));
}

} // namespace platform
