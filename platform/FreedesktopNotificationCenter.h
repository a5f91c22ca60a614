#pragma once

#include "platform/StandingNotificationStore.h"
#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>

namespace platform {

// Notifications through org.freedesktop.Notifications on a bus: the preview goes as the
// "image-data" hint (scaled down to a notification's size), a replacement as "replaces_id", a
// click arrives as ActionInvoked. The server is named in the store by the bus's id and the
// server's connection, so ids of a server that has ended are never sent to another one.
class FreedesktopNotificationCenter final : public UserNotificationCenter
{
    Q_OBJECT

public:
    FreedesktopNotificationCenter(QDBusConnection connection,
                                  std::unique_ptr<StandingNotificationStore> store,
                                  QObject *parent = nullptr);
    explicit FreedesktopNotificationCenter(QDBusConnection connection, QObject *parent = nullptr);

    bool isAvailable() const override;
    uint deliver(const UserNotification &notification, uint replaces = 0) override;
    void remove(uint id) override;
    void removeAllDeliveredNotifications() override;
    QList<uint> orphanedNotifications() const override;

    // The longest side of a preview sent to the server.
    static constexpr int previewSide = 256;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    // "<bus id> <server's connection>", or empty while no server runs.
    QString server() const;
    void onServerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);
    void close(uint id);

    QDBusConnection m_connection;
    std::unique_ptr<StandingNotificationStore> m_store;
    QDBusServiceWatcher m_serverWatcher;
    QString m_busId;
    mutable QString m_serverOwner;
    QHash<uint, QVariantMap> m_delivered; // this process's notifications: id -> user information
};

} // namespace platform
