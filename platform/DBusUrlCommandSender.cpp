/*
 * Hands a URL to the running browser instance over the session bus, and lets the bus start one if
 * needed. It falls back to the workspace's URL opening when there is no bus or the bus knows no
 * service by that name. Each send raises m_pending, and each send that completes ends in one call
 * to done, which lowers it and emits finished.
 */
#include "platform/DBusUrlCommandSender.h"

#include "platform/DBusInstanceChannel.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace platform {

std::unique_ptr<UrlCommandSender> UrlCommandSender::create(QObject *parent)
{
    // Sixty seconds leaves time for the bus to start the browser before the call times out.
    return std::make_unique<DBusUrlCommandSender>(
        QDBusConnection::sessionBus(), Workspace::create(),
        QStringLiteral("me.tessaly.glimmerfold"), std::chrono::seconds(60), parent);
}

DBusUrlCommandSender::DBusUrlCommandSender(QDBusConnection connection,
                                           std::unique_ptr<Workspace> fallback, QString serviceName,
                                           std::chrono::milliseconds timeout, QObject *parent)
    : UrlCommandSender(parent)
    , m_connection(std::move(connection))
    , m_fallback(std::move(fallback))
    , m_serviceName(std::move(serviceName))
    , m_timeout(timeout)
{}

DBusUrlCommandSender::~DBusUrlCommandSender() = default;

void DBusUrlCommandSender::send(const QString &url)
{
    ++m_pending;
    if (!m_connection.isConnected()) {
        // A missing fallback counts as not delivered.
        done(m_fallback && m_fallback->openURL(url));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_serviceName, DBusInstanceChannel::objectPath(), DBusInstanceChannel::interfaceName(),
        QStringLiteral("OpenURL"));
    // Unlike the instance channel's hand-over, this call may start the service.
    call.setAutoStartService(true);
    call << url;
    // Asynchronous: the browser may be this very process, and a started one takes a while.
    auto *watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call, int(m_timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, url](QDBusPendingCallWatcher *) {
                // Deleted later because it is still emitting finished.
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    done(true);
                    return;
                }
                if (reply.errorName() ==
                    QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
                    // Installed before the bus knew the browser: the scheme handler starts it.
                    done(m_fallback && m_fallback->openURL(url));
                    return;
                }
                SystemLog::failure(QStringLiteral("Could not hand \"%1\" to Glimmerfold: %2. "
                                                  "Start Glimmerfold to see the new photos.")
                                       .arg(url, reply.errorMessage()));
                // Any other error is logged and reported as not delivered.
                done(false);
            });
}

void DBusUrlCommandSender::done(bool delivered)
{
    --m_pending;
    emit finished(delivered);
}

} // namespace platform
