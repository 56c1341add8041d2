/*
 * Fetches the history listing through the inherited update() and hands it to a merger made for
 * this one table. The merger is local, so its error is taken over before applyData() returns.
 */
#include "SyncNodeModeFlieHistory.h"

#include "MergeNodeModeFlieHistoryTable.h"

SyncNodeModeFlieHistory::SyncNodeModeFlieHistory(QObject *parent) : SyncProcessERP(QStringLiteral("node_model_file_history"), parent) {}

QString SyncNodeModeFlieHistory::downloadUrl() const
{
    return serviceAddress(QStringLiteral("%1projects/%2/nodeModelFileHistory"));
}

bool SyncNodeModeFlieHistory::applyData(const Json::Value &data)
{
    setLastError(nullptr);
    SyncUpdateMerge::MergeNodeModeFlieHistoryTable merger(nullptr);
    if (!merger.mergeData(data)) {
        setLastError(merger.lastError());
        return false;
    }
    return true;
}
