/*
 * Decides on the session bus whether this process is the first instance, and passes URLs between
 * instances. claim exports this object first and then asks for the name without queueing. A later
 * process calls handOver, whose OpenURL call reaches the owner and is emitted as urlReceived. The
 * two flags record what the destructor must undo.
 */
#include "platform/DBusInstanceChannel.h"

#include "platform/SystemLog.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace platform {

DBusInstanceChannel::DBusInstanceChannel(QDBusConnection connection, QString serviceName,
                                         std::chrono::milliseconds handOverTimeout)
    : m_connection(std::move(connection))
    , m_serviceName(std::move(serviceName))
    , m_handOverTimeout(handOverTimeout)
{}

DBusInstanceChannel::~DBusInstanceChannel()
{
    // The name is released before the object is unexported, the reverse of the order in claim.
    if (m_ownsName)
        m_connection.unregisterService(m_serviceName);
    if (m_objectRegistered)
        m_connection.unregisterObject(objectPath());
}

QString DBusInstanceChannel::objectPath()
{
    return QStringLiteral("/me/tessaly/glimmerfold");
}

QString DBusInstanceChannel::interfaceName()
{
    return QStringLiteral("me.tessaly.glimmerfold.UrlCommands");
}

InstanceChannel::Claim DBusInstanceChannel::claim()
{
    // A repeated claim by the owner answers without asking the bus again.
    if (m_ownsName)
        return Claim::FirstInstance;
    QDBusConnectionInterface *bus = m_connection.isConnected() ? m_connection.interface() : nullptr;
    if (!bus) {
        SystemLog::diagnostic(QStringLiteral("No session bus: cannot look for a running instance"));
        return Claim::Unavailable;
    }
    // Registration is kept across calls, so a claim retried after the name request failed does not
    // export the object twice.
    if (!m_objectRegistered) {
        m_objectRegistered =
            m_connection.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
        if (!m_objectRegistered) {
            SystemLog::diagnostic(QStringLiteral("Cannot export %1 on the session bus: %2")
                                      .arg(objectPath(), m_connection.lastError().message()));
            return Claim::Unavailable;
        }
    }
    // With DontQueueService a losing process is not put in line for the name, so its reply is not
    // ServiceRegistered and it gets AlreadyRunning.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus->registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                             QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        SystemLog::diagnostic(QStringLiteral("Cannot claim %1 on the session bus: %2")
                                  .arg(m_serviceName, reply.error().message()));
        return Claim::Unavailable;
    }
    m_ownsName = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_ownsName ? Claim::FirstInstance : Claim::AlreadyRunning;
}

bool DBusInstanceChannel::handOver(const QString &url)
{
    if (!m_connection.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, objectPath(), interfaceName(),
                                                       QStringLiteral("OpenURL"));
    // Only a running instance may take the URL; the bus must not start anything for it.
    call.setAutoStartService(false);
    call << url;
    // Blocks for up to the hand-over timeout, 5 seconds by default. An error reply or a timeout is
    // logged and gives false.
    const QDBusMessage reply =
        m_connection.call(call, QDBus::Block, int(m_handOverTimeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    SystemLog::diagnostic(
        QStringLiteral("The running instance did not take the URL: %1").arg(reply.errorMessage()));
    return false;
}

void DBusInstanceChannel::OpenURL(const QString &url)
{
    emit urlReceived(url);
}

} // namespace platform
