#pragma once

#include "platform/SharingService.h"

namespace platform {

class SharingStagingArea;

// Copies the items to the clipboard: the first image as image data, and, for several items,
// every image as a file (staged) so that a paste into a file manager or a mail gets them all.
// Main thread only.
class ClipboardSharingService final : public SharingService
{
    Q_OBJECT
public:
    // `area` must outlive the service.
    ClipboardSharingService(const QString &title, const QIcon &image, SharingStagingArea &area,
                            QObject *parent = nullptr);

    void performWithItems(const QList<SharingItem> &items) override;

private:
    SharingStagingArea &m_area;
};

} // namespace platform
