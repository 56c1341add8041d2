#pragma once
#include "VideoFrameSource.h"

#include <functional>

class AniActionManager;

namespace vgx {
class CViewer;
}

// Frames of the animation document drawn offscreen by a 3D view.
class DocumentFrameSource : public VideoFrameSource
{
public:
    // restoreTime: the document time shown again afterwards (the action
    // editor's current time); viewHeight: the view's own height.
    DocumentFrameSource(AniActionManager *document, vgx::CViewer *viewer, uint32_t restoreTime,
                        int viewHeight);

    // Lays the overlays (dimensions, subtitles, logos) out again after the
    // view height changed; none by default.
    void setOverlayRefresh(std::function<void()> refresh) { m_refreshOverlays = std::move(refresh); }

    void beginRecording(int width, int height) override;
    void showFrameAt(uint32_t t) override;
    vgx::CImage *renderFrame(int width, int height) override;
    vgx::CImage *streamFrame(int width, int height) override;
    vgx::CImage *takeLastFrame() override;
    void endRecording() override;

private:
    AniActionManager *m_document;
    vgx::CViewer *m_viewer;
    uint32_t m_restoreTime;
    int m_viewHeight;
    bool m_axes = true;
    std::function<void()> m_refreshOverlays;
};
