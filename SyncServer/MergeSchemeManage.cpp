/*
 * Hands MergeVirtualIntegrate the table virtual_scheme_integration and the field id; the merging
 * is inherited.
 */
#include "MergeSchemeManage.h"


namespace SyncZYVViewSpace {

MergeSchemeManage::MergeSchemeManage()
    : MergeVirtualIntegrate(QStringLiteral("virtual_scheme_integration"), QStringLiteral("id"))
{
}

} // namespace SyncZYVViewSpace
