/*
 * Tests for photolibrary::WorkQueue. Enqueued tasks run in order on a single worker thread, and
 * deliver and deliverAndWait hand closures to the main thread in the order given. Destroying the
 * queue releases a task blocked in deliverAndWait and drops the tasks queued behind it.
 */
#include "photolibrary/WorkQueue.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <set>
#include <thread>

using photolibrary::WorkQueue;

class TestWorkQueue : public QObject
{
    Q_OBJECT

private slots:
    void tasksRunInOrderOnOneThread();
    void deliveriesKeepTheirOrder();
    void destroyingReleasesAWaitingTask();
};

void TestWorkQueue::tasksRunInOrderOnOneThread()
{
    WorkQueue queue(QStringLiteral("test.queue"));
    std::vector<int> order;
    std::set<std::thread::id> threads;
    QSemaphore done;
    for (int i = 0; i < 100; ++i) {
        // Everything is captured by reference. order and threads are touched only by the worker,
        // and done is released after the last task, so the main thread reads them only afterwards.
        queue.enqueue([&, i] {
            QVERIFY(queue.isCurrentThread());
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
            if (i == 99)
                done.release();
        });
    }
    QVERIFY(done.tryAcquire(1, 10000));
    QCOMPARE(order.size(), size_t(100));
    QVERIFY(std::is_sorted(order.begin(), order.end()));
    // A single thread id across 100 tasks shows they all ran on one thread, and that thread is not
    // the main one.
    QCOMPARE(threads.size(), size_t(1));
    QVERIFY(!queue.isCurrentThread());
}

void TestWorkQueue::deliveriesKeepTheirOrder()
{
    WorkQueue queue(QStringLiteral("test.queue"));
    QStringList seen;
    std::atomic_bool mainThreadOnly = true;
    queue.enqueue([&] {
        for (int i = 0; i < 1000; ++i) {
            const auto step = [&, i] {
                mainThreadOnly = mainThreadOnly &&
                                 QThread::currentThread() == QCoreApplication::instance()->thread();
                seen << QString::number(i);
            };
            // Every hundredth step waits. When deliverAndWait returns, all earlier deliveries must
            // have run, so seen holds exactly i + 1 entries. Otherwise a marker is appended and
            // the final comparison fails.
            if (i % 100 == 99)
                queue.deliverAndWait(step); // the main thread has run everything before it, too
            else
                queue.deliver(step);
            if (i % 100 == 99 && seen.size() != i + 1)
                seen << QStringLiteral("out of order");
        }
    });
    // QTRY_COMPARE spins the main event loop, which is where the delivered closures run.
    QTRY_COMPARE(seen.size(), 1000);
    QVERIFY(mainThreadOnly);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(seen.at(i), QString::number(i));
}

void TestWorkQueue::destroyingReleasesAWaitingTask()
{
    std::atomic_bool taskEnded = false;
    {
        WorkQueue queue(QStringLiteral("test.queue"));
        QSemaphore started;
        queue.enqueue([&] {
            started.release();
            queue.deliverAndWait(
                [] {}); // the main thread never runs it: it is destroying the queue
            taskEnded = true;
        });
        // This task must never run, because the queue is destroyed while the first task is still
        // going.
        queue.enqueue([&] { QFAIL("a task queued behind the running one is dropped"); });
        QVERIFY(started.tryAcquire(1, 10000));
    }
    // The waiting task got past deliverAndWait, so destruction did not leave it blocked.
    QVERIFY(taskEnded);
}

QTEST_GUILESS_MAIN(TestWorkQueue)
#include "tst_workqueue.moc"
