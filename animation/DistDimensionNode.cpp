/*
 * Draws a dimension in the scene: lines, ticks, an arrow or an arc in one visual node, and a text
 * label as a second node under the scene root. The build methods store the defining points in m_p,
 * fill the renderables and set the label. Parts whose size follows the view are computed in
 * Update(), which runs when the camera notifies this object and is also called directly by
 * attach(), buildAngle() and buildText(). It does nothing until attach() has given a viewer, so
 * content may be built before or after attaching.
 */
#include "DistDimensionNode.h"
#include "AniActionKinds.h"

#include "AniActionManager.h"
#include "GeometryHelpers.h"

#include <vgx/CArc3d.h>
#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CMatrix4.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>
#include <vgx/CVisualNode.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <algorithm>
#include <cmath>

using vgx::CVec3f;

namespace {

constexpr float kTolerance = 1.1920929e-7f;
constexpr float kOvershoot = 10.0f;
constexpr float kPi = 3.14159265358979f;
// Alignments of the layer's labels: the text starts at its anchor, or ends
// there.
constexpr int kTextStartsAtAnchor = 0;
constexpr int kTextEndsAtAnchor = 2;
const QString kMarkInFront = QString::fromUtf8("— ");
const QString kMarkBehind = QString::fromUtf8(" —");

CVec3f unit(CVec3f v)
{
    GlobalUtils::normalizeVector3f(v, kTolerance);
    return v;
}

// Cuts the fraction off instead of rounding: 12.9 reads "12mm".
QString lengthText(float d)
{
    return QString::number(static_cast<long long>(std::trunc(d))) + QStringLiteral("mm");
}

void setSegments(vgx::CPrimitiveRenderable *r, std::vector<CVec3f> points)
{
    std::vector<uint32_t> idx(points.size());
    for (uint32_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    r->SetVertexArray(std::move(points), true);
    r->SetIndexArray(std::move(idx), true);
}

vgx::CRefPtr<vgx::CPrimitiveRenderable> makeRenderable(int primitiveType)
{
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable(7, 1, false));
    r->SetPrimitiveType(primitiveType);
    return r;
}

} // namespace

DistDimensionNode::DistDimensionNode(int kind) : m_kind(kind)
{
    m_lineState = new vgx::CStateSet;
    m_lineState->SetLineWidth(1);
    m_lineState->SetLineStipple(1, 0xFFFF);
    m_lineState->SetMaterial(vgx::CColor(63, 63, 63, 255));
    m_tickState = new vgx::CStateSet;
    m_tickState->SetLineWidth(3);
    m_tickState->SetLineStipple(1, 0xFFFF);

    m_lines = makeRenderable(vgx::PRIM_LINES);
    m_lines->SetStateSet(m_lineState.get());
    m_arc = makeRenderable(vgx::PRIM_LINES);
    // Lines, arc and arrow share m_lineState, so a colour or opacity change reaches all three; the
    // ticks have a state of their own for their separate width.
    m_arc->SetStateSet(m_lineState.get());
    m_ticks = makeRenderable(vgx::PRIM_LINES);
    m_ticks->SetStateSet(m_tickState.get());
    m_arrow = makeRenderable(vgx::PRIM_TRIANGLES);
    m_arrow->SetStateSet(m_lineState.get());

    m_node = new vgx::CVisualNode;
    m_node->AddRenderable(m_lines.get());
    m_node->AddRenderable(m_ticks.get());
    m_node->AddRenderable(m_arrow.get());
    m_node->AddRenderable(m_arc.get());
    m_node->SetPriority(-1);
    m_node->SetTempNodeType(1);

    // The label keeps a colour of its own: a blinking line colour must not
    // reach it.
    m_label = new vgx::CVectorText2D(CVec3f(0, 0, 0), CVec3f(0, 0, 0), QString(), QString(), 15,
                                     vgx::CColor(63, 63, 63, 255), kTextStartsAtAnchor);
    m_label->SetPriority(-1);
    m_label->SetTempNodeType(1);
}

DistDimensionNode::~DistDimensionNode()
{
    // The camera holds this object as an observer until it is detached; left attached, it would
    // notify an object that is gone.
    if (m_camera)
        m_camera->Detach(this);
    if (m_root) {
        if (m_node->GetParent())
            m_node->GetParent()->RemoveChild(m_node.get());
        if (m_label->GetParent())
            m_label->GetParent()->RemoveChild(m_label.get());
        if (vgx::CScene *scene = m_root->Scene())
            scene->SetDirty();
    }
}

