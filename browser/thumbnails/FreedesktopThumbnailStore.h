#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace browser {

// The desktop's shared thumbnail cache, $XDG_CACHE_HOME/thumbnails (else ~/.cache/thumbnails):
// one folder per size class ("normal" 128, "large" 256, "x-large" 512 pixels), each thumbnail a
// PNG named by the MD5 of the photo's file URI, carrying the URI as "Thumb::URI" and the photo's
// modification time in whole seconds as "Thumb::MTime". A thumbnail whose URI or time does not
// match the photo file as it is now is stale and ignored. Written thumbnails go through a
// temporary file and a rename, readable by the user only, so other programs never see half a file.
//
// Thread-safe: the store keeps no state beyond its folder, which is fixed at construction.
class FreedesktopThumbnailStore
{
public:
    enum class SizeClass { Normal, Large, XLarge };

    // The store in the user's cache folder, read from the environment now.
    FreedesktopThumbnailStore();
    // The store rooted at `thumbnailsFolder` (the folder that holds "normal", "large", ...).
    explicit FreedesktopThumbnailStore(const QString &thumbnailsFolder);

    // $XDG_CACHE_HOME/thumbnails when the variable holds an absolute path, else
    // ~/.cache/thumbnails.
    static QString defaultFolder();
    static int pixelsForSizeClass(SizeClass sizeClass);
    static QString folderNameForSizeClass(SizeClass sizeClass);
    // The smallest class whose thumbnails are at least `pixels` on their longer side; the largest
    // class for anything bigger.
    static SizeClass sizeClassForPixels(int pixels);

    QString folder() const { return m_folder; }
    // Where the thumbnail of the photo at `photoPath` lives in `sizeClass`; empty for a path that
    // has no file URI (relative, or a resource).
    QString thumbnailPath(const QString &photoPath, SizeClass sizeClass) const;

    // A valid thumbnail of the photo at least as large as `sizeClass` asks for: that class first,
    // then the larger ones. Null when there is none, it is stale or it cannot be read.
    QImage read(const QString &photoPath, SizeClass sizeClass) const;

    // Stores `thumbnail` of the photo (whose image is `originalSize` pixels) in `sizeClass`.
    // False when the photo cannot be identified (no file, no URI, inside this store) or the file
    // cannot be written.
    bool write(const QString &photoPath, SizeClass sizeClass, const QImage &thumbnail,
               const QSize &originalSize) const;

    // The photo's modification time in whole seconds, as the thumbnail records it.
    static std::optional<qint64> modificationTime(const QString &photoPath);

private:
    bool isInside(const QString &photoPath) const;

    QString m_folder;
};

} // namespace browser
