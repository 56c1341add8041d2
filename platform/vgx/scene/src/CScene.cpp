#include "vgx/CScene.h"

#include "vgx/CGroupNode.h"
#include "vgx/CLight.h"
#include "vgx/CNodeVisitor.h"
#include "vgx/CPrimitiveRenderable.h"
#include "vgx/CVisualNode.h"
#include "vgx/SceneStamp.h"

#include <typeinfo>

namespace vgx {

CScene::CScene() : m_root(new CGroupNode)
{
    m_root->m_scene = this;
    CLight *lamp = AddLight(QStringLiteral("HeadLamp"));
    lamp->SetHeadLamp(true);
    // A faint highlight: materials keep their colour where the lamp meets them.
    lamp->SetSpecular(CColor(40, 40, 40, 255));
}

CScene::~CScene()
{
    m_root->m_scene = nullptr;
}

void CScene::SetDirty()
{
    SceneStamp::Bump();
}

CLight *CScene::GetLight(const QString &name) const
{
    for (const auto &l : m_lights)
        if (l->GetName() == name) return l.get();
    return nullptr;
}

CLight *CScene::AddLight(const QString &name)
{
    if (CLight *l = GetLight(name)) return l;
    m_lights.emplace_back(new CLight(name));
    SceneStamp::BumpRedraw();
    return m_lights.back().get();
}

// Box of the model proper: auxiliary and gizmo nodes left out; a placed
// copy counts with its own box. A plain group keeps the box of its content
// (CGroupNode::ModelBox) when every node below draws plain renderables in
// plain nodes: their world boxes change only with SceneStamp::Place. The
// union of boxes is exact, so a kept box gives the very same answer.
class CScene::ModelBoxWalk : public CNodeVisitor {
public:
    CBox3f box;
    // Nothing met so far has a box that may change without a place stamp.
    bool keepable = true;

    void apply(CVisualNode &v) override
    {
        if (v.IsAuxiliary() || v.GetTempNodeType() == CVisualNode::TEMP_AUXILIARY || v.GetID() < 0) return;
        box.AddBox(v.GetBoundingBox());
        keepable = keepable && plain(v);
    }
    void apply(CGroupNode &g) override
    {
        if (!g.IsAuxiliary()) box.AddBox(content(g, keepable));
    }
    void apply(CRefGroupNode &g) override
    {
        // The source's nodes are not below the copy: their changes do not
        // reach the copy's parents.
        keepable = false;
        if (!g.IsAuxiliary()) box.AddBox(g.GetBoundingBox());
    }

private:
    static bool plain(const CRenderable *r)
    {
        while (r && typeid(*r) == typeid(CRefRenderable)) r = static_cast<const CRefRenderable *>(r)->GetSource();
        return !r || typeid(*r) == typeid(CPrimitiveRenderable);
    }
    static bool plain(const CVisualNode &v)
    {
        if (typeid(v) != typeid(CVisualNode) && typeid(v) != typeid(CRefVisualNode)) return false;
        for (int i = 0; i < v.GetRenderableCount(); ++i)
            if (!plain(v.GetRenderable(i))) return false;
        return true;
    }
    // One child's share of its group's box.
    static CBox3f share(CSceneNode *child, bool &keepable)
    {
        ModelBoxWalk walk;
        walk.visit(child);
        keepable = keepable && walk.keepable;
        return walk.box;
    }
    static CBox3f content(CGroupNode &g, bool &keepable)
    {
        if (!g.m_modelBox) g.m_modelBox = std::make_unique<CGroupNode::ModelBox>();
        CGroupNode::ModelBox &kept = *g.m_modelBox;
        const uint64_t place = SceneStamp::Place();
        const int n = g.TraversalChildCount();
        bool keep = true;
        if (kept.place == place && kept.shares.size() == size_t(n) && n > 0) {
            if (kept.valid) return kept.box;
            // Only shown, hidden, flagged or renumbered nodes below: the
            // children they are under are measured again.
            for (int i : kept.stale) {
                CGroupNode::ModelBox::Share &s = kept.shares[size_t(i)];
                s.box = share(g.TraversalChild(i), keep);
                s.stale = false;
            }
        } else {
            kept.shares.assign(size_t(n), {});
            for (int i = 0; i < n; ++i) {
                CSceneNode *child = g.TraversalChild(i);
                kept.shares[size_t(i)].box = share(child, keep);
                if (child && child->GetParent() == &g) child->m_share = i;
            }
        }
        kept.stale.clear();
        CBox3f box;
        for (const CGroupNode::ModelBox::Share &s : kept.shares) box.AddBox(s.box);
        kept.box = box;
        kept.place = place;
        kept.valid = keep;
        if (!keep) kept.shares.clear();
        keepable = keepable && keep;
        return box;
    }
};

CBox3f CScene::GetSafeBoundingBox() const
{
    ModelBoxWalk walk;
    walk.visit(m_root.get());
    return walk.box;
}

CBox3f CScene::GetWorkArea() const
{
    const CBox3f b = GetSafeBoundingBox();
    return b.IsValid() ? b : CBox3f({-5, -5, -5}, {5, 5, 5});
}

void CLight::SetAmbient(const CColor &c) { m_ambient = c; SceneStamp::BumpRedraw(); }
void CLight::SetDiffuse(const CColor &c) { m_diffuse = c; SceneStamp::BumpRedraw(); }
void CLight::SetSpecular(const CColor &c) { m_specular = c; SceneStamp::BumpRedraw(); }
void CLight::SetEnabled(bool on) { m_enabled = on; SceneStamp::BumpRedraw(); }
void CLight::SetDirection(const CVec3f &d) { m_direction = d; SceneStamp::BumpRedraw(); }
void CLight::SetHeadLamp(bool on) { m_headLamp = on; SceneStamp::BumpRedraw(); }

} // namespace vgx
