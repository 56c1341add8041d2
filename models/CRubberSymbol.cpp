/*
 * Draws one two-point line whose state set is made once in the constructor; setLine() then
 * rewrites the ends, colour and stipple in place.
 */
#include "CRubberSymbol.h"

#include <vgx/CStateSet.h>

CRubberSymbol::CRubberSymbol() : m_line(new vgx::CPrimitiveRenderable)
{
    m_line->SetPrimitiveType(2); // line list
    m_line->SetVertexArray({vgx::CVec3f(), vgx::CVec3f()});
    m_line->SetIndexArray({0, 1});
    vgx::CRefPtr<vgx::CStateSet> state(new vgx::CStateSet);
    state->SetDepthTestEnabled(false);
    state->SetDepthTestFunction(7);
    state->SetLightingEnabled(false);
    state->SetClipPlanesEnabled(false);
    m_line->SetStateSet(state.get());
    AddRenderable(m_line.get());
    AddFlag(0);
}

void CRubberSymbol::setLine(const vgx::CVec3f &start, const vgx::CVec3f &end, bool dashed, const vgx::CColor &colour)
{
    // The index array set in the constructor stays 0, 1, so exactly two vertices belong here.
    m_line->SetVertexArray({start, end});
    vgx::CStateSet *state = m_line->GetStateSet();
    state->SetMaterial(colour);
    state->SetLineStipple(1, dashed ? 0xE007 : 0xFFFF);
    SetVisible(true);
    SetDirty();
}
