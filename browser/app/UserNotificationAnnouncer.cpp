/*
 * Adapts the agent's notification handler to the browser's announcer interface. Each override
 * makes exactly one handler call and passes its arguments along as given, so the handler decides
 * availability, content and delivery.
 */
#include "browser/app/UserNotificationAnnouncer.h"

#include "agent/GFUserNotificationHandler.h"

namespace browser {

UserNotificationAnnouncer::UserNotificationAnnouncer(agent::GFUserNotificationHandler &handler)
    : m_handler(handler)
{}

bool UserNotificationAnnouncer::isAvailable() const
{
    return m_handler.isAvailable();
}

void UserNotificationAnnouncer::announceNewPhotos(quint64 count, const QImage &preview)
{
    m_handler.postUserNotificationForNumberOfNewEntities(count, preview);
}

void UserNotificationAnnouncer::announceInitialScan()
{
    m_handler.postInitialScanNotification();
}

void UserNotificationAnnouncer::removeDeliveredNotifications()
{
    m_handler.removeAllDeliveredNotifications();
}

} // namespace browser
