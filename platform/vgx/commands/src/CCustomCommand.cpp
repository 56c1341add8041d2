/*
 * Shortcuts from a command to its viewer; without a viewer the getters return null and SetDirty
 * does nothing.
 */
#include "vgx/CCustomCommand.h"

#include <vgx/CViewer.h>

namespace vgx {

CScene *CCustomCommand::Scene() const
{
    return Viewer() ? Viewer()->Scene() : nullptr;
}

CCamera *CCustomCommand::ActiveCamera() const
{
    return Viewer() ? Viewer()->GetCamera() : nullptr;
}

CViewport *CCustomCommand::ActiveViewport() const
{
    return Viewer() ? Viewer()->ActiveViewport() : nullptr;
}

void CCustomCommand::SetDirty() const
{
    if (Viewer())
        Viewer()->SetDirty();
}

} // namespace vgx
