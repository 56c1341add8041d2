/*
 * Binds the shared grouping merge to one table, grouped by targetId.
 */
#include "MergeZYVIntegrate.h"


namespace SyncZYVViewSpace {

MergeZYVIntegrate::MergeZYVIntegrate()
    : MergeVirtualIntegrate(QStringLiteral("virtual_zyv_integrate"), QStringLiteral("targetId"))
{
}

} // namespace SyncZYVViewSpace
