/*
 * Hands MergeVirtualIntegrate the table virtual_disclosure_integration and the field targetId; the
 * merging itself is inherited.
 */
#include "MergeDisclosureIntegration.h"


namespace SyncZYVViewSpace {

MergeDisclosureIntegration::MergeDisclosureIntegration()
    : MergeVirtualIntegrate(QStringLiteral("virtual_disclosure_integration"), QStringLiteral("targetId"))
{
}

} // namespace SyncZYVViewSpace
