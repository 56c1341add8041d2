#pragma once
#include "CCustomNavigateCmd.h"
#include "GizmoHandler.h"

#include <OrientedBox.h>
#include <TransformKey.h>

#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QString>

class AniAction;
class AniActionTransfrom;
class AniCommandHost;
class AniEditCommandHost;
class CCylinderNode;
class CRubberPolyline;
class CSphereNode;
class ModelMoveHandler;
class ModelRotateHandler;
class ModelScaleHandler;
class PickNodeFilter;
class TransformEditPanel;

namespace vgx {
class CVectorText2D;
}

// Edits the key frame of a transform action at the key-frame editor's
// current time directly in the 3D view: the move, rotate or scale gizmo
// stands at the action's pivot; a drag previews the change without undo
// steps and the release stores the key frame as one undo step. The
// position panel shows the values and hands typed values, tool switches
// and pivot alignments in (TransformEditPanel); mouse events no gizmo uses
// navigate the camera. A click (no drag) on an element outside the edited
// action ends the edit and selects that element.
class AnimationEditCmd : public CCustomNavigateCmd
{
public:
    AnimationEditCmd();
    ~AnimationEditCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    void OnFinish() override;
    void OnCancel() override;
    // The view's hint line names the edited action and how to end the edit.
    void showEditHint(bool on);

    // Calls of the workspace while this command runs.
    void switchTool(AniAction *action, int time, int tool);
    void updatePivot();
    void setRotationAxis(const vgx::CVec3f &axis);
    void setPositionAndScale(float posX, float posY, float posZ, float scaleX, float scaleY, float scaleZ);
    // Pivot onto a point of the related nodes' box: 1 top left ... 9
    // bottom right as the panel's buttons are laid out.
    void alignPivot(int type);

    vgx::CVec3f gizmoPosition() const;
    void setPivotOffset(const vgx::CVec3f &offset, bool commit);
    void showKeyValues();
    void refreshAxisDisplay();
    void updateBoxWire();
    void showSnapMarker(const vgx::CVec3f &point, const vgx::CVec3f &normal);
    void showAxisLabel(const vgx::CVec3f &point, const QString &text);
    void hideGizmos();

    // The position and scale of a key as the panel shows them: only the
    // pivot's offset in only-pivot mode, else pivot plus offset.
    static void displayValues(const TransformKey &key, bool onlyPivot, vgx::CVec3f &position, vgx::CVec3f &scale);

    // State the tests look at.
    AniActionTransfrom *action() const { return m_action; }
    const TransformKey &workingKey() const { return m_key; }
    const vgx::CVec3f &workingAxis() const { return m_axis; }
    bool isDragging() const { return m_dragging != 0; }
    ModelMoveHandler *moveHandler() const { return m_moveHandler.get(); }
    ModelRotateHandler *rotateHandler() const { return m_rotateHandler.get(); }
    ModelScaleHandler *scaleHandler() const { return m_scaleHandler.get(); }
    CRubberPolyline *boxWire() const { return m_boxWire.get(); }
    CCylinderNode *axisLine() const { return m_axisLine.get(); }
    vgx::CVectorText2D *axisLabel() const { return m_axisLabel.get(); }
    CSphereNode *snapMarker() const { return m_snapMarker.get(); }

    // Tool handlers: true when the event was used.
    bool moveMouseEvent(const vgx::CMouseEventArgs &event);
    bool rotateMouseEvent(const vgx::CMouseEventArgs &event);
    bool scaleMouseEvent(const vgx::CMouseEventArgs &event);

private:
    TransformEditPanel *panel() const;
    bool onlyPivot() const;
    bool adjustAxis() const;
    // Hover highlighting of a shown gizmo.
    bool hover(GizmoHandler *gizmo, const vgx::CMouseEventArgs &event, float k);
    int pickedHandle(GizmoHandler *gizmo, const vgx::CMouseEventArgs &event);
    bool moveDragDelta(int x, int y, vgx::CVec3f &delta);
    bool rotatePlanePoint(int x, int y, vgx::CVec3f &normal, vgx::CVec3f &point);
    bool rotateStepAngle(int x, int y, vgx::CVec3f &point, vgx::CVec3f &normal, float &angle);
    bool scaleFactorsAt(int x, int y);
    void refreshGizmos();
    void writeKey(bool commit, bool locationToAll, bool resetRotation, bool actionAxis);
    void redraw();
    void addToScene(vgx::CSceneNode *node);
    // Ends the edit and selects the element at the pixel when it is not one
    // of the edited action's.
    void selectOtherElement(int x, int y);

    // Pixels a press may move and still be a click.
    static constexpr int kClickSlop = 4;
    bool m_clickPending = false;
    int m_clickStart[2] = {0, 0};

    OrientedBox m_box;
    AniCommandHost *m_workspace = nullptr;
    AniEditCommandHost *m_editHost = nullptr;
    int m_dragging = 0;
    vgx::CRefPtr<ModelMoveHandler> m_moveHandler;
    int m_moveHandle = HandleNone;
    vgx::CVec3f m_pressOrigin;
    vgx::CVec3f m_dragStart;
    vgx::CRefPtr<ModelRotateHandler> m_rotateHandler;
    int m_rotateHandle = HandleNone;
    vgx::CVec3f m_lastRingPoint;
    vgx::CRefPtr<ModelScaleHandler> m_scaleHandler;
    int m_scaleHandle = HandleNone;
    float m_scaleStartDistance = 0;
    vgx::CVec3f m_scaleFactors{1, 1, 1};
    vgx::CVec3f m_scaleDirection;
    int m_pressPoint[2] = {0, 0};
    AniActionTransfrom *m_action = nullptr;
    int m_keyTime = 0;
    TransformKey m_key;
    vgx::CVec3f m_savedScale{1, 1, 1};
    vgx::CVec3f m_lastOrigin;
    vgx::CVec3f m_axis{1, 0, 0};
    vgx::CRefPtr<CRubberPolyline> m_boxWire;
    vgx::CRefPtr<PickNodeFilter> m_pickFilter;
    vgx::CRefPtr<vgx::CVectorText2D> m_axisLabel;
    vgx::CRefPtr<CSphereNode> m_snapMarker;
    vgx::CRefPtr<CCylinderNode> m_axisLine;
};

vgx::CCommand *createAnimationEditCmd();
