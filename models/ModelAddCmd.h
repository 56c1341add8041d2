#pragma once
// Viewer command "AddModel": places models of the project's 3DS model
// library into the owner's 3D view. The library window opens; after a pick
// a preview follows the mouse over the scene (or over the ground plane
// z = 0), and each left click stores one placed copy in "max3d_edo" and
// shows it. In rotate mode the first click fixes the position and a rubber
// band from there to the mouse turns the model about the vertical axis
// until the second click. Esc or the right button drop the preview and
// show the library again; closing the library ends the command, which
// tells the owner how many models it placed.
#include "ModelRelateOwner.h"

#include <UICommand.h>
#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QPointer>
#include <QString>

class CRubberSymbol;
class ModelLibraryDlg;
class MoveHandlerNodeFilter;
class SimModelViewer;

class ModelAddCmd : public UICommand
{
    Q_OBJECT
public:
    ModelAddCmd();
    ~ModelAddCmd() override;

    // The context is the owner (a ModelRelateOwner pointer).
    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    int OnDeactivate(bool active) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    int LeftMouseUp(const vgx::CMouseEventArgs &event) override;
    int RightMouseUp(const vgx::CMouseEventArgs &event) override;
    int OnMouseMove(const vgx::CMouseEventArgs &event) override;

    // The point where the mouse ray meets the horizontal plane through the
    // plane point; false (out unchanged) when the ray runs parallel to it.
    bool screenToPlane(int x, int y, const vgx::CVec3f &planePoint, vgx::CVec3f &out) const;

    ModelLibraryDlg *library() const;
    vgx::CRefGroupNode *preview() const { return m_preview.get(); }
    CRubberSymbol *rubberBand() const { return m_rubberBand.get(); }
    int placementState() const { return m_state; }
    int placedCount() const { return m_placed; }

public slots:
    void slotAddModel(quint64 modelFileId, quint64 uniqueId, const QString &name, bool needRotate);
    void slotFinish();

private:
    int cancelPlacement();
    void place();

    ModelRelateOwner *m_owner = nullptr;
    QPointer<ModelLibraryDlg> m_library;
    SimModelViewer *m_viewer = nullptr;
    vgx::CVec3f m_current;
    vgx::CVec3f m_base;
    vgx::CVec3f m_anchor;
    quint64 m_modelId = 0;
    QString m_modelName;
    bool m_rotate = false;
    vgx::CRefPtr<vgx::CRefGroupNode> m_preview;
    vgx::CRefPtr<CRubberSymbol> m_rubberBand;
    int m_state = 0; // 0 following the mouse, 1 anchor fixed, 2 placing
    vgx::CRefPtr<MoveHandlerNodeFilter> m_filter;
    int m_placed = 0;
    float m_angle = 0; // the last turn, kept while the mouse is on the anchor
};
