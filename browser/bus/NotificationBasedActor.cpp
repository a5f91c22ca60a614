/*
 * Maps integer event codes onto named notifications of a NotificationCenter and back. post()
 * builds the name from the prefix and the code, subscribe() registers this object's address as the
 * observer, and the default handler parses the code out of the name before calling the virtual
 * notification(). The destructor removes every registration, so the centre never calls into a
 * destroyed actor.
 */
#include "browser/bus/NotificationBasedActor.h"

#include "browser/bus/NotificationCenter.h"
#include "browser/commands/IntValue.h"

namespace browser {

NotificationBasedActor::NotificationBasedActor(NotificationCenter *center)
    : m_center(center ? *center : NotificationCenter::defaultCenter())
{}

NotificationBasedActor::~NotificationBasedActor()
{
    cancelSubscriptions();
}

QString NotificationBasedActor::notificationPrefix()
{
    return QStringLiteral("NotificationBasedActorNotification");
}

QString NotificationBasedActor::notificationObjectKey()
{
    return QStringLiteral("NotificationObject");
}

QString NotificationBasedActor::notificationNameForCode(qint32 code)
{
    return notificationPrefix() + QString::number(code);
}

void NotificationBasedActor::post(qint32 code, const QVariant &object)
{
    Notification notification{notificationNameForCode(code), this, std::nullopt};
    if (object.isValid())
        notification.userInfo = QVariantMap{{notificationObjectKey(), object}};
    m_center.post(notification);
}

void NotificationBasedActor::subscribe(qint32 code)
{
    // The lambda holds this, and the destructor's removeObserver keeps the lambda from outliving
    // the actor.
    subscribe(code, [this](const Notification &notification) {
        receiveNotificationCenterNotification(notification);
    });
}

void NotificationBasedActor::subscribe(qint32 code, Handler handler)
{
    m_center.addObserver(this, notificationNameForCode(code), std::move(handler));
}

void NotificationBasedActor::cancelSubscriptions()
{
    m_center.removeObserver(this);
}

void NotificationBasedActor::receiveNotificationCenterNotification(const Notification &notification)
{
    // Example: "NotificationBasedActorNotification11" loses its 34-character prefix and reads as
    // 11.
    const qint32 code = intValue(QStringView(notification.name).mid(notificationPrefix().size()));
    const QVariant object =
        notification.userInfo ? notification.userInfo->value(notificationObjectKey()) : QVariant();
    this->notification(code, object);
}

void NotificationBasedActor::notification(qint32, const QVariant &) {}

} // namespace browser
