/*
 * Runs the action at most once per frame interval: a request while one is pending is dropped, and
 * flush() runs a pending one at once.
 */
#include "browser/mainwindow/ReloadCoalescer.h"

#include <algorithm>

namespace browser {

ReloadCoalescer::ReloadCoalescer(std::function<void()> action, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReloadCoalescer::run);
}

void ReloadCoalescer::request()
{
    if (m_timer.isActive())
        return;
    const qint64 elapsed =
        m_sinceLastRun.isValid() ? m_sinceLastRun.elapsed() : qint64(frameMilliseconds());
    // Example: with a 16 ms frame and the last run 5 ms ago, the action waits 11 ms; before any
    // run, or 16 ms or more after one, it waits 0.
    m_timer.start(int(std::max<qint64>(0, frameMilliseconds() - elapsed)));
}

void ReloadCoalescer::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    run();
}

void ReloadCoalescer::run()
{
    m_sinceLastRun.start();
    m_action();
}

} // namespace browser
