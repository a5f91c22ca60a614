#pragma once

#include "browser/bus/Scheduler.h"

namespace browser {

// Schedules steps as single-shot timers of the main thread's event loop.
class TimerScheduler final : public Scheduler
{
public:
    // The process's scheduler.
    static TimerScheduler &shared();

    void schedule(std::chrono::milliseconds delay, QObject *context,
                  std::function<void()> step) override;
};

} // namespace browser
