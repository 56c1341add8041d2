#pragma once
// Rebuilds "node_model_file_history" from the local "node_model_file"
// rows (version 1, the file's id as the history id) and points the process
// animations ("quillon") at history rows; those that cannot be pointed
// anywhere are removed.
#include "MergeERPTable.h"

namespace SyncUpdateMerge {

class MergeERPNodeModeFlieHistoryTable : public MergeERPTable
{
public:
    explicit MergeERPNodeModeFlieHistoryTable(QObject *parent = nullptr);
    bool mergeServerRows(const Json::Value &data) override;
    void afterMerge() override;
};

} // namespace SyncUpdateMerge
