#pragma once
// Replaces the local node-model file history by the project's list from
// the server, then ties every process animation to a history row; those
// that cannot be tied are removed.
#include "MergeERPTable.h"

namespace SyncUpdateMerge {

class MergeNodeModeFlieHistoryTable : public MergeERPTable
{
public:
    explicit MergeNodeModeFlieHistoryTable(QObject *parent = nullptr);
    bool mergeServerRows(const Json::Value &data) override;
    void afterMerge() override;
    void splitServerRows(const Json::Value &rows, Json::Value &addData, Json::Value &updateData,
                         Json::Value &deleteData) override;
};

} // namespace SyncUpdateMerge
