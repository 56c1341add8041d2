#pragma once
// The attachments of the schemes written by MergeSchemeManage.
#include "MergeZYVViewTable.h"

namespace SyncZYVViewSpace {

class MergeSchemeManageAttaches : public MergeZYVViewTable
{
public:
    MergeSchemeManageAttaches();

protected:
    bool prepare(QJsonValue &data) override;
    bool merge(QJsonValue &data) override;
};

} // namespace SyncZYVViewSpace
