#include "platform/FreedesktopNotificationCenter.h"

#include "platform/SystemLog.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// The "image-data" hint: raw pixels as (iiibiiay).
struct ImageData
{
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray pixels;
};

} // namespace

} // namespace platform

Q_DECLARE_METATYPE(platform::ImageData)

namespace platform {

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const ImageData &image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha
             << image.bitsPerSample << image.channels << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ImageData &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >>
        image.bitsPerSample >> image.channels >> image.pixels;
    argument.endStructure();
    return argument;
}

ImageData imageData(const QImage &source)
{
    QImage image = source;
    if (image.width() > FreedesktopNotificationCenter::previewSide ||
        image.height() > FreedesktopNotificationCenter::previewSide)
        image = image.scaled(FreedesktopNotificationCenter::previewSide,
                             FreedesktopNotificationCenter::previewSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGBA8888);
    ImageData data;
    data.width = image.width();
    data.height = image.height();
    data.rowStride = int(image.bytesPerLine());
    data.hasAlpha = true;
    data.pixels =
        QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    return data;
}

} // namespace

std::unique_ptr<UserNotificationCenter> UserNotificationCenter::create(QObject *parent)
{
    return std::make_unique<FreedesktopNotificationCenter>(QDBusConnection::sessionBus(), parent);
}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection,
                                                             QObject *parent)
    : UserNotificationCenter(parent)
    , m_connection(std::move(connection))
{
    qDBusRegisterMetaType<ImageData>();
    if (!m_connection.isConnected())
        return;
    m_connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
}

bool FreedesktopNotificationCenter::isAvailable() const
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return false;
    if (m_connection.interface()->isServiceRegistered(service))
        return true;
    // A server that the bus starts on demand counts as well.
    const QDBusReply<QStringList> activatable = m_connection.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.isValid() && activatable.value().contains(service);
}

bool FreedesktopNotificationCenter::deliver(const UserNotification &notification)
{
    if (!isAvailable())
        return false;
    QStringList actions{QStringLiteral("default"), notification.actionButtonTitle};
    if (!notification.actionButtonTitle.isEmpty())
        actions << QStringLiteral("show") << notification.actionButtonTitle;
    QVariantMap hints;
    if (!notification.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), notification.desktopEntry);
    if (!notification.contentImage.isNull())
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(imageData(notification.contentImage)));

    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << QStringLiteral("Glimmerfold") << uint(0) << QString() << notification.title
         << notification.informativeText << actions << hints << int(-1);
    const QDBusReply<uint> reply = m_connection.call(call);
    if (!reply.isValid()) {
        SystemLog::failure(QStringLiteral("Could not post the notification \"%1\": %2")
                               .arg(notification.title, reply.error().message()));
        return false;
    }
    m_delivered.insert(reply.value(), notification.userInfo);
    return true;
}

void FreedesktopNotificationCenter::removeAllDeliveredNotifications()
{
    const QList<uint> ids = m_delivered.keys();
    m_delivered.clear();
    for (uint id : ids) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                           QStringLiteral("CloseNotification"));
        call << id;
        m_connection.call(call, QDBus::NoBlock);
    }
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString &)
{
    const auto it = m_delivered.constFind(id);
    if (it == m_delivered.constEnd())
        return;
    // A copy: the receiver removes the delivered notifications, this one included.
    const QVariantMap userInfo = *it;
    emit activated(userInfo);
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint)
{
    m_delivered.remove(id);
}

} // namespace platform
