/*
 * Turns mouse positions into the three vectors of a distance dimension, with m_step deciding what
 * a position means: 0 and 1 pick model points, 2 works out an offset from the second point, and 3
 * takes nothing more. LeftMouseDown runs updatePick first, so a click uses its own position rather
 * than that of the last move, then stores the result and advances the step. In adjust mode Initial
 * can enter at step 2 with the stored points, and the last click rewrites that dimension instead
 * of creating one.
 */
#include "DistanceDimCmd.h"
#include <AniActionKinds.h>

#include <AniActionDim.h>
#include <DistDimensionNode.h>
#include <PathSymbol.h>
#include <TransformMath.h>
#include <ViewHelpers.h>

#include <vgx/CGroupNode.h>
#include <vgx/CViewer.h>

#include <cmath>

namespace {

constexpr float kPi = 3.1415925f;

// Angle between the offset and the measured line, folded to [0, pi].
bool alongLine(const vgx::CVec3f &v, const vgx::CVec3f &m)
{
    // Both ends of the range count: with the line along +x, an offset along -x gives an angle near
    // pi, so kPi - a is near 0.
    const float a = AniMath::vec3Angle(v, m);
    return a < DistanceDimCmd::kAlongLineAngle || kPi - a < DistanceDimCmd::kAlongLineAngle;
}

} // namespace

DistanceDimCmd::DistanceDimCmd() : DimensionCmdBase(AniKindDistanceDim, SnapBelow22) {}

DistanceDimCmd::~DistanceDimCmd()
{
    // The guide gets a parent in updateOffset, so it has none when the command ends earlier. Once
    // added, it would stay in the scene after the command if not taken out here.
    if (m_guide && m_guide->GetParent())
        if (auto *parent = dynamic_cast<vgx::CGroupNode *>(m_guide->GetParent()))
            parent->RemoveChild(m_guide.get());
}

bool DistanceDimCmd::Initial(int mode, void *context)
{
    m_adjusting = mode != 0;
    if (m_adjusting) {
        if (AniActionDim *dim = currentDimension()) {
            const std::vector<vgx::CVec3f> points = dim->points();
            // With fewer than three vectors the step is left alone and the points are picked
            // afresh. The preview is made unattached here; updatePick attaches it once there is a
            // viewer.
            if (points.size() >= 3) {
                m_first = points[0];
                m_second = points[1];
                m_offset = points[2];
                m_step = 2;
                ensurePreview(false);
            }
        }
    }
    m_guide = new PathSymbol;
    m_guide->Init(400);
    return DimensionCmdBase::Initial(mode, context);
}

bool DistanceDimCmd::updateOffset(int x, int y)
{
    vgx::CViewer *viewer = Viewer();
    vgx::CVec3f v;
    vgx::CColor guideColour = vgx::CColor::Red;
    bool vertical = false;
    const vgx::CVec3f s2 = viewer->WorldToScreen(m_second);
    if (std::fabs(s2.x - float(x)) < 30) {
        // About above or below the second point: a vertical offset, where
        // the view ray meets the upright plane through the second point.
        vgx::CVec3f q;
        if (!GlobalUtils::screenPointAtHeight(viewer, x, y + 10, m_second.z, q))
            return false;
        vgx::CVec3f n = q - m_second;
        n.z = 0;
        n.Normalize();
        vgx::CVec3f s, e;
        viewer->ScreenToRay(float(x), float(y), s, e);
        // Intersects the ray s-e with the upright plane through m_second with normal n. With
        // m_second at the origin, n = (1,0,0), s = (10,0,20) and e = (-10,0,0), den is -20, t is
        // 0.5 and z is 10. A ray nearly parallel to the plane falls through to the horizontal
        // case.
        const float den = (e - s).Dot(n);
        if (std::fabs(den) >= 1e-6f) {
            const float t = -((s - m_second).Dot(n)) / den;
            const float z = s.z + (e.z - s.z) * t;
            v = {0, 0, z - m_second.z};
            guideColour = vgx::CColor::Blue;
            vertical = true;
        }
    }
    if (!vertical) {
        vgx::CVec3f w;
        if (!GlobalUtils::screenPointAtHeight(viewer, x, y, m_second.z, w))
            return false;
        const float dx = w.x - m_second.x, dy = w.y - m_second.y;
        const vgx::CVec3f m = m_second - m_first;
        // The larger component picks the axis, and a tie goes to y. If that axis runs along the
        // measured line, the same length moves to the other one: for a line along x with dx = 40
        // and dy = 5, v becomes (0,40,0).
        if (std::fabs(dx) > std::fabs(dy)) {
            v = {dx, 0, 0};
            guideColour = vgx::CColor::Red;
            if (alongLine(v, m)) {
                v = {0, dx, 0};
                guideColour = vgx::CColor::Green;
            }
        } else {
            v = {0, dy, 0};
            guideColour = vgx::CColor::Green;
            if (alongLine(v, m)) {
                v = {dy, 0, 0};
                guideColour = vgx::CColor::Red;
            }
        }
    }
    // An offset of no length would draw nothing: the preview keeps the
    // last one it drew.
    if (v.SquaredLength() > 0) {
        const PreviewLook look = previewLook(QString());
        ensurePreview(true);
        m_preview->buildDistance(m_first, m_second, v, look.colour, look.fontSize, 1);
        m_offset = v;
    }
    addToSceneRoot(m_guide.get());
    m_guide->Update({m_second, m_second + v}, guideColour);
    return true;
}

bool DistanceDimCmd::updatePick(int x, int y)
{
    if (m_preview && !m_preview->viewer() && Viewer())
        m_preview->attach(Viewer());
    hideSnapMarker();
    if (!Viewer())
        return false;
    switch (m_step) {
    case 0:
        return pickModelPoint(x, y);
    case 1:
        if (!pickModelPoint(x, y))
            return false;
        ensurePreview(true);
        m_preview->previewLine(m_first, m_cursor, true);
        return true;
    case 2:
        return updateOffset(x, y);
    default:
        return false;
    }
}

int DistanceDimCmd::LeftMouseDown(const vgx::CMouseEventArgs &event)
{
    if (!updatePick(event.X, event.Y))
        return vgx::CMD_CONTINUE;
    switch (m_step) {
    case 0:
        m_first = m_cursor;
        m_step = 1;
        break;
    case 1:
        // Keeps the measured line at least 2 units long; a closer click leaves the command waiting
        // for the second point.
        if ((m_cursor - m_first).Length() < 2)
            return vgx::CMD_CONTINUE;
        m_second = m_cursor;
        m_step = 2;
        break;
    case 2: {
        // The final click waits for an offset of some length: a dimension
        // without one would draw nothing.
        if (!m_preview || m_offset.SquaredLength() == 0)
            return vgx::CMD_CONTINUE;
        m_step = 3;
        if (m_guide)
            m_guide->SetVisible(false);
        SetDirty();
        const std::vector<vgx::CVec3f> points{m_first, m_second, m_offset}; // the offset the preview shows
        if (m_adjusting) {
            if (AniActionDim *dim = currentDimension())
                dim->setPoints(points);
        } else {
            createAction(points);
        }
        break;
    }
    default:
        return vgx::CMD_CONTINUE;
    }
    return vgx::CMD_FINISHED;
}
