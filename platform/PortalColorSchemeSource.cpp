/*
 * Keeps a dark/light flag taken from the desktop portal. The constructor hooks the SettingChanged
 * signal and a watcher for the portal's registration, then reads the value once with a blocking
 * call. Later signals and a portal that registers again update m_dark and emit changed(). Every
 * value read goes through isDarkValue, which unwraps nested variants and accepts only an integer
 * 1.
 */
#include "platform/PortalColorSchemeSource.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMetaType>

namespace platform {

namespace {

// The portal answers Read with the value inside a variant, and some versions wrap it once more.
// Unwraps a few levels; deeper nesting is not an answer we understand.
QVariant unwrapped(QVariant value)
{
    // At most four layers are removed; a value nested deeper stays a QDBusVariant and is then read
    // as light.
    for (int level = 0; level < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++level)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// Only an integer 1 means dark; any other value or type (a string "1" included) means light.
bool isDarkValue(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    // An unsigned 1 reads as dark, an unsigned 2 as light. Bool, double and string values fall to
    // the default case and read as light.
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() == 1;
    default:
        return false;
    }
}

} // namespace

PortalColorSchemeSource::PortalColorSchemeSource(QDBusConnection connection,
                                                 std::chrono::milliseconds timeout)
    : m_connection(std::move(connection))
    , m_timeout(timeout)
{
    // On a disconnected bus there is no hook, no watcher and no read, so the source stays light.
    if (!m_connection.isConnected())
        return;
    m_connection.connect(serviceName(), objectPath(), interfaceName(),
                         QStringLiteral("SettingChanged"), this,
                         SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    m_watcher = std::make_unique<QDBusServiceWatcher>(serviceName(), m_connection,
                                                      QDBusServiceWatcher::WatchForRegistration);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this,
            &PortalColorSchemeSource::portalAppeared);
    // Blocks the main thread for up to m_timeout.
    readColorScheme();
}

// The bus connection drops the signal hook by itself when this object is destroyed.
PortalColorSchemeSource::~PortalColorSchemeSource() = default;

bool PortalColorSchemeSource::prefersDark() const
{
    return m_dark;
}

QString PortalColorSchemeSource::serviceName()
{
    return QStringLiteral("org.freedesktop.portal.Desktop");
}

QString PortalColorSchemeSource::objectPath()
{
    return QStringLiteral("/org/freedesktop/portal/desktop");
}

QString PortalColorSchemeSource::interfaceName()
{
    return QStringLiteral("org.freedesktop.portal.Settings");
}

QString PortalColorSchemeSource::appearanceNamespace()
{
    return QStringLiteral("org.freedesktop.appearance");
}

QString PortalColorSchemeSource::colorSchemeKey()
{
    return QStringLiteral("color-scheme");
}

void PortalColorSchemeSource::onSettingChanged(const QString &settingNamespace, const QString &key,
                                               const QDBusVariant &value)
{
    // SettingChanged carries every portal setting, so only the color scheme is taken.
    if (settingNamespace != appearanceNamespace() || key != colorSchemeKey())
        return;
    m_dark = isDarkValue(value.variant());
    // Emitted even when the value did not change.
    emit changed();
}

void PortalColorSchemeSource::readColorScheme()
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(),
                                                       QStringLiteral("Read"));
    call << appearanceNamespace() << colorSchemeKey();
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, int(m_timeout.count()));
    // An error reply, a timeout or a reply without arguments counts as light.
    m_dark = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
             isDarkValue(reply.arguments().constFirst());
}

void PortalColorSchemeSource::portalAppeared()
{
    // Unlike onSettingChanged, this emits only when the read value differs from the previous one.
    const bool wasDark = m_dark;
    readColorScheme();
    if (m_dark != wasDark)
        emit changed();
}

} // namespace platform
