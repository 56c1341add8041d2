#include "vgx/CScene.h"

#include "vgx/CGroupNode.h"
#include "vgx/CLight.h"
#include "vgx/CNodeVisitor.h"
#include "vgx/CVisualNode.h"
#include "vgx/SceneStamp.h"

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
    SceneStamp::Bump();
    return m_lights.back().get();
}

namespace {

// Box of the model proper: auxiliary and gizmo nodes left out; a placed
// copy counts with its own box.
class SafeBox : public CNodeVisitor {
public:
    CBox3f box;

    void apply(CVisualNode &v) override
    {
        if (v.IsAuxiliary() || v.GetTempNodeType() == CVisualNode::TEMP_AUXILIARY || v.GetID() < 0) return;
        box.AddBox(v.GetBoundingBox());
    }
    void apply(CGroupNode &g) override
    {
        if (!g.IsAuxiliary()) traverse(g);
    }
    void apply(CRefGroupNode &g) override
    {
        if (!g.IsAuxiliary()) box.AddBox(g.GetBoundingBox());
    }
};

} // namespace

CBox3f CScene::GetSafeBoundingBox() const
{
    SafeBox walk;
    walk.visit(m_root.get());
    return walk.box;
}

CBox3f CScene::GetWorkArea() const
{
    const CBox3f b = GetSafeBoundingBox();
    return b.IsValid() ? b : CBox3f({-5, -5, -5}, {5, 5, 5});
}

void CLight::SetAmbient(const CColor &c) { m_ambient = c; SceneStamp::Bump(); }
void CLight::SetDiffuse(const CColor &c) { m_diffuse = c; SceneStamp::Bump(); }
void CLight::SetSpecular(const CColor &c) { m_specular = c; SceneStamp::Bump(); }
void CLight::SetEnabled(bool on) { m_enabled = on; SceneStamp::Bump(); }
void CLight::SetDirection(const CVec3f &d) { m_direction = d; SceneStamp::Bump(); }
void CLight::SetHeadLamp(bool on) { m_headLamp = on; SceneStamp::Bump(); }

} // namespace vgx
