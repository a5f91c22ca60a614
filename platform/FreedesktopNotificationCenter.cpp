/*
 * Posts desktop notifications through the session bus's org.freedesktop.Notifications service and
 * tracks what becomes of them. deliver sends Notify and records the id with its user info both in
 * m_delivered and in a StandingNotificationStore keyed by server(), so other processes of the
 * application can see entries they did not post. The server's ActionInvoked and NotificationClosed
 * signals reach every process, and each one takes the stored entry. A watcher on the service's
 * owner clears m_delivered when the server goes away and emits ended for each id it held.
 */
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
    // The defaults describe 8-bit samples in four channels, the layout imageData produces.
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

// Registered as a metatype so that a QVariant holding it can be marshalled as the (iiibiiay)
// structure inside the hints map.
Q_DECLARE_METATYPE(platform::ImageData)

namespace platform {

namespace {

// The field order must match the (iiibiiay) signature, because the structure is read by position.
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
    // Only larger images are shrunk, keeping their aspect; an image twice as wide as tall comes
    // out previewSide wide and half that high, and smaller images keep their size.
    if (image.width() > FreedesktopNotificationCenter::previewSide ||
        image.height() > FreedesktopNotificationCenter::previewSide)
        image = image.scaled(FreedesktopNotificationCenter::previewSide,
                             FreedesktopNotificationCenter::previewSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // This format stores R, G, B, A bytes per pixel, matching four 8-bit channels; rowStride comes
    // from the image because lines may be padded.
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

std::unique_ptr<UserNotificationCenter> UserNotificationCenter::create(const QString &standingFile,
                                                                       QObject *parent)
{
    return std::make_unique<FreedesktopNotificationCenter>(
        QDBusConnection::sessionBus(), std::make_unique<StandingNotificationStore>(standingFile),
        parent);
}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection,
                                                             QObject *parent)
    : FreedesktopNotificationCenter(std::move(connection),
                                    std::make_unique<StandingNotificationStore>(), parent)
{}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(
    QDBusConnection connection, std::unique_ptr<StandingNotificationStore> store, QObject *parent)
    : UserNotificationCenter(parent)
    , m_connection(std::move(connection))
    , m_store(std::move(store))
    , m_serverWatcher(service, m_connection, QDBusServiceWatcher::WatchForOwnerChange)
{
    // Registered even without a connection, before any call, so image hints can always be
    // marshalled.
    qDBusRegisterMetaType<ImageData>();
    if (!m_connection.isConnected())
        return;
    // These subscriptions are by name and signature at run time, matched against the slots'
    // signatures given here.
    m_connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
    connect(&m_serverWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &FreedesktopNotificationCenter::onServerChanged);
    // The bus id together with the server's unique name gives server() a key that differs between
    // sessions and between server instances.
    const QDBusReply<QString> busId = m_connection.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    m_busId = busId.isValid() ? busId.value() : QStringLiteral("unknown-bus");
}

QString FreedesktopNotificationCenter::server() const
{
    // The owner is looked up lazily and cached; onServerChanged keeps the cache current, and an
    // empty cache is asked again on the next call.
    if (m_serverOwner.isEmpty() && m_connection.isConnected() && m_connection.interface()) {
        const QDBusReply<QString> owner = m_connection.interface()->serviceOwner(service);
        if (owner.isValid())
            m_serverOwner = owner.value();
    }
    // For example bus id "abc" and owner ":1.42" give "abc :1.42"; with no server the key is
    // empty.
    return m_serverOwner.isEmpty() ? QString() : m_busId + QLatin1Char(' ') + m_serverOwner;
}

void FreedesktopNotificationCenter::onServerChanged(const QString &, const QString &oldOwner,
                                                    const QString &newOwner)
{
    // When the server quits, newOwner is empty, which clears the cache so that server() asks again
    // later.
    m_serverOwner = newOwner;
    if (oldOwner.isEmpty())
        return; // a server started (perhaps for this process's first notification)
    // The notifications of a server that ended are gone with it.
    const QList<uint> ids = m_delivered.keys();
    m_delivered.clear();
    for (uint id : ids)
        emit ended(id);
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
    // A failed ListActivatableNames call counts as not available.
    return activatable.isValid() && activatable.value().contains(service);
}

uint FreedesktopNotificationCenter::deliver(const UserNotification &notification, uint replaces)
{
    if (!isAvailable())
        return 0;
    // Actions come as key and label pairs: "default" answers a click on the notification itself
    // and reuses the button title as its label, and "show" adds a button only when a title is set.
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
    // Notify's arguments in order: application name, id to replace (0 for a new one), icon,
    // summary, body, actions, hints, and -1 for the server's own timeout.
    call << QStringLiteral("Glimmerfold") << replaces << QString() << notification.title
         << notification.informativeText << actions << hints << int(-1);
    const QDBusReply<uint> reply = m_connection.call(call);
    if (!reply.isValid()) {
        SystemLog::failure(QStringLiteral("Could not post the notification \"%1\": %2")
                               .arg(notification.title, reply.error().message()));
        return 0;
    }
    const uint id = reply.value();
    // The server may answer with a new id instead of reusing `replaces`; the old id is then
    // dropped so it is not tracked twice.
    if (replaces != id)
        m_delivered.remove(replaces);
    m_delivered.insert(id, notification.userInfo);
    // The stored entry carries this connection's unique name, which orphanedNotifications later
    // compares against live bus names.
    m_store->put(server(), {id, m_connection.baseService(), notification.userInfo}, replaces);
    return id;
}

void FreedesktopNotificationCenter::close(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    // The call is sent without waiting; ended is emitted at once, and only for ids this process
    // delivered, so the later NotificationClosed finds nothing left to remove and ended is not
    // emitted twice.
    m_connection.call(call, QDBus::NoBlock);
    if (m_delivered.remove(id))
        emit ended(id);
}

void FreedesktopNotificationCenter::remove(uint id)
{
    // Taking the stored entry first means a click that arrives afterwards activates it in no
    // process.
    m_store->take(server(), id);
    close(id);
}

void FreedesktopNotificationCenter::removeAllDeliveredNotifications()
{
    // Ids from this process and from the store are merged without duplicates, so notifications
    // left by other or ended processes are closed too.
    QList<uint> ids = m_delivered.keys();
    for (const StandingNotificationStore::Entry &entry : m_store->takeAll(server()))
        if (!ids.contains(entry.id))
            ids.append(entry.id);
    for (uint id : std::as_const(ids))
        close(id);
}

QList<uint> FreedesktopNotificationCenter::orphanedNotifications() const
{
    QList<uint> orphans;
    QDBusConnectionInterface *bus = m_connection.isConnected() ? m_connection.interface() : nullptr;
    if (!bus)
        return orphans;
    const QString self = m_connection.baseService();
    for (const StandingNotificationStore::Entry &entry : m_store->entries(server())) {
        // A connection's unique name is never given to another one, so a name without owner
        // means that its process has ended.
        if (entry.owner != self && !m_delivered.contains(entry.id) &&
            (entry.owner.isEmpty() || !bus->isServiceRegistered(entry.owner)))
            orphans.append(entry.id);
    }
    return orphans;
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString &)
{
    // Every process of the application hears the click; the one that takes the entry answers.
    const std::optional<StandingNotificationStore::Entry> entry = m_store->take(server(), id);
    if (entry)
        emit activated(entry->userInfo);
    // Every process drops its own tracking of the id, whether or not it was the one that took the
    // entry.
    if (m_delivered.remove(id))
        emit ended(id);
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint)
{
    // The stored entry is discarded unread, so a closed notification can no longer be activated.
    m_store->take(server(), id);
    if (m_delivered.remove(id))
        emit ended(id);
}

} // namespace platform
