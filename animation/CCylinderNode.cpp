/*
 * Holds one two-point line renderable for the node's whole life: the constructor fixes how it is
 * drawn, and setVerticalLine() only refills its geometry.
 */
#include "CCylinderNode.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>

CCylinderNode::CCylinderNode()
{
    m_renderable = new vgx::CPrimitiveRenderable(7, 1, false);
    m_renderable->SetPrimitiveType(vgx::PRIM_LINES);
    vgx::CRefPtr<vgx::CStateSet> state(new vgx::CStateSet);
    state->SetLineWidth(2);
    state->SetLightingEnabled(true);
    state->SetMaterial(vgx::CColor::Red);
    state->SetLightingEnabled(false);
    state->SetDepthTestEnabled(false);
    state->SetDepthTestFunction(7);
    state->SetLineStipple(1, 0x3F3F);
    m_renderable->SetStateSet(state.get());
    AddRenderable(m_renderable.get());
    SetPriority(100000);
    AddFlag(0);
}

CCylinderNode::~CCylinderNode() = default;

void CCylinderNode::setVerticalLine(const vgx::CVec3f &base, float, float height)
{
    m_renderable->Clear();
    // The top is the base raised along z: base (1, 2, 0) with height 5 gives (1, 2, 0) to (1, 2,
    // 5), and a negative height runs downward.
    m_renderable->SetVertexArray({base, base + vgx::CVec3f(0, 0, height)}, true);
    m_renderable->SetIndexArray({0, 1}, true);
    SetVisible(true);
    if (vgx::CScene *scene = Scene())
        scene->SetDirty();
}
