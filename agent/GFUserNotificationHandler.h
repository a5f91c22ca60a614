#pragma once

#include <QImage>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace platform {
class UserNotificationCenter;
class Workspace;
} // namespace platform

namespace agent {

// Tells the user how many photos arrived, with the newest as a preview, and turns a click on that
// notification into the URL command that brings the browser forward and selects the new photos.
// One per process, created on first use; main thread.
class GFUserNotificationHandler : public QObject
{
    Q_OBJECT

public:
    // The process's handler over the desktop's notification service and application registry.
    static GFUserNotificationHandler &sharedInstance();

    GFUserNotificationHandler(std::unique_ptr<platform::UserNotificationCenter> center,
                              std::unique_ptr<platform::Workspace> workspace,
                              QObject *parent = nullptr);
    ~GFUserNotificationHandler() override;

    // False when the desktop offers no notifications.
    bool isAvailable() const;
    // Nothing for 0 photos or when the desktop has no notifications.
    void postUserNotificationForNumberOfNewEntities(quint64 count, const QImage &previewImage);
    // Tells that the first scan of the library has finished; a click shows the browser. Earlier
    // notifications of this program are taken away first.
    void postInitialScanNotification();
    // Takes away every notification of this program that still stands.
    void removeAllDeliveredNotifications();
    // What a click does: removes this program's notifications and opens the command URL.
    void handleUserNotification(const QVariantMap &userInfo);

    // The URL a click opens for a notification with this user information.
    static QString commandForUserInfo(const QVariantMap &userInfo);

private:
    std::unique_ptr<platform::UserNotificationCenter> m_center;
    std::unique_ptr<platform::Workspace> m_workspace;
};

} // namespace agent
