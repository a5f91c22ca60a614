#include "browser/bus/NotificationCenter.h"

#include <vector>

namespace browser {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void *observer, const QString &name, Handler handler)
{
    m_registrations.emplace(m_nextId++, Registration{observer, name, std::move(handler)});
}

void NotificationCenter::removeObserver(const void *observer)
{
    std::erase_if(m_registrations,
                  [observer](const auto &entry) { return entry.second.observer == observer; });
}

void NotificationCenter::post(const Notification &notification)
{
    // Decide who hears this post before calling anyone, then look each one up again right before
    // its call: a handler may remove (or destroy) a later observer, or add new ones.
    std::vector<quint64> recipients;
    for (const auto &[id, registration] : m_registrations) {
        if (registration.name == notification.name)
            recipients.push_back(id);
    }
    for (const quint64 id : recipients) {
        const auto found = m_registrations.find(id);
        if (found == m_registrations.end())
            continue;
        // A copy, because the handler may remove its own registration while it runs.
        const Handler handler = found->second.handler;
        if (handler)
            handler(notification);
    }
}

int NotificationCenter::observationCount(const void *observer) const
{
    int count = 0;
    for (const auto &entry : m_registrations) {
        if (!observer || entry.second.observer == observer)
            ++count;
    }
    return count;
}

} // namespace browser
