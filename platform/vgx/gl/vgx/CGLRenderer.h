#pragma once
#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>

#include <QHash>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLFunctions_3_3_Compatibility;
class QOpenGLShaderProgram;

namespace vgx {

class CCamera;
class CImage;
class CRenderable;
class CScene;
class CSceneNode;
class CStateSet;
class CViewport;
class CVisualNode;

// Extra things the viewer draws on top (pivot sphere).
struct CRenderExtras {
    bool anchorVisible = false;
    CVec3f anchor;
    float anchorPixels = 15;
};

// Frame statistics of the last Render.
struct CRenderStats {
    int items = 0;       // renderables that passed culling
    int drawCalls = 0;   // draw calls issued for scene geometry
    int batches = 0;     // merged batches drawn
    int batchedItems = 0;
    int detached = 0;    // batch members drawn on their own
    int culled = 0;      // renderables left out: out of view, or too small
    int triangles = 0;   // drawn by the batches
    int ranges = 0;      // index ranges the batches drew
    int built = 0;       // batches made in this frame
    int released = 0;    // batches given up in this frame (their members batched anew)
    double cpuMs = 0;
};

// OpenGL renderer of a scene through one viewport. Needs a current context
// with desktop GL 3.3 compatibility (shared contexts may share one
// renderer's buffers, but a renderer is used with one context at a time).
// Must be created, used and destroyed with its context current.
class CGLRenderer {
public:
    CGLRenderer();
    ~CGLRenderer();

    // Compiles shaders; false when the context cannot run them.
    bool Initialize();
    bool IsInitialized() const { return m_ready; }

    // Draws a frame into the currently bound framebuffer at the viewport's
    // size (pixel origin bottom left of that framebuffer).
    void Render(CScene *scene, CViewport *viewport, const CRenderExtras &extras = {});
    // Renders the same frame at w x h into an offscreen buffer (up to the
    // GL's limits; multisampled when the default surface format asks for
    // samples, as the windows then are) and reads it back: RGB rows bottom
    // to top. The viewport
    // is resized for the frame and restored afterwards. Null on failure.
    CImage *RenderToImage(CScene *scene, CViewport *viewport, int w, int h, const CRenderExtras &extras = {});
    // Frames drawn one after another, as for a film: the offscreen buffer
    // is kept between the calls, and each frame is read back into a pixel
    // buffer while the next one is drawn. Gives the frame drawn by the call
    // before (as RenderToImage gives it; null for the first);
    // TakeStreamedImage gives the last one and ends the stream. Every frame
    // drawn is given once, in order, whatever its size.
    CImage *RenderToStream(CScene *scene, CViewport *viewport, int w, int h, const CRenderExtras &extras = {});
    CImage *TakeStreamedImage();

    // Static batching of unchanging meshes. While off, existing batches
    // stay (their changed members are drawn on their own), none is built.
    void SetBatchingEnabled(bool on) { m_batching = on; }
    bool IsBatchingEnabled() const { return m_batching; }
    // Culling of renderables out of the view and of triangles whose
    // bounds project under a pixel across (on by default).
    void SetCullingEnabled(bool on) { m_culling = on; }
    bool IsCullingEnabled() const { return m_culling; }
    const CRenderStats &Stats() const { return m_stats; }
    QOpenGLFunctions_3_3_Compatibility *GL() const { return m_gl; }
    // Drops all GL resources (context must be current).
    void ReleaseResources();

    struct Impl;

private:
    struct FrameTarget;
    struct FrameStream;
    // Draws the frame into the target's buffers (made anew when their size
    // differs) and leaves the buffer to read it from bound.
    bool drawFrame(FrameTarget &target, CScene *scene, CViewport *viewport, int w, int h, const CRenderExtras &extras);
    CImage *readStreamed(int slot);

    std::unique_ptr<Impl> d;
    std::unique_ptr<FrameStream> m_stream;
    QOpenGLFunctions_3_3_Compatibility *m_gl = nullptr;
    bool m_ready = false;
    bool m_batching = true;
    bool m_culling = true;
    CRenderStats m_stats;
};

} // namespace vgx
