/*
 * Base of what a node can draw: a state set, a primitive type and a priority, with changes
 * reported through SceneStamp. SetDirty() renews the version that geometry caches compare, while
 * state set and priority changes bump only the look stamp. CRefRenderable takes its box and ray
 * hits from a source, and without one gives an empty box and no hit.
 */
#include "vgx/CRenderable.h"

#include "vgx/CRenderDevice.h"
#include "vgx/RaySceneQueryResult.h"
#include "vgx/SceneStamp.h"

namespace vgx {

// The reference count starts afresh; the state set is shared with the original.
CRenderable::CRenderable(const CRenderable &o)
    : CReferenced(), m_stateSet(o.m_stateSet), m_primitiveType(o.m_primitiveType), m_priority(o.m_priority)
{
}

void CRenderable::SetStateSet(CStateSet *s)
{
    if (m_stateSet.get() == s) return;
    m_stateSet = s;
    SceneStamp::BumpLook();
}

void CRenderable::SetPrimitiveType(int t)
{
    m_primitiveType = t;
    SetDirty();
}

void CRenderable::SetPriority(int p)
{
    m_priority = p;
    SceneStamp::BumpLook();
}

void CRenderable::SetDirty()
{
    m_version = SceneStamp::Bump();
}

void CRenderable::Render(CRenderDevice *device)
{
    if (device) device->DrawRenderable(this);
}

bool CRenderable::RayIntersect(const CRay3f &, float, std::vector<RaySceneQueryResult> &, bool) const
{
    return false;
}

void CRefRenderable::Render(CRenderDevice *device)
{
    if (device) device->DrawRenderable(this);
}

CBox3f CRefRenderable::GetLocalBoundingBox() const
{
    return m_source ? m_source->GetLocalBoundingBox() : CBox3f();
}

bool CRefRenderable::RayIntersect(const CRay3f &ray, float tol, std::vector<RaySceneQueryResult> &hits,
                                  bool nearestOnly) const
{
    return m_source && m_source->RayIntersect(ray, tol, hits, nearestOnly);
}

} // namespace vgx
