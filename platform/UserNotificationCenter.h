#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace platform {

// A desktop notification as the programs post it.
struct UserNotification
{
    QString title;
    QString informativeText;
    QString actionButtonTitle; // empty: no button
    QVariantMap userInfo;      // carried back when the notification is clicked
    QImage contentImage;       // the preview, or null
    QString desktopEntry;      // the application a click belongs to, e.g. "me.tessaly.glimmerfold"
};

// The desktop's notification service: deliver, remove, and hear about clicks. Main thread.
class UserNotificationCenter : public QObject
{
    Q_OBJECT

public:
    // The session bus's notification service (org.freedesktop.Notifications).
    static std::unique_ptr<UserNotificationCenter> create(QObject *parent = nullptr);

    using QObject::QObject;
    ~UserNotificationCenter() override = default;

    // False when the desktop offers no notifications; then nothing is delivered.
    virtual bool isAvailable() const = 0;
    // Shows the notification; returns whether it was delivered.
    virtual bool deliver(const UserNotification &notification) = 0;
    // Takes away every notification this process delivered that is still shown.
    virtual void removeAllDeliveredNotifications() = 0;

signals:
    // The user clicked a notification of this process or its button.
    void activated(const QVariantMap &userInfo);
};

} // namespace platform
