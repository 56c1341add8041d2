#include "TaskScheduler.h"

#include "Task.h"
#include "TaskDispatcherPrivate.h"
#include "TaskProcessorPrivate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QThread>

TaskDispatcherPrivate::TaskDispatcherPrivate(TaskScheduler *scheduler) : m_scheduler(scheduler) {}

void TaskDispatcherPrivate::onDispatchTasks()
{
    QMutexLocker lock(&m_scheduler->m_mutex);
    if (m_scheduler->m_queue.isEmpty()) {
        if (m_scheduler->m_idle.size() == m_scheduler->m_workerCount && m_scheduler->m_busy) {
            m_scheduler->m_busy = false;
            lock.unlock();
            emit idle();
        }
        return;
    }
    while (!m_scheduler->m_queue.isEmpty() && !m_scheduler->m_idle.isEmpty()) {
        TaskProcessorPrivate *processor = m_scheduler->m_idle.takeFirst();
        Task *task = m_scheduler->m_queue.takeFirst();
        emit dispatch(processor, task);
    }
}

void TaskDispatcherPrivate::onTaskFinished()
{
    if (auto *processor = qobject_cast<TaskProcessorPrivate *>(sender()))
        m_scheduler->m_idle.append(processor);
    onDispatchTasks();
}

TaskProcessorPrivate::TaskProcessorPrivate() = default;

void TaskProcessorPrivate::onDispatch(TaskProcessorPrivate *processor, Task *task)
{
    if (processor != this)
        return;
    const QMetaObject::Connection link =
        connect(this, &TaskProcessorPrivate::cancelled, task, &Task::cancelled, Qt::DirectConnection);
    m_running = true;
    task->run();
    m_running = false;
    disconnect(link);
    emit finished();
    if (m_stopWhenDone)
        thread()->quit();
}

void TaskProcessorPrivate::stop()
{
    if (m_running)
        m_stopWhenDone = true;
    else
        thread()->quit();
}

TaskScheduler::TaskScheduler(int workerCount, QObject *parent) : QObject(parent)
{
    static const int registered = [] {
        qRegisterMetaType<Task *>("Task*");
        qRegisterMetaType<TaskDispatcherPrivate *>("TaskDispatcherPrivate*");
        qRegisterMetaType<TaskProcessorPrivate *>("TaskProcessorPrivate*");
        return 0;
    }();
    Q_UNUSED(registered)
    // With no worker no task would ever run.
    m_workerCount = qMax(1, workerCount == -1 ? QThread::idealThreadCount() : workerCount);

    m_dispatcher = new TaskDispatcherPrivate(this);
    m_dispatcherThread = new QThread(this);
    m_dispatcher->moveToThread(m_dispatcherThread);
    connect(m_dispatcherThread, &QThread::finished, m_dispatcher, &QObject::deleteLater);
    connect(this, &TaskScheduler::dispatchTasks, m_dispatcher, &TaskDispatcherPrivate::onDispatchTasks);

    for (int i = 0; i < m_workerCount; ++i) {
        auto *processor = new TaskProcessorPrivate;
        auto *thread = new QThread(this);
        processor->moveToThread(thread);
        connect(thread, &QThread::finished, processor, &QObject::deleteLater);
        connect(m_dispatcher, &TaskDispatcherPrivate::dispatch, processor, &TaskProcessorPrivate::onDispatch);
        connect(processor, &TaskProcessorPrivate::finished, m_dispatcher, &TaskDispatcherPrivate::onTaskFinished);
        connect(this, &TaskScheduler::cancelTasks, processor, &TaskProcessorPrivate::cancelled);
        m_idle.append(processor);
        m_processors.append(processor);
        m_workerThreads.append(thread);
        thread->start(QThread::InheritPriority);
    }
    m_dispatcherThread->start(QThread::InheritPriority);
}

TaskScheduler::~TaskScheduler()
{
    // Running tasks are told to stop so that the threads can end; each
    // worker ends after its cancel, once its task has returned.
    cancel();
    for (TaskProcessorPrivate *processor : qAsConst(m_processors))
        QMetaObject::invokeMethod(processor, &TaskProcessorPrivate::stop, Qt::QueuedConnection);
    for (QThread *thread : qAsConst(m_workerThreads))
        thread->wait();
    m_dispatcherThread->quit();
    m_dispatcherThread->wait();
}

TaskScheduler *TaskScheduler::instance()
{
    static TaskScheduler scheduler;
    return &scheduler;
}

void TaskScheduler::addTask(Task *task)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.append(task);
        m_busy = true;
    }
    emit dispatchTasks();
}

void TaskScheduler::wait()
{
    // A loop of its own per call, so a wait nested in a handler of an
    // outer wait works too; an idle notice left from an earlier batch only
    // ends one turn.
    for (;;) {
        while (isBusy()) {
            QEventLoop loop;
            connect(m_dispatcher, &TaskDispatcherPrivate::idle, &loop, &QEventLoop::quit);
            if (!isBusy())
                break;
            loop.exec();
        }
        // Once the scheduler is idle every task's finished notice to this
        // thread has been posted, though not all delivered: deliver them, as
        // they belong to the batch, and wait again if a handler added work.
        QCoreApplication::sendPostedEvents();
        if (!isBusy())
            return;
    }
}

void TaskScheduler::cancel()
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
    }
    emit cancelTasks();
    // With the queue empty the dispatcher must look again, or a scheduler
    // whose running tasks had already ended would stay busy.
    emit dispatchTasks();
}

bool TaskScheduler::isBusy()
{
    QMutexLocker lock(&m_mutex);
    return m_busy;
}
