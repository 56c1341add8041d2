/*
 * Keeps a set of drag handles at a steady size on screen, finds the handle under the mouse and
 * turns mouse positions into movement. The matrix is computed lazily: camera notices and position
 * changes set m_dirty, and drawing, bounds and hit tests call updateTransform() before they use
 * the result. Drawing comes in through a renderable that points back to the node, while picking
 * runs on separate meshes that carry the handle codes. attachViewer() has to come before show(),
 * which does nothing without a viewer.
 */
#include "GizmoHandler.h"

#include <GeometryHelpers.h>

#include <vgx/CGeometry.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImmediateDraw.h>
#include <vgx/CMeshParameter.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRenderDevice.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <algorithm>
#include <cmath>

namespace {

// Handed to the normalising helper, and the limit in dragPlanePoint() below which a ray counts as
// parallel to the plane.
constexpr float kTiny = 1.1920929e-7f;

// The gizmo's own renderable: hands the draw back to its node.
class GizmoRenderable : public vgx::CRenderable
{
public:
    explicit GizmoRenderable(GizmoHandler *owner) : m_owner(owner) {}
    void Render(vgx::CRenderDevice *device) override
    {
        if (m_owner) m_owner->render(device);
    }
    vgx::CRenderable *Clone() const override { return new GizmoRenderable(m_owner); }
    // The owner pointer holds no reference. Someone else may keep the renderable alive longer than
    // the node, so the node's destructor calls this, after which Render() does nothing.
    void detach() { m_owner = nullptr; }

protected:
    ~GizmoRenderable() override = default;

private:
    GizmoHandler *m_owner;
};

vgx::CVec3f normalised(vgx::CVec3f v)
{
    GlobalUtils::normalizeVector3f(v, kTiny);
    return v;
}

bool finite(const vgx::CVec3f &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Gives an arrow its direction and a plane its normal, so HandleXY shares the Z axis with HandleZ.
// Other codes give the zero vector.
vgx::CVec3f GizmoFrame::handleAxis(int handle) const
{
    switch (handle) {
    case HandleX:
    case HandleYZ: return xAxis();
    case HandleY:
    case HandleZX: return yAxis();
    case HandleZ:
    case HandleXY: return zAxis();
    default: return {0, 0, 0};
    }
}

GizmoHandler::GizmoHandler(float size) : m_size(size)
{
    SetID(-1);
    // A placeholder until updateTransform() first succeeds with a viewer.
    m_box = vgx::CBox3f({0, 0, 0}, {100, 100, 100});
    m_stateSet = new vgx::CStateSet;
    m_stateSet->SetFaceMode(2);
    m_stateSet->SetClipPlanesEnabled(false);
    AddRenderable(new GizmoRenderable(this));
    AddFlag(0);
}

GizmoHandler::~GizmoHandler()
{
    // Still shown only when its parent goes (which held it): nothing to
    // remove from, but the camera must forget it.
    if (m_observedCamera) m_observedCamera->Detach(this);
    // The back pointers must be cut before the list is emptied, because afterwards the renderables
    // can no longer be reached from here.
    for (int i = 0; i < GetRenderableCount(); ++i)
        if (auto *r = dynamic_cast<GizmoRenderable *>(GetRenderable(i))) r->detach();
    RemoveAllRenderables();
}

void GizmoHandler::attachViewer(vgx::CViewer *viewer)
{
    m_viewer = viewer;
    // The pick meshes are built once and reused for a later viewer. Their scale depends on the
    // viewer, hence the dirty flag.
    if (m_pickNodes.empty()) buildPickNodes();
    m_dirty = true;
    updateTransform();
}

// The code is kept twice: in the node's tag, where hoverHandle() reads it, and in m_pickCodes at
// the node's own index, where handleOf() looks it up. Both vectors must grow together.
void GizmoHandler::addPickNode(int code, const vgx::CGeometry &geometry)
{
    const vgx::CMeshParameter param(50, 0.3490658503988, 0);
    std::vector<vgx::CVec3f> positions, normals;
    param.GetMeshAndLines(&geometry, positions, normals);
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable(7, 1, false));
    r->SetPrimitiveType(vgx::PRIM_TRIANGLES);
    // The vertices are not shared between triangles, so the indices simply count 0, 1, 2 and on.
    // positions is moved away below, so its size has to be taken first.
    std::vector<uint32_t> indices(positions.size());
    for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
    r->SetVertexArray(std::move(positions), true);
    r->SetNormalArray(std::move(normals));
    r->SetIndexArray(std::move(indices), true);
    vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
    node->Tag().SetObjID(code);
    node->SetID(code);
    node->AddRenderable(r.get());
    node->SetNodeStateSet(m_stateSet.get());
    node->SetTransform(m_matrix);
    m_pickNodes.push_back(node);
    m_pickCodes.push_back(code);
}

int GizmoHandler::handleOf(vgx::CVisualNode *node) const
{
    for (size_t i = 0; i < m_pickNodes.size(); ++i)
        if (m_pickNodes[i].get() == node) return m_pickCodes[i];
    return HandleNone;
}

void GizmoHandler::show()
{
    if (m_shown || !m_viewer || !m_viewer->Scene()) return;
    updateTransform();
    m_viewer->Scene()->GetRootNode()->AddChild(this);
    SetTempNodeType(TEMP_AUXILIARY);
    // Remembered so that hide() and the destructor detach from this same camera, even if the
    // viewer has switched to another one since.
    m_observedCamera = m_viewer->GetCamera();
    if (m_observedCamera) m_observedCamera->Attach(this);
    m_shown = true;
    m_viewer->SetDirty();
}

void GizmoHandler::hide()
{
    if (!m_shown) return;
    m_shown = false;
    if (m_observedCamera) m_observedCamera->Detach(this);
    m_observedCamera = nullptr;
    // Removing may drop the parent's reference: keep this alive until done.
    vgx::CRefPtr<vgx::CSceneNode> keep(this);
    if (GetParent()) GetParent()->RemoveChild(this);
    if (m_viewer) m_viewer->SetDirty();
}

void GizmoHandler::setPosition(const vgx::CVec3f &position)
{
    m_frame.origin = position;
    m_dirty = true;
    updateTransform();
}

void GizmoHandler::setHighlightedHandle(int code)
{
    m_highlighted = code;
    SetDirty();
    if (m_viewer) m_viewer->SetDirty();
}

void GizmoHandler::updateTransform()
{
    // Leaving early keeps m_dirty set, so the next draw, bounds query or hit test tries again.
    if (!m_dirty || !m_viewer || !m_viewer->ActiveViewport()) return;
    const float d = m_viewer->WorldToScreen(m_frame.origin).z;
    // d + 1 == d - 1 holds for infinity and for depths too large for a float to resolve a step of
    // 1, such as 1e9. The isfinite() form accepts large finite depths and rejects NaN as well.
    if (checksFiniteDepth() ? !std::isfinite(d) : (d + 1 == d - 1)) return;
    const float width = float(std::max(1, m_viewer->ActiveViewport()->Width()));
    const vgx::CVec3f p0 = m_viewer->ScreenToWorld(0, 0, d), p1 = m_viewer->ScreenToWorld(width, 0, d);
    if (checksFiniteDepth() && (!finite(p0) || !finite(p1))) return;
    // World length of one pixel at the origin's depth: a view 1000 pixels wide that spans 500
    // units gives 0.5. Scaling by it cancels the zoom. Results under 0.001 are replaced by 1.
    float b = (p1 - p0).Length() / width;
    if (b < 0.001f) b = 1;
    vgx::CMatrix4f frame;
    frame.SetRow(0, m_frame.xAxis());
    frame.SetRow(1, m_frame.yAxis());
    frame.SetRow(2, m_frame.zAxis());
    frame.SetRow(3, m_frame.origin);
    // Points are row vectors: the scale acts first, in the gizmo's own space, then the frame turns
    // the result and row 3 moves it to the origin.
    m_matrix = vgx::CMatrix4f::Scaling(stretch() * b) * frame;
    for (auto &node : m_pickNodes) node->SetTransform(m_matrix);
    // The box holds the drawn cube of the reported size, turned as the frame.
    const float s = b * m_size;
    vgx::CBox3f box;
    // The three bits of k pick the corner: k = 5 gives (s, 0, s).
    for (int k = 0; k < 8; ++k) {
        const vgx::CVec3f corner((k & 1) ? s : 0, (k & 2) ? s : 0, (k & 4) ? s : 0);
        box.AddPoint(m_frame.origin + m_frame.xAxis() * corner.x + m_frame.yAxis() * corner.y + m_frame.zAxis() * corner.z);
    }
    m_box = box;
    m_dirty = false;
    SetDirty();
}

vgx::CBox3f GizmoHandler::GetBoundingBox()
{
    updateTransform();
    return m_box;
}

bool GizmoHandler::HitTestEX(const vgx::CRay3f &ray, std::vector<vgx::RaySceneQueryResult> &results, float tolerance,
                             float relTolerance, vgx::CRenderableFilter *filter)
{
    updateTransform();
    const size_t before = results.size();
    for (size_t i = 0; i < m_pickNodes.size(); ++i)
        if (pickNodeActive(int(i))) m_pickNodes[i]->HitTestEX(ray, results, tolerance, relTolerance, filter);
    if (results.size() == before) return false;
    // results may already hold hits of other nodes, so just the new tail is sorted. Its first
    // entry gets distance 0 to put the gizmo ahead of geometry lying in front of it. With three
    // earlier hits, results[3] is the one changed.
    std::sort(results.begin() + long(before), results.end());
    results[before].distance = 0;
    return true;
}

void GizmoHandler::Update(vgx::ISubject *subject, int event)
{
    // Only marks the matrix as stale, so several camera notices between two frames cost one
    // recomputation.
    m_dirty = true;
    vgx::CSceneNode::Update(subject, event);
}

int GizmoHandler::hoverHandle(int x, int y, float k)
{
    if (!m_viewer) return HandleNone;
    m_viewer->LockAll();
    const vgx::CVec3f p0 = m_viewer->ScreenToWorld(float(x), float(y), 0);
    const vgx::CVec3f p1 = m_viewer->ScreenToWorld(float(x), float(y), 1);
    // The world size of a step of one pixel, down the screen and across, sets the pick tolerance.
    // Steps of 0.5 each and k = 3 give 3. At row or column 0 the step goes the other way to stay
    // inside the view.
    const vgx::CVec3f pY = m_viewer->ScreenToWorld(float(x), float(y <= 0 ? y + 1 : y - 1), 0);
    const vgx::CVec3f pX = m_viewer->ScreenToWorld(float(x <= 0 ? x + 1 : x - 1), float(y), 0);
    const float tolerance = ((pY - p0).Length() + (pX - p0).Length()) * k;
    vgx::CCamera *camera = m_viewer->GetCamera();
    float rel = 0;
    // In perspective a pixel covers more the farther away it is, so the tolerance is also passed
    // as a ratio to the eye distance. A parallel view needs no such growth and keeps 0.
    if (camera && !camera->IsOrtho()) {
        const float dist = (p0 - camera->Position()).Length();
        rel = dist > 0 ? tolerance / dist : 0;
    }
    std::vector<vgx::RaySceneQueryResult> hits;
    const bool hit = HitTestEX(vgx::CRay3f(p0, p1), hits, tolerance, rel, nullptr);
    m_viewer->UnlockAll();
    if (!hit || hits.empty()) return HandleNone;
    std::sort(hits.begin(), hits.end());
    return hits.front().node ? int(hits.front().node->Tag().GetObjID()) : HandleNone;
}

bool GizmoHandler::dragPlanePoint(vgx::CViewer *viewer, int x, int y, int handle, const GizmoFrame &frame,
                                  vgx::CVec3f &point)
{
    if (!viewer) return false;
    vgx::CVec3f normal;
    if (isArrow(handle)) {
        vgx::CCamera *camera = viewer->GetCamera();
        if (!camera) return false;
        const vgx::CVec3f a = frame.handleAxis(handle);
        // Gives the plane that holds the axis and faces the camera as squarely as it can: the view
        // direction without its part along the axis. For the X axis and direction (0.6, 0, -0.8)
        // the normal becomes (0, 0, -1).
        normal = normalised(a.Cross(camera->Direction().Cross(a)));
    } else if (isPlane(handle)) {
        normal = frame.handleAxis(handle);
    } else {
        return false;
    }
    vgx::CVec3f r0, r1;
    viewer->ScreenToRay(float(x), float(y), r0, r1);
    const vgx::CVec3f k = normalised(r1 - r0);
    const float kn = k.Dot(normal);
    if (std::fabs(kn) < kTiny) return false;
    // Solves for the ray point that lies in the plane through the frame's origin. From z = 10
    // looking down at a plane at z = 2, t is 8. point is written only on success.
    const float t = -(r0.Dot(normal) - frame.origin.Dot(normal)) / kn;
    point = r0 + k * t;
    return true;
}

vgx::CVec3f GizmoHandler::dragDelta(int handle, const GizmoFrame &frame, const vgx::CVec3f &start, const vgx::CVec3f &p)
{
    const vgx::CVec3f w = p - start;
    if (!isArrow(handle)) return w;
    const vgx::CVec3f a = frame.handleAxis(handle);
    // Length times cosine is the part of the movement along the arrow: (3, 4, 0) on the X axis has
    // length 5 and cosine 0.6, giving (3, 0, 0).
    return a * (w.Length() * normalised(w).Dot(a));
}

void GizmoHandler::Painter::rotate(float degrees, const vgx::CVec3f &axis)
{
    // Multiplying from the left applies the new turn before the earlier ones, so it is about the
    // current local axes. forEachAxis() relies on this to step from one axis to the next.
    m_local = vgx::CMatrix4f::Rotation(degrees * 0.017453292519943295f, axis) * m_local;
}

void GizmoHandler::Painter::draw(int primitive, const std::vector<vgx::CVec3f> &points, const float *rgba,
                                 bool translucent, float pointSize)
{
    vgx::CImmediateStyle style;
    style.matrix = m_local;
    for (int i = 0; i < 3; ++i) style.color[i] = rgba[i];
    // Lines and points use the colour alone; translucent faces its alpha.
    style.color[3] = translucent ? rgba[3] : 1.0f;
    style.blend = translucent;
    // Squeezes the depth into the nearest thin slice, which puts the gizmo in front of the model
    // while its own parts can still hide one another.
    style.depthNear = 0;
    style.depthFar = 0.001f;
    style.pointSize = pointSize;
    m_draw->Draw(primitive, points.data(), int(points.size()), style);
}

void GizmoHandler::drawFacesFarthestFirst(Painter &painter, std::vector<Face> faces)
{
    // Blending needs the far faces drawn first. Distances go to the box centres of the pick nodes,
    // so each face's pickNode must be a valid index; squared lengths are enough for ordering, and
    // the stable sort keeps ties in the given order.
    const vgx::CCamera *camera = m_viewer ? m_viewer->GetCamera() : nullptr;
    const vgx::CVec3f eye = camera ? camera->Position() : vgx::CVec3f();
    auto distance = [&](const Face &f) {
        return (m_pickNodes[size_t(f.pickNode)]->GetBoundingBox().Center() - eye).SquaredLength();
    };
    std::stable_sort(faces.begin(), faces.end(), [&](const Face &a, const Face &b) { return distance(a) > distance(b); });
    for (const Face &f : faces) painter.draw(f.primitive, f.points, f.rgba, true);
}

void GizmoHandler::render(vgx::CRenderDevice *device)
{
    if (!device) return;
    vgx::CImmediateDraw *draw = device->Immediate();
    if (!draw) return;
    // Must precede the painter, which starts from m_matrix.
    updateTransform();
    Painter painter(draw, m_matrix);
    drawParts(painter);
}
