#include "SyncZyvViewTask.h"

#include "SyncZyvViewServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace SyncZYVViewSpace {

SyncZyvViewTask::SyncZyvViewTask(SyncZyvViewServer *server, const QString &name) : m_syncServer(server), m_name(name) {}

SyncZyvViewTask::~SyncZyvViewTask() = default;

bool SyncZyvViewTask::RunTask()
{
    m_errorText.clear();
    if (!m_syncServer) {
        m_errorText = QStringLiteral("SyncZYVViewSpace::SyncZyvViewTask::RunTask: m_syncServer为空!");
        return false;
    }
    return true;
}

bool SyncZyvViewTask::parseReply(const QByteArray &body, QJsonValue &data)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue code = object.value(QStringLiteral("code"));
    // A code sent as text counts as missing.
    const int number = code.isDouble() ? code.toInt(-1) : -1;
    if (number != 0) {
        m_errorText = object.value(QStringLiteral("message")).toString();
        return false;
    }
    data = object.value(QStringLiteral("data"));
    return true;
}

bool SyncZyvViewTask::finished(bool transportOk, const QString &transportError, const QByteArray &body)
{
    if (!transportOk) {
        m_errorText = transportError;
        return false;
    }
    QJsonValue data;
    if (!parseReply(body, data))
        return false;
    return merge(data);
}

bool SyncZyvViewTask::merge(QJsonValue &data)
{
    return !m_merge || m_merge(data, m_errorText);
}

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
        if (pages > 1) {
            first.insert(m_listKey, rows);
            data = first;
        }
    }
    return merge(data);
}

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
