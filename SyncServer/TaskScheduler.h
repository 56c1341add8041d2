#pragma once
// Runs tasks on worker threads while the thread that owns the scheduler
// waits in a local event loop. A dispatcher thread pairs queued tasks with
// idle workers in the order they were added; one mutex guards the queue.
#include <QList>
#include <QMutex>
#include <QObject>

class QThread;
class Task;
class TaskDispatcherPrivate;
class TaskProcessorPrivate;

class TaskScheduler : public QObject
{
    Q_OBJECT

public:
    // workerCount -1: one worker per logical processor; at least one.
    explicit TaskScheduler(int workerCount = -1, QObject *parent = nullptr);
    ~TaskScheduler() override;

    static TaskScheduler *instance();

    int workerCount() const { return m_workerCount; }

    // Queues the task (not twice); callable from the owner's thread at any time.
    void addTask(Task *task);
    // Processes the owner thread's events until every queued task has run.
    void wait();
    // Drops the queued tasks (they are neither run nor deleted) and tells
    // the running ones to stop (their cancelled()).
    void cancel();
    bool isBusy();

signals:
    void cancelTasks();
    void dispatchTasks();

private:
    friend class TaskDispatcherPrivate;

    QMutex m_mutex;
    int m_workerCount = 1;
    QList<Task *> m_queue;
    QThread *m_dispatcherThread = nullptr;
    QList<QThread *> m_workerThreads;
    // One per worker thread; each deletes itself when its thread ends.
    QList<TaskProcessorPrivate *> m_processors;
    TaskDispatcherPrivate *m_dispatcher = nullptr;
    // Touched only by the dispatcher thread after construction.
    QList<TaskProcessorPrivate *> m_idle;
    bool m_busy = false;
};
