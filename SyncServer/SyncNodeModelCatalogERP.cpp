/*
 * Fetches the catalogue listing through the inherited update() and applies it with the read-only
 * merger, which is told the table by name. A failed merge makes update() fail with the merger's
 * error.
 */
#include "SyncNodeModelCatalogERP.h"

#include "MergeERPReadOnlyTable.h"

SyncNodeModelCatalogERP::SyncNodeModelCatalogERP(QObject *parent) : SyncProcessERP(QStringLiteral("node_model_catalog"), parent) {}

QString SyncNodeModelCatalogERP::downloadUrl() const
{
    return serviceAddress(QStringLiteral("%1departments/%2/nodeModel/catalog"));
}

bool SyncNodeModelCatalogERP::applyData(const Json::Value &data)
{
    setLastError(nullptr);
    SyncUpdateMerge::MergeERPReadOnlyTable merger(tableName(), nullptr);
    if (!merger.mergeData(data)) {
        setLastError(merger.lastError());
        return false;
    }
    return true;
}
