#pragma once
#include <vgx/CCamera.h>
#include <vgx/CColor.h>
#include <vgx/CGroupNode.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>
#include <vgx/CVisualNode.h>
#include <vgx/CWorldPos2DNodeBase.h>
#include <vgx/CVec3.h>
#include <vgx/IObserver.h>

#include <QString>

namespace vgx {
class CViewer;
} // namespace vgx

// One dimension drawn into a viewer's scene: a distance (two extension
// lines, the dimension line, two ticks and a length label), an angle (two
// legs, an arc and its label) or a text label with a leader and an
// arrowhead. Lines are in model units (mm); the arrowhead, the arc radius
// and the label size follow the camera, which the node observes while
// attached. It is not a scene node itself: it puts its own nodes under the
// scene root on attach and takes them out when destroyed.
class DistDimensionNode : public vgx::IObserver
{
public:
    explicit DistDimensionNode(int kind);
    ~DistDimensionNode() override;
    DistDimensionNode(const DistDimensionNode &) = delete;
    DistDimensionNode &operator=(const DistDimensionNode &) = delete;

    // Camera notification: re-fits what must keep its size on screen.
    void Update(vgx::ISubject *subject, int event) override;

    void attach(vgx::CViewer *viewer);

    int kind() const { return m_kind; }
    const QString &content() const { return m_content; }
    const QString &defaultContent() const { return m_defaultContent; }
    vgx::CVec3f thirdPoint() const { return m_p[2]; }
    // A new reference to the scene root attached to; null when detached.
    vgx::CRefPtr<vgx::CGroupNode> rootGroup() const;
    vgx::CViewer *viewer() const { return m_viewer; }

    void setColor(const vgx::CColor &colour);
    void setContent(const QString &text);
    void setOpacity(int alpha);
    void setVisible(bool on);

    // The rubber band of the dimension commands: one segment and its
    // length at the middle.
    void previewLine(const vgx::CVec3f &p0, const vgx::CVec3f &p1, bool labelVisible);
    void buildDistance(const vgx::CVec3f &p0, const vgx::CVec3f &p1, const vgx::CVec3f &offset,
                       const vgx::CColor &colour, int fontSize, int lineWidth);
    void buildAngle(const vgx::CVec3f &p0, const vgx::CVec3f &vertex, const vgx::CVec3f &p2,
                    const vgx::CColor &colour, int fontSize, int lineWidth);
    void buildText(const vgx::CVec3f &arrowPoint, const vgx::CVec3f &labelPoint, const QString &content,
                   const vgx::CColor &colour, int fontSize, int lineWidth);

    // Parts, for the commands and for tests.
    vgx::CPrimitiveRenderable *lines() const { return m_lines.get(); }
    vgx::CPrimitiveRenderable *arc() const { return m_arc.get(); }
    vgx::CPrimitiveRenderable *ticks() const { return m_ticks.get(); }
    vgx::CPrimitiveRenderable *arrow() const { return m_arrow.get(); }
    vgx::CVisualNode *visualNode() const { return m_node.get(); }
    vgx::CVectorText2D *label() const { return m_label.get(); }
    bool markInFront() const { return m_markInFront; }

private:
    // Label pixel size for the view height.
    float labelSize() const;
    void markDirty();
    // The text label's dash in front of the text (or behind it) and the
    // alignment that keeps the dash at the anchor.
    void placeMark(bool inFront);
    void showLabel(const QString &text, const vgx::CColor &colour, int fontSize);
    void updateArrow();
    void updateArc();

    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_lines;
    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_arc;
    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_ticks;
    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_arrow;
    vgx::CRefPtr<vgx::CVisualNode> m_node;
    vgx::CRefPtr<vgx::CVectorText2D> m_label;
    vgx::CVec3f m_p[3];
    QString m_content;
    vgx::CRefPtr<vgx::CGroupNode> m_root;
    QString m_defaultContent;
    QString m_sideMark;
    vgx::CViewer *m_viewer = nullptr;
    bool m_markInFront = true;
    int m_kind;
    bool m_built = false;
    vgx::CColor m_colour{63, 63, 63, 255};
    int m_fontSize = 18;
    vgx::CRefPtr<vgx::CStateSet> m_lineState;
    vgx::CRefPtr<vgx::CStateSet> m_tickState;
    // Held so that detaching works even after the viewer went first.
    vgx::CRefPtr<vgx::CCamera> m_camera;
};
