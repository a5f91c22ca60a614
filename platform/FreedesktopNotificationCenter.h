#pragma once

#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>

namespace platform {

// Notifications through org.freedesktop.Notifications on a bus: the preview goes as the
// "image-data" hint (scaled down to a notification's size), a click arrives as ActionInvoked.
class FreedesktopNotificationCenter final : public UserNotificationCenter
{
    Q_OBJECT

public:
    explicit FreedesktopNotificationCenter(QDBusConnection connection, QObject *parent = nullptr);

    bool isAvailable() const override;
    bool deliver(const UserNotification &notification) override;
    void removeAllDeliveredNotifications() override;

    // The longest side of a preview sent to the server.
    static constexpr int previewSide = 256;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    QHash<uint, QVariantMap> m_delivered; // id -> user information
};

} // namespace platform
