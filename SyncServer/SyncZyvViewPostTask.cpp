/*
 * Posts a request and merges its reply once. For a paged list, the later pages are fetched first
 * and their rows joined to the first reply. A failed page ends the task before merge(), so that an
 * incomplete list does not reach the tables.
 */
#include "SyncZyvViewPostTask.h"

#include "SyncZyvViewServer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace SyncZYVViewSpace {

SyncZyvViewPostTask::SyncZyvViewPostTask(SyncZyvViewServer *server, const QString &url, const QByteArray &body,
                                         const QString &name)
    : SyncZyvViewGetTask(server, url, name), m_body(body)
{
}

void SyncZyvViewPostTask::setPaging(const QString &listKey, const QString &countKey, const PageRequest &nextPage)
{
    m_listKey = listKey;
    m_countKey = countKey;
    m_nextPage = nextPage;
}

bool SyncZyvViewPostTask::fetch(const QString &url, const QByteArray &body, QJsonValue &data)
{
    const HttpResult result = m_syncServer->post(url, body);
    if (!result.ok()) {
        m_errorText = result.errorString;
        return false;
    }
    return parseReply(result.body, data);
}

bool SyncZyvViewPostTask::RunTask()
{
    if (!SyncZyvViewTask::RunTask())
        return false;
    QJsonValue data;
    if (!fetch(m_url, m_body, data))
        return false;
    if (m_nextPage) {
        QJsonObject first = data.toObject();
        QJsonArray rows = first.value(m_listKey).toArray();
        // A missing or non-numeric count turns into 0, and only the first page is used. A count of
        // 3 asks for pages 2 and 3, unless an empty page ends the loop sooner.
        const int pages = first.value(m_countKey).toVariant().toInt();
        for (int page = 2; page <= pages; ++page) {
            const QPair<QString, QByteArray> request = m_nextPage(page);
            QJsonValue more;
            if (!fetch(request.first, request.second, more))
                return false;
            const QJsonArray moreRows = more.toObject().value(m_listKey).toArray();
            if (moreRows.isEmpty())
                break;
            for (const QJsonValue &row : moreRows)
                rows.append(row);
        }
        // rows is a separate copy of the array, so it has to be put back into the reply.
        if (pages > 1) {
            first.insert(m_listKey, rows);
            data = first;
        }
    }
    return merge(data);
}

} // namespace SyncZYVViewSpace
