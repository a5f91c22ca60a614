#pragma once

#include "browser/bus/Notification.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace browser {

class NotificationCenter;

// A participant of the browser's event bus: it posts small integer event codes, optionally with one
// object, and subscribes to the codes it handles. The bus is a thin layer over a notification
// centre: code 7 travels as the notification "NotificationBasedActorNotification7", its object in
// the payload under "NotificationObject", the poster as sender.
//
// Main thread only; delivery is synchronous. A participant stops hearing the bus when it is
// destroyed, so a handler never runs on a destroyed object. Not copyable: the bus knows a
// participant by its address.
class NotificationBasedActor
{
public:
    using Handler = std::function<void(const Notification &)>;

    // Posts and subscribes on `center`; the process's default centre unless a test gives its own,
    // which must outlive the participant.
    explicit NotificationBasedActor(NotificationCenter *center = nullptr);
    virtual ~NotificationBasedActor();
    NotificationBasedActor(const NotificationBasedActor &) = delete;
    NotificationBasedActor &operator=(const NotificationBasedActor &) = delete;

    static QString notificationPrefix();
    static QString notificationObjectKey();
    static QString notificationNameForCode(qint32 code);

    // Posts the code with no object: the notification carries no payload at all. Returns after
    // every subscriber's handler has run. An invalid `object` counts as no object.
    void post(qint32 code, const QVariant &object = QVariant());

    // Hears the code from any sender through receiveNotificationCenterNotification().
    void subscribe(qint32 code);
    // Hears the code from any sender through `handler`.
    void subscribe(qint32 code, Handler handler);
    // Stops hearing every code.
    void cancelSubscriptions();

    // Reads the code back from the notification's name and the object from its payload, and calls
    // notification().
    void receiveNotificationCenterNotification(const Notification &notification);

protected:
    // Subscribers override this; the default does nothing. `object` is invalid when none was
    // posted.
    virtual void notification(qint32 code, const QVariant &object);

private:
    NotificationCenter &m_center;
};

} // namespace browser
