/*
 * Runs queued tasks on one worker thread and batches the results bound for the main thread. The
 * worker takes tasks from m_tasks under m_mutex, and m_changed wakes both the worker and callers
 * of deliverAndWait. Main-thread steps gather in m_mainThreadSteps, and post or
 * flushMainThreadSteps queues a drain call on m_mainThreadContext. m_drainPosted keeps at most one
 * such call pending at a time.
 */
#include "photolibrary/WorkQueue.h"

#include <QMetaObject>
#include <QObject>

#include <pthread.h>
#include <utility>

namespace photolibrary {

WorkQueue::WorkQueue(const QString &label)
    : m_label(label)
    , m_mainThreadContext(std::make_unique<QObject>())
{
    // Started in the body, so every member is already initialised when run() begins.
    m_thread = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; the end of the label is the telling part.
    pthread_setname_np(m_thread.native_handle(), label.right(15).toUtf8().constData());
}

WorkQueue::~WorkQueue()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the worker's wait predicate and deliverAndWait both see it; from
        // here on, enqueue drops new tasks.
        m_stopping = true;
        m_tasks.clear();
    }
    m_changed.notify_all();
    // Waits for the task in progress, if any, to finish.
    m_thread.join();
}

void WorkQueue::enqueue(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_tasks.push_back(std::move(task));
    }
    m_changed.notify_all();
}

bool WorkQueue::isCurrentThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void WorkQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            // Stopping wins over pending tasks, so tasks still queued at destruction never run.
            m_changed.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs without the lock, so the task may call enqueue, deliver or deliverAndWait.
        task();
        // Steps that gathered during the task and were not yet posted go out now, without waiting
        // for a 16 ms window.
        flushMainThreadSteps();
    }
}

void WorkQueue::post(std::function<void()> step, bool urgent)
{
    constexpr std::chrono::milliseconds gatherAtMost{16};
    constexpr size_t gatherAtMostSteps = 256;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_mainThreadSteps.push_back(std::move(step));
        const auto now = std::chrono::steady_clock::now();
        // Example: the 10th step, arriving 5 ms after the last wake and not urgent, only waits in
        // the deque. It goes out with the 256th step, with a step 16 ms after the last wake, or
        // when the task ends.
        if (!m_drainPosted && (urgent || m_mainThreadSteps.size() >= gatherAtMostSteps ||
                               now - m_lastWake >= gatherAtMost)) {
            m_drainPosted = true;
            m_lastWake = now;
            wake = true;
        }
    }
    if (wake)
        QMetaObject::invokeMethod(
            m_mainThreadContext.get(), [this] { drainMainThreadSteps(); }, Qt::QueuedConnection);
}

void WorkQueue::flushMainThreadSteps()
{
    {
        std::lock_guard lock(m_mutex);
        // A drain call already pending picks these steps up as well.
        if (m_drainPosted || m_mainThreadSteps.empty())
            return;
        m_drainPosted = true;
        m_lastWake = std::chrono::steady_clock::now();
    }
    QMetaObject::invokeMethod(
        m_mainThreadContext.get(), [this] { drainMainThreadSteps(); }, Qt::QueuedConnection);
}

void WorkQueue::drainMainThreadSteps()
{
    for (;;) {
        std::function<void()> step;
        {
            std::lock_guard lock(m_mutex);
            // The flag is cleared under the same lock as the empty check. A racing post therefore
            // either sees it set and its step is drained here, or sees it clear and posts a new
            // call.
            if (m_mainThreadSteps.empty()) {
                m_drainPosted = false;
                return;
            }
            step = std::move(m_mainThreadSteps.front());
            m_mainThreadSteps.pop_front();
        }
        // Runs without the lock, so a step may post further steps or enqueue tasks.
        step();
    }
}

void WorkQueue::deliver(std::function<void()> step)
{
    post(std::move(step), false);
}

void WorkQueue::deliverAndWait(std::function<void()> step)
{
    struct Handshake
    {
        bool done = false;
    };
    // Shared, so the flag stays alive for the step even when the wait below ends early because the
    // queue is stopping.
    auto handshake = std::make_shared<Handshake>();
    post(
        [this, handshake, step = std::move(step)] {
            step();
            {
                std::lock_guard lock(m_mutex);
                handshake->done = true;
            }
            m_changed.notify_all();
        },
        true);
    std::unique_lock lock(m_mutex);
    // Also ends when the queue stops, so a destructor running on the main thread does not deadlock
    // with this wait; in that case the step may never have run.
    m_changed.wait(lock, [&] { return handshake->done || m_stopping; });
}

} // namespace photolibrary
