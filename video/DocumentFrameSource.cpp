/*
 * Draws the animation document offscreen through the 3D viewer, one time at a time.
 * beginRecording() hides the view axes and sets the film's height, and endRecording() undoes both
 * and shows the restore time again. The calls have to be paired, since the first saves the axes
 * state that the second puts back.
 */
#include "DocumentFrameSource.h"

#include <AniActionManager.h>

#include <vgx/CImage.h>
#include <vgx/CViewer.h>

VideoFrameSource::~VideoFrameSource() = default;

DocumentFrameSource::DocumentFrameSource(AniActionManager *document, vgx::CViewer *viewer,
                                         uint32_t restoreTime, int viewHeight)
    : m_document(document), m_viewer(viewer), m_restoreTime(restoreTime), m_viewHeight(viewHeight)
{
}

void DocumentFrameSource::beginRecording(int, int height)
{
    m_axes = m_viewer->Options().IsViewAxesEnabled();
    m_viewer->Options().SetViewAxesEnabled(false);
    m_document->setViewHeight(height);
    if (m_refreshOverlays)
        m_refreshOverlays();
}

void DocumentFrameSource::showFrameAt(uint32_t t)
{
    m_document->applyAt(t, true, true);
}

vgx::CImage *DocumentFrameSource::renderFrame(int width, int height)
{
    return m_viewer->CreateOffscreenImage(width, height);
}

vgx::CImage *DocumentFrameSource::streamFrame(int width, int height)
{
    return m_viewer->CreateStreamedImage(width, height);
}

vgx::CImage *DocumentFrameSource::takeLastFrame()
{
    return m_viewer->TakeLastStreamedImage();
}

void DocumentFrameSource::endRecording()
{
    m_viewer->Options().SetViewAxesEnabled(m_axes);
    m_document->setViewHeight(m_viewHeight);
    if (m_refreshOverlays)
        m_refreshOverlays();
    // Comes after the height is reset, so the document is applied at the view's own size.
    m_document->applyAt(m_restoreTime, true, true);
    m_viewer->SetDirty();
}
