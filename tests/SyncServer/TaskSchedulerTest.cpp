/*
 * Tests the order, cancelling, waiting and shutdown of the task scheduler with fake tasks that run
 * on its worker threads. A fake task notes its key in a mutex-guarded journal when it starts and,
 * if it blocks, again when it is cancelled. A semaphore tells the test thread that a task is
 * really running before the test cancels or destroys the scheduler. Tasks are handed over as bare
 * pointers, so each test keeps them and their journal alive until wait has returned or the
 * scheduler is gone.
 */
#include "Task.h"
#include "TaskScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Records start order; optionally blocks until released or cancelled.
struct Journal
{
    // Guards both lists, since several workers may write at once. The tests read without it only
    // after wait has returned or the scheduler has been destroyed.
    QMutex mutex;
    QStringList started;
    QStringList cancelled;
    void start(const QString &key)
    {
        QMutexLocker lock(&mutex);
        started << key;
    }
    void cancel(const QString &key)
    {
        QMutexLocker lock(&mutex);
        cancelled << key;
    }
};

class FakeTask : public Task
{
public:
    // busyMs: work done after telling that it runs, before it waits.
    FakeTask(const QString &key, Journal *journal, bool blocking, QSemaphore *running = nullptr, int busyMs = 0)
        : m_journal(journal), m_blocking(blocking), m_running(running), m_busyMs(busyMs)
    {
        setKey(key);
    }
    void run() override
    {
        m_journal->start(key());
        // Written on the worker and read by a test after wait, to show which thread ran the task.
        m_worker = QThread::currentThread();
        if (m_blocking) {
            // Waits like a network task: in a local loop until cancelled.
            QEventLoop loop;
            // The loop belongs to the worker thread. A cancel emitted on another thread is
            // therefore queued for it and still takes effect in exec, even if it came during the
            // sleep below.
            connect(this, &Task::cancelled, &loop, &QEventLoop::quit);
            // Without a context object this runs directly on the thread that emits the signal,
            // which is why the journal needs its lock here too.
            connect(this, &Task::cancelled, [this] { m_journal->cancel(key()); });
            // Ends the loop after 20 seconds if no cancel comes, so that a failing test does not
            // hang for good.
            QTimer safety;
            safety.setSingleShot(true);
            connect(&safety, &QTimer::timeout, &loop, &QEventLoop::quit);
            safety.start(20000);
            // Released only after the connections are made, so a test that has acquired it can
            // cancel without the signal going unheard.
            if (m_running)
                m_running->release();
            QThread::msleep(m_busyMs);
            loop.exec();
        }
        emit finished();
    }
    QThread *worker() const { return m_worker; }

private:
    Journal *m_journal;
    bool m_blocking;
    QSemaphore *m_running;
    int m_busyMs;
    QThread *m_worker = nullptr;
};

// Passes by returning at all: a wait that needed a task's end to wake it would hang here, before
// or after an empty cancel.
TEST(TaskScheduler, WaitWithNothingQueuedReturnsAtOnce)
{
    TaskScheduler scheduler(2);
    EXPECT_FALSE(scheduler.isBusy());
    scheduler.wait();
    scheduler.cancel();
    scheduler.wait();
    EXPECT_FALSE(scheduler.isBusy());
}

TEST(TaskScheduler, WorkerCountDefaultsToProcessorsAndIsAtLeastOne)
{
    struct Case
    {
        // Only -1 asks for the processor count, while 0 and -5 are raised to 1. The task run for
        // each case shows that the workers really exist.
        int asked;
        int expected;
    } cases[] = {{-1, qMax(1, QThread::idealThreadCount())}, {0, 1}, {-5, 1}, {3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        TaskScheduler scheduler(c.asked);
        EXPECT_EQ(scheduler.workerCount(), c.expected);
        Journal journal;
        FakeTask task("t", &journal, false);
        scheduler.addTask(&task);
        scheduler.wait();
        EXPECT_EQ(journal.started, QStringList{"t"});
    }
}

TEST(TaskScheduler, MoreTasksThanWorkersStartInOrderOfAdding)
{
    // A single worker makes the start order predictable. With more, tasks taken in order could
    // still write to the journal in another order.
    TaskScheduler scheduler(1);
    Journal journal;
    std::vector<std::unique_ptr<FakeTask>> tasks;
    QStringList expected;
    QStringList finishedOrder;
    for (int i = 0; i < 12; ++i) {
        tasks.push_back(std::make_unique<FakeTask>(QString::number(i), &journal, false));
        FakeTask *t = tasks.back().get();
        // With the task as context, the notice runs in the thread that the task belongs to.
        QObject::connect(t, &Task::finished, t, [&finishedOrder, t] { finishedOrder << t->key(); });
        expected << QString::number(i);
        scheduler.addTask(t);
    }
    scheduler.wait();
    EXPECT_EQ(journal.started, expected);
    // Every notice of the batch arrives before the wait ends.
    EXPECT_EQ(finishedOrder, expected);
    EXPECT_FALSE(scheduler.isBusy());
    for (auto &t : tasks)
        EXPECT_NE(t->worker(), QThread::currentThread());
}

TEST(TaskScheduler, CancelDropsTheQueuedAndStopsTheRunning)
{
    // What the tasks use outlives the scheduler, which stops them first
    // when the test ends early.
    Journal journal;
    QSemaphore running;
    std::vector<std::unique_ptr<FakeTask>> tasks;
    TaskScheduler scheduler(2);
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(std::make_unique<FakeTask>(QString::number(i), &journal, true, &running));
        scheduler.addTask(tasks.back().get());
    }
    // Both workers now hold a blocking task and cannot take another, so the other three of the
    // five are still queued.
    ASSERT_TRUE(running.tryAcquire(2, 10000));
    // Counted on the workers' threads, both at once.
    std::atomic<int> finished{0};
    for (auto &t : tasks)
        QObject::connect(t.get(), &Task::finished, [&finished] { ++finished; });
    QElapsedTimer clock;
    clock.start();
    scheduler.cancel();
    scheduler.wait();
    // The limit lies below the 20 second safety timer, so tasks ended by that timer instead of the
    // cancel would fail here.
    EXPECT_LT(clock.elapsed(), 10000);
    journal.mutex.lock();
    QStringList started = journal.started;
    QStringList cancelled = journal.cancelled;
    journal.mutex.unlock();
    // The two workers may write their entries in either order, so the lists are sorted before
    // comparing.
    started.sort();
    cancelled.sort();
    EXPECT_EQ(started, (QStringList{"0", "1"}));
    EXPECT_EQ(cancelled, started);
    // Delivers what is still queued for this thread before counting. The count of 2 shows that the
    // three dropped tasks reported no finish.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_FALSE(scheduler.isBusy());

    // The scheduler takes new work after a cancel.
    Journal again;
    FakeTask next("n", &again, false);
    scheduler.addTask(&next);
    scheduler.wait();
    EXPECT_EQ(again.started, QStringList{"n"});
}

