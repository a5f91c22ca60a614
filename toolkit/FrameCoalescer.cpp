/*
 * Collapses repeated requests into one run of the action on a single-shot timer, spaced a frame
 * after the last run; flush runs a pending one at once.
 */
#include "toolkit/FrameCoalescer.h"

#include <algorithm>

namespace toolkit {

FrameCoalescer::FrameCoalescer(std::function<void()> action, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameCoalescer::run);
}

void FrameCoalescer::request()
{
    if (m_timer.isActive())
        return;
    const qint64 elapsed =
        m_sinceLastRun.isValid() ? m_sinceLastRun.elapsed() : qint64(frameMilliseconds());
    // Before any run the wait is 0; 5 ms after one, it is 11 ms.
    m_timer.start(int(std::max<qint64>(0, frameMilliseconds() - elapsed)));
}

void FrameCoalescer::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    run();
}

void FrameCoalescer::run()
{
    m_sinceLastRun.start();
    m_action();
}

} // namespace toolkit
