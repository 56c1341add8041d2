#pragma once
// The model points of quality and safety records; nothing is appended for none.
#include "MergeZYVViewTable.h"

namespace SyncZYVViewSpace {

class MergeModelPoint : public MergeZYVViewTable
{
public:
    MergeModelPoint();

protected:
    bool merge(QJsonValue &data) override;
};

} // namespace SyncZYVViewSpace
