#pragma once
#include <vgx/CBox3.h>
#include <vgx/CCamera.h>
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>
#include <vgx/CVec3.h>
#include <vgx/CVisualNode.h>

#include <vector>

namespace vgx {
class CGeometry;
class CImmediateDraw;
class CRenderDevice;
class CViewer;
} // namespace vgx

// Handle codes of the gizmos; each is also the object id of its pick node.
enum GizmoHandle {
    HandleNone = -100,
    HandleX = -99,
    HandleY = -98,
    HandleZ = -97,
    HandleXY = -96, // ring about Z on the rotate gizmo
    HandleYZ = -95, // ring about X
    HandleZX = -94, // ring about Y
    HandleUniform = -93,
};

// Origin and two axes of a gizmo: X = A x B, Y = A, Z = B.
struct GizmoFrame
{
    vgx::CVec3f origin{0, 0, 0};
    vgx::CVec3f axisA{0, 1, 0};
    vgx::CVec3f axisB{0, 0, 1};

    vgx::CVec3f xAxis() const { return axisA.Cross(axisB); }
    vgx::CVec3f yAxis() const { return axisA; }
    vgx::CVec3f zAxis() const { return axisB; }
    // The axis of an arrow handle, the normal of a plane handle.
    vgx::CVec3f handleAxis(int handle) const;
};

// What the move, rotate and scale gizmos share: drawn in front of the
// scene at a constant size on the screen (all sizes are pixels), picked
// through invisible pick nodes, following every camera change. The node
// has id -1, so the program's pick filters skip it; a pick that reaches it
// reports its handle at distance 0, so it wins over anything on the ray.
class GizmoHandler : public vgx::CVisualNode
{
public:
    void attachViewer(vgx::CViewer *viewer);
    vgx::CViewer *viewer() const { return m_viewer; }
    void show();
    void hide();
    bool isShown() const { return m_shown; }
    void setPosition(const vgx::CVec3f &position);
    vgx::CVec3f position() const { return m_frame.origin; }
    const GizmoFrame &frame() const { return m_frame; }
    void setHighlightedHandle(int code);
    int highlightedHandle() const { return m_highlighted; }
    // The code of one of the pick nodes, else HandleNone.
    virtual int handleOf(vgx::CVisualNode *node) const;
    void updateTransform();
    // Gizmo space (pixels) to world, brought up to date first.
    const vgx::CMatrix4f &matrix()
    {
        updateTransform();
        return m_matrix;
    }
    bool isDirty() const { return m_dirty; }

    bool IsOverlayNode() const override { return true; }
    vgx::CBox3f GetBoundingBox() override;
    vgx::CBox3f GetAllBoundingBoxWithInvisible() override { return GetBoundingBox(); }
    bool HitTestEX(const vgx::CRay3f &ray, std::vector<vgx::RaySceneQueryResult> &results, float tolerance,
                   float relTolerance, vgx::CRenderableFilter *filter) override;
    void Update(vgx::ISubject *subject, int event) override;

    // Draws the gizmo through the device's immediate drawing.
    void render(vgx::CRenderDevice *device);

    // The handle under a screen point as the cursor sees it: tolerance k
    // times the size of one pixel at the near plane in both directions.
    int hoverHandle(int x, int y, float k);

    // The point of the pick ray under (x, y) on the plane through the
    // frame's origin that a handle drags along: an arrow's plane holds the
    // axis and faces the camera, a plane handle's is normal to its axis.
    static bool dragPlanePoint(vgx::CViewer *viewer, int x, int y, int handle, const GizmoFrame &frame,
                               vgx::CVec3f &point);
    // A drag from start to p: within the plane for plane handles, projected
    // on the axis for arrows.
    static vgx::CVec3f dragDelta(int handle, const GizmoFrame &frame, const vgx::CVec3f &start,
                                 const vgx::CVec3f &p);
    static bool isArrow(int handle) { return handle == HandleX || handle == HandleY || handle == HandleZ; }
    static bool isPlane(int handle) { return handle == HandleXY || handle == HandleYZ || handle == HandleZX; }

    // Line segments of the pick nodes (their node, code).
    int pickNodeCount() const { return int(m_pickNodes.size()); }
    vgx::CVisualNode *pickNode(int i) const { return m_pickNodes[size_t(i)].get(); }

    // One draw of the gizmo's parts.
    class Painter
    {
    public:
        Painter(vgx::CImmediateDraw *draw, const vgx::CMatrix4f &matrix) : m_draw(draw), m_base(matrix), m_local(matrix) {}
        // As glRotatef on the model-view matrix (degrees).
        void rotate(float degrees, const vgx::CVec3f &axis);
        void resetRotation() { m_local = m_base; }
        void draw(int primitive, const std::vector<vgx::CVec3f> &points, const float *rgba, bool translucent,
                  float pointSize = 1);

    private:
        vgx::CImmediateDraw *m_draw;
        vgx::CMatrix4f m_base, m_local;
    };

protected:
    explicit GizmoHandler(float size);
    ~GizmoHandler() override;

    // Builds the pick nodes once the viewer is known.
    virtual void buildPickNodes() = 0;
    virtual void drawParts(Painter &painter) = 0;
    // Whether a pick node takes part in hit tests.
    virtual bool pickNodeActive(int index) const { (void)index; return true; }
    // Stretch of the drawing and the pick nodes.
    virtual vgx::CVec3f stretch() const { return {1, 1, 1}; }
    // Refuses depths and unprojected points that are not finite.
    virtual bool checksFiniteDepth() const { return false; }

    void addPickNode(int code, const vgx::CGeometry &geometry);
    // The translucent parts, farthest first (by their pick nodes' boxes).
    struct Face
    {
        int pickNode;
        int primitive;
        std::vector<vgx::CVec3f> points;
        const float *rgba;
    };
    void drawFacesFarthestFirst(Painter &painter, std::vector<Face> faces);

    vgx::CViewer *m_viewer = nullptr;
    float m_size;
    std::vector<vgx::CRefPtr<vgx::CVisualNode>> m_pickNodes;
    std::vector<int> m_pickCodes;
    vgx::CMatrix4f m_matrix;
    bool m_dirty = true;
    bool m_shown = false;
    int m_highlighted = HandleNone;
    vgx::CBox3f m_box;
    GizmoFrame m_frame;
    vgx::CRefPtr<vgx::CStateSet> m_stateSet;
    vgx::CRefPtr<vgx::CCamera> m_observedCamera;
};
