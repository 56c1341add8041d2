/*
 * Holds the renderables of a node and answers box and ray queries by asking each of them in local
 * space, then carrying the result to world space. makeDeferred() runs before the list is extended,
 * searched or read, so pending renderables are in place first. CRefVisualNode takes its
 * renderables from a source node and has none without one.
 */
#include "vgx/CVisualNode.h"

#include "vgx/SceneStamp.h"

#include <algorithm>

namespace vgx {

CVisualNode::~CVisualNode() = default;

void CVisualNode::AddRenderable(CRenderable *r)
{
    if (!r) return;
    makeDeferred();
    m_renderables.emplace_back(r);
    SceneStamp::BumpStructure();
}

void CVisualNode::RemoveRenderable(CRenderable *r)
{
    makeDeferred();
    for (size_t i = 0; i < m_renderables.size(); ++i) {
        // Only the first match goes. AddRenderable() accepts duplicates, so one added twice needs
        // two calls.
        if (m_renderables[i].get() != r) continue;
        m_renderables.erase(i);
        SceneStamp::BumpStructure();
        return;
    }
}

void CVisualNode::RemoveAllRenderables()
{
    // Pending renderables are dropped without being made, as they would be cleared at once.
    m_deferred = false;
    m_renderables.clear();
    SceneStamp::BumpStructure();
}

void CVisualNode::SetTempNodeType(int t)
{
    if (m_tempType == t) return;
    m_tempType = t;
    ModelBoxChanged();
}

void CVisualNode::DeferRenderables()
{
    // Renderables deferred before are made first, so the order stays.
    makeDeferred();
    m_deferred = true;
    SceneStamp::BumpStructure();
}

CRenderable *CVisualNode::GetRenderable(int i) const
{
    makeDeferred();
    return (i >= 0 && i < int(m_renderables.size())) ? m_renderables[size_t(i)].get() : nullptr;
}

CBox3f CVisualNode::GetLocalBoundingBox() const
{
    CBox3f box;
    for (int i = 0; i < GetRenderableCount(); ++i)
        if (CRenderable *r = GetRenderable(i)) box.AddBox(r->GetLocalBoundingBox());
    return box;
}

CBox3f CVisualNode::GetBoundingBox()
{
    if (!IsVisible()) return {};
    return GetAllBoundingBoxWithInvisible();
}

CBox3f CVisualNode::GetAllBoundingBoxWithInvisible()
{
    const CBox3f local = GetLocalBoundingBox();
    const CMatrix4f *w = GetAbsoluteTransform();
    return w ? local.Transformed(*w) : local;
}

bool CVisualNode::HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float tolerance, float,
                            CRenderableFilter *filter)
{
    const CMatrix4f *w = GetAbsoluteTransform();
    CMatrix4f world = w ? *w : CMatrix4f();
    CMatrix4f inv = world;
    // A matrix that flattens the node, such as a zero scale, has no inverse and hence no local
    // ray; the node counts as missed.
    if (w && !inv.Invert()) return false;
    // In a node scaled by 2 the local ray is half as long, so a tolerance of 0.1 becomes 0.05.
    const CRay3f local = w ? ray.Transformed(inv) : ray;
    // Tolerance in local units: scaled by the ray's length change.
    const float scale = w ? (local.End() - local.Start()).Length() / std::max(1e-30f, (ray.End() - ray.Start()).Length()) : 1.0f;
    bool any = false;
    for (int i = 0; i < GetRenderableCount(); ++i) {
        CRenderable *r = GetRenderable(i);
        if (!r || (filter && filter->Filter(r))) continue;
        std::vector<RaySceneQueryResult> hits;
        if (!r->RayIntersect(local, tolerance * scale, hits, true)) continue;
        for (auto &h : hits) {
            h.point = world.TransformPoint(h.point);
            // The inverse transpose keeps normals perpendicular under uneven scaling: with x
            // doubled, normal (1,1,0) becomes (0.5,1,0), still at right angles to the stretched
            // tangent (2,-1,0).
            h.normal = world.Inverse().Transposed().TransformVector(h.normal).Normalized();
            // Local distances are not comparable between nodes of different scale, so this is
            // measured from the world point set above.
            h.distance = (h.point - ray.Start()).Length();
            h.node = this;
            h.nodeId = GetID();
            results.push_back(h);
            any = true;
        }
    }
    return any;
}

int CRefVisualNode::GetRenderableCount() const
{
    return m_source ? m_source->GetRenderableCount() : 0;
}

CRenderable *CRefVisualNode::GetRenderable(int i) const
{
    return m_source ? m_source->GetRenderable(i) : nullptr;
}

} // namespace vgx