vgx::CRefPtr<vgx::CGroupNode> DistDimensionNode::rootGroup() const
{
    return m_root;
}

float DistDimensionNode::labelSize() const
{
    // Scales the font size with the height of the overlay view: size 18 gives 18 at a height of
    // 666 and 9 at 333. The result only fits the current height, so Update() applies it again.
    return float(m_fontSize) * float(AniActionManager::instance()->overlayViewHeight() / 666.0);
}

void DistDimensionNode::markDirty()
{
    if (vgx::CScene *scene = m_node->Scene())
        scene->SetDirty();
    else if (vgx::CScene *labelScene = m_label->Scene())
        labelScene->SetDirty();
    if (m_viewer)
        m_viewer->SetDirty();
}

void DistDimensionNode::attach(vgx::CViewer *viewer)
{
    if (!viewer || !viewer->Scene())
        return;
    // Leaves the camera of an earlier attach first, so that this object is not registered twice or
    // with a camera it no longer follows.
    if (m_camera)
        m_camera->Detach(this);
    m_viewer = viewer;
    m_label->SetSize(labelSize());
    m_root = viewer->Scene()->GetRootNode();
    m_camera = viewer->GetCamera();
    if (m_camera)
        m_camera->Attach(this);
    if (m_node->GetParent() != m_root.get())
        m_root->AddChild(m_node.get());
    if (m_label->GetParent() != m_root.get())
        m_root->AddChild(m_label.get());
    Update(nullptr, 0);
}

void DistDimensionNode::setColor(const vgx::CColor &colour)
{
    m_lineState->SetDiffuse(colour);
    m_tickState->SetDiffuse(colour);
    m_label->SetColor(colour);
}

void DistDimensionNode::setContent(const QString &text)
{
    m_content = text;
    m_label->SetText(m_markInFront ? m_sideMark + m_content : m_content + m_sideMark);
    if (vgx::CScene *scene = m_label->Scene())
        scene->SetDirty();
}

void DistDimensionNode::setOpacity(int alpha)
{
    // Without the clamp the cast to uint8_t would wrap, turning 300 into 44.
    alpha = std::clamp(alpha, 0, 255);
    for (vgx::CStateSet *s : {m_lineState.get(), m_tickState.get()}) {
        vgx::CColor c = s->GetDiffuse();
        c.a = uint8_t(alpha);
        s->SetDiffuse(c);
        if (alpha == 255) {
            s->SetSceneBlending(vgx::BLEND_OPAQUE);
            s->SetDepthWriteEnabled(true);
        } else {
            s->SetSceneBlending(vgx::BLEND_ALPHA);
            s->SetDepthTestEnabled(true);
            s->SetDepthWriteEnabled(false);
        }
    }
    vgx::CColor c = m_colour;
    c.a = uint8_t(alpha);
    m_label->SetColor(c);
}

void DistDimensionNode::setVisible(bool on)
{
    if (!m_node || !m_label)
        return;
    m_node->SetVisible(on);
    m_label->SetVisible(on);
    markDirty();
}

// Sets mark, alignment and text together: with the mark in front the text starts at its anchor,
// otherwise it ends there, so the mark is at the anchor end in both cases.
void DistDimensionNode::placeMark(bool inFront)
{
    m_markInFront = inFront;
    m_sideMark = inFront ? kMarkInFront : kMarkBehind;
    m_label->SetAlignment(inFront ? kTextStartsAtAnchor : kTextEndsAtAnchor);
    m_label->SetText(inFront ? m_sideMark + m_content : m_content + m_sideMark);
}

void DistDimensionNode::showLabel(const QString &text, const vgx::CColor &colour, int fontSize)
{
    m_label->SetText(text);
    m_label->SetColor(colour);
    m_fontSize = fontSize;
    m_label->SetSize(labelSize());
    markDirty();
    m_colour = colour;
}

