/*
 * Declares the session-bus notification center, whose path and interface name both the sending
 * side and the receiving side use.
 */
#pragma once

#include "platform/DistributedNotificationCenter.h"

#include <QDBusConnection>

namespace platform {

class DBusDistributedNotificationCenter final : public DistributedNotificationCenter
{
    Q_OBJECT

public:
    static constexpr const char *path = "/me/tessaly/glimmerfold/DistributedNotificationCenter";
    static constexpr const char *interface = "me.tessaly.glimmerfold.DistributedNotificationCenter";

    explicit DBusDistributedNotificationCenter(QDBusConnection connection,
                                               QObject *parent = nullptr);

    void post(const QString &name, const QString &object) override;

private slots:
    // Named by its signature in the constructor's SLOT string, so changing its parameters breaks
    // the subscription.
    void onPosted(const QString &name, const QString &object);

private:
    QDBusConnection m_connection;
};

} // namespace platform
