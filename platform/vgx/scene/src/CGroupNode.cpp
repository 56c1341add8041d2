/*
 * Implements group nodes that hold counted references to their children, and a second kind of
 * group that shows another group's children at its own place. Changes to the child list keep each
 * child's parent pointer in step and bump the structure stamp. Children may be deferred: they are
 * made when the list is first needed, before a new child is added. Box and hit queries recurse
 * through the traversal functions, while the referring group hands them to its source and converts
 * the results.
 */
#include "vgx/CGroupNode.h"

#include "vgx/SceneStamp.h"

#include <algorithm>

namespace vgx {

CGroupNode::~CGroupNode()
{
    // Other references can keep a child alive after the group, so its parent pointer must not be
    // left on the destroyed group.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->m_parent == this) m_children[i]->m_parent = nullptr;
}

void CGroupNode::DeferChildren()
{
    // Children deferred before are made first, so the order stays.
    makeDeferred();
    m_deferred = true;
    SceneStamp::BumpStructure();
}

bool CGroupNode::AddChild(CSceneNode *child)
{
    if (!child) return false;
    makeDeferred();
    // Refuses the group itself and its ancestors, which would close a cycle in the tree.
    for (const CSceneNode *n = this; n; n = n->GetParent())
        if (n == child) return false;
    // Taken before the child leaves its old parent, whose reference may be the last one.
    CRefPtr<CSceneNode> keep(child);
    if (child->m_parent == this) return true;
    if (child->m_parent) child->m_parent->RemoveChild(child);
    child->m_parent = this;
    m_children.push_back(std::move(keep));
    SceneStamp::BumpStructure();
    return true;
}

bool CGroupNode::RemoveChild(CSceneNode *child)
{
    return RemoveChild(IndexOf(child));
}

bool CGroupNode::RemoveChild(int index)
{
    if (index < 0 || index >= NumChildren()) return false;
    CRefPtr<CSceneNode> keep = m_children[size_t(index)];
    m_children.erase(size_t(index));
    if (keep->m_parent == this) keep->m_parent = nullptr;
    SceneStamp::BumpStructure();
    return true;
}

CSceneNode *CGroupNode::GetChild(int i) const
{
    return (i >= 0 && i < NumChildren()) ? m_children[size_t(i)].get() : nullptr;
}

int CGroupNode::IndexOf(const CSceneNode *child) const
{
    makeDeferred();
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return int(i);
    return -1;
}

void CGroupNode::Clear()
{
    // Deferred children are dropped without being made.
    m_deferred = false;
    ChildList old;
    // The group is already empty when the old children are released at the end of the function.
    old.swap(m_children);
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i]->m_parent == this) old[i]->m_parent = nullptr;
    SceneStamp::BumpStructure();
}

CBox3f CGroupNode::boxOf(bool all)
{
    CBox3f box;
    if (!all && !IsVisible()) return box;
    for (int i = 0; i < TraversalChildCount(); ++i) {
        CSceneNode *c = TraversalChild(i);
        if (!c) continue;
        box.AddBox(all ? c->GetAllBoundingBoxWithInvisible() : c->GetBoundingBox());
    }
    return box;
}

CBox3f CGroupNode::GetBoundingBox()
{
    return boxOf(false);
}

CBox3f CGroupNode::GetAllBoundingBoxWithInvisible()
{
    return boxOf(true);
}

bool CGroupNode::HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float tol, float rel,
                           CRenderableFilter *filter)
{
    bool any = false;
    for (int i = 0; i < TraversalChildCount(); ++i) {
        CSceneNode *c = TraversalChild(i);
        // The call stands left of || so that later children are still tested after a hit. A
        // group's own visibility is checked by its parent's loop, not here.
        if (c && c->IsVisible()) any = c->HitTestEX(ray, results, tol, rel, filter) || any;
    }
    return any;
}

int CRefGroupNode::TraversalChildCount() const
{
    return m_source ? m_source->NumChildren() : 0;
}

CSceneNode *CRefGroupNode::TraversalChild(int i) const
{
    return m_source ? m_source->GetChild(i) : nullptr;
}

// The source's boxes and hits are in the source's frame; a placed copy
// moves them by its own world transform relative to the source's.
namespace {

CMatrix4f copyFrame(const CSceneNode *copy, const CSceneNode *source)
{
    CMatrix4f inv = source->GetWorldMatrix();
    inv.Invert();
    // Row vectors apply the left matrix first. With the source at x = 10 and the copy at x = 25, a
    // point at 12 goes to 2 and then to 27.
    return inv * copy->GetWorldMatrix();
}

} // namespace

CBox3f CRefGroupNode::GetBoundingBox()
{
    if (!IsVisible() || !m_source) return {};
    return m_source->GetBoundingBox().Transformed(copyFrame(this, m_source.get()));
}

CBox3f CRefGroupNode::GetAllBoundingBoxWithInvisible()
{
    if (!m_source) return {};
    return m_source->GetAllBoundingBoxWithInvisible().Transformed(copyFrame(this, m_source.get()));
}

bool CRefGroupNode::HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float tol, float rel,
                              CRenderableFilter *filter)
{
    if (!m_source) return false;
    const CMatrix4f frame = copyFrame(this, m_source.get());
    CMatrix4f inv = frame;
    // A frame that cannot be inverted, such as one with zero scale, gives no hits.
    if (!inv.Invert()) return false;
    const size_t before = results.size();
    if (!m_source->HitTestEX(ray.Transformed(inv), results, tol, rel, filter)) return false;
    // Hits found before this call are already in the caller's frame and must not be moved again.
    for (size_t i = before; i < results.size(); ++i) {
        results[i].point = frame.TransformPoint(results[i].point);
        results[i].normal = frame.TransformVector(results[i].normal).Normalized();
        // Measured anew because scale in the frame changes lengths along the ray.
        results[i].distance = (results[i].point - ray.Start()).Length();
    }
    return true;
}

} // namespace vgx
