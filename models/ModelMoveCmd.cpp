/*
 * Moves the selection so that its pivot lands on the point under the mouse, with m_state letting
 * mouse moves act only between OnExecuting and the storing click.
 */
#include "ModelMoveCmd.h"

#include "CRubberSymbol.h"
#include "MoveHandlerNodeFilter.h"
#include "SimModelViewer.h"

#include <ViewerMenuLock.h>
#include <vgx/CViewer.h>

ModelMoveCmd::ModelMoveCmd() : m_filter(new MoveHandlerNodeFilter) {}

// Defined here because the header only declares the filter type, which the reference pointer needs
// in full to release it.
ModelMoveCmd::~ModelMoveCmd() = default;

int ModelMoveCmd::OnExecuting()
{
    const int result = ModelEditCmd::OnExecuting();
    m_current = m_pivot;
    m_state = 1;
    return result;
}

int ModelMoveCmd::OnMouseMove(const vgx::CMouseEventArgs &event)
{
    if (m_state != 1 || !m_viewer)
        return vgx::CMD_CONTINUE;
    // Without the filter the pick could hit the very nodes being moved.
    const std::vector<vgx::RaySceneQueryResult> hits =
        m_viewer->viewer()->PickObjectEX(event.X, event.Y, true, 1, m_filter.get(), 1, nullptr);
    if (!hits.empty()) {
        m_current = hits.front().point;
    } else {
        // If the ray misses the ground plane too, m_current keeps the last point found.
        vgx::CVec3f p;
        if (screenToPlane(event.X, event.Y, vgx::CVec3f(), p))
            m_current = p;
    }
    // Pivot (10, 0, 0) and point (13, 4, 0) give the offset (3, 4, 0).
    applyToSelection(vgx::CMatrix4f::Translation(m_current - m_pivot));
    m_viewer->setDirty();
    return vgx::CMD_CONTINUE;
}

int ModelMoveCmd::RightMouseUp(const vgx::CMouseEventArgs &event)
{
    (void)event;
    restoreTransforms();
    ViewerMenuLock::m_lock = 2;
    return vgx::CMD_CANCELLED;
}
