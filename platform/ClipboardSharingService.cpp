/*
 * Puts shared photos on the clipboard, staging files through SharingStagingArea when there are
 * several. It reports success or failure through the base class.
 */
#include "platform/ClipboardSharingService.h"

#include "platform/SharingStagingArea.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace platform {

ClipboardSharingService::ClipboardSharingService(const QString &title, const QIcon &image,
                                                 SharingStagingArea &area, QObject *parent)
    : SharingService(title, image, parent)
    , m_area(area)
{}

void ClipboardSharingService::performWithItems(const QList<SharingItem> &items)
{
    QImage first;
    // The first item whose image can be read becomes the image data; unreadable items before it
    // are passed over.
    for (const SharingItem &item : items) {
        first = item.image();
        if (!first.isNull())
            break;
    }
    if (first.isNull()) {
        reportFailure(items, QStringLiteral("None of the photos could be read."));
        return;
    }
    auto data = std::make_unique<QMimeData>();
    data->setImageData(first);
    if (items.size() > 1) {
        QString error;
        const auto stage = m_area.stage(items, &error);
        // On a staging failure nothing reaches the clipboard, and the unique_ptr frees the data.
        if (!stage) {
            reportFailure(items, error);
            return;
        }
        QList<QUrl> urls;
        for (const QString &file : stage->files)
            urls << QUrl::fromLocalFile(file);
        data->setUrls(urls);
    }
    // The clipboard takes ownership of the released data.
    QGuiApplication::clipboard()->setMimeData(data.release());
    reportShared(items);
}

} // namespace platform
