#pragma once
// One worker of a scheduler, living in its worker thread: runs the tasks
// dispatched to it and passes a cancel on to the task it runs.
#include <QObject>

class Task;

class TaskProcessorPrivate : public QObject
{
    Q_OBJECT

public:
    TaskProcessorPrivate();

    // Runs the task when this processor is the one named.
    void onDispatch(TaskProcessorPrivate *processor, Task *task);

signals:
    void cancelled();
    void finished();
};
