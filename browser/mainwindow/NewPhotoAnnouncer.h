#pragma once

#include <QImage>
#include <QtGlobal>

namespace browser {

// Tells the person about photos the browser's own scan found, through the desktop's
// notifications. Main thread only.
class NewPhotoAnnouncer
{
public:
    virtual ~NewPhotoAnnouncer() = default;

    // False when the desktop offers no notifications.
    virtual bool isAvailable() const = 0;
    // "N new photos" with the newest as preview; nothing for 0.
    virtual void announceNewPhotos(quint64 count, const QImage &preview) = 0;
    // The first scan has finished; earlier notifications of this program are taken away first.
    virtual void announceInitialScan() = 0;
    // Takes away every notification of this program that still stands.
    virtual void removeDeliveredNotifications() = 0;
};

} // namespace browser
