#pragma once

namespace vgx {

class CGroupNode;
class CRefGroupNode;
class CRefVisualNode;
class CSceneNode;
class CVisualNode;

// Walk over a scene tree: visit(node) calls the apply() of the node's kind,
// a group's apply() calls traverse() to go on to its children.
//
// Shared groups: traverse() follows TraversalChild, the children that are
// drawn (for a CRefGroupNode, its source's, shown in the copy's frame).
// That content belongs to the source and to every other copy of it, so by
// default a CRefGroupNode is a leaf: apply(CRefGroupNode &) stops there.
// Walks that draw, measure or read through the copy override it and call
// traverse(); walks that change or collect nodes take the copy as a whole.
//
// Defaults: each apply() falls back to the one of the node's base kind
// (CRefVisualNode -> CVisualNode -> CSceneNode, CGroupNode ->
// CSceneNode plus traverse()), apply(CSceneNode &) does nothing.
class CNodeVisitor {
public:
    enum Nodes {
        ALL_NODES,     // hidden nodes and their subtrees too
        VISIBLE_NODES, // hidden nodes are skipped with their subtrees
    };

    explicit CNodeVisitor(Nodes nodes = VISIBLE_NODES) : m_nodes(nodes) {}
    virtual ~CNodeVisitor() = default;

    // Null and (with VISIBLE_NODES) hidden nodes are skipped.
    void visit(CSceneNode *node);
    // Visits the group's drawn children in order, until stop() is called.
    void traverse(CGroupNode &group);
    // Ends the walk: no further node is visited.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

    virtual void apply(CSceneNode &node);
    virtual void apply(CVisualNode &node);
    virtual void apply(CRefVisualNode &node);
    virtual void apply(CGroupNode &node);
    virtual void apply(CRefGroupNode &node);

private:
    Nodes m_nodes;
    bool m_stopped = false;
};

} // namespace vgx
