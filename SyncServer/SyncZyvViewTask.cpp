/*
 * Turns the body of a service reply into the task's result. finished() takes the outcome of a
 * request and stops at the first failure of transport, envelope or merge. The reason is left in
 * m_errorText, which RunTask() clears at the start of a run.
 */
#include "SyncZyvViewTask.h"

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
    // A body that is no JSON object yields an empty one, so its code counts as missing and the
    // error text ends up empty.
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
    // Without a merge function the data is dropped and the task succeeds.
    return !m_merge || m_merge(data, m_errorText);
}

} // namespace SyncZYVViewSpace
