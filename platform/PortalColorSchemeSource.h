#pragma once

#include "platform/ColorSchemeSource.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>

class QDBusServiceWatcher;
class QDBusVariant;

namespace platform {

// Reads the desktop's look from xdg-desktop-portal: the setting "color-scheme" of the namespace
// "org.freedesktop.appearance" (1 dark, 0 no preference, 2 light), through
// org.freedesktop.portal.Settings.Read, and follows its SettingChanged signal. A portal that starts
// later is read when its name appears on the bus. Without a portal, or with an answer it cannot
// read, the system counts as light.
//
// Main thread only. The construction asks the portal once and waits for at most `timeout`.
class PortalColorSchemeSource final : public ColorSchemeSource
{
    Q_OBJECT
public:
    explicit PortalColorSchemeSource(QDBusConnection connection,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(2));
    ~PortalColorSchemeSource() override;

    bool prefersDark() const override;

    static QString serviceName();
    static QString objectPath();
    static QString interfaceName();
    static QString appearanceNamespace();
    static QString colorSchemeKey();

private slots:
    // Connected by name: D-Bus signals cannot use member-pointer connections.
    void onSettingChanged(const QString &settingNamespace, const QString &key,
                          const QDBusVariant &value);

private:
    void readColorScheme();
    void portalAppeared();

    QDBusConnection m_connection;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    bool m_dark = false;
};

} // namespace platform
