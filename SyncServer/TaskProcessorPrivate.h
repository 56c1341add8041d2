#pragma once
// One worker of a scheduler, living in its worker thread: runs the tasks
// dispatched to it, passes a cancel on to the task it runs and ends its
// thread when told to, after the task it runs has returned.
#include <QObject>

class Task;

class TaskProcessorPrivate : public QObject
{
    Q_OBJECT

public:
    TaskProcessorPrivate();

    // Runs the task when this processor is the one named.
    void onDispatch(TaskProcessorPrivate *processor, Task *task);
    // Ends the thread's event loop now, or once the running task returns:
    // ending it under a task would also end the task's own wait, before
    // the task saw its cancel.
    void stop();

signals:
    void cancelled();
    void finished();

private:
    // Touched only by the worker thread.
    bool m_running = false;
    bool m_stopWhenDone = false;
};
