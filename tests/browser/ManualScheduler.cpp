/*
 * Keeps pending steps in an unsorted list, each stamped with its due time and a rising sequence
 * number. Each round of advance takes the earliest, so a step that schedules another one within
 * the target time has it run in the same call.
 */
#include "ManualScheduler.h"

#include <algorithm>

void ManualScheduler::schedule(std::chrono::milliseconds delay, QObject *context,
                               std::function<void()> step)
{
    m_pending.push_back(Pending{m_now + delay, m_nextOrder++, context, std::move(step)});
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds target = m_now + by;
    for (;;) {
        const auto next = std::min_element(
            m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == m_pending.end() || next->due > target)
            break;
        Pending due = std::move(*next);
        m_pending.erase(next);
        // The clock is moved to the step's own due time before the step runs, so a step scheduled
        // from inside it with delay d falls due at that time plus d, not at the target.
        m_now = due.due;
        if (due.context && due.step)
            due.step();
    }
    m_now = target;
}
