/*
 * Implements the scheduler with QTimer::singleShot, whose context object drops the step if that
 * object is destroyed before the timer fires.
 */
#include "browser/bus/TimerScheduler.h"

#include <QTimer>

namespace browser {

TimerScheduler &TimerScheduler::shared()
{
    static TimerScheduler scheduler;
    return scheduler;
}

void TimerScheduler::schedule(std::chrono::milliseconds delay, QObject *context,
                              std::function<void()> step)
{
    QTimer::singleShot(delay, context, std::move(step));
}

} // namespace browser
