/*
 * Writes images as files into private temporary folders and keeps each folder alive through its
 * QTemporaryDir, until release() or destruction removes it along with its files.
 */
#include "platform/SharingStagingArea.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace platform {

SharingStagingArea::SharingStagingArea(QObject *parent)
    : QObject(parent)
{}

SharingStagingArea::~SharingStagingArea() = default;

std::optional<SharingStagingArea::Stage> SharingStagingArea::stage(const QList<SharingItem> &items,
                                                                   QString *error)
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/glimmerfold-share-XXXXXX"));
    if (!folder->isValid()) {
        if (error)
            *error = QStringLiteral("Cannot make a temporary folder for the photos: %1")
                         .arg(folder->errorString());
        return std::nullopt;
    }
    Stage stage{folder->path(), {}};
    int number = 0;
    for (const SharingItem &item : items) {
        const QImage image = item.image();
        // Unreadable items do not use up a number, so items [readable, unreadable, readable] give
        // Photo 1 and Photo 2.
        if (image.isNull())
            continue;
        ++number;
        const bool png = image.hasAlphaChannel();
        const QString file =
            folder->filePath(QStringLiteral("Photo %1.%2")
                                 .arg(number)
                                 .arg(png ? QStringLiteral("png") : QStringLiteral("jpg")));
        // PNG keeps transparency at the default compression; JPEG is saved at quality 95.
        if (!image.save(file, png ? "PNG" : "JPEG", png ? -1 : 95)) {
            if (error)
                *error = QStringLiteral("Cannot write the photo %1; the temporary folder may be "
                                        "full.")
                             .arg(file);
            // Returning here destroys the folder's QTemporaryDir, which deletes the folder and any
            // photos already written to it.
            return std::nullopt;
        }
        stage.files << file;
    }
    if (stage.files.isEmpty()) {
        if (error)
            *error = QStringLiteral("None of the photos could be read.");
        return std::nullopt;
    }
    // Only a complete stage is kept; from here the folder lives until release() or the area's
    // destruction.
    m_folders.push_back(std::move(folder));
    return stage;
}

void SharingStagingArea::release(const QString &folder)
{
    // Destroying the matching QTemporaryDir removes the folder; an unknown path removes nothing.
    std::erase_if(m_folders, [&](const auto &dir) { return dir->path() == folder; });
}

QStringList SharingStagingArea::folders() const
{
    QStringList result;
    for (const auto &dir : m_folders)
        result << dir->path();
    return result;
}

} // namespace platform
