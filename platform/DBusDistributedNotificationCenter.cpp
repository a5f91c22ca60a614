/*
 * Broadcasts name and object pairs as a Posted signal on the session bus and re-emits each
 * matching Posted signal as received. The constructor subscribes only when a bus is connected.
 * Without a bus, post logs a failure and sends nothing.
 */
#include "platform/DBusDistributedNotificationCenter.h"

#include "platform/SystemLog.h"

#include <QDBusMessage>

namespace platform {

std::unique_ptr<DistributedNotificationCenter>
DistributedNotificationCenter::create(QObject *parent)
{
    return std::make_unique<DBusDistributedNotificationCenter>(QDBusConnection::sessionBus(),
                                                               parent);
}

DBusDistributedNotificationCenter::DBusDistributedNotificationCenter(QDBusConnection connection,
                                                                     QObject *parent)
    : DistributedNotificationCenter(parent)
    , m_connection(std::move(connection))
{
    if (m_connection.isConnected()) {
        // An empty service matches the signal from any sender. The slot's two QString parameters
        // must match the signal's arguments.
        m_connection.connect(QString(), QString::fromLatin1(path), QString::fromLatin1(interface),
                             QStringLiteral("Posted"), this, SLOT(onPosted(QString, QString)));
    }
}

void DBusDistributedNotificationCenter::post(const QString &name, const QString &object)
{
    if (!m_connection.isConnected()) {
        SystemLog::failure(QStringLiteral("Could not post %1: there is no session bus.").arg(name));
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("Posted"));
    // The argument order, name then object, is the order onPosted reads back.
    signal << name << object;
    m_connection.send(signal);
}

void DBusDistributedNotificationCenter::onPosted(const QString &name, const QString &object)
{
    emit received(name, object);
}

} // namespace platform
