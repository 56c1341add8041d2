#pragma once
#include <vgx/CBox3.h>
#include <vgx/CColor.h>
#include <vgx/CRay3f.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>
#include <vgx/RaySceneQueryResult.h>

#include "vgx/CScenePicker.h"
#include "vgx/CViewerOptions.h"

#include <functional>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;

namespace vgx {

class CCamera;
struct CRenderExtras;
class CCommandManager;
class CGLRenderer;
class CImage;
class CRenderableFilter;
class CScene;
class CSceneNode;
class CViewport;
class CVisualNode;
class CVisualNodeFilter;

// Where a viewer draws: a context to make current and its renderer. The
// viewer widget is one; without it the viewer makes its own offscreen
// context (shared with the application's contexts).
class IRenderHost {
public:
    virtual ~IRenderHost() = default;
    virtual bool MakeCurrent() = 0;
    virtual void DoneCurrent() = 0;
    virtual CGLRenderer *Renderer() = 0;
    // Asks for a repaint (the widget schedules one).
    virtual void RequestUpdate() {}
};

// A view of a scene: viewport and camera, screen/world conversions,
// picking, offscreen frames. Screen coordinates are viewport pixels with
// the origin at the top left; depth is 0 at the near plane and 1 at the
// far plane. GUI thread only.
class CViewer {
public:
    explicit CViewer(CScene *scene = nullptr);
    ~CViewer();
    CViewer(const CViewer &) = delete;
    CViewer &operator=(const CViewer &) = delete;

    CScene *Scene() const { return m_scene.get(); }
    void SetScene(CScene *scene);
    CViewport *GetViewport(int index = 0) const;
    CViewport *ActiveViewport() const { return GetViewport(0); }
    CCamera *GetCamera() const;
    CViewerOptions &Options() { return m_options; }
    const CViewerOptions &Options() const { return m_options; }
    // The command manager of this view, installed by the command framework
    // (not owned; null while no framework drives the view).
    CCommandManager *CommandManager() const { return m_commandManager; }
    void SetCommandManager(CCommandManager *manager) { m_commandManager = manager; }

    // A navigation (orbit, pan, zoom drag) started or ended; redraws when
    // that shows or hides the anchor.
    void SetNavigating(bool on);
    bool IsNavigating() const { return m_options.IsNavigating(); }

    // Marks the view for redrawing (nothing draws synchronously).
    void SetDirty();
    // Something changed since the last frame.
    bool IsDirty() const;
    // Called after a frame was drawn.
    void FrameDrawn();
    // While locked no redraw is requested.
    void LockAll() { ++m_lock; }
    void UnlockAll();
    bool IsLocked() const { return m_lock > 0; }

    CVec3f ScreenToWorld(float x, float y, float depth) const;
    // x, y in pixels and the depth.
    CVec3f WorldToScreen(const CVec3f &p) const;
    // Points on the near and far planes under a pixel.
    CRay3f ScreenToRay(float x, float y) const;
    void ScreenToRay(float x, float y, CVec3f &nearPoint, CVec3f &farPoint) const;
    // World length of n pixels at a point.
    float WorldEpsilon(const CVec3f &p, float pixels) const;

    void ZoomToBox(const CBox3f &box);
    void ZoomAll();
    void SetBackgroundColor(const CColor &c, bool redraw = true);
    void SetBackgroundColor(const CColor &topLeft, const CColor &topRight, const CColor &bottomLeft,
                            const CColor &bottomRight, bool redraw = true);

    // The nearest visual node under the pixel (null when none); point gets
    // the hit point. mask is kept for callers (1 = scene geometry).
    CVisualNode *PickObject(int x, int y, CVec3f *point = nullptr, CVisualNodeFilter *nodeFilter = nullptr,
                            int mask = 1, CRenderableFilter *renderableFilter = nullptr);
    // Nodes whose projected world box lies wholly inside the rectangle.
    int PickObject(int x1, int y1, int x2, int y2, std::vector<CSceneNode *> &out,
                   CVisualNodeFilter *nodeFilter = nullptr, int mask = 1, CRenderableFilter *renderableFilter = nullptr);
    // All hits under the pixel, nearest first, screen-aligned nodes
    // included. nearestPerNode 1: one result per node; 0: every hit.
    std::vector<RaySceneQueryResult> PickObjectEX(int x, int y, bool visibleOnly, int nearestPerNode,
                                                  CVisualNodeFilter *nodeFilter, int mask,
                                                  CRenderableFilter *renderableFilter);

    // Batching of unchanging meshes ("multi-render package"); off while
    // playing animations.
    void EnableMultiRenderPackage(bool on);
    bool IsMultiRenderPackageEnabled() const { return m_batching; }

    void SetRenderHost(IRenderHost *host) { m_host = host; }
    IRenderHost *RenderHost() const { return m_host; }
    // Draws the frame with a renderer whose context is current, into the
    // bound framebuffer. Both draws first widen a perspective camera's near
    // and far planes where they would cut the model.
    void Render(CGLRenderer &renderer);
    // The frame at w x h (the view's size and its dependents follow for
    // that frame), 3 bytes per pixel, rows bottom to top; null on failure.
    CImage *CreateOffscreenImage(int w, int h);
    // Frames drawn one after another, as for a film: each is read back
    // while the next is drawn, so a call gives the frame of the call before
    // (null for the first) and TakeLastStreamedImage the last one.
    CImage *CreateStreamedImage(int w, int h);
    CImage *TakeLastStreamedImage();

private:
    // Runs draw with the offscreen renderer current.
    CImage *renderOffscreen(const std::function<CImage *(CGLRenderer &)> &draw);
    CCommandManager *m_commandManager = nullptr;
    struct OwnHost;
    CRenderExtras renderExtras();
    void keepModelInDepthRange();
    std::vector<RaySceneQueryResult> pick(int x, int y, int nearestPerNode, CVisualNodeFilter *nodeFilter,
                                          CRenderableFilter *renderableFilter, bool firstOnly);
    CRefPtr<CScene> m_scene;
    CRefPtr<CViewport> m_viewport;
    CViewerOptions m_options;
    CScenePicker m_picker;
    uint64_t m_drawnStamp = 0;
    uint64_t m_drawnView = 0;
    bool m_forceDirty = true;
    int m_lock = 0;
    bool m_batching = true;
    IRenderHost *m_host = nullptr;
    std::unique_ptr<OwnHost> m_ownHost;
};

} // namespace vgx
