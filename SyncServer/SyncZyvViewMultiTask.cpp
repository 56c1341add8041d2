/*
 * Groups subtasks so that the server sees a single task: it owns and deletes them, and the error
 * text of a failed one becomes its own.
 */
#include "SyncZyvViewMultiTask.h"

namespace SyncZYVViewSpace {

SyncZyvViewMultiTask::SyncZyvViewMultiTask(SyncZyvViewServer *server, const QString &name)
    : SyncZyvViewTask(server, name)
{
}

SyncZyvViewMultiTask::~SyncZyvViewMultiTask()
{
    qDeleteAll(m_tasks);
}

bool SyncZyvViewMultiTask::RunTask()
{
    m_errorText.clear();
    for (SyncZyvViewTask *task : qAsConst(m_tasks)) {
        if (!task->RunTask()) {
            m_errorText = task->errorText();
            return false;
        }
    }
    return true;
}

} // namespace SyncZYVViewSpace
