#pragma once
// Quality (type 0) or safety (type 1) records of a paged list; their model points follow.
#include "MergeZYVViewTable.h"

namespace SyncZYVViewSpace {

class MergeQualitySafetyList : public MergeZYVViewTable
{
public:
    explicit MergeQualitySafetyList(int type);

protected:
    bool merge(QJsonValue &data) override;
    bool finish() override;

private:
    QJsonValue m_points;
    int m_type;
};

} // namespace SyncZYVViewSpace
