#pragma once
// One row per record of the service's record/element pairs: the element keys of a
// group are joined with ";".
#include "MergeZYVViewTable.h"

namespace SyncZYVViewSpace {

class MergeVirtualIntegrate : public MergeZYVViewTable
{
public:
    MergeVirtualIntegrate(const QString &tableName, const QString &targetKey);

protected:
    bool prepare(QJsonValue &data) override;
    bool merge(QJsonValue &data) override;

private:
    QStringList m_elementKeys;
    QString m_targetKey;
    QVector<QVector<int>> m_groups; // indexes of the objects of each row
};

} // namespace SyncZYVViewSpace
