/*
 * Turns the selection about its pivot to follow the mouse, with a rubber band showing the
 * direction and ViewerMenuLock held at 1 from construction.
 */
#include "ModelRotateCmd.h"

#include "CRubberSymbol.h"
#include "ModelCommandMath.h"
#include "SimModelViewer.h"

#include <ViewerMenuLock.h>

ModelRotateCmd::ModelRotateCmd()
{
    ViewerMenuLock::m_lock = 1;
}

ModelRotateCmd::~ModelRotateCmd()
{
    removeRubberBand();
    // Resets only the 1 set by the constructor; the 2 set by RightMouseUp outlives the command.
    if (ViewerMenuLock::m_lock == 1)
        ViewerMenuLock::m_lock = 0;
}

int ModelRotateCmd::OnMouseMove(const vgx::CMouseEventArgs &event)
{
    if (!m_viewer)
        return vgx::CMD_CONTINUE;
    const vgx::CVec3f p = dragRubberBand(event);
    // The former angle goes in as the value to keep when the mouse gives no direction. The result
    // is the whole turn from the remembered placement, not a step.
    m_angle = ModelCommandMath::turnAngle(m_pivot, p, m_angle);
    applyToSelection(ModelCommandMath::rotationAbout(m_pivot, m_angle));
    m_viewer->setDirty();
    return vgx::CMD_CONTINUE;
}

int ModelRotateCmd::RightMouseUp(const vgx::CMouseEventArgs &event)
{
    (void)event;
    restoreTransforms();
    ViewerMenuLock::m_lock = 2;
    return vgx::CMD_CANCELLED;
}

void ModelRotateCmd::restoreTransforms()
{
    if (m_rubberBand)
        m_rubberBand->SetVisible(false);
    ModelEditCmd::restoreTransforms();
}

void ModelRotateCmd::afterStore()
{
    if (m_viewer)
        m_viewer->setDirty();
}