TEST(TaskScheduler, ATaskRunningWhenTheSchedulerGoesEndsOnItsCancel)
{
    Journal journal;
    QSemaphore running;
    // Still busy when the scheduler goes: its wait comes after the end
    // began, and must still see the cancel rather than end unasked.
    FakeTask task("busy", &journal, true, &running, 300);
    {
        // Leaving this block destroys the scheduler while the task is in its 300 ms sleep. Without
        // a cancel from there, the task would run until its safety timer and the journal would
        // show none.
        TaskScheduler scheduler(1);
        scheduler.addTask(&task);
        ASSERT_TRUE(running.tryAcquire(1, 10000));
    }
    EXPECT_EQ(journal.cancelled, QStringList{"busy"});
}

TEST(TaskScheduler, ATaskAddedDuringTheWaitJoinsTheBatch)
{
    TaskScheduler scheduler(2);
    Journal journal;
    FakeTask first("first", &journal, false);
    FakeTask second("second", &journal, false);
    bool secondFinished = false;
    // The second task is added from the first one's finish notice, when the batch could already
    // look complete. The wait must go on until the second one's notice has arrived as well.
    QObject::connect(&first, &Task::finished, &first, [&] { scheduler.addTask(&second); });
    QObject::connect(&second, &Task::finished, &second, [&] { secondFinished = true; });
    scheduler.addTask(&first);
    scheduler.wait();
    EXPECT_TRUE(secondFinished);
    EXPECT_EQ(journal.started, (QStringList{"first", "second"}));
}

TEST(TaskScheduler, AStaleIdleNoticeDoesNotEndALaterWait)
{
    Journal journal;
    FakeTask quick("quick", &journal, false);
    QSemaphore running;
    FakeTask slow("slow", &journal, true, &running);
    TaskScheduler scheduler(1);
    scheduler.addTask(&quick);
    // Let the batch end on the workers without delivering its idle notice.
    for (int i = 0; i < 2000 && scheduler.isBusy(); ++i)
        QThread::msleep(5);
    ASSERT_FALSE(scheduler.isBusy());

    std::atomic<bool> cancelled{false};
    scheduler.addTask(&slow);
    // Cancelled from the waiting loop once the task runs, however long the
    // workers take to start it: a wait that a stale notice ends never
    // cancels.
    QTimer poll;
    // The timer can fire only while wait runs this thread's event loop. tryAcquire returns at
    // once, so a task that has not started yet just leaves the check to the next tick.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!running.tryAcquire())
            return;
        poll.stop();
        cancelled = true;
        scheduler.cancel();
    });
    poll.start(20);
    scheduler.wait();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(journal.started, (QStringList{"quick", "slow"}));
}

TEST(TaskScheduler, ADispatchRunsOnOneWorkerOnly)
{
    TaskScheduler scheduler(4);
    Journal journal;
    std::vector<std::unique_ptr<FakeTask>> tasks;
    for (int i = 0; i < 40; ++i) {
        tasks.push_back(std::make_unique<FakeTask>(QString::number(i), &journal, false));
        scheduler.addTask(tasks.back().get());
    }
    scheduler.wait();
    // The two checks belong together: one task run twice and another dropped would still give 40
    // starts, but only 39 different keys.
    EXPECT_EQ(journal.started.size(), 40);
    EXPECT_EQ(QSet<QString>(journal.started.begin(), journal.started.end()).size(), 40);
}

} // namespace
