/*
 * Places a text label in two steps, tracked by m_step: 0 picks the arrow point on the model, 1
 * places the label, 2 is done. Each click runs updatePick again at its own position before storing
 * anything, and the second one either creates an action or, when adjusting, changes the current
 * one.
 */
#include "TextDimCmd.h"
#include <AniActionKinds.h>

#include <AniActionDim.h>
#include <AniActionManager.h>
#include <DistDimensionNode.h>
#include <ViewHelpers.h>

#include <vgx/CViewer.h>

#include <cmath>

TextDimCmd::TextDimCmd() : DimensionCmdBase(AniKindTextDim, SnapBelow22) {}

bool TextDimCmd::Initial(int mode, void *context)
{
    m_adjusting = mode != 0;
    if (m_adjusting && AniActionManager::instance()->currentAction()) {
        if (AniActionDim *dim = currentDimension()) {
            const std::vector<vgx::CVec3f> points = dim->points();
            if (points.size() >= 2) {
                m_first = points[0];
                m_second = points[1];
            }
        }
        // The arrow point is already known when adjusting, so the model pick is skipped and the
        // first click places the label.
        m_step = 1;
    }
    return DimensionCmdBase::Initial(mode, context);
}

bool TextDimCmd::placeLabel(int x, int y)
{
    vgx::CViewer *viewer = Viewer();
    // The screen's downward direction on the horizontal plane through the
    // arrow point is the normal of the label's plane.
    const vgx::CVec3f s1 = viewer->WorldToScreen(m_first);
    // A screen point 10 pixels below the arrow point is projected onto its horizontal plane; the
    // direction towards it, flattened and normalized, is the normal n.
    vgx::CVec3f q;
    if (!GlobalUtils::screenPointAtHeight(viewer, int(s1.x), int(s1.y) + 10, m_first.z, q))
        return false;
    vgx::CVec3f n = q - m_first;
    n.z = 0;
    n.Normalize();
    vgx::CVec3f s, e, w;
    viewer->ScreenToRay(float(x), float(y), s, e);
    if (!GlobalUtils::screenPointAtHeight(viewer, x, y, m_first.z, w))
        return false;
    const float half = (w - m_first).Length() / 2;
    const vgx::CVec3f d = (w - m_first).Normalized();
    // Chooses the point the upright plane passes through. With w 100 units from the arrow point,
    // half is 50: a cursor lower on the screen puts the plane 150 units out, otherwise it is 50
    // units out.
    const vgx::CVec3f base = s1.y < float(y) ? w + d * half : m_first + d * half;
    // Intersects the cursor's ray with that plane; a denominator near zero means the ray runs
    // along it and there is no usable hit.
    const float den = (e - s).Dot(n);
    if (std::fabs(den) < 1e-6f)
        return false;
    const float t = (base - s).Dot(n) / den;
    const vgx::CVec3f cursor = s + (e - s) * t;
    if ((cursor - m_first).Length() < 10)
        return false;
    m_cursor = cursor;
    const PreviewLook look = previewLook(QStringLiteral("标注内容"));
    ensurePreview(true);
    m_preview->buildText(m_first, m_cursor, look.content, look.colour, look.fontSize, 1);
    return true;
}

bool TextDimCmd::updatePick(int x, int y)
{
    if (m_step > 1 || !Viewer())
        return false;
    if (m_step == 0)
        return pickModelPoint(x, y);
    return placeLabel(x, y);
}

int TextDimCmd::LeftMouseDown(const vgx::CMouseEventArgs &event)
{
    if (!updatePick(event.X, event.Y))
        return vgx::CMD_CONTINUE;
    if (m_step == 0) {
        m_first = m_cursor;
        m_step = 1;
        return vgx::CMD_FINISHED;
    }
    // Stricter than the limit of 10 in placeLabel: at a distance of 15 the preview is drawn, but a
    // click does not place the label yet.
    if (m_step != 1 || (m_cursor - m_first).Length() < 20)
        return vgx::CMD_CONTINUE;
    m_second = m_cursor;
    m_step = 2;
    SetDirty();
    const std::vector<vgx::CVec3f> points{m_first, m_second, vgx::CVec3f(0, 0, 0)};
    if (m_adjusting) {
        if (AniActionDim *dim = currentDimension())
            dim->setPoints(points);
    } else {
        createAction(points);
    }
    return vgx::CMD_FINISHED;
}
