#pragma once

#include "platform/UrlCommandSender.h"

#include <QDBusConnection>

#include <chrono>

namespace platform {

// Calls OpenURL of the browser's instance channel (see DBusInstanceChannel) with the bus's
// auto-start on: when no browser runs, the bus starts the one its service file names and delivers
// the call once that browser has claimed the name. So the browser is started by the bus, not as a
// child of the sender (the agent's service would end it with the agent). When the bus knows no
// such service, the URL goes to `fallback`, the desktop's scheme handler.
class DBusUrlCommandSender final : public UrlCommandSender
{
    Q_OBJECT

public:
    DBusUrlCommandSender(QDBusConnection connection, std::unique_ptr<Workspace> fallback,
                         QString serviceName = QStringLiteral("me.tessaly.glimmerfold"),
                         std::chrono::milliseconds timeout = std::chrono::seconds(60),
                         QObject *parent = nullptr);
    ~DBusUrlCommandSender() override;

    void send(const QString &url) override;
    bool isSending() const override { return m_pending > 0; }

private:
    void done(bool delivered);

    QDBusConnection m_connection;
    std::unique_ptr<Workspace> m_fallback;
    QString m_serviceName;
    std::chrono::milliseconds m_timeout;
    int m_pending = 0;
};

} // namespace platform
