#pragma once

#include "browser/bus/Scheduler.h"

#include <QPointer>

#include <vector>

// A scheduler with a clock of its own: steps run only when the test moves the clock past their
// time, so delays are checked exactly and without waiting.
class ManualScheduler final : public browser::Scheduler
{
public:
    void schedule(std::chrono::milliseconds delay, QObject *context,
                  std::function<void()> step) override;

    // Moves the clock forward by `by`, running every step that falls due, earliest first (in the
    // order they were scheduled when due together), including steps scheduled meanwhile. A step
    // whose context is gone is dropped.
    void advance(std::chrono::milliseconds by);
    // Runs what is due now (steps scheduled with delay 0).
    void runDue() { advance(std::chrono::milliseconds(0)); }

    std::chrono::milliseconds now() const { return m_now; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending
    {
        std::chrono::milliseconds due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> step;
    };

    std::vector<Pending> m_pending;
    std::chrono::milliseconds m_now{0};
    quint64 m_nextOrder = 0;
};
