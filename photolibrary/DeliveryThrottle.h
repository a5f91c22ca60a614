#pragma once

#include <QElapsedTimer>

namespace photolibrary {

// Decides which of a fast stream of reports to pass on: the first at once, then at most one per
// interval (one display frame by default). The caller always passes on the last report of a
// stream itself, so nothing final is ever dropped. Not thread-safe; one per stream.
class DeliveryThrottle
{
public:
    explicit DeliveryThrottle(qint64 intervalNanoseconds = 16'666'667)
        : m_interval(intervalNanoseconds)
    {}

    // True for the first call and whenever the interval has passed since the last true answer.
    bool due()
    {
        if (m_timer.isValid() && m_timer.nsecsElapsed() < m_interval)
            return false;
        m_timer.start();
        return true;
    }

private:
    const qint64 m_interval;
    QElapsedTimer m_timer;
};

} // namespace photolibrary
