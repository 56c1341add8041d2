#pragma once
// Model comments: the service's comment/element pairs folded into one row per comment.
#include "MergeZYVViewTable.h"

namespace SyncZYVViewSpace {

class MergeZYVIntegrationMark : public MergeZYVViewTable
{
public:
    MergeZYVIntegrationMark();

protected:
    bool prepare(QJsonValue &data) override;
    bool merge(QJsonValue &data) override;
};

} // namespace SyncZYVViewSpace
