/*
 * Hands MergeVirtualIntegrate the table virtual_node_model_integration and the field
 * nodeModelFileId; the merging itself is inherited.
 */
#include "MergeNodeModelIntegration.h"


namespace SyncZYVViewSpace {

MergeNodeModelIntegration::MergeNodeModelIntegration()
    : MergeVirtualIntegrate(QStringLiteral("virtual_node_model_integration"), QStringLiteral("nodeModelFileId"))
{
}

} // namespace SyncZYVViewSpace
