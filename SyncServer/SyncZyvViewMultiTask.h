#pragma once
// Subtasks of the integration pull run in order; the first failure stops them.
#include "SyncZyvViewTask.h"

#include <QList>

namespace SyncZYVViewSpace {

class SyncZyvViewMultiTask : public SyncZyvViewTask
{
    Q_OBJECT

public:
    SyncZyvViewMultiTask(SyncZyvViewServer *server, const QString &name);
    ~SyncZyvViewMultiTask() override;
    bool RunTask() override;
    void addTask(SyncZyvViewTask *task) { m_tasks.append(task); }
    const QList<SyncZyvViewTask *> &tasks() const { return m_tasks; }

private:
    QList<SyncZyvViewTask *> m_tasks;
};

} // namespace SyncZYVViewSpace
