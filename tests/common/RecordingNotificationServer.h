#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>

// A desktop notification server (org.freedesktop.Notifications) for tests: it runs on a thread
// and a session-bus connection of its own, so a client in the same process may call it
// synchronously, records what it is asked, keeps which notifications stand (replaced in place by
// "replaces_id", gone when closed), and can send clicks and dismissals back.
class RecordingNotificationServer : public QObject
{
    Q_OBJECT

public:
    struct Notification
    {
        uint id;
        uint replacesId; // as asked
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        QImage image; // from the "image-data" hint
    };

    RecordingNotificationServer();
    ~RecordingNotificationServer() override;
    bool isRegistered() const { return m_registered; }

    // Every Notify call, in order.
    QList<Notification> notifications() const;
    // The notifications shown now, each as its last Notify gave it.
    QList<Notification> standing() const;
    // The ids closed by CloseNotification.
    QList<uint> closed() const;

    // From now on answers Notify with an error carrying `message`, as a server that refuses.
    void refuseNotifications(const QString &message);

    // Sends ActionInvoked for the notification and then closes it, as a click does.
    void click(uint id, const QString &action = QStringLiteral("default"));
    // Closes the notification as the user's dismissal does (NotificationClosed, reason 2).
    void dismiss(uint id);

signals:
    // From the server's thread, after a notification was recorded.
    void notified();

private:
    // Takes the notification off the list of standing ones and tells the bus; false when it
    // was not standing.
    bool closeStanding(uint id, uint reason);

    class Adaptor;
    friend class Adaptor;

    mutable QMutex m_mutex;
    QList<Notification> m_notifications;
    QList<Notification> m_standing;
    QList<uint> m_closed;
    QString m_refusal;
    uint m_nextId = 1;

    QString m_connectionName;
    QThread m_thread;
    std::unique_ptr<QObject> m_adaptor;
    bool m_registered = false;
};
