// The tool-bar tools of the workspace that put actions into the document
// or start the viewer commands that do.
#include "ModelAnimation.h"
#include <AniActionKinds.h>

#include <AniActionFactory.h>
#include <AniActionLogo.h>
#include <AniActionManager.h>
#include <Global.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelViewerWidget.h>
#include <TransformKey.h>
#include <KeyFrame.h>

#include <vgx/CCamera.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace {

const QString kSelectFirst = QStringLiteral("请先选择图元!");

// The manager and the actions take AniNodeList while the selection delivers a QVector, so the
// tools convert here.
AniNodeList toNodeList(const QVector<CSceneNodePtr> &nodes)
{
    return AniNodeList(nodes.begin(), nodes.end());
}

} // namespace

QVector<CSceneNodePtr> ModelAnimation::selectedSceneNodes() const
{
    return m_pViewer->selectionSet().selectedNodes();
}

// Shared path of the element tools: checks the selection, creates an action of the given kind at
// the current time, adds it to the document and makes it the one selected action. The kind decides
// whether elements are needed; a subtitle goes without, so its node list stays empty.
void ModelAnimation::addElementAction(int aniType)
{
    AniNodeList nodes;
    if (aniType != AniKindSubtitle) {
        nodes = toNodeList(selectedSceneNodes());
        if (nodes.empty()) {
            showInformation(kSelectFirst);
            return;
        }
    }
    stopViewerCommand(2);
    // Must stay paired with the unblocking below. A return put between the two would leave the
    // view's signals blocked.
    m_keyFrameEdit->blockViewSignals(true);
    uint32_t parent = 0;
    // The new action lands beside or inside the current one. If group 7 is current the parent is
    // 7; if action 9 inside group 7 is current the parent is again 7; with nothing current it
    // stays 0.
    if (AniAction *current = m_keyFrameEdit->currentAniAction())
        parent = current->isGroup() ? current->id() : current->parentId();
    AniAction *action = createAniAction(aniType, uint32_t(m_keyFrameEdit->currentTime()), int(parent), nodes);
    // An id of 0 stands for no action created. The old action selection is still cleared then, but
    // nothing new is selected.
    const uint32_t id = action ? AniActionManager::instance()->addAction(action, true) : 0;
    m_keyFrameEdit->blockViewSignals(false);
    m_keyFrameEdit->clearActionSelection();
    if (id)
        m_keyFrameEdit->selectAniAction(id, true);
    slotUpdateAniActionUI();
}

void ModelAnimation::slotTransform() { addElementAction(AniKindPosition); }
void ModelAnimation::slotMove() { addElementAction(AniKindMove); }
void ModelAnimation::slotRotate() { addElementAction(AniKindRotate); }
void ModelAnimation::slotScale() { addElementAction(AniKindScale); }
void ModelAnimation::slotFadeIn() { addElementAction(AniKindFadeIn); }
void ModelAnimation::slotFadeOut() { addElementAction(AniKindFadeOut); }
void ModelAnimation::slotColor() { addElementAction(AniKindColor); }
void ModelAnimation::slotTwinkle() { addElementAction(AniKindTwinkle); }
void ModelAnimation::slotJitter() { addElementAction(AniKindJitter); }
void ModelAnimation::slotClip() { addElementAction(AniKindGrow); }
void ModelAnimation::slotTextureAni() { addElementAction(AniKindTexture); }
void ModelAnimation::slotFollowAni() { addElementAction(AniKindFollow); }

void ModelAnimation::slotSubtitle()
{
    // Subtitles skip the check for selected elements in addElementAction, so an open animation is
    // asked for here instead. Without one the click is ignored silently.
    if (m_idCurAnimation)
        addElementAction(AniKindSubtitle);
}

