/*
 * Keeps a node's transform, visibility, flags and state set, and reports each kind of change to
 * the caches that depend on it. A new transform is noted in MovedNodes and bumps the general
 * stamp. Changes to ID, visibility or flags move nothing, so ModelBoxChanged() instead marks the
 * affected child in the groups above, and the model box walk in CScene measures just those again.
 */
#include "vgx/CSceneNode.h"

#include "vgx/CGroupNode.h"
#include "vgx/CScene.h"
#include "vgx/MovedNodes.h"
#include "vgx/SceneStamp.h"

#include <algorithm>
#include <cmath>

namespace vgx {

CSceneNode::~CSceneNode() = default;

void CSceneNode::SetTransform(const CMatrix4f &m)
{
    // A matrix with NaN or infinity is refused: it would poison every
    // world matrix below.
    for (float v : m.m)
        if (!std::isfinite(v)) return;
    if (m_transform)
        *m_transform = m;
    else
        m_transform = std::make_unique<CMatrix4f>(m);
    m_hasTransform = true;
    MovedNodes::Note(this);
    SceneStamp::Bump();
}

void CSceneNode::ClearTransform()
{
    // The matrix stays allocated for reuse; the cleared flag makes GetAbsoluteTransform() pass
    // over it.
    m_hasTransform = false;
    if (m_transform) m_transform->MakeIdentity();
    MovedNodes::Note(this);
    SceneStamp::Bump();
}

// Returns null when neither the node nor an ancestor has a transform, so callers can skip the
// identity case. Otherwise the result points into this node and is overwritten by the next call on
// it; GetWorldMatrix() gives a copy.
const CMatrix4f *CSceneNode::GetAbsoluteTransform(CRenderDevice *) const
{
    bool any = false;
    CMatrix4f world;
    for (const CSceneNode *n = this; n; n = n->m_parent) {
        if (n->m_hasTransform) {
            // Parents are multiplied on the right while walking up: node N under P under R gives N
            // * P * R.
            world = any ? world * *n->m_transform : *n->m_transform;
            any = true;
        }
    }
    if (!any) return nullptr;
    if (m_world)
        *m_world = world;
    else
        m_world = std::make_unique<CMatrix4f>(world);
    return m_world.get();
}

CMatrix4f CSceneNode::GetWorldMatrix() const
{
    const CMatrix4f *m = GetAbsoluteTransform();
    return m ? *m : CMatrix4f();
}

void CSceneNode::SetID(int id)
{
    if (m_id == id) return;
    m_id = id;
    ModelBoxChanged();
}

void CSceneNode::SetVisible(bool v)
{
    if (m_visible == v) return;
    m_visible = v;
    SceneStamp::BumpVisibility();
    ModelBoxChanged();
}

void CSceneNode::ModelBoxChanged()
{
    const CSceneNode *n = this;
    // n stays one level below g, so it is the child of g through which the change came. A group
    // with nothing kept is passed over, but the walk goes on because one higher up may keep a box.
    for (CGroupNode *g = m_parent; g; n = g, g = g->m_parent) {
        if (!g->m_modelBox) continue; // nothing kept here
        CGroupNode::ModelBox &kept = *g->m_modelBox;
        kept.valid = false;
        const size_t i = size_t(n->m_share);
        // m_share is the index noted at the last measurement and may be outdated, so it counts
        // only if that child is still this node. Empty shares no longer match the child count,
        // which makes the next walk measure all children.
        if (n->m_share < 0 || i >= kept.shares.size() || g->TraversalChild(n->m_share) != n) {
            kept.shares.clear(); // measured afresh
            continue;
        }
        // The flag keeps an index from being listed twice when the same child changes again before
        // the next walk.
        if (!kept.shares[i].stale) {
            kept.shares[i].stale = true;
            kept.stale.push_back(n->m_share);
        }
    }
}

bool CSceneNode::IsEffectivelyVisible() const
{
    for (const CSceneNode *n = this; n; n = n->m_parent)
        if (!n->m_visible) return false;
    return true;
}

CBox3f CSceneNode::GetBoundingBox()
{
    return {};
}

CBox3f CSceneNode::GetAllBoundingBoxWithInvisible()
{
    return {};
}

void CSceneNode::SetParent(CGroupNode *parent)
{
    if (parent == m_parent) return;
    if (parent) {
        parent->AddChild(this);
        return;
    }
    if (m_parent) m_parent->RemoveChild(this);
}

CScene *CSceneNode::Scene() const
{
    const CSceneNode *n = this;
    while (n->m_parent) n = n->m_parent;
    // Only a group at the top of the tree can name a scene; any other topmost node gives null.
    if (auto *g = dynamic_cast<const CGroupNode *>(n)) return g->OwnerScene();
    return nullptr;
}

void CSceneNode::AddFlag(int flag)
{
    if (HasFlag(flag)) return;
    // m_moreFlags is used only once the inline array is full; RemoveFlag() keeps it that way.
    if (m_flagCount < kInlineFlags)
        m_flags[m_flagCount++] = flag;
    else
        m_moreFlags.push_back(flag);
    ModelBoxChanged();
}

void CSceneNode::RemoveFlag(int flag)
{
    int *const end = m_flags + m_flagCount;
    int *const at = std::find(m_flags, end, flag);
    if (at != end) {
        std::copy(at + 1, end, at);
        if (m_moreFlags.empty()) {
            --m_flagCount;
        } else {
            // The first spilled flag moves into the freed last slot. With two inline slots holding
            // 5 and 6 and 7 spilled, removing 5 leaves 6 and 7 inline and nothing spilled.
            m_flags[kInlineFlags - 1] = m_moreFlags.front();
            m_moreFlags.erase(m_moreFlags.begin());
        }
    } else {
        const auto more = std::find(m_moreFlags.begin(), m_moreFlags.end(), flag);
        if (more == m_moreFlags.end()) return;
        m_moreFlags.erase(more);
    }
    ModelBoxChanged();
}

bool CSceneNode::HasFlag(int flag) const
{
    const int *const end = m_flags + m_flagCount;
    return std::find(m_flags, end, flag) != end ||
           std::find(m_moreFlags.begin(), m_moreFlags.end(), flag) != m_moreFlags.end();
}

void CSceneNode::SetPriority(int p)
{
    m_priority = p;
    SceneStamp::BumpRedraw();
}

void CSceneNode::SetNodeStateSet(CStateSet *s)
{
    if (m_stateSet.get() == s) return;
    m_stateSet = s;
    SceneStamp::BumpRedraw();
}

CStateSet *CSceneNode::GetOrCreateNodeStateSet()
{
    if (!m_stateSet) SetNodeStateSet(new CStateSet);
    return m_stateSet.get();
}

bool CSceneNode::HitTestEX(const CRay3f &, std::vector<RaySceneQueryResult> &, float, float, CRenderableFilter *)
{
    return false;
}

bool CSceneNode::HitTest(const CRay3f &ray, RaySceneQueryResult &result, float tolerance)
{
    std::vector<RaySceneQueryResult> hits;
    // On a miss the caller's result is left untouched.
    if (!HitTestEX(ray, hits, tolerance, 0, nullptr) || hits.empty()) return false;
    result = *std::min_element(hits.begin(), hits.end());
    return true;
}

void CSceneNode::Update(ISubject *, int)
{
}

void CSceneNode::SetDirty()
{
    SceneStamp::Bump();
}

} // namespace vgx
