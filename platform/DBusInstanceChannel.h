#pragma once

#include "platform/InstanceChannel.h"

#include <QDBusConnection>

#include <chrono>

namespace platform {

// The instance channel on the D-Bus session bus: the running instance owns the well-known name
// (by default "me.tessaly.glimmerfold") and serves the method OpenURL(s) of the interface
// "me.tessaly.glimmerfold.UrlCommands" at "/me/tessaly/glimmerfold". Owning a bus name is atomic,
// so of two processes starting together exactly one becomes the running instance. The object is
// exported before the name is claimed, so a hand-over never finds the name without the method.
//
// Main thread only.
class DBusInstanceChannel final : public InstanceChannel
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "me.tessaly.glimmerfold.UrlCommands")
public:
    explicit DBusInstanceChannel(
        QDBusConnection connection, QString serviceName = QStringLiteral("me.tessaly.glimmerfold"),
        std::chrono::milliseconds handOverTimeout = std::chrono::seconds(5));
    ~DBusInstanceChannel() override;

    static QString objectPath();
    static QString interfaceName();

    Claim claim() override;
    bool handOver(const QString &url) override;

public slots:
    // For the bus only: a later process calls it to hand over its URL. (The bus calls public
    // slots only.)
    Q_SCRIPTABLE void OpenURL(const QString &url);

private:
    QDBusConnection m_connection;
    QString m_serviceName;
    std::chrono::milliseconds m_handOverTimeout;
    bool m_objectRegistered = false;
    bool m_ownsName = false;
};

} // namespace platform
