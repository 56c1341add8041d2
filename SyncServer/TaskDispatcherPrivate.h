#pragma once
// The scheduler's dispatcher: lives in its own thread and hands queued
// tasks to idle processors.
#include <QObject>

class Task;
class TaskProcessorPrivate;
class TaskScheduler;

class TaskDispatcherPrivate : public QObject
{
    Q_OBJECT

public:
    explicit TaskDispatcherPrivate(TaskScheduler *scheduler);

signals:
    void dispatch(TaskProcessorPrivate *processor, Task *task);
    void idle();

public slots:
    void onDispatchTasks();
    void onTaskFinished();

private:
    TaskScheduler *m_scheduler;
};
