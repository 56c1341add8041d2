/*
 * Uses one service address for both directions of the user_animation sync and hands downloaded
 * data to a merger, whose error becomes this object's own.
 */
#include "SyncUserAnimationERP.h"

#include "MergeERPUserAnimationTable.h"

SyncUserAnimationERP::SyncUserAnimationERP(QObject *parent) : SyncProcessERP(QStringLiteral("user_animation"), parent) {}

QString SyncUserAnimationERP::downloadUrl() const
{
    return serviceAddress(QStringLiteral("%1orgs/%2/userAnimation"));
}

QString SyncUserAnimationERP::uploadUrl() const
{
    return serviceAddress(QStringLiteral("%1orgs/%2/userAnimation"));
}

bool SyncUserAnimationERP::applyData(const Json::Value &data)
{
    // Cleared first, so an error from an earlier call does not outlast a successful merge.
    setLastError(nullptr);
    SyncUpdateMerge::MergeERPUserAnimationTable merger(nullptr);
    if (!merger.mergeData(data)) {
        setLastError(merger.lastError());
        return false;
    }
    return true;
}
