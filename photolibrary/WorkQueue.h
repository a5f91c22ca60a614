#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace photolibrary {

// A serial work queue: one worker thread that runs tasks one at a time, in the order they were
// queued, and hands results to the main thread. Create and destroy it on the main thread.
//
// Destruction lets the running task finish, drops the tasks still waiting, and releases a task
// that waits for the main thread, so it never deadlocks against a main thread that is tearing
// the queue down.
class WorkQueue
{
public:
    explicit WorkQueue(const QString &label);
    ~WorkQueue();
    WorkQueue(const WorkQueue &) = delete;
    WorkQueue &operator=(const WorkQueue &) = delete;

    const QString &label() const { return m_label; }

    // Queues a task. Any thread.
    void enqueue(std::function<void()> task);
    // True on the queue's own thread.
    bool isCurrentThread() const;

    // From a task: runs `step` on the main thread and goes on at once.
    void deliver(std::function<void()> step);
    // From a task: runs `step` on the main thread and waits until it has run. The main thread must
    // therefore never wait for this queue.
    void deliverAndWait(std::function<void()> step);

private:
    void run();
    void post(std::function<void()> step, bool urgent);
    void flushMainThreadSteps();
    void drainMainThreadSteps();

    QString m_label;
    std::unique_ptr<QObject> m_mainThreadContext;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    // Steps for the main thread, run in order. One posted event drains all that have gathered:
    // a burst of progress reports wakes the main thread every few milliseconds, not once each.
    // Steps that a task waits for, and those left when a task ends, go out at once.
    std::deque<std::function<void()>> m_mainThreadSteps;
    bool m_drainPosted = false;
    std::chrono::steady_clock::time_point m_lastWake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace photolibrary
