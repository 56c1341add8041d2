/*
 * Pins pixel-sized content to a point in the world: the anchor goes through the node's absolute
 * transform, while offset and scaling act in pixels afterwards. A vector graphic hands its
 * triangles to a renderable once, at construction; a text keeps its parameters and measures itself
 * whenever its pixel box is asked for. The setters bump the scene stamp, so a new setter that
 * changes the picture has to do the same.
 */
#include "vgx/CWorldPos2DNodeBase.h"

#include "vgx/CPrimitiveRenderable.h"
#include "vgx/SceneStamp.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace vgx {

void CWorldPos2DNodeBase::SetAnchor(const CVec3f &a)
{
    m_anchor = a;
    SceneStamp::Bump();
}

// Without an absolute transform the anchor is returned as it stands, so it then counts as a world
// position.
CVec3f CWorldPos2DNodeBase::GetWorldAnchor() const
{
    const CMatrix4f *w = GetAbsoluteTransform();
    return w ? w->TransformPoint(m_anchor) : m_anchor;
}

void CWorldPos2DNodeBase::SetOffset(const CVec3f &o)
{
    m_offset = o;
    SceneStamp::Bump();
}

void CWorldPos2DNodeBase::SetScaling(const CVec2f &s)
{
    m_scaling = s;
    SceneStamp::Bump();
}

// Scales first and offsets second, so the offset itself is never scaled: a local x of 2 with
// scaling 3 and offset 5 lands at 11. Without valid local bounds the box comes back with no point
// added.
CBox3f CWorldPos2DNodeBase::GetPixelBox() const
{
    CBox3f box;
    const CBox3f local = GetLocalBoundingBox();
    if (!local.IsValid()) return box;
    box.AddPoint({local.Min().x * m_scaling.x + m_offset.x, local.Min().y * m_scaling.y + m_offset.y, 0});
    box.AddPoint({local.Max().x * m_scaling.x + m_offset.x, local.Max().y * m_scaling.y + m_offset.y, 0});
    return box;
}

CBox3f CWorldPos2DNodeBase::GetBoundingBox()
{
    CBox3f b;
    // Only the anchor counts, since an extent in pixels has no fixed size in world units; a hidden
    // node adds nothing.
    if (IsVisible()) b.AddPoint(GetWorldAnchor());
    return b;
}

CVectorGraphics2D::CVectorGraphics2D(const std::vector<CVec3f> &pixelVertices, const std::vector<CColor> &colors,
                                     const CVec3f &anchor, const CVec3f &offset, bool, const CVec2f &, int,
                                     const CVec2f &scaling)
{
    m_anchor = anchor;
    m_offset = offset;
    m_scaling = scaling;
    if (!pixelVertices.empty()) {
        auto *r = new CPrimitiveRenderable;
        r->SetPrimitiveType(PRIM_TRIANGLES);
        r->SetVertexArray(pixelVertices);
        // Colours are taken only when there is one per vertex; any other count leaves the
        // renderable without a colour array.
        if (colors.size() == pixelVertices.size()) r->SetColorArray(colors);
        auto *s = new CStateSet;
        s->SetDiffuse(CColor::White); // the vertex colours as given
        s->SetLightingEnabled(false);
        s->SetFaceMode(FACE_BOTH);
        s->SetSceneBlending(BLEND_ALPHA);
        r->SetStateSet(s);
        CVisualNode::AddRenderable(r);
    }
}

CVectorText2D::CVectorText2D(const CVec3f &anchor, const CVec3f &offset, const QString &text, const QString &fontName,
                             float size, const CColor &color, int alignment, const CVec2f &margin, int,
                             const CVec2f &scaling)
    : m_text(text), m_font(fontName), m_size(size), m_color(color), m_alignment(alignment), m_margin(margin)
{
    m_anchor = anchor;
    m_offset = offset;
    m_scaling = scaling;
}

void CVectorText2D::SetText(const QString &t)
{
    m_text = t;
    SceneStamp::Bump();
}

void CVectorText2D::SetColor(const CColor &c)
{
    m_color = c;
    SceneStamp::Bump();
}

// A diffuse colour set on the node's state set wins over m_color, so SetColor does not change this
// result while one is set.
CColor CVectorText2D::GetEffectiveColor() const
{
    const CStateSet *s = GetNodeStateSet();
    return (s && s->IsSet(CStateSet::ATTR_DIFFUSE)) ? s->GetDiffuse() : m_color;
}

void CVectorText2D::SetSize(float s)
{
    m_size = s;
    SceneStamp::Bump();
}

void CVectorText2D::SetFontName(const QString &f)
{
    m_font = f;
    SceneStamp::Bump();
}

void CVectorText2D::SetAlignment(int a)
{
    m_alignment = a;
    SceneStamp::Bump();
}

CVec2f CVectorText2D::MeasureText() const
{
    // Font metrics need a running QGuiApplication; without one the text measures zero and
    // GetPixelBox is left with the margins alone.
    if (m_text.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return {0, 0};
    QFont f(m_font.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : m_font);
    // Rounds to the nearest pixel, 12.5 giving 13, and stays at 1 or more because Qt rejects
    // smaller pixel sizes.
    f.setPixelSize(std::max(1, int(m_size + 0.5f)));
    const QFontMetricsF fm(f);
    return {float(fm.horizontalAdvance(m_text)), float(fm.height())};
}

CBox3f CVectorText2D::GetPixelBox() const
{
    const CVec2f t = MeasureText();
    // The margin lies on both sides and is scaled along with the text: 40 wide with margin 5 and
    // scaling 2 gives 100.
    const float w = (t.x + 2 * m_margin.x) * m_scaling.x, h = (t.y + 2 * m_margin.y) * m_scaling.y;
    float x0 = 0, y0 = 0;
    // For a box of 100 by 20 the corner starts at (-50, -10) for 1, (-100, 0) for 2, (-50, 0) for
    // 3 and (0, 0) otherwise.
    switch (m_alignment) {
    case 1: x0 = -w / 2; y0 = -h / 2; break;
    case 2: x0 = -w; y0 = 0; break;
    case 3: x0 = -w / 2; y0 = 0; break;
    default: break;
    }
    CBox3f b;
    b.AddPoint({x0 + m_offset.x, y0 + m_offset.y, 0});
    b.AddPoint({x0 + w + m_offset.x, y0 + h + m_offset.y, 0});
    return b;
}

} // namespace vgx
