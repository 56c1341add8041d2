/*
 * Supplies only the table name and one address used for both directions; download, merge, packing
 * and upload are the inherited defaults.
 */
#include "SyncQuillonERP.h"

SyncQuillonERP::SyncQuillonERP(QObject *parent) : SyncProcessERP(QStringLiteral("quillon"), parent) {}

QString SyncQuillonERP::downloadUrl() const
{
    return serviceAddress(QStringLiteral("%1orgs/%2/quillon"));
}

QString SyncQuillonERP::uploadUrl() const
{
    return serviceAddress(QStringLiteral("%1orgs/%2/quillon"));
}
