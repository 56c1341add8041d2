/*
 * Holds the text of a label or dimension and turns it into triangles on demand. SetText captures
 * position, directions, size and colour in m_pending and drops the old renderables; both
 * renderable getters first run buildPending, which tessellates once and clears m_pending. Normal
 * and direction must therefore be set before SetText to have an effect on that text.
 */
#include "PXMDimText.h"

#include "AxisDisplaySettings.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/XText.h>

#include <cmath>
#include <utility>

PXMDimText::PXMDimText(const vgx::CVec3d &position, const AxisDisplaySettings *settings, int32_t mode)
    : m_position(position),
      m_direction(std::cos(settings->GetTextAngle()), std::sin(settings->GetTextAngle()), 0),
      m_settings(settings), m_mode(mode)
{
}

double PXMDimText::GetCharSize() const
{
    // With a text height of 450, dimension text comes out at 360 and label text at 450.
    return m_mode == DimensionText ? m_settings->GetTextHeight() * 0.8 : m_settings->GetTextHeight();
}

void PXMDimText::SetText(std::wstring text)
{
    m_text = std::move(text);
    // The content is taken from m_text when the text is tessellated.
    vgx::XText xt(std::wstring(), m_settings->GetFontPath(), GetCharSize());
    xt.SetCharset("chs");
    // The height is the elevation from the settings; the z of m_position is not drawn.
    vgx::CVec3f pos(float(m_position.x), float(m_position.y), float(m_settings->GetElevation()));
    // One non-finite coordinate moves the drawn text to the origin, but GetPosition still returns
    // the stored value.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) pos = vgx::CVec3f(0, 0, 0);
    xt.SetPosition(pos);
    xt.SetNormal(vgx::CVec3f(float(m_normal.x), float(m_normal.y), float(m_normal.z)));
    xt.SetDirection(vgx::CVec3f(float(m_direction.x), float(m_direction.y), float(m_direction.z)));
    xt.SetAnchorAlignment(4);
    m_pending = std::move(xt);
    m_pendingColor = m_settings->GetTextColor();
    // Without this the triangles of the former text would stay beside the new ones.
    RemoveAllRenderables();
    Tag().SetObjID(kObjId);
}

void PXMDimText::buildPending() const
{
    // Empty before the first SetText and after the triangles are made, so repeated getter calls
    // add nothing.
    if (!m_pending) return;
    std::vector<vgx::CVec3f> vertices;
    std::vector<uint32_t> indices;
    int type = vgx::PRIM_TRIANGLES;
    m_pending->SetContent(m_text);
    m_pending->TessellateText(vertices, indices, type);
    m_pending.reset();

    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable);
    // Taken before the vertices are moved away, since the colour array needs one entry per vertex.
    const size_t n = vertices.size();
    r->SetVertexArray(std::move(vertices), false);
    r->SetIndexArray(std::move(indices), false);
    r->SetColorArray(std::vector<vgx::CColor>(n, m_pendingColor));
    r->SetPrimitiveType(type);
    // The structure changed when the text was set; making what it stands
    // for is no further change.
    const_cast<PXMDimText *>(this)->m_renderables.emplace_back(r.get());
}

int PXMDimText::GetRenderableCount() const
{
    buildPending();
    return CWorldPos2DNodeBase::GetRenderableCount();
}

vgx::CRenderable *PXMDimText::GetRenderable(int i) const
{
    buildPending();
    return CWorldPos2DNodeBase::GetRenderable(i);
}
