#pragma once
// A request of the integration pull sent as a POST with a fixed JSON body.
#include "SyncZyvViewGetTask.h"

#include <QByteArray>
#include <QPair>

namespace SyncZYVViewSpace {

class SyncZyvViewPostTask : public SyncZyvViewGetTask
{
    Q_OBJECT

public:
    SyncZyvViewPostTask(SyncZyvViewServer *server, const QString &url, const QByteArray &body, const QString &name);
    bool RunTask() override;
    QByteArray body() const { return m_body; }

    // Lists served in pages: after the first page the later ones are asked
    // for while the reply's page count (countKey) says there are more; their
    // rows (listKey) join the first page's before the merge. nextPage gives
    // the address and body of page n (from 2).
    using PageRequest = std::function<QPair<QString, QByteArray>(int page)>;
    void setPaging(const QString &listKey, const QString &countKey, const PageRequest &nextPage);

private:
    bool fetch(const QString &url, const QByteArray &body, QJsonValue &data);

    QByteArray m_body;
    QString m_listKey;
    QString m_countKey;
    PageRequest m_nextPage;
};

} // namespace SyncZYVViewSpace
