#include "vgx/CScene.h"

#include "vgx/CLight.h"
#include "vgx/CVisualNode.h"
#include "vgx/SceneStamp.h"

namespace vgx {

CScene::CScene() : m_root(new CGroupNode)
{
    m_root->m_scene = this;
    CLight *lamp = AddLight(QStringLiteral("HeadLamp"));
    lamp->SetHeadLamp(true);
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

void safeBox(CSceneNode *n, CBox3f &box)
{
    if (!n->IsVisible() || n->IsAuxiliary()) return;
    if (auto *v = dynamic_cast<CVisualNode *>(n)) {
        if (v->GetTempNodeType() == CVisualNode::TEMP_AUXILIARY || v->GetID() < 0) return;
        box.AddBox(v->GetBoundingBox());
        return;
    }
    if (auto *g = dynamic_cast<CGroupNode *>(n)) {
        if (dynamic_cast<CRefGroupNode *>(g)) {
            box.AddBox(g->GetBoundingBox());
            return;
        }
        for (int i = 0; i < g->NumChildren(); ++i) safeBox(g->GetChild(i), box);
    }
}

} // namespace

CBox3f CScene::GetSafeBoundingBox() const
{
    CBox3f box;
    safeBox(m_root.get(), box);
    return box;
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
