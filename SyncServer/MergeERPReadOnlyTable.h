#pragma once
// An enterprise-level table only the server writes: local edits are
// dropped from the change log after the merge, and order numbers are left
// as the server sends them.
#include "MergeERPTable.h"

namespace SyncUpdateMerge {

class MergeERPReadOnlyTable : public MergeERPTable
{
public:
    explicit MergeERPReadOnlyTable(const QString &tableName, QObject *parent = nullptr);
    void afterMerge() override;
};

} // namespace SyncUpdateMerge
