/*
 * Fetches the file listing through the inherited update() and lets a read-only merger apply it.
 * With no uploadUrl() override, upload() would post nothing; a merge failure is passed on through
 * lastError().
 */
#include "SyncNodeModeFlieERP.h"

#include "MergeERPReadOnlyTable.h"

SyncNodeModeFlieERP::SyncNodeModeFlieERP(QObject *parent) : SyncProcessERP(QStringLiteral("node_model_file"), parent) {}

QString SyncNodeModeFlieERP::downloadUrl() const
{
    return serviceAddress(QStringLiteral("%1departments/%2/nodeModel/file/all"));
}

bool SyncNodeModeFlieERP::applyData(const Json::Value &data)
{
    setLastError(nullptr);
    SyncUpdateMerge::MergeERPReadOnlyTable merger(tableName(), nullptr);
    if (!merger.mergeData(data)) {
        setLastError(merger.lastError());
        return false;
    }
    return true;
}
