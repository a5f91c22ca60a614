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

// The desktop's notification service: deliver, replace, remove, and hear about clicks. The
// notifications of the application that still stand are shared by all its processes (see
// StandingNotificationStore): any of them may replace or remove them, and a click is answered by
// exactly one process that runs. Main thread.
class UserNotificationCenter : public QObject
{
    Q_OBJECT

public:
    // The session bus's notification service (org.freedesktop.Notifications); the standing
    // notifications are kept in `standingFile` (none: in this process only).
    static std::unique_ptr<UserNotificationCenter> create(const QString &standingFile = QString(),
                                                          QObject *parent = nullptr);

    using QObject::QObject;
    ~UserNotificationCenter() override = default;

    // False when the desktop offers no notifications; then nothing is delivered.
    virtual bool isAvailable() const = 0;
    // Shows the notification, in place of the standing notification `replaces` when that is not
    // 0; returns its id, or 0 when it was not delivered.
    virtual uint deliver(const UserNotification &notification, uint replaces = 0) = 0;
    // Takes away one notification.
    virtual void remove(uint id) = 0;
    // Takes away every notification of the application that still stands, whoever posted it.
    virtual void removeAllDeliveredNotifications() = 0;
    // The standing notifications of the application whose poster has ended: nobody would answer a
    // click on them.
    virtual QList<uint> orphanedNotifications() const = 0;

signals:
    // The user clicked a notification of the application or its button; this process answers.
    void activated(const QVariantMap &userInfo);
    // A notification that this process posted or replaced is gone: clicked, closed by the user,
    // the server or a process, or its server ended.
    void ended(uint id);
};

} // namespace platform