// m_content, m_colour and m_built stay as they were: a preview only shows the raw distance between
// the two points.
void DistDimensionNode::previewLine(const CVec3f &p0, const CVec3f &p1, bool labelVisible)
{
    m_p[0] = p0;
    m_p[1] = p1;
    setSegments(m_lines.get(), {p0, p1});
    m_label->SetAnchor((p0 + p1) * 0.5f);
    m_label->SetText(lengthText((p1 - p0).Length()));
    m_label->SetColor(vgx::CColor(63, 63, 63, 255));
    m_fontSize = 18;
    m_label->SetSize(labelSize());
    m_label->SetVisible(labelVisible);
    markDirty();
}

void DistDimensionNode::buildDistance(const CVec3f &p0, const CVec3f &p1, const CVec3f &v, const vgx::CColor &colour,
                                      int fontSize, int lineWidth)
{
    // A zero v has no direction and would divide by zero in w. The limit is kTolerance squared
    // because the length compared is squared too. Nothing has been changed yet when this returns.
    if (v.SquaredLength() <= 1.4210855e-14f)
        return;
    m_label->SetVisible(true);
    m_lines->Clear();
    m_ticks->Clear();
    m_p[0] = p0;
    m_p[1] = p1;
    m_p[2] = v;

    const CVec3f n = unit(v);
    // The distance is measured at right angles to v: x is the foot of b on the line through p0
    // along v. With p0 (0, 0, 0), p1 (10, 5, 0) and v (0, 20, 0), b is (10, 25, 0), w is 500 / 400
    // = 1.25, x is (0, 25, 0) and the text is "10mm".
    const CVec3f b = p1 + v;
    const float w = (b - p0).Dot(v) / v.Dot(v);
    const CVec3f x = p0 + v * w;
    const float d = (x - b).Length();
    m_content = m_defaultContent = lengthText(d);

    const CVec3f e1 = unit(x - p0);
    const CVec3f u = unit(x - b);
    // Three segments: the two extension lines from p0 and p1, then the dimension line, each run 10
    // units past the corners x and b.
    setSegments(m_lines.get(), {p0, x + e1 * kOvershoot, b + n * kOvershoot, p1, x + u * kOvershoot,
                                b - u * kOvershoot});
    const CVec3f h1 = unit((unit(p0 - x) + unit(b - x)) * 0.5f);
    const CVec3f h2 = unit((unit(p1 - b) + u) * 0.5f);
    setSegments(m_ticks.get(), {x + h1 * kOvershoot, x - h1 * kOvershoot, b + h2 * kOvershoot, b - h2 * kOvershoot});

    m_lineState->SetMaterial(colour);
    m_tickState->SetMaterial(colour);
    m_label->SetAnchor((x + b) * 0.5f);
    showLabel(m_content, colour, fontSize);
    m_built = true;
    m_lineState->SetLineWidth(float(lineWidth));
}

void DistDimensionNode::buildAngle(const CVec3f &p0, const CVec3f &p1, const CVec3f &p2, const vgx::CColor &colour,
                                   int fontSize, int lineWidth)
{
    m_label->SetVisible(true);
    m_p[0] = p0;
    m_p[1] = p1;
    m_p[2] = p2;
    setSegments(m_lines.get(), {p0, p1, p1, p2});

    const CVec3f a = unit(p0 - p1), b = unit(p2 - p1);
    const float lengths = std::sqrt(a.SquaredLength() * b.SquaredLength());
    // A leg of zero length has no direction: the angle reads 0.
    const float c = lengths > 0 ? std::clamp(a.Dot(b) / lengths, -1.0f, 1.0f) : 1.0f;
    // The clamp above keeps a rounding excess such as 1.0000001 from making acos return NaN. A c
    // of 0 reads 90.00°.
    const double degrees = double(std::acos(c)) * 57.29577951308232;
    m_content = m_defaultContent = QString::number(degrees, 'f', 2) + QString::fromUtf8("°");

    m_lineState->SetLineWidth(float(lineWidth));
    m_lineState->SetMaterial(colour);
    showLabel(m_content, colour, fontSize);
    m_built = true;
    // m_built has to be set by now, since Update() skips the arc until then.
    Update(nullptr, 0);
}

