#pragma once
#include "CCustomNavigateCmd.h"

#include <AniAction.h>

#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QObject>
#include <QVector>

#include <vector>

class AniCommandHost;
class AniEditCommandHost;
class CRubberPolyline;
class ExplodeAniDlg;
class ModelMoveHandler;
class PathSymbol;
class QAction;
class QMenu;

namespace vgx {
class CSceneNode;
}

// Builds an explode-and-assemble animation of the selected elements: they
// fly apart from the explosion point, stay apart, and come back one
// distance band after the other while the camera circles the point. The
// view shows the camera's orbit, the line from the camera to the point, a
// camera model and a move handle that drags the point; the dialog holds
// the settings. A preview generates the animation into the document and
// plays it; stopping, Cancel or adjusting take it back; OK keeps a fresh
// one. The whole animation is one undo step.
class ExplodeAniAddCmd : public QObject, public CCustomNavigateCmd
{
    Q_OBJECT
public:
    ExplodeAniAddCmd();
    ~ExplodeAniAddCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;

    void generateExplodeAnimation();
    bool handleTargetMouse(const vgx::CMouseEventArgs &event);

    ExplodeAniDlg *dialog() const { return m_dialog; }
    const vgx::CVec3f &target() const { return m_target; }
    const std::vector<vgx::CVec3f> &orbitPoints() const { return m_orbitPoints; }
    const std::vector<vgx::CVec3f> &cameraLinePoints() const { return m_cameraLinePoints; }
    CRubberPolyline *orbitLine() const { return m_orbitLine.get(); }
    PathSymbol *cameraLine() const { return m_cameraLine.get(); }
    ModelMoveHandler *targetHandle() const { return m_targetHandle.get(); }
    vgx::CSceneNode *cameraModel() const { return m_cameraModel.get(); }
    bool isGenerated() const { return m_generated; }
    int startTime() const { return m_startTime; }

public slots:
    void slotFinish();
    void slotReturnPanel();
    void slotAdjustTarget();
    void slotUpdateRadius();
    void slotPreView(bool preView);

private:
    void loadCameraModel();
    void setPreviewNodesVisible(bool on);
    // The key-frame editor's play button, pressed only to start a stopped
    // or paused play, or to pause a running one.
    void startPlaying();
    void stopPlaying();
    virtual QAction *execMenu();

    ExplodeAniDlg *m_dialog = nullptr;
    AniCommandHost *m_page = nullptr;
    AniEditCommandHost *m_editHost = nullptr;
    std::vector<vgx::CVec3f> m_orbitPoints;
    std::vector<vgx::CVec3f> m_cameraLinePoints;
    vgx::CRefPtr<CRubberPolyline> m_orbitLine;
    vgx::CRefPtr<PathSymbol> m_cameraLine;
    QMenu *m_menu = nullptr;
    QAction *m_returnPanelAction = nullptr;
    vgx::CVec3f m_target;
    QVector<AniNodePtr> m_targetNodes;
    int m_startTime = 0;
    vgx::CRefPtr<ModelMoveHandler> m_targetHandle;
    int m_dragHandleId = -100;
    vgx::CVec3f m_handlePosAtPress;
    vgx::CVec3f m_pickAtPress;
    bool m_draggingTarget = false;
    bool m_generated = false;
    vgx::CRefPtr<vgx::CSceneNode> m_cameraModel;
    vgx::CVec3f m_cameraModelRef;
    vgx::CMatrix4f m_cameraModelBase;
};

vgx::CCommand *createExplodeAniAddCmd();