// Records the present view as a key of the document's camera action at the current time. Nothing
// happens when the document has no camera action.
void ModelAnimation::slotCamera()
{
    AniAction *camera = AniActionManager::instance()->cameraAction();
    if (!camera)
        return;
    const vgx::CCamera *view = m_pViewer->sceneViewer()->GetCamera();
    TransformKey key;
    initTransformKey(key, true);
    key.time = uint32_t(m_keyFrameEdit->currentTime());
    // The view is kept as a position with two axes, the looking direction first and the up
    // direction second. Whoever reads the key back must use the same order.
    key.locationTransform.position = view->Position();
    key.locationTransform.axis1 = view->Direction();
    key.locationTransform.axis2 = view->UpDirection();
    // A camera key only places and turns the view, so pivot, scale and angle get neutral values.
    key.pivot = TransformFrame();
    key.scale = vgx::CVec3f(1, 1, 1);
    key.rotateAngle = 0;
    // The frame starts as an empty JSON object carrying just the time; toKeyFrame fills in the
    // rest from the key, so it has to run before the frame is handed to the camera.
    KeyFrame frame(key.time, Json::Value(Json::objectValue));
    key.toKeyFrame(frame);
    camera->setKeyFrame(frame);
}

// Starts a viewer command that works on the selected elements, with this object as its host.
// Returns false without starting anything when the selection is empty, otherwise what the viewer
// reports.
bool ModelAnimation::startCommandOnSelection(const char *command)
{
    if (selectedSceneNodes().isEmpty()) {
        showInformation(kSelectFirst);
        return false;
    }
    return m_pViewer->executeCommand(QString::fromLatin1(command), static_cast<AniCommandHost *>(this), 0);
}

void ModelAnimation::slotPath() { startCommandOnSelection("PathAniAddCmd"); }
void ModelAnimation::slotExplode() { startCommandOnSelection("ExplodeAniAddCmd"); }

void ModelAnimation::slotAniBrush()
{
    const int count = selectedSceneNodes().size();
    // Only more than one element is turned away here. An empty selection falls through to
    // startCommandOnSelection, which shows its own message for it.
    if (count > 1) {
        showInformation(QStringLiteral("只能选取一个图元!"));
        return;
    }
    startCommandOnSelection("AniBrushCmd");
}

void ModelAnimation::slotDistDim()
{
    // The dimension tools need no selected elements, so they bypass startCommandOnSelection. They
    // drop the action selection before the command starts.
    m_keyFrameEdit->clearActionSelection();
    m_pViewer->executeCommand(QStringLiteral("DistanceDimCmd"), static_cast<AniCommandHost *>(this), 0);
}

void ModelAnimation::slotAngleDim()
{
    m_keyFrameEdit->clearActionSelection();
    m_pViewer->executeCommand(QStringLiteral("AngleDimCmd"), static_cast<AniCommandHost *>(this), 0);
}

void ModelAnimation::slotTextDim()
{
    m_keyFrameEdit->clearActionSelection();
    m_pViewer->executeCommand(QStringLiteral("TextDimCmd"), static_cast<AniCommandHost *>(this), 0);
}

void ModelAnimation::slotUserQuillon()
{
    // Unlike the dimension commands, this one leaves the action selection as it is.
    m_pViewer->executeCommand(QStringLiteral("UserQuillonCmd"), static_cast<AniCommandHost *>(this), 0);
}

QString ModelAnimation::chooseLogoFile()
{
    return QFileDialog::getOpenFileName(this, QStringLiteral("选择文件"), Singleton<Global>::instance()->appDir,
                                        QStringLiteral("图片(*.jpg *.jpeg *.png)"));
}

