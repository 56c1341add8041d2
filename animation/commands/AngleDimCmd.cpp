/*
 * Collects three model points by mouse and turns them into an angle dimension. m_step counts the
 * points taken; updatePick() redraws a line, then an angle, from the fixed points to the cursor,
 * and a click too close to the previous point is not accepted.
 */
#include "AngleDimCmd.h"
#include <AniActionKinds.h>

#include <DistDimensionNode.h>

#include <vgx/CViewer.h>

AngleDimCmd::AngleDimCmd() : DimensionCmdBase(AniKindAngleDim, SnapSquaredBelow10) {}

bool AngleDimCmd::updatePick(int x, int y)
{
    if (m_step > 2 || !pickModelPoint(x, y))
        return false;
    if (m_step == 1) {
        if ((m_cursor - m_first).Length() < 10)
            return false;
        ensurePreview(true);
        m_preview->previewLine(m_first, m_cursor, false);
    } else if (m_step == 2) {
        // Squared length: 10 means about 3.2 units from the vertex, while the first leg above
        // needs a full 10.
        if ((m_cursor - m_second).SquaredLength() < 10)
            return false;
        ensurePreview(true);
        const PreviewLook look = previewLook(QString());
        m_preview->buildAngle(m_first, m_second, m_cursor, look.colour, look.fontSize, 1);
    }
    return true;
}

int AngleDimCmd::LeftMouseDown(const vgx::CMouseEventArgs &event)
{
    // At step 2 this also rebuilds the angle at the click position, which thirdPoint() below
    // reads.
    if (!updatePick(event.X, event.Y))
        return vgx::CMD_CONTINUE;
    switch (m_step) {
    case 0:
        m_first = m_cursor;
        m_step = 1;
        break;
    case 1:
        if ((m_cursor - m_first).SquaredLength() < 10)
            return vgx::CMD_CONTINUE;
        m_second = m_cursor;
        m_step = 2;
        break;
    case 2:
        if ((m_second - m_cursor).SquaredLength() < 10)
            return vgx::CMD_CONTINUE;
        m_step = 3;
        SetDirty();
        createAction({m_first, m_second, m_preview->thirdPoint()});
        break;
    default:
        return vgx::CMD_CONTINUE;
    }
    return vgx::CMD_FINISHED;
}
