#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

// Overlays of the actions (pictures, subtitles) join the active viewport
// of the compositor's viewer and leave it again.

// Adds the overlay to the viewer's active viewport and tells it the
// viewer; false without a viewer to show it on.
template <class Entity>
bool putOnView(Entity *overlay, vgx::CViewer *viewer)
{
    if (!overlay || !viewer || !viewer->ActiveViewport())
        return false;
    viewer->ActiveViewport()->AddOverlayElement(overlay);
    overlay->SetViewer(viewer);
    return true;
}

// Takes the overlay out of the viewport it was shown on and lets go of it.
template <class Entity>
void takeOffView(vgx::CRefPtr<Entity> &overlay)
{
    if (!overlay)
        return;
    if (vgx::CViewer *viewer = overlay->GetViewer())
        if (vgx::CViewport *viewport = viewer->ActiveViewport())
            viewport->RemoveOverlayElement(overlay.get());
    overlay = nullptr;
}