// Puts a picture into the open animation as a logo. The picture is stored in the action itself as
// Base64 text, so the document does not depend on the chosen file afterwards.
void ModelAnimation::slotAddLogo()
{
    if (!m_idCurAnimation) {
        showInformation(QStringLiteral("请先创建或打开一个动画!"));
        return;
    }
    const QString path = chooseLogoFile();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // Whole kilobytes are compared because the division drops the remainder: 52,223 bytes give 50
    // and pass, 52,224 give 51 and are refused.
    if (QFileInfo(path).size() / 1024 > 50) {
        showInformation(QStringLiteral("文件大小不能超过50K!"), this);
        return;
    }
    const QImage image(path);
    // A file that is no picture would give a logo of no size.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        showInformation(QStringLiteral("图片无法读取!"), this);
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The decoded picture is encoded again instead of copying the file's bytes. PNG is used when
    // there is transparency to keep, since JPEG has no alpha channel.
    QPixmap::fromImage(image).save(&buffer, image.hasAlphaChannel() ? "png" : "jpg");

    // Limits the shown size to 200 on the longer side and keeps the proportions; the stored pixels
    // are not scaled. 800x400 has r = 2 and becomes 200x100, 300x600 has r = 0.5 and becomes
    // 100x200, and a square 500x500 takes the second branch to 200x200. Smaller pictures keep
    // their size.
    const float r = float(image.width()) / float(image.height());
    QSize size = image.size();
    if (r > 1 && image.width() > 200)
        size = QSize(200, int(200 / r));
    else if (image.height() > 200)
        size = QSize(int(200 * r), 200);

    auto *logo = dynamic_cast<AniActionLogo *>(createAniAction(AniKindLogo, 0, 0, {}));
    if (!logo)
        return;
    vgx::CViewport *viewport = m_pViewer->sceneViewer()->ActiveViewport();
    const float W = viewport ? float(viewport->Width()) : float(m_pViewer->width());
    const float H = viewport ? float(viewport->Height()) : float(m_pViewer->height());
    const QPoint press = m_pViewer->lastPressPos();
    logo->setContent(QString::fromLatin1(bytes.toBase64()));
    // The position is a fraction of the viewport with y counted from the bottom, while the mouse
    // position counts from the top. A press at (200, 150) in an 800x600 viewport gives (0.25,
    // 0.75). A viewport without extent gives 0 instead of a division by zero.
    logo->setPosition(vgx::CVec2f(W > 0 ? press.x() / W : 0, H > 0 ? (H - press.y()) / H : 0));
    logo->setSize(size);
    AniActionManager::instance()->addAction(logo, true);
}

void ModelAnimation::slotUserAnimation()
{
    UserAnimationMain dialog(this, this);
    // The selection only feeds the preview here, so an empty one is accepted, unlike in the
    // overload that takes a QAction.
    dialog.setPreviewNodes(toNodeList(selectedSceneNodes()));
    dialog.exec();
}

void ModelAnimation::addAnimationActions(QList<AniAction *> &actions, const AniNodeList &nodes, uint32_t time)
{
    AddAnimationAniActions(actions, QVector<CSceneNodePtr>(nodes.begin(), nodes.end()), int(time));
}

// Applies one stored combined action to the selected elements at the current time. The id travels
// in the QAction's data; a null action or data that is no number gives 0.
void ModelAnimation::slotUserAnimation(QAction *action)
{
    const QVector<CSceneNodePtr> nodes = selectedSceneNodes();
    if (nodes.isEmpty()) {
        showInformation(kSelectFirst);
        return;
    }
    const quint64 id = action ? action->data().toULongLong() : 0;
    QList<AniAction *> actions = UserAnimationMain::loadCombinedAction(id);
    if (actions.isEmpty()) {
        showInformation(QStringLiteral("组合动作不存在!"));
        slotUpdateUserAnimation();
        return;
    }
    // Remembered before the list is handed over, so that the selection below does not depend on
    // what the call does to the list. Its id is read only after the call.
    AniAction *first = actions.first();
    AddAnimationAniActions(actions, nodes, int(m_keyFrameEdit->currentTime()));
    m_keyFrameEdit->clearActionSelection();
    m_keyFrameEdit->selectAniAction(first->id(), true);
    slotUpdateAniActionUI();
}

void ModelAnimation::slotAppendRelationNode()
{
    AniAction *current = m_keyFrameEdit->currentAniAction();
    // Groups are passed over without a message, as is the case of no current action.
    if (!current || current->isGroup())
        return;
    const AniNodeList nodes = toNodeList(selectedSceneNodes());
    if (nodes.empty()) {
        showInformation(kSelectFirst);
        return;
    }
    // One newly added element is enough for the success message; the other text appears only when
    // nothing was added.
    showInformation(current->appendRelatedNodes(nodes) > 0 ? QStringLiteral("添加成功!") : QStringLiteral("所选构件已存在!"));
}

void ModelAnimation::slotRemoveRelationNode()
{
    AniAction *current = m_keyFrameEdit->currentAniAction();
    if (!current || current->isGroup())
        return;
    const AniNodeList nodes = toNodeList(selectedSceneNodes());
    if (nodes.empty()) {
        showInformation(kSelectFirst);
        return;
    }
    // As with appending, a partial match counts as success: one removed element is enough.
    showInformation(current->removeRelatedNodes(nodes) > 0 ? QStringLiteral("移除成功!")
                                                           : QStringLiteral("所选构件不在动作中!"));
}
