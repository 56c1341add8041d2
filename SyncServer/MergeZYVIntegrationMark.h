#pragma once
// Model comments: the service's comment/element pairs folded into one row per comment.
#include "MergeZYVViewTable.h"

#include <QJsonArray>
#include <QVector>

namespace SyncZYVViewSpace {

class MergeZYVIntegrationMark : public MergeZYVViewTable
{
public:
    MergeZYVIntegrationMark();

protected:
    bool prepare(QJsonValue &data) override;
    bool merge(QJsonValue &data) override;

private:
    // The records of the reply, and their groups by id in order of the
    // first record of each.
    QJsonArray m_records;
    QVector<QVector<int>> m_groups;
};

} // namespace SyncZYVViewSpace
