/*
 * Builds one triangle renderable with its state set in the constructor; setSphere() then replaces
 * the mesh in it each time, so moving the ball means tessellating it again.
 */
#include "CSphereNode.h"

#include <vgx/CMeshParameter.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CSphere.h>
#include <vgx/CStateSet.h>

CSphereNode::CSphereNode()
{
    m_renderable = new vgx::CPrimitiveRenderable(7, 1, false);
    m_renderable->SetPrimitiveType(vgx::PRIM_TRIANGLES);
    vgx::CRefPtr<vgx::CStateSet> state(new vgx::CStateSet);
    state->SetLightingEnabled(true);
    state->SetMaterial(vgx::CColor::Purple);
    m_renderable->SetStateSet(state.get());
    AddRenderable(m_renderable.get());
    SetPriority(100000);
    AddFlag(0);
}

CSphereNode::~CSphereNode() = default;

void CSphereNode::setSphere(const vgx::CVec3f &centre, float radius)
{
    m_renderable->Clear();
    const vgx::CSphere sphere(vgx::CVec3d(centre.x, centre.y, centre.z), radius);
    const vgx::CMeshParameter param(50, 0.3490658503988, 0);
    std::vector<vgx::CVec3f> positions, normals;
    param.GetMeshAndLines(&sphere, positions, normals);
    // The mesh comes without indices, so each vertex is numbered in order, three in a row making
    // one triangle. The count is read before positions is moved away below, when its size can no
    // longer be relied on.
    std::vector<uint32_t> indices(positions.size());
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    m_renderable->SetVertexArray(std::move(positions), true);
    m_renderable->SetNormalArray(std::move(normals));
    m_renderable->SetIndexArray(std::move(indices), true);
    SetVisible(true);
    if (vgx::CScene *scene = Scene())
        scene->SetDirty();
}
