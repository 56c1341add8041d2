#pragma once
// A request of the integration pull sent as a GET.
#include "SyncZyvViewTask.h"

namespace SyncZYVViewSpace {

class SyncZyvViewGetTask : public SyncZyvViewTask
{
    Q_OBJECT

public:
    SyncZyvViewGetTask(SyncZyvViewServer *server, const QString &url, const QString &name);
    bool RunTask() override;
    QString url() const { return m_url; }

protected:
    QString m_url;
};

} // namespace SyncZYVViewSpace
