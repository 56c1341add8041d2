/*
 * Draws a set of separate line segments through one renderable, whose vertices and indices
 * setPoints replaces on each call.
 */
#include "CRubberPolyline.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CStateSet.h>

CRubberPolyline::CRubberPolyline()
{
    m_renderable = new vgx::CPrimitiveRenderable(7, 1, false);
    m_renderable->SetPrimitiveType(vgx::PRIM_LINES);
    vgx::CRefPtr<vgx::CStateSet> state(new vgx::CStateSet);
    // Without the depth test the lines stay visible where the model would cover them.
    state->SetDepthTestEnabled(false);
    state->SetLightingEnabled(false);
    m_renderable->SetStateSet(state.get());
    AddRenderable(m_renderable.get());
    AddFlag(0);
}

CRubberPolyline::~CRubberPolyline() = default;

void CRubberPolyline::setPoints(const std::vector<vgx::CVec3f> &points, bool dashed, const vgx::CColor &colour,
                                bool closed)
{
    m_renderable->Clear();
    std::vector<vgx::CVec3f> vertices;
    const size_t n = points.size();
    if (closed) {
        // Four points give 8 vertices and 4 segments, the last one leading back to the first
        // point. Fewer than two points give none.
        for (size_t i = 0; i < n && n > 1; ++i) {
            vertices.push_back(points[i]);
            vertices.push_back(points[(i + 1) % n]);
        }
    } else {
        // An odd last point has no partner and is dropped: 5 points give 2 segments.
        vertices.assign(points.begin(), points.begin() + long(n - n % 2));
    }
    std::vector<uint32_t> indices(vertices.size());
    for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
    m_renderable->SetVertexArray(std::move(vertices), true);
    m_renderable->SetIndexArray(std::move(indices), true);
    vgx::CStateSet *state = m_renderable->GetStateSet();
    state->SetMaterial(colour);
    state->SetLineWidth(1);
    state->SetLineStipple(1, dashed ? 0xE007 : 0xFFFF);
    SetVisible(true);
}

int CRubberPolyline::segmentCount() const
{
    // Each segment takes two indices, as setPoints numbers the vertices one by one.
    return int(m_renderable->GetIndexArray().size() / 2);
}
