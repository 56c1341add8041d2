/*
 * Walks the scene tree by double dispatch: visit() filters a node, accept() picks the apply()
 * overload for its class, and the default overloads fall back to the one for the base class. In
 * these defaults only a CGroupNode leads further down, through traverse(), which sends its
 * children back to visit().
 */
#include "vgx/CNodeVisitor.h"

#include "vgx/CGroupNode.h"
#include "vgx/CVisualNode.h"

namespace vgx {

void CSceneNode::accept(CNodeVisitor &visitor) { visitor.apply(*this); }
void CVisualNode::accept(CNodeVisitor &visitor) { visitor.apply(*this); }
void CRefVisualNode::accept(CNodeVisitor &visitor) { visitor.apply(*this); }
void CGroupNode::accept(CNodeVisitor &visitor) { visitor.apply(*this); }
void CRefGroupNode::accept(CNodeVisitor &visitor) { visitor.apply(*this); }

void CNodeVisitor::visit(CSceneNode *node)
{
    if (!node || m_stopped) return;
    if (m_nodes == VISIBLE_NODES && !node->IsVisible()) return;
    node->accept(*this);
}

void CNodeVisitor::traverse(CGroupNode &group)
{
    const int n = group.TraversalChildCount();
    for (int i = 0; i < n && !m_stopped; ++i) visit(group.TraversalChild(i));
}

void CNodeVisitor::apply(CSceneNode &) {}

void CNodeVisitor::apply(CVisualNode &node)
{
    apply(static_cast<CSceneNode &>(node));
}

void CNodeVisitor::apply(CRefVisualNode &node)
{
    apply(static_cast<CVisualNode &>(node));
}

void CNodeVisitor::apply(CGroupNode &node)
{
    apply(static_cast<CSceneNode &>(node));
    traverse(node);
}

// Ends at the copy itself: the default doesn't call traverse() here.
void CNodeVisitor::apply(CRefGroupNode &node)
{
    apply(static_cast<CSceneNode &>(node));
}

} // namespace vgx
