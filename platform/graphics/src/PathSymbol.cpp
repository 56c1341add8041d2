/*
 * Draws a path as one unlit line strip, rebuilt from scratch at each update.
 */
#include "PathSymbol.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CStateSet.h>

PathSymbol::PathSymbol()
{
    // The negative id and the auxiliary type each suffice for AuxiliaryNodeFilter to keep the
    // symbol out of picks.
    SetID(-1);
    SetTempNodeType(TEMP_AUXILIARY);
    AddFlag(1);
}

void PathSymbol::Init(int priority)
{
    SetPriority(priority);
}

void PathSymbol::Update(const std::vector<vgx::CVec3f> &points, const vgx::CColor &colour)
{
    RemoveAllRenderables();
    m_points = int(points.size());
    // One point makes no segment. The old line is already gone by now, so such an update leaves
    // the symbol empty.
    if (points.size() >= 2) {
        auto *line = new vgx::CPrimitiveRenderable;
        line->SetPrimitiveType(vgx::PRIM_LINE_STRIP);
        line->SetVertexArray(points);
        std::vector<uint32_t> indices(points.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint32_t(i);
        line->SetIndexArray(std::move(indices));
        auto *s = new vgx::CStateSet;
        s->SetMaterial(colour);
        s->SetEmissive(colour);
        s->SetLightingEnabled(false);
        s->SetLineWidth(2);
        line->SetStateSet(s);
        AddRenderable(line);
    }
    SetDirty();
}
