/*
 * Keeps one preview element in the overlay of the active viewport and lets it follow the mouse. A
 * derived command hands its element to replacePreview and sets m_placing; mouse moves then go
 * through placeOf to placeAt as fractions of the view, until a left press ends placing and shows
 * the dialog. The viewer comes from m_context, which Initial has to fill first.
 */
#include "OverlayCommandBase.h"

#include <ViewerBase.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <QWidget>

OverlayCommandBase::~OverlayCommandBase()
{
    if (m_preview) {
        if (vgx::CViewport *viewport = activeViewport())
            viewport->RemoveOverlayElement(m_preview.get());
        markDirty();
    }
}

bool OverlayCommandBase::Initial(int mode, void *context)
{
    m_context.initial(context);
    return vgx::CNavigateCmd::Initial(mode, context);
}

void OverlayCommandBase::OnActivate(bool active)
{
    vgx::CNavigateCmd::OnActivate(active);
}

int OverlayCommandBase::OnDeactivate(bool active)
{
    return vgx::CNavigateCmd::OnDeactivate(active);
}

vgx::CViewport *OverlayCommandBase::activeViewport() const
{
    ViewerBase *viewer = m_context.viewer();
    return viewer ? viewer->viewer()->ActiveViewport() : nullptr;
}

void OverlayCommandBase::replacePreview(vgx::CLayerElement *element)
{
    vgx::CViewport *viewport = activeViewport();
    // The old element leaves the viewport before m_preview is reassigned, because the assignment
    // may drop the last reference to it.
    if (m_preview && viewport)
        viewport->RemoveOverlayElement(m_preview.get());
    m_preview = element;
    if (m_preview && viewport) {
        viewport->AddOverlayElement(m_preview.get());
        m_preview->SetVisible(4, true);
    }
    markDirty();
}

void OverlayCommandBase::markDirty() const
{
    if (ViewerBase *viewer = m_context.viewer())
        viewer->setDirty();
}

QPointF OverlayCommandBase::placeOf(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QPointF();
    // Mouse y grows downwards, so it is flipped: (200, 150) in an 800 x 600 view gives (0.25,
    // 0.75).
    const float fx = float(x) / float(width);
    const float fy = float(double(height - y) / double(height));
    return QPointF(fx, fy);
}

int OverlayCommandBase::LeftMouseDown(const vgx::CMouseEventArgs &)
{
    m_placing = false;
    if (QWidget *dialog = dialogWidget())
        dialog->show();
    return 0;
}

int OverlayCommandBase::RightMouseDown(const vgx::CMouseEventArgs &)
{
    return 0;
}

int OverlayCommandBase::OnMouseMove(const vgx::CMouseEventArgs &event)
{
    UICommand::OnMouseMove(event);
    vgx::CViewport *viewport = activeViewport();
    // placeAt is called only while a preview exists, so a derived class may use m_preview there
    // unchecked.
    if (m_placing && m_preview && viewport)
        placeAt(placeOf(event.X, event.Y, viewport->Width(), viewport->Height()));
    markDirty();
    return 0;
}
