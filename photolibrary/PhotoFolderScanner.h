#pragma once

#include "photolibrary/PhotoFolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace photolibrary {

// Collects the photo files of the photo folder: the JPEG and PNG files (names ending exactly in
// ".JPG", ".jpg", ".PNG" or ".png") at the levels its layout gives: one level below each of its
// sub-folders for the phone's cache, anywhere from the folder down to eight folders below it for
// a chosen folder. Hidden entries are skipped and links are never followed, and no folder is
// listed twice (a bind mount of a folder inside itself), so a walk always ends. Only regular files
// are collected; other entries with a photo's name (pipes, folders, devices) are reported as
// skipped. Thread-safe.
class PhotoFolderScanner
{
public:
    struct Result
    {
        QStringList paths;                  // in listing order
        std::optional<QString> folderError; // the photo folder itself could not be listed
        QStringList skipped;                // "path: reason" for entries named like photos
        QStringList unreadableFolders;      // "path: reason" for sub-folders that cannot be listed
        QStringList tooDeep;                // folders below the deepest level, not listed
    };

    // `onCollected` is called with the number of files collected so far after each one.
    static Result collect(const QString &folder,
                          const std::function<void(qint64)> &onCollected = {});
    static Result collect(const PhotoFolder &folder,
                          const std::function<void(qint64)> &onCollected = {});

    static bool hasPhotoFileName(const QByteArray &name);
};

} // namespace photolibrary
