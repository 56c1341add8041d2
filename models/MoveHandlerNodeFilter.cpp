/*
 * Answers true for nodes marked temporary and false for a null node.
 */
#include "MoveHandlerNodeFilter.h"

bool MoveHandlerNodeFilter::Filter(vgx::CVisualNode *node) const
{
    return node && node->GetTempNodeType() == vgx::CVisualNode::TEMP_AUXILIARY;
}
