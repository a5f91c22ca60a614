#pragma once

#include "browser/bus/Notification.h"

#include <QString>

#include <functional>
#include <map>

namespace browser {

// The process's in-process notification centre: observers register a handler for a notification
// name, and a post calls every matching handler synchronously, in the order of registration,
// before it returns.
//
// Main thread only. Handlers may post, register and remove observers while a post is delivered:
// an observer removed during a delivery is not called afterwards in it, and an observer added
// during a delivery first hears the next post. Observers are identified by address and must remove
// themselves before they are destroyed.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // The process's centre, created on first use and kept until the process ends.
    static NotificationCenter &defaultCenter();

    // Registers `handler` for notifications called `name` from any sender. Registering the same
    // observer twice for one name calls it twice per post.
    void addObserver(const void *observer, const QString &name, Handler handler);
    // Removes every registration of `observer`.
    void removeObserver(const void *observer);

    void post(const Notification &notification);

    // The number of registrations of `observer` (of all of them when it is null).
    int observationCount(const void *observer = nullptr) const;

private:
    struct Registration
    {
        const void *observer;
        QString name;
        Handler handler;
    };

    // Keyed by a registration number that only grows, so iteration follows registration order.
    std::map<quint64, Registration> m_registrations;
    quint64 m_nextId = 0;
};

} // namespace browser
