#pragma once

#include <chrono>
#include <functional>

class QObject;

namespace browser {

// Runs a step later on the main thread; tests replace it with a clock of their own.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    // Runs `step` on the main thread once `delay` has passed (a delay of 0: from the event loop,
    // after the current work), unless `context` is destroyed first. Main thread only.
    virtual void schedule(std::chrono::milliseconds delay, QObject *context,
                          std::function<void()> step) = 0;
};

} // namespace browser
