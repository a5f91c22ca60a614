/*
 * Serves the notification interface from an Adaptor object that lives on a private thread and
 * answers on its own named session-bus connection. Notify records every call into m_notifications
 * and keeps m_standing: a request replacing a standing id overwrites that entry, and anything else
 * gets a fresh id from m_nextId. Closing, whether by a client's CloseNotification or the test's
 * click() or dismiss(), goes through closeStanding, which removes the entry and emits
 * NotificationClosed. The lists are shared between the bus thread and the test's thread under
 * m_mutex.
 */
#include "common/RecordingNotificationServer.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>

#include <algorithm>

#include <atomic>

// The object on the bus; it lives on the server's thread.
class RecordingNotificationServer::Adaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Adaptor(RecordingNotificationServer *server)
        : m_server(server)
    {}

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        {
            QMutexLocker lock(&m_server->m_mutex);
            // A non-empty refusal text turns every call into an AccessDenied error reply; the 0
            // returned is not what the caller sees, since the error reply replaces it.
            if (!m_server->m_refusal.isEmpty()) {
                sendErrorReply(QDBusError::AccessDenied, m_server->m_refusal);
                return 0;
            }
        }
        Notification notification{0, replacesId, appName, summary, body, actions, hints, {}};
        const QVariant imageData = hints.value(QStringLiteral("image-data"));
        if (imageData.canConvert<QDBusArgument>()) {
            const QDBusArgument argument = imageData.value<QDBusArgument>();
            int width, height, stride, bits, channels;
            bool alpha;
            QByteArray pixels;
            argument.beginStructure();
            // Reads the hint as its D-Bus structure: width, height, row stride, alpha flag, bits
            // per sample, channel count and the pixel bytes.
            argument >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
            argument.endStructure();
            // The pixels must cover stride times height before an image is built over them; copy()
            // detaches the image from the QByteArray that ends with this scope.
            if (pixels.size() >= qsizetype(stride) * height)
                notification.image = QImage(reinterpret_cast<const uchar *>(pixels.constData()),
                                            width, height, stride, QImage::Format_RGBA8888)
                                         .copy();
        }
        {
            QMutexLocker lock(&m_server->m_mutex);
            auto &standing = m_server->m_standing;
            // A zero replacesId never matches, and a nonzero one that is no longer standing gets a
            // new id as well: replacing closed id 4 while m_nextId is 5 yields id 5.
            const auto replaced =
                std::find_if(standing.begin(), standing.end(), [&](const Notification &n) {
                    return replacesId && n.id == replacesId;
                });
            if (replaced != standing.end()) {
                notification.id = replacesId;
                *replaced = notification;
            } else {
                notification.id = m_server->m_nextId++;
                standing.append(notification);
            }
            m_server->m_notifications.append(notification);
        }
        // Emitted after the lock is released, on the server's thread.
        emit m_server->notified();
        return notification.id;
    }

    void CloseNotification(uint id)
    {
        {
            QMutexLocker lock(&m_server->m_mutex);
            // Recorded even when the id is not standing; reason 3 marks a close requested by a
            // call.
            m_server->m_closed.append(id);
        }
        m_server->closeStanding(id, 3);
    }

    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("Glimmerfold tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("recording server");
    }

private:
    RecordingNotificationServer *m_server;
};

RecordingNotificationServer::RecordingNotificationServer()
{
    // Each server gets a connection name of its own, so a second server in the same process does
    // not share a live connection.
    static std::atomic_int serial{0};
    m_connectionName = QStringLiteral("notification-server-%1").arg(++serial);
    m_thread.start();
    m_adaptor = std::make_unique<Adaptor>(this);
    // Slots then run on m_thread, so a client on the test's thread can block on a synchronous call
    // while the reply is produced elsewhere.
    m_adaptor->moveToThread(&m_thread);
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    // False when either the object path or the service name cannot be claimed, for instance while
    // another server holds the name.
    m_registered = connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                             m_adaptor.get(), QDBusConnection::ExportAllSlots) &&
                   connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

RecordingNotificationServer::~RecordingNotificationServer()
{
    QDBusConnection connection(m_connectionName);
    connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(m_connectionName);
    // moveToThread must run on the adaptor's current thread, so it is done there, blocking, while
    // m_thread still runs. The adaptor is then destroyed after this body, on the server object's
    // own thread.
    QMetaObject::invokeMethod(
        m_adaptor.get(), [this] { m_adaptor->moveToThread(thread()); },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QList<RecordingNotificationServer::Notification> RecordingNotificationServer::notifications() const
{
    QMutexLocker lock(&m_mutex);
    return m_notifications;
}

QList<RecordingNotificationServer::Notification> RecordingNotificationServer::standing() const
{
    QMutexLocker lock(&m_mutex);
    return m_standing;
}

bool RecordingNotificationServer::closeStanding(uint id, uint reason)
{
    {
        QMutexLocker lock(&m_mutex);
        // removeIf returns how many entries it removed, so zero means the id was not standing and
        // no signal goes out.
        if (!m_standing.removeIf([id](const Notification &n) { return n.id == id; }))
            return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"));
    signal << id << reason;
    // Sent after the lock is released, so no lock is held during bus traffic.
    QDBusConnection(m_connectionName).send(signal);
    return true;
}

void RecordingNotificationServer::dismiss(uint id)
{
    closeStanding(id, 2);
}

QList<uint> RecordingNotificationServer::closed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

void RecordingNotificationServer::refuseNotifications(const QString &message)
{
    QMutexLocker lock(&m_mutex);
    m_refusal = message;
}

void RecordingNotificationServer::click(uint id, const QString &action)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    // ActionInvoked goes out whether or not the id is standing; only the close that follows checks
    // it.
    signal << id << action;
    QDBusConnection(m_connectionName).send(signal);
    closeStanding(id, 2);
}

#include "RecordingNotificationServer.moc"
