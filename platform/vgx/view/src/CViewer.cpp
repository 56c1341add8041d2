/*
 * Draws one scene through one viewport and answers picking and coordinate questions about it, with
 * a window or without. Changes mark the view dirty, either through SetDirty or through stamps
 * compared in IsDirty; a host then calls Render, which ends in FrameDrawn to store the stamps just
 * drawn. Offscreen images go through renderOffscreen, which borrows the attached host's GL context
 * or creates a private one on first use. Picking turns a pixel into a ray with the same view and
 * projection matrices, asks m_picker for hits, and adds screen-aligned nodes by their pixel boxes.
 */
#include "vgx/CViewer.h"

#include <vgx/CCamera.h>
#include <vgx/CGLRenderer.h>
#include <vgx/CImage.h>
#include <vgx/CScene.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>
#include <vgx/CWorldPos2DNodeBase.h>
#include <vgx/SceneStamp.h>

#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcVgxView, "vgx.view")

namespace vgx {

// Offscreen context of a viewer without a widget.
struct CViewer::OwnHost : IRenderHost {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<CGLRenderer> renderer;
    bool ok = false;

    OwnHost() {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        // Sharing has to be set before create(), as it has no effect on a context that already
        // exists.
        if (QOpenGLContext *share = QOpenGLContext::globalShareContext()) context.setShareContext(share);
        ok = context.create() && surface.isValid();
    }
    // The renderer is destroyed while its context is current, so that its GL objects can be
    // deleted; the members' own destruction would come after doneCurrent().
    ~OwnHost() override {
        if (ok && context.makeCurrent(&surface)) {
            renderer.reset();
            context.doneCurrent();
        }
    }
    bool MakeCurrent() override { return ok && context.makeCurrent(&surface); }
    void DoneCurrent() override { context.doneCurrent(); }
    // Made on first use and needs the context current, which renderOffscreen sees to beforehand. A
    // renderer that failed to start is kept, so later calls return null without trying again.
    CGLRenderer *Renderer() override {
        if (!renderer) {
            renderer = std::make_unique<CGLRenderer>();
            if (!renderer->Initialize()) qCWarning(lcVgxView) << "offscreen renderer could not start";
        }
        return renderer->IsInitialized() ? renderer.get() : nullptr;
    }
};

CViewer::CViewer(CScene *scene) : m_scene(scene ? scene : new CScene), m_viewport(new CViewport)
{
    m_viewport->GetCamera()->LookAt({10, -20, 12}, {0, 0, 0}, {0, 0, 1});
}

// Defaulted here because OwnHost is a complete type in this file, which deleting m_ownHost
// requires.
CViewer::~CViewer() = default;

void CViewer::SetScene(CScene *scene)
{
    m_scene = scene ? scene : new CScene;
    // The picker holds raw pointers to nodes of the previous scene, so its stamp is reset along
    // with the change.
    m_picker.Invalidate();
    SetDirty();
}

CViewport *CViewer::GetViewport(int index) const
{
    return index == 0 ? m_viewport.get() : nullptr;
}

CCamera *CViewer::GetCamera() const
{
    return m_viewport->GetCamera();
}

// Forces the next IsDirty to be true whatever the stamps say. While locked the host is not asked
// for a frame, but the flag stays set until one is drawn.
void CViewer::SetDirty()
{
    m_forceDirty = true;
    SceneStamp::BumpRedraw();
    if (m_host && !IsLocked()) m_host->RequestUpdate();
}

bool CViewer::IsDirty() const
{
    // Another view's camera or size leaves this one as drawn.
    return m_forceDirty || m_drawnStamp != SceneStamp::SceneOnly() || m_drawnView != m_viewport->Stamp();
}

// Render calls this last, so changes it made itself to the camera planes or the viewport count as
// drawn and do not trigger another frame.
void CViewer::FrameDrawn()
{
    m_forceDirty = false;
    m_drawnStamp = SceneStamp::SceneOnly();
    m_drawnView = m_viewport->Stamp();
}

// Takes one level off the lock count: from 2 it goes to 1 and nothing else happens, from 1 it goes
// to 0 and a redraw is requested. The count does not fall below 0.
void CViewer::UnlockAll()
{
    if (m_lock > 0) --m_lock;
    if (m_lock == 0) SetDirty();
}

namespace {

CMatrix4f viewProj(const CCamera *c)
{
    // View first, then projection: the product takes a world point to clip space, still to be
    // divided by w.
    return c->GetViewMatrix() * c->GetProjectionMatrix();
}

} // namespace

// Maps a pixel and a depth of 0 to 1 into the -1 to 1 cube and back through the inverted matrix.
// The half pixel addresses pixel centres: at width 800, x = 399.5 gives 400 / 800 * 2 - 1 = 0, the
// middle. Screen y grows downwards, hence the flipped sign. If the matrix cannot be inverted, the
// camera position is returned.
CVec3f CViewer::ScreenToWorld(float x, float y, float depth) const
{
    const CViewport *vp = m_viewport.get();
    const float nx = (x + 0.5f) / float(vp->Width()) * 2 - 1;
    const float ny = 1 - (y + 0.5f) / float(vp->Height()) * 2;
    const float nz = depth * 2 - 1;
    CMatrix4f inv = viewProj(GetCamera());
    if (!inv.Invert()) return GetCamera()->Position();
    return inv.TransformPoint({nx, ny, nz});
}

// Inverse of ScreenToWorld, so both must keep the same half-pixel shift and y flip. At width 800,
// nx = 0 gives 0.5 * 800 - 0.5 = 399.5. The z returned is depth, 0 at the near plane and 1 at the
// far plane.
CVec3f CViewer::WorldToScreen(const CVec3f &p) const
{
    const CViewport *vp = m_viewport.get();
    const CVec4f c = viewProj(GetCamera()).Transform(CVec4f(p, 1.0f));
    if (c.w == 0) return {0, 0, 1};
    const float nx = c.x / c.w, ny = c.y / c.w, nz = c.z / c.w;
    return {(nx + 1) * 0.5f * float(vp->Width()) - 0.5f, (1 - ny) * 0.5f * float(vp->Height()) - 0.5f, nz * 0.5f + 0.5f};
}

// The ray starts on the near plane, not at the eye, so pick distances count from there.
void CViewer::ScreenToRay(float x, float y, CVec3f &nearPoint, CVec3f &farPoint) const
{
    nearPoint = ScreenToWorld(x, y, 0);
    farPoint = ScreenToWorld(x, y, 1);
}

CRay3f CViewer::ScreenToRay(float x, float y) const
{
    CVec3f n, f;
    ScreenToRay(x, y, n, f);
    return {n, f};
}

// World length of a number of pixels at the depth of p: the projected point and its neighbour that
// many pixels to the right are both taken back to the world at equal depth. In a parallel view
// showing 80 units over 800 pixels, 5 pixels give 0.5. A result that is not finite becomes 0.
float CViewer::WorldEpsilon(const CVec3f &p, float pixels) const
{
    const CVec3f s = WorldToScreen(p);
    const CVec3f a = ScreenToWorld(s.x, s.y, s.z), b = ScreenToWorld(s.x + pixels, s.y, s.z);
    const float e = (b - a).Length();
    return std::isfinite(e) ? e : 0.0f;
}

void CViewer::ZoomToBox(const CBox3f &box)
{
    CCameraHelper::ZoomToBox(GetCamera(), box);
    SetDirty();
}

void CViewer::ZoomAll()
{
    ZoomToBox(m_scene->GetWorkArea());
}

void CViewer::SetBackgroundColor(const CColor &c, bool redraw)
{
    m_viewport->SetBackgroundColor(c);
    // A sky background stays in place; the colour is stored in the viewport all the same.
    if (m_viewport->GetBackgroundType() != BG_SKY) m_viewport->SetBackgroundType(BG_COLOR);
    if (redraw) SetDirty();
}

void CViewer::SetBackgroundColor(const CColor &tl, const CColor &tr, const CColor &bl, const CColor &br, bool redraw)
{
    m_viewport->SetBackgroundGradient(tl, tr, bl, br);
    if (m_viewport->GetBackgroundType() != BG_SKY) m_viewport->SetBackgroundType(BG_GRADIENT);
    if (redraw) SetDirty();
}

std::vector<RaySceneQueryResult> CViewer::PickObjectEX(int x, int y, bool, int nearestPerNode,
                                                       CVisualNodeFilter *nodeFilter, int,
                                                       CRenderableFilter *renderableFilter)
{
    return pick(x, y, nearestPerNode, nodeFilter, renderableFilter, false);
}

std::vector<RaySceneQueryResult> CViewer::pick(int x, int y, int nearestPerNode, CVisualNodeFilter *nodeFilter,
                                               CRenderableFilter *renderableFilter, bool firstOnly)
{
    const CRay3f ray = ScreenToRay(float(x), float(y));
    const float px = m_options.GetPickTolerance();
    // Evaluated per point, because in perspective the same pixel tolerance covers more world
    // length further away.
    auto tol = [this, px](const CVec3f &p) { return WorldEpsilon(p, px); };
    // Has to run before ScreenAligned() is read, since that list is as of the last Pick.
    std::vector<RaySceneQueryResult> results =
        m_picker.Pick(m_scene.get(), ray, nodeFilter, renderableFilter, tol, nearestPerNode != 0, firstOnly);

    // Screen-aligned nodes (the picker's, gathered with its tree): their
    // pixel boxes at the projected anchors.
    const std::vector<CVisualNode *> &nodes = m_picker.ScreenAligned();
    // WorldToScreen with the camera's matrices made once.
    const CMatrix4f vpm = viewProj(GetCamera());
    const float W = float(m_viewport->Width()), H = float(m_viewport->Height());
    for (CVisualNode *v : nodes) {
        if (nodeFilter && nodeFilter->Filter(v)) continue;
        // The cast is unchecked, so a node that reports itself screen-aligned has to derive from
        // CWorldPos2DNodeBase.
        auto *n = static_cast<CWorldPos2DNodeBase *>(v);
        const CVec3f anchor = n->GetWorldAnchor();
        const CVec4f c = vpm.Transform(CVec4f(anchor, 1.0f));
        const CVec3f s = c.w == 0 ? CVec3f(0, 0, 1)
                                  : CVec3f((c.x / c.w + 1) * 0.5f * W - 0.5f, (1 - c.y / c.w) * 0.5f * H - 0.5f,
                                           c.z / c.w * 0.5f + 0.5f);
        // Anchors in front of the near plane or beyond the far plane cannot be hit.
        if (s.z < 0 || s.z > 1) continue;
        const CBox3f pb = n->GetPixelBox(); // y up
        // dy is turned to match the y-up pixel box: with the anchor at y = 100 and the pointer at
        // y = 90, dy is 10, above the anchor.
        const float dx = float(x) - s.x, dy = s.y - float(y);
        if (!pb.IsValid() || dx < pb.Min().x || dx > pb.Max().x || dy < pb.Min().y || dy > pb.Max().y) continue;
        RaySceneQueryResult r;
        r.node = n;
        r.nodeId = n->GetID();
        r.point = anchor;
        // There is no surface to take a normal from, so the result faces back along the ray.
        r.normal = -ray.Direction();
        r.distance = (anchor - ray.Start()).Length();
        results.push_back(r);
    }
    // The screen-aligned hits were appended at the end and must be merged by distance. Being
    // stable, the sort leaves equal results in order, scene hits first.
    std::stable_sort(results.begin(), results.end());
    return results;
}

// Returns the nearest hit that is a CVisualNode, or null. The point is written on success and
// otherwise left untouched.
CVisualNode *CViewer::PickObject(int x, int y, CVec3f *point, CVisualNodeFilter *nodeFilter, int mask,
                                 CRenderableFilter *renderableFilter)
{
    (void)mask;
    const auto hits = pick(x, y, 1, nodeFilter, renderableFilter, true);
    for (const auto &h : hits) {
        if (auto *v = dynamic_cast<CVisualNode *>(h.node)) {
            if (point) *point = h.point;
            return v;
        }
    }
    return nullptr;
}

// Window selection: a node counts when all eight corners of its box project inside the rectangle
// and between the near and far planes, so one that is partly covered is left out. A screen-aligned
// node is judged by its anchor alone. Hits are appended to out, which is not cleared, and the
// return value is the number added.
int CViewer::PickObject(int x1, int y1, int x2, int y2, std::vector<CSceneNode *> &out, CVisualNodeFilter *nodeFilter,
                        int, CRenderableFilter *)
{
    // The corners may come in any order: a drag from (300, 200) to (100, 50) gives x 100 to 300
    // and y 50 to 200.
    const float lx = float(std::min(x1, x2)), hx = float(std::max(x1, x2));
    const float ly = float(std::min(y1, y2)), hy = float(std::max(y1, y2));
    auto inside = [&](const CVec3f &s) { return s.x >= lx && s.x <= hx && s.y >= ly && s.y <= hy && s.z >= 0 && s.z <= 1; };
    std::vector<CVisualNode *> nodes;
    CScenePicker::VisibleVisualNodes(m_scene.get(), nodes);
    int count = 0;
    for (CVisualNode *v : nodes) {
        if (nodeFilter && nodeFilter->Filter(v)) continue;
        bool all = true;
        if (v->IsScreenAligned()) {
            all = inside(WorldToScreen(static_cast<CWorldPos2DNodeBase *>(v)->GetWorldAnchor()));
        } else {
            const CBox3f b = v->GetBoundingBox();
            if (!b.IsValid()) continue;
            for (int i = 0; i < 8 && all; ++i) all = inside(WorldToScreen(b.Corner(i)));
        }
        if (all) {
            out.push_back(v);
            ++count;
        }
    }
    return count;
}

void CViewer::EnableMultiRenderPackage(bool on)
{
    m_batching = on;
    SetDirty();
}

// Navigation can change whether the anchor sphere is shown; a redraw is requested just when that
// visibility really flips.
void CViewer::SetNavigating(bool on)
{
    if (m_options.IsNavigating() == on) return;
    const bool shown = m_options.IsAnchorSphereShown();
    m_options.SetNavigating(on);
    if (m_options.IsAnchorSphereShown() != shown) SetDirty();
}

CRenderExtras CViewer::renderExtras()
{
    // Not a pure getter: the axes option is copied to the viewport here, so it takes effect with
    // the frame about to be drawn.
    m_viewport->SetViewAxesVisible(m_options.IsViewAxesEnabled());
    CRenderExtras extras;
    extras.anchorVisible = m_options.IsAnchorSphereShown();
    extras.anchor = m_options.GetAnchorSpherePosition();
    extras.anchorPixels = m_options.GetAnchorSphereSize();
    return extras;
}

void CViewer::keepModelInDepthRange()
{
    // Zoom-all fits the planes around the model; a camera moved since (an
    // animation's orbit far out, a step close up) would otherwise draw only
    // the background. The planes only widen, so that nothing they held
    // before (handles, paths, the camera symbol) is cut away.
    CCamera *camera = GetCamera();
    if (!camera || camera->IsOrtho() || !m_scene) return;
    const CBox3f box = m_scene->GetSafeBoundingBox();
    if (!box.IsValid()) return;
    // The model is treated as a sphere of radius r, with a floor so that a single point still has
    // some depth; d is its centre's distance along the view direction.
    const float r = std::max(box.Diagonal() / 2, 1e-3f);
    const float d = (box.Center() - camera->Position()).Dot(camera->Direction());
    if (d + r <= 0) return; // all of it behind the eye
    // Near must stay above zero even with the eye inside the model, where d - r is negative. For r
    // = 10 and d = 5 the floor is max(0.01, 0.0002) = 0.01. The second term takes over for distant
    // models and limits the loss of depth precision.
    const float minimumNear = std::max(r * 1e-3f, (d + r * 1.5f) * 1e-5f);
    if (camera->GetNear() <= std::max(d - r, minimumNear) && camera->GetFar() >= d + r) return;
    // Widens by 1.5 r although r would do, so small moves need no new planes. With r = 10, d = 100
    // and planes 95 to 105, the new ones are 85 to 115, which still hold the model after moving 5
    // closer.
    camera->SetNearFar(std::min(camera->GetNear(), std::max(d - r * 1.5f, minimumNear)),
                       std::max(camera->GetFar(), d + r * 1.5f));
}

void CViewer::Render(CGLRenderer &renderer)
{
    keepModelInDepthRange();
    renderer.SetBatchingEnabled(m_batching);
    const CRenderExtras extras = renderExtras();
    renderer.Render(m_scene.get(), m_viewport.get(), extras);
    FrameDrawn();
}

// Runs draw with a context current and an initialized renderer; without either the result is null.
// FrameDrawn is not called, as nothing reached the window; an attached host is asked for a fresh
// frame instead.
CImage *CViewer::renderOffscreen(const std::function<CImage *(CGLRenderer &)> &draw)
{
    IRenderHost *host = m_host;
    if (!host) {
        if (!m_ownHost) m_ownHost = std::make_unique<OwnHost>();
        host = m_ownHost.get();
    }
    if (!host->MakeCurrent()) {
        qCWarning(lcVgxView) << "no GL context for an offscreen frame";
        return nullptr;
    }
    CImage *img = nullptr;
    keepModelInDepthRange();
    if (CGLRenderer *r = host->Renderer()) {
        r->SetBatchingEnabled(m_batching);
        img = draw(*r);
    }
    host->DoneCurrent();
    if (m_host) m_host->RequestUpdate();
    return img;
}

CImage *CViewer::CreateOffscreenImage(int w, int h)
{
    return renderOffscreen([&](CGLRenderer &r) { return r.RenderToImage(m_scene.get(), m_viewport.get(), w, h, renderExtras()); });
}

CImage *CViewer::CreateStreamedImage(int w, int h)
{
    return renderOffscreen([&](CGLRenderer &r) { return r.RenderToStream(m_scene.get(), m_viewport.get(), w, h, renderExtras()); });
}

CImage *CViewer::TakeLastStreamedImage()
{
    // Goes through renderOffscreen so that the renderer is called with its context current,
    // although no new frame is drawn.
    return renderOffscreen([](CGLRenderer &r) { return r.TakeStreamedImage(); });
}

} // namespace vgx
