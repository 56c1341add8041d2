/*
 * Sends one request as a GET once the base task agrees to run, then leaves the judgement of
 * status, error text and body to finished().
 */
#include "SyncZyvViewGetTask.h"

#include "SyncZyvViewServer.h"

namespace SyncZYVViewSpace {

SyncZyvViewGetTask::SyncZyvViewGetTask(SyncZyvViewServer *server, const QString &url, const QString &name)
    : SyncZyvViewTask(server, name), m_url(url)
{
}

bool SyncZyvViewGetTask::RunTask()
{
    if (!SyncZyvViewTask::RunTask())
        return false;
    const HttpResult result = m_syncServer->get(m_url);
    return finished(result.ok(), result.errorString, result.body);
}

} // namespace SyncZYVViewSpace
