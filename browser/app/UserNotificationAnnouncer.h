#pragma once

#include "browser/mainwindow/NewPhotoAnnouncer.h"

namespace agent {
class GFUserNotificationHandler;
}

namespace browser {

// The browser's new-photo announcements as desktop notifications, posted through the same
// handler the agent uses, so a click does the same in both. Main thread only.
class UserNotificationAnnouncer final : public NewPhotoAnnouncer
{
public:
    // `handler` must outlive the announcer.
    explicit UserNotificationAnnouncer(agent::GFUserNotificationHandler &handler);

    bool isAvailable() const override;
    void announceNewPhotos(quint64 count, const QImage &preview) override;
    void announceInitialScan() override;
    void removeDeliveredNotifications() override;

private:
    agent::GFUserNotificationHandler &m_handler;
};

} // namespace browser
