#pragma once

#include "browser/thumbnails/FreedesktopThumbnailStore.h"

#include <QCache>
#include <QImage>
#include <QString>

namespace browser {

// The thumbnails the grid has in memory, by photo path, within a fixed budget of bytes: the
// least recently used ones go first when a new one would exceed it. Also remembers which photos
// could not be decoded, so they are not tried again on every scroll.
//
// Main thread only.
class ThumbnailCache
{
public:
    struct Entry
    {
        QImage image; // null for a photo that could not be decoded
        FreedesktopThumbnailStore::SizeClass sizeClass =
            FreedesktopThumbnailStore::SizeClass::Normal;
        bool failed = false;
        // False for a stand-in (a photo's embedded preview) shown until the sharp thumbnail
        // comes.
        bool final = true;
        // The size the thumbnail takes in its cell; a stand-in's image is smaller. Invalid: the
        // image's own.
        QSize drawnSize = QSize();
    };

    explicit ThumbnailCache(qint64 budgetBytes = defaultBudgetBytes());

    static qint64 defaultBudgetBytes() { return qint64(128) * 1024 * 1024; }

    // The entry for `path`, or null. Valid until the next insertion.
    const Entry *find(const QString &path) const;
    // True when an entry exists and is good enough for `sizeClass` (a failure always is: the file
    // is not tried again until it is forgotten); a stand-in never is.
    bool satisfies(const QString &path, FreedesktopThumbnailStore::SizeClass sizeClass) const;

    // A final thumbnail of `sizeClass`, of `thumbnailSize` (invalid: the image's own) where the
    // image was scaled for display.
    void insert(const QString &path, const QImage &image,
                FreedesktopThumbnailStore::SizeClass sizeClass,
                const QSize &thumbnailSize = QSize());
    // A stand-in for the thumbnail of `sizeClass`, drawn at `thumbnailSize`; ignored when a final
    // thumbnail of at least that class is there already.
    void insertStandIn(const QString &path, const QImage &image, const QSize &thumbnailSize,
                       FreedesktopThumbnailStore::SizeClass sizeClass);
    void insertFailure(const QString &path);
    void forget(const QString &path);
    void clear();

    qint64 budgetBytes() const { return m_budgetBytes; }
    qint64 usedBytes() const;
    int count() const;

private:
    qint64 m_budgetBytes;
    // Costs in kilobytes, so the budget fits the cache's int.
    mutable QCache<QString, Entry> m_entries;
};

} // namespace browser
