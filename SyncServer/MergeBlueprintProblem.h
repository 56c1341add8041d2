#pragma once
// Drawing problems from the "records" of a paged reply.
#include "MergeZYVViewTable.h"

namespace SyncZYVViewSpace {

class MergeBlueprintProblem : public MergeZYVViewTable
{
public:
    MergeBlueprintProblem();

protected:
    bool merge(QJsonValue &data) override;
};

} // namespace SyncZYVViewSpace
