#pragma once
#include "vgx/CCommand.h"

namespace vgx {

class CCamera;
class CScene;
class CViewport;

// Command base with access to the viewer's scene, camera and viewport.
class CCustomCommand : public CCommand {
public:
    CScene *Scene() const;
    CCamera *ActiveCamera() const;
    CViewport *ActiveViewport() const;
    // Marks the viewer for redrawing.
    void SetDirty() const;
};

} // namespace vgx
