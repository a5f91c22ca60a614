#pragma once

#include <QElapsedTimer>

#include <algorithm>

namespace photolibrary {

// Decides which of a fast stream of reports to pass on: the first at once, then at most one per
// interval (one display frame by default, longer while a report is costly to make). The caller
// always passes on the last report of a stream itself, so nothing final is ever dropped. Not
// thread-safe; one per stream.
class DeliveryThrottle
{
public:
    explicit DeliveryThrottle(qint64 intervalNanoseconds = 16'666'667)
        : m_interval(intervalNanoseconds)
    {}

    // True for the first call and whenever the interval has passed since the last true answer.
    bool due()
    {
        if (m_timer.isValid() && m_timer.nsecsElapsed() < std::max(m_interval, m_holdOff))
            return false;
        m_timer.start();
        m_holdOff = 0;
        return true;
    }

    // Stretches the wait until the next true answer to at least `nanoseconds` from the last one.
    void holdOff(qint64 nanoseconds) { m_holdOff = nanoseconds; }

private:
    const qint64 m_interval;
    qint64 m_holdOff = 0;
    QElapsedTimer m_timer;
};

} // namespace photolibrary