void DistDimensionNode::buildText(const CVec3f &p0, const CVec3f &p1, const QString &content,
                                  const vgx::CColor &colour, int fontSize, int lineWidth)
{
    m_label->SetVisible(true);
    m_p[0] = p0;
    m_p[1] = p1;
    m_lineState->SetLineWidth(float(lineWidth));
    setSegments(m_lines.get(), {p0, p1});
    m_content = content;
    m_defaultContent = QString::fromUtf8("标注内容");
    m_lineState->SetMaterial(colour);
    m_label->SetAnchor(p1);
    // Needs m_content already set, as it joins the mark to it. showLabel() is then given the
    // label's own text so that the mark is kept.
    placeMark(true);
    showLabel(m_label->GetText(), colour, fontSize);
    Update(nullptr, 0);
}

void DistDimensionNode::Update(vgx::ISubject *, int)
{
    if (!m_viewer)
        return;
    if (m_kind == AniKindTextDim) {
        updateArrow();
    } else if (m_kind == AniKindAngleDim) {
        if (m_built)
            updateArc();
    } else {
        m_label->SetSize(labelSize());
    }
}

void DistDimensionNode::updateArrow()
{
    const CVec3f &p0 = m_p[0], &p1 = m_p[1];
    const float s = 1.9f * m_viewer->WorldEpsilon(p0, 5);
    const CVec3f d = unit(p1 - p0);
    const CVec3f z(0, 0, 1);
    // The wings are the line direction turned 30 degrees each way about z. With d (1, 0, 0) and s
    // 10 they lie 8.66 along the line from p0 and 5 to either side, and the notch lies 8 along, so
    // the tail is slightly hollow.
    const CVec3f wing1 = p0 + vgx::CMatrix4f::Rotation(-30.0f * kPi / 180.0f, z).TransformVector(d * s);
    const CVec3f wing2 = p0 + vgx::CMatrix4f::Rotation(30.0f * kPi / 180.0f, z).TransformVector(d * s);
    const CVec3f notch = p0 + d * (0.8f * s);
    setSegments(m_arrow.get(), {p0, wing1, notch, notch, wing2, p0});
    markDirty();

    // The dash stays on the leader's side of the text.
    const bool leftOfLabel = m_viewer->WorldToScreen(p0).x < m_viewer->WorldToScreen(p1).x;
    if (leftOfLabel != m_markInFront)
        placeMark(leftOfLabel);
    m_label->SetSize(labelSize());
}

void DistDimensionNode::updateArc()
{
    const CVec3f &p0 = m_p[0], &p1 = m_p[1], &p2 = m_p[2];
    float r = 5.0f * m_viewer->WorldEpsilon(p1, 5);
    // The radius is capped at half the shorter leg: legs of 4 and 10 allow at most 2.
    r = std::min(r, 0.5f * std::min((p0 - p1).Length(), (p2 - p1).Length()));
    m_arc->Clear();
    const CVec3f a = unit(p0 - p1), b = unit(p2 - p1);
    const CVec3f m = unit((a + b) * 0.5f);
    const CVec3f start = p1 + a * r, end = p1 + b * r;
    // Ends closer than about 0.32 units get no arc; the old one is already cleared, and the label
    // keeps its anchor.
    if ((start - end).SquaredLength() < 0.1f)
        return;
    // The middle point on the bisector makes the arc run inside the angle rather than round the
    // other way.
    const CVec3f mid = p1 + m * r;
    const vgx::CArc3d arc(vgx::CVec3d(start.x, start.y, start.z), vgx::CVec3d(mid.x, mid.y, mid.z),
                          vgx::CVec3d(end.x, end.y, end.z));
    if (!arc.IsDegenerate()) {
        const vgx::CVec2d range = arc.Range();
        const double step = (range.y - range.x) / 20.0;
        auto at = [&arc](double t) {
            const vgx::CVec3d p = arc.GetPoint(t);
            return CVec3f(float(p.x), float(p.y), float(p.z));
        };
        std::vector<CVec3f> points;
        points.push_back(at(range.x));
        // Line primitives take points in pairs, so each inner point is pushed twice: 1 + 19 * 2 +
        // 1 = 40 points for 20 segments.
        for (int i = 1; i < 20; ++i) {
            const CVec3f p = at(range.x + step * i);
            points.push_back(p);
            points.push_back(p);
        }
        points.push_back(at(range.y));
        setSegments(m_arc.get(), std::move(points));
    }
    m_label->SetAnchor(p1 + m * (2.5f * r));
    m_label->SetSize(labelSize());
    markDirty();
}
