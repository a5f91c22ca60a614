/*
 * Reads and writes cached photo thumbnails as PNG files under one thumbnails folder, in size-class
 * subfolders named normal, large and x-large. A thumbnail's file name is the MD5 hex digest of the
 * photo's encoded file URI. The file carries that URI and the photo's modification time as PNG
 * text, so read can reject a thumbnail made for another file or before the photo's last change.
 */
#include "browser/thumbnails/FreedesktopThumbnailStore.h"

#include "photolibrary/PhotoImageLoader.h"
#include "platform/FileNameCodec.h"
#include "platform/FileUri.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

#include <sys/stat.h>

namespace browser {

namespace {

QString uriDigest(const QByteArray &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
}

// Creates `path` and the folders above it that are missing, each readable by the user only.
bool makePrivateFolder(const QString &path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    // Parents first; the recursion stops at the first folder that exists.
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    // mkdir can fail because another process made the folder meanwhile, which still counts as
    // success if it now exists.
    return dir.exists();
}

} // namespace

FreedesktopThumbnailStore::FreedesktopThumbnailStore()
    : FreedesktopThumbnailStore(defaultFolder())
{}

FreedesktopThumbnailStore::FreedesktopThumbnailStore(const QString &thumbnailsFolder)
    : m_folder(QDir::cleanPath(thumbnailsFolder))
{}

QString FreedesktopThumbnailStore::defaultFolder()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative value is invalid and is ignored, as the base-directory rules say.
    if (!cache.isEmpty() && QDir::isAbsolutePath(cache))
        return QDir(cache).filePath(QStringLiteral("thumbnails"));
    return QDir::home().filePath(QStringLiteral(".cache/thumbnails"));
}

int FreedesktopThumbnailStore::pixelsForSizeClass(SizeClass sizeClass)
{
    switch (sizeClass) {
    case SizeClass::Normal:
        return 128;
    case SizeClass::Large:
        return 256;
    case SizeClass::XLarge:
        return 512;
    }
    // Reached only for a value outside the three enumerators, e.g. one made by casting an int.
    return 128;
}

QString FreedesktopThumbnailStore::folderNameForSizeClass(SizeClass sizeClass)
{
    switch (sizeClass) {
    case SizeClass::Normal:
        return QStringLiteral("normal");
    case SizeClass::Large:
        return QStringLiteral("large");
    case SizeClass::XLarge:
        return QStringLiteral("x-large");
    }
    return QStringLiteral("normal");
}

FreedesktopThumbnailStore::SizeClass FreedesktopThumbnailStore::sizeClassForPixels(int pixels)
{
    // Picks the smallest class whose edge holds the size: 100 gives Normal, 200 Large and 600
    // XLarge, while zero or negative gives Normal.
    for (const SizeClass sizeClass : {SizeClass::Normal, SizeClass::Large}) {
        if (pixels <= pixelsForSizeClass(sizeClass))
            return sizeClass;
    }
    return SizeClass::XLarge;
}

QString FreedesktopThumbnailStore::thumbnailPath(const QString &photoPath,
                                                 SizeClass sizeClass) const
{
    const QByteArray uri = platform::FileUri::encodedUriForPath(photoPath);
    // A path with no URI has no thumbnail path, and callers get an empty string.
    if (uri.isEmpty())
        return {};
    return m_folder + QLatin1Char('/') + folderNameForSizeClass(sizeClass) + QLatin1Char('/') +
           uriDigest(uri) + QStringLiteral(".png");
}

std::optional<qint64> FreedesktopThumbnailStore::modificationTime(const QString &photoPath)
{
    struct stat status
    {
    };
    if (::stat(platform::encodeFileName(photoPath).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return std::nullopt;
    // Whole seconds, the same decimal form written to and compared with Thumb::MTime.
    return qint64(status.st_mtime);
}

bool FreedesktopThumbnailStore::isInside(const QString &photoPath) const
{
    return photoPath.startsWith(m_folder + QLatin1Char('/'));
}

QImage FreedesktopThumbnailStore::read(const QString &photoPath, SizeClass sizeClass) const
{
    const QByteArray uri = platform::FileUri::encodedUriForPath(photoPath);
    const std::optional<qint64> mtime = modificationTime(photoPath);
    if (uri.isEmpty() || !mtime)
        return {};
    const QString uriText = QString::fromLatin1(uri);
    const QString mtimeText = QString::number(*mtime);
    // Starts at the requested class and moves up, so a Large request can be met by an x-large file
    // but never by a normal one.
    for (int level = int(sizeClass); level <= int(SizeClass::XLarge); ++level) {
        const auto candidate = SizeClass(level);
        const QString path = thumbnailPath(photoPath, candidate);
        // The loader refuses anything but a regular file and images far too large for their file.
        const std::optional<QSize> size = photolibrary::PhotoImageLoader::displaySize(path);
        const int limit = pixelsForSizeClass(candidate);
        // A file larger than its class's edge, e.g. 300 pixels wide in large, is skipped as not
        // belonging there.
        if (!size || size->width() > limit || size->height() > limit)
            continue;
        const QImage image = photolibrary::PhotoImageLoader::load(path);
        // Once the photo changes, its mtime text no longer matches and the old thumbnail is passed
        // over.
        if (image.isNull() || image.text(QStringLiteral("Thumb::URI")) != uriText ||
            image.text(QStringLiteral("Thumb::MTime")) != mtimeText)
            continue;
        return image;
    }
    return {};
}

bool FreedesktopThumbnailStore::write(const QString &photoPath, SizeClass sizeClass,
                                      const QImage &thumbnail, const QSize &originalSize) const
{
    const QByteArray uri = platform::FileUri::encodedUriForPath(photoPath);
    const std::optional<qint64> mtime = modificationTime(photoPath);
    // Thumbnails of the thumbnails themselves are never made.
    if (uri.isEmpty() || !mtime || thumbnail.isNull() || isInside(photoPath))
        return false;
    const QString target = thumbnailPath(photoPath, sizeClass);
    if (!makePrivateFolder(QFileInfo(target).absolutePath()))
        return false;

    // Images with alpha are written as ARGB32, all others as RGB32.
    QImage image = thumbnail.convertToFormat(thumbnail.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                         : QImage::Format_RGB32);
    image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(*mtime));
    // The original dimensions are recorded only when the caller knows them; an invalid QSize
    // leaves both keys out.
    if (originalSize.isValid()) {
        image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(originalSize.width()));
        image.setText(QStringLiteral("Thumb::Image::Height"),
                      QString::number(originalSize.height()));
    }
    image.setText(QStringLiteral("Software"), QStringLiteral("Glimmerfold"));

    // QSaveFile writes to a temporary file and replaces the target only at commit, so a reader
    // never finds half a PNG.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner read and write only, set before any data goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QImageWriter writer(&file, "png");
    // Fast rather than small: the files are small anyway and the user waits for them.
    writer.setCompression(1);
    if (!writer.write(image)) {
        // Discards the temporary file and leaves any thumbnail already at the target in place.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace browser
