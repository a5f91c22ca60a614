#pragma once

#include "platform/PortalColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <memory>

// The settings interface of xdg-desktop-portal, answering Read for the look with a value the test
// chooses, wrapped in as many variants as it likes (the real portal adds one), or with the
// portal's NotFound error.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    void answer(const QVariant &value, int wraps)
    {
        QMutexLocker lock(&m_mutex);
        m_value = value;
        m_wraps = wraps;
    }

public slots:
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        if (settingNamespace != platform::PortalColorSchemeSource::appearanceNamespace() ||
            key != platform::PortalColorSchemeSource::colorSchemeKey() || !m_value.isValid()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        QVariant value = m_value;
        for (int i = 1; i < m_wraps; ++i)
            value = QVariant::fromValue(QDBusVariant(value));
        return QDBusVariant(value);
    }

private:
    QMutex m_mutex;
    QVariant m_value;
    int m_wraps = 2;
};

// A fake portal on the test's session bus, on a connection of its own and served from a thread of
// its own: the source under test waits for its answer on the main thread.
class PortalOnBus
{
public:
    PortalOnBus(const QVariant &value, int wraps = 2)
        : m_name(QStringLiteral("fake-portal-%1").arg(++s_count))
        , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
        m_portal->answer(value, wraps);
        m_thread.start();
        m_portal->moveToThread(&m_thread);
        QVERIFY(m_connection.registerObject(platform::PortalColorSchemeSource::objectPath(),
                                            m_portal.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(m_connection.registerService(platform::PortalColorSchemeSource::serviceName()));
    }

    ~PortalOnBus()
    {
        m_connection.unregisterService(platform::PortalColorSchemeSource::serviceName());
        m_connection.unregisterObject(platform::PortalColorSchemeSource::objectPath());
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
    }

    void answer(const QVariant &value, int wraps = 2) { m_portal->answer(value, wraps); }

    void emitSettingChanged(const QString &settingNamespace, const QString &key,
                            const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            platform::PortalColorSchemeSource::objectPath(),
            platform::PortalColorSchemeSource::interfaceName(), QStringLiteral("SettingChanged"));
        signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(m_connection.send(signal));
    }

private:
    static inline int s_count = 0;
    QString m_name;
    QDBusConnection m_connection;
    QThread m_thread;
    std::unique_ptr<FakePortal> m_portal = std::make_unique<FakePortal>();
};
