// The page's undo, redo and play controls, and the bridge between the
// position panel and the running transform edit command.
#include "ModelAnimation.h"

#include <AnimationEditBasic.h>
#include <BackgroundDlg.h>
#include <CameraActionEdit.h>
#include <ClipActionEdit.h>
#include <ColorGradationEdit.h>
#include <DimensionEdit.h>
#include <FadeInFadeOutEdit.h>
#include <FollowAni.h>
#include <JitterEdit.h>
#include <PositionEdit.h>
#include <SubtitleEdit.h>
#include <TextureAni.h>
#include <TwinkleEdit.h>

#include "CtrlTimerLine.h"
#include "KeyFrameTreeView.h"
#include "ModelEditorLink.h"
#include "ModelViewerDockTitleBar.h"
#include "PrimaryDocumentScope.h"
#include "UserQuillonMain.h"
#include "ViewportRatio.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniDriver.h>
#include <AnimationEditCmd.h>
#include <BehaviorLog.h>
#include <ElementList.h>
#include <InstantPopupButton.h>
#include <KRVDockArea.h>
#include <KRVDockItem.h>
#include <MirelProject.h>
#include <ModelViewerContainer.h>
#include <ModelViewerWidget.h>
#include <NodeElementManager.h>
#include <NodeElementView.h>
#include <QVTFieldEventHandlers.h>
#include <QVTRecordEventHandlers.h>
#include <SyncServer.h>
#include <ViewPointComboBox.h>
#include <ViewerSettings.h>
#include <XHSplitLayout.h>
#include <XVSplitLayout.h>

#include <UserQuillonCmd.h>

#include <vgx/CCommandManager.h>
#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

// Controls.

// The keys of the main window reach these while the user-animation
// library may be open: they address the open animation all the same.

void ModelAnimation::slotUndo()
{
    PrimaryDocumentScope primary;
    // A path still being added is ended first, so the undo does not change the key frames under
    // that running command. The name check limits this to the one command; an active command of
    // another kind is not stopped here.
    if (m_pViewer->commandManager()->IsCommandActive(L"PathAniAddCmd"))
        m_pViewer->stopCurrentCommand(2);
    m_keyFrameEdit->undo();
}

void ModelAnimation::slotRedo()
{
    PrimaryDocumentScope primary;
    if (m_pViewer->commandManager()->IsCommandActive(L"PathAniAddCmd"))
        m_pViewer->stopCurrentCommand(2);
    m_keyFrameEdit->redo();
}

void ModelAnimation::slotPlayPauseAnimation()
{
    PrimaryDocumentScope primary;
    m_keyFrameEdit->slotPlay();
    // Asked after slotPlay, so isPlaying gives the new state: the multi render package goes off
    // while the animation plays and comes back on when it pauses. With the two lines swapped the
    // switch would follow the old state.
    m_pViewer->enableMultiRenderPackage(!AniDriver::instance().isPlaying());
}

void ModelAnimation::slotStopPlayAnimation()
{
    PrimaryDocumentScope primary;
    // Stopping needs no query of the driver: the package goes back on whether the animation was
    // playing or paused.
    m_pViewer->enableMultiRenderPackage(true);
    m_keyFrameEdit->slotStop();
}

void ModelAnimation::stopViewerCommand(int result)
{
    // The active command may be absent or of another kind; the cast then gives null and the dialog
    // part is skipped. The dialog is reached through the command, so its changes must be settled
    // before stopCurrentCommand ends that command.
    auto *picking = dynamic_cast<UserQuillonCmd *>(m_pViewer->commandManager()->GetActiveCommand());
    auto *dialog = picking ? qobject_cast<UserQuillonMain *>(picking->dialog()) : nullptr;
    // Without a project (the program ends) there is nowhere to save to.
    if (dialog && MirelProject::instance()->isLoaded())
        dialog->settleUnsavedChanges(false);
    m_pViewer->stopCurrentCommand(result);
}

void ModelAnimation::stopEditCommand()
{
    // Unlike stopViewerCommand, which stops without asking, this leaves the command running when
    // the viewer says it cannot be stopped.
    if (m_pViewer->canStopCurrentCommand())
        stopViewerCommand(2);
}

QDialog *ModelAnimation::createUserQuillonDialog()
{
    auto *dialog = new UserQuillonMain(m_idCurAnimation != 0, this);
    dialog->setElementModel(elementView()->model());
    return dialog;
}

// Gizmo command bridge: the panel's edits go to the running transform
// edit command; it shows its values in the panel.

AnimationEditCmd *ModelAnimation::activeEditCommand() const
{
    // Looked up afresh on each call, and null when no command or one of another kind is active.
    // Callers test the result and do not keep it, because the command can end between two panel
    // edits.
    return dynamic_cast<AnimationEditCmd *>(m_pViewer->commandManager()->GetActiveCommand());
}

// With an edit command running, bForce makes no difference and the pivot is updated. Without one,
// bForce decides whether a new command is started or the request is dropped. The cast names the
// AniCommandHost base explicitly, since a base pointer can differ in address from the
// ModelAnimation pointer.
void ModelAnimation::slotPosEditCmdUpdatePivot(bool bForce)
{
    if (AnimationEditCmd *command = activeEditCommand())
        command->updatePivot();
    else if (bForce)
        m_pViewer->executeCommand(QStringLiteral("AnimationEditCmd"), static_cast<AniCommandHost *>(this), 0);
}

// Without a running edit command the switch is silently dropped. The rotate, translate and align
// slots below do the same, so none of them starts a command.
void ModelAnimation::slotPosEditCmdSwitchTool(AniAction *animationAction, int keyframeIndex, int nType)
{
    if (AnimationEditCmd *command = activeEditCommand())
        command->switchTool(animationAction, keyframeIndex, nType);
}

void ModelAnimation::slotPosEditCmdRotate(const vgx::CVec3f &rotate)
{
    if (AnimationEditCmd *command = activeEditCommand())
        command->setRotationAxis(rotate);
}

void ModelAnimation::slotPosEditCmdTranslate(float posX, float posY, float posZ, float scaleX, float scaleY,
                                             float scaleZ)
{
    if (AnimationEditCmd *command = activeEditCommand())
        command->setPositionAndScale(posX, posY, posZ, scaleX, scaleY, scaleZ);
}

void ModelAnimation::slotPosEditCmdAlignObj(int type)
{
    if (AnimationEditCmd *command = activeEditCommand())
        command->alignPivot(type);
}

int ModelAnimation::currentKeyTime()
{
    return int(m_keyFrameEdit->currentTime());
}

void ModelAnimation::setEditorsEnabled(bool on)
{
    // The key frame editor and the property panel are switched as a pair; position editing has its
    // own switch in setPositionEditEnabled.
    m_keyFrameEdit->setEnabled(on);
    m_animationProp->setEnabled(on);
}

TransformEditPanel *ModelAnimation::positionPanel()
{
    return positionEdit();
}

void ModelAnimation::setPositionEditEnabled(bool enabled)
{
    positionEdit()->setEditEnabled(enabled);
}

void ModelAnimation::showPosition(float x, float y, float z)
{
    positionEdit()->showPositionValues(vgx::CVec3f(x, y, z));
}

void ModelAnimation::showRotation(float x, float y, float z, float angle)
{
    positionEdit()->showRotationValues(vgx::CVec3f(x, y, z), angle);
}

void ModelAnimation::showScale(float x, float y, float z)
{
    positionEdit()->showScaleValues(vgx::CVec3f(x, y, z));
}
