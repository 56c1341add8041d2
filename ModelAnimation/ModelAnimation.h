#pragma once
// The animation workspace: the page of an open project. It owns the tool
// bar, the four docks (element list, action properties, action editor,
// model view), the property-panel stack and the 3D view with its viewport
// ratio, and edits at most one animation (one "quillon" row) at a time.
#include "KeyFrameEdit.h"
#include "UserAnimationMain.h"

#include <AniCommandHost.h>
#include <AniEditCommandHost.h>
#include <AniObserver.h>
#include <AnimationWorkspace.h>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>
#include <vgx/CVec3.h>

#include <VideoExportRun.h>

#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class AniAction;
class AnimationEditCmd;
class DimensionEdit;
class ElementList;
class FollowAni;
class InstantPopupButton;
class KRVDockArea;
class KRVDockItem;
class ModelEditorLink;
class ModelViewerContainer;
class ModelViewerDockTitleBar;
class ModelViewerWidget;
class NodeElementView;
class PositionEdit;
class QAction;
class QSpacerItem;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QVTAfterInsertRecordEventHandler;
class QVTAfterDeleteRecordEventHandler;
class QVTAfterUpdateFieldEventHandler;
class ViewPointComboBox;

using UINT64 = quint64;
using CSceneNodePtr = vgx::CRefPtr<vgx::CSceneNode>;

class ModelAnimation : public QMainWindow,
                       public AniObserver,
                       public AniCommandHost,
                       public AniEditCommandHost,
                       public UserAnimationHost,
                       public AnimationWorkspace
{
    Q_OBJECT
public:
    explicit ModelAnimation(QWidget *parent = nullptr);
    ~ModelAnimation() override;

    void onEvent(AniEvent code, AniAction *action) override;

    // AniCommandHost
    ModelViewerWidget *viewerWidget() override { return m_pViewer; }
    QWidget *hostWidget() override { return this; }
    void blockViewSignals(bool block) override;
    void selectAniAction(uint32_t actionId, int keyIndex) override;
    void updateAniActionUI() override { slotUpdateAniActionUI(); }
    // The one-click dialog on the open animation, for "UserQuillonCmd".
    QDialog *createUserQuillonDialog() override;

    // AniEditCommandHost
    int currentKeyTime() override;
    void setEditorsEnabled(bool on) override;
    void togglePlay() override { slotPlayPauseAnimation(); }
    TransformEditPanel *positionPanel() override;

    // UserAnimationHost: the library dialog's preview.
    void addAnimationActions(QList<AniAction *> &actions, const AniNodeList &nodes, uint32_t time) override;
    void togglePlayback() override { slotPlayPauseAnimation(); }

    // AnimationWorkspace
    QWidget *workspaceWidget() override { return this; }
    void saveAnimation() override;
    bool isModelBeingEdited() const override;
    quint64 openAnimationId() const override { return m_idCurAnimation; }
    bool reopenAnimation(quint64 id) override;

    // Records.
    quint64 currentAnimationId() const { return m_idCurAnimation; }
    bool isAnimationModified();
    bool confirmLeaveAnimation();
    void closeAnimation();
    // The new "quillon" row, or a null record when refused (with a warning).
    QVTRecord createAnimationRecord(QWidget *parent, const QString &name, quint64 nodeModelFileId);
    vgx::CRefPtr<vgx::CGroupNode> loadNodeModel(const QVTRecord &history);
    void buildAnimationScene(vgx::CGroupNode *model);
    void loadGrouping(const QVTRecord &animation);
    void addDefaultLogo();
    // The stored texts last read from or written to the row.
    QString storedAnimationText() const { return m_strAnimation; }
    // The stored document could not be read: it is kept until the user
    // edits the animation and agrees to replace it.
    bool isStoredDocumentUnreadable() const { return m_bUnreadableDocument; }

    // Visibility.
    void setElementsVisible(const QSet<UINT64> &ids, bool visible);
    NodeElementView *elementView() const;
    QVector<CSceneNodePtr> selectedSceneNodes() const;

    int viewportRatioIndex() const { return m_nRatioIndex; }
    // Exports the open animation as the request says, narrating its spoken
    // subtitles; prepare may adjust the run (its messages, its buttons).
    VideoExportRun::Outcome exportVideo(const VideoExportRequest &request,
                                        const std::function<void(VideoExportRun &)> &prepare = {});
    KeyFrameEdit *keyFrameEdit() const { return m_keyFrameEdit; }
    KRVDockArea *dockArea() const { return m_dockArea; }
    QStackedWidget *propertyStack() const { return m_animationProp; }
    ModelViewerContainer *viewerContainer() const { return m_viewerContainer; }
    ModelViewerDockTitleBar *viewerTitleBar() const { return m_viewerTitleBar; }
    KRVDockItem *propertyDock() const { return m_propDock; }
    ModelEditorLink *editorLink() const { return m_editorLink; }
    // The panel of a property page (made on the first call); the empty
    // page for no action itself; null past the pages.
    QWidget *propertyPanel(int page);
    PositionEdit *positionEdit();
    // The edited package to be stored with the animation.
    QString editedPackagePath() const { return m_strQemtEditedPath; }

    // Gizmo command callbacks.
    void setPositionEditEnabled(bool enabled);
    void showPosition(float x, float y, float z);
    void showRotation(float x, float y, float z, float angle);
    void showScale(float x, float y, float z);

public slots:
    // Tool bar: element actions and commands.
    void slotTransform();
    void slotMove();
    void slotRotate();
    void slotScale();
    void slotFadeIn();
    void slotFadeOut();
    void slotColor();
    void slotTwinkle();
    void slotPath();
    void slotJitter();
    void slotClip();
    void slotCamera();
    void slotExplode();
    void slotSubtitle();
    void slotDistDim();
    void slotAngleDim();
    void slotTextDim();
    void slotAddLogo();
    void slotAppendRelationNode();
    void slotRemoveRelationNode();
    void slotTextureAni();
    void slotFollowAni();
    void slotAniBrush();
    void slotUserAnimation();
    void slotUserAnimation(QAction *action);
    void slotUserQuillon();

    // Controls.
    void slotUndo() override;
    void slotRedo() override;
    void slotPlayPauseAnimation();
    void slotStopPlayAnimation();
    void slotPosEditCmdUpdatePivot(bool bForce);
    void slotPosEditCmdSwitchTool(AniAction *animationAction, int keyframeIndex, int nType);
    void slotPosEditCmdRotate(const vgx::CVec3f &rotate);
    void slotPosEditCmdTranslate(float posX, float posY, float posZ, float scaleX, float scaleY, float scaleZ);
    void slotPosEditCmdAlignObj(int type);
    void slotSelectChanged();
    void slotCheckableAcUserBehavior(bool checked);
    void slotToolBtnUserBehavior();
    void slotBackgroundSet();
    void slotTextToSpeechSetting(const QString &str);

    // Records.
    void slotNewAnimation();
    bool slotDelAnimation(quint64 idDelAnimation);
    bool slotEditAnimation(quint64 idCurAnimation);
    void slotSyncEndUpdate();
    void AddAnimationAniActions(QList<AniAction *> &lsAniAction, QVector<CSceneNodePtr> vecNode, int nCurTime);
    void slotOpenAnimation();
    void slotExportVedio();
    void slotEditModel();

    // Visibility.
    void slotCtrlShowModel();
    void slotHighLightEdos(QSet<UINT64> selectedIds);
    void slotHideSelected();
    void slotHideUnSelected();
    void slotShowAll();

    // Page.
    void slotChangeViewPoint(int index);
    void slotUpdateAniActionUI();
    void slotUpdateUserAnimation();
    void slotViwerSizeChanged();
    void slotRatioChanged(int index);

protected:
    // The new-animation dialog: false when cancelled; otherwise the name,
    // the node_model_file row and the by-part choice. The dialog may have
    // removed rows either way.
    virtual bool askNewAnimation(QString *name, quint64 *fileId, bool *byPart);
    // The picture file of a logo; empty when cancelled.
    virtual QString chooseLogoFile();
    // The animation to open from the list; 0 when cancelled.
    virtual quint64 chooseAnimation();

private:
    void buildForm();
    void buildToolBar();
    void buildDocks();
    void wire();
    void attachUsageCodes();
    void attachUserAnimationEvents();
    void detachUserAnimationEvents();
    QToolButton *addToolButton(const QString &objectName, const QString &text, const QString &icon, int width,
                               bool exact);
    void addSeparator(const QString &objectName);
    void addElementAction(int aniType);
    // Ends the view's command; a one-click dialog it owns settles its
    // unsaved changes first.
    void stopViewerCommand(int result);
    void stopEditCommand();
    AnimationEditCmd *activeEditCommand() const;
    bool reloadEditedModel(const QString &package);
    bool startCommandOnSelection(const char *command);
    void applyRatioMargins(int side, int top);
    void storeAnimation();
    QString currentDocumentText() const;
    QString groupingText() const;
    void showNodeInList(const QVTRecord &history);

    quint64 m_idCurAnimation = 0;
    int m_nRatioIndex = 0;
    QString m_strAnimation;
    QString m_strGrouping;
    // The document's stored form when it was opened or last stored.
    QString m_strBaseline;
    QString m_strGroupingBaseline;
    QString m_strQemtEditedPath;
    QString m_strNodeModelQemtPath;
    bool m_bUnreadableDocument = false;
    QMap<QString, vgx::CRefPtr<vgx::CGroupNode>> m_mapModelCache;

    QWidget *centralWidget = nullptr;
    QWidget *m_toolWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    KeyFrameEdit *m_keyFrameEdit = nullptr;
    static constexpr int kPanelCount = 13;
    QStackedWidget *m_animationProp = nullptr;
    QWidget *m_noneEdit = nullptr;
    ElementList *m_elementList = nullptr;
    ModelViewerContainer *m_viewerContainer = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    ModelViewerWidget *m_pViewer = nullptr;
    // Null until its page is first shown.
    PositionEdit *m_positionEdit = nullptr;
    ModelEditorLink *m_editorLink = nullptr;
    QSpacerItem *m_spacerLeft = nullptr;
    QSpacerItem *m_spacerRight = nullptr;
    QSpacerItem *m_spacerTop = nullptr;
    QSpacerItem *m_spacerBottom = nullptr;
    InstantPopupButton *m_btnViewCtrl = nullptr;
    InstantPopupButton *m_dim = nullptr;
    ViewPointComboBox *m_cbViewPoint = nullptr;
    QToolButton *m_btnUndo = nullptr;
    QToolButton *m_btnRedo = nullptr;
    QToolButton *m_btnUserAnimation = nullptr;
    QMap<QString, QToolButton *> m_buttons;

    QAction *m_acAnimationProp = nullptr;
    QAction *m_acKeyFrameEdit = nullptr;
    QAction *m_acElementList = nullptr;
    QAction *m_acHideSelected = nullptr;
    QAction *m_acHideUnSelected = nullptr;
    QAction *m_acShowAll = nullptr;
    QAction *m_acDistDim = nullptr;
    QAction *m_acAngleDim = nullptr;
    QAction *m_acTextDim = nullptr;
    QAction *m_acSubTitle = nullptr;
    QAction *m_acAddLogo = nullptr;
    QAction *m_acBackgroundSet = nullptr;

    KRVDockArea *m_dockArea = nullptr;
    KRVDockItem *m_elementDock = nullptr;
    KRVDockItem *m_propDock = nullptr;
    KRVDockItem *m_editorDock = nullptr;
    KRVDockItem *m_viewerDock = nullptr;
    ModelViewerDockTitleBar *m_viewerTitleBar = nullptr;

    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_userAnimationUpdated;
    std::unique_ptr<QVTAfterInsertRecordEventHandler> m_userAnimationInserted;
    std::unique_ptr<QVTAfterDeleteRecordEventHandler> m_userAnimationDeleted;
    QVTTable m_userAnimationTable;
};

// The stored text of a new animation's document: one camera action
// "相机动画" in the older array form.
QString defaultAnimationDocumentText();
// The node-model version an animation is built on, or a null record.
QVTRecord animationNodeModelHistory(quint64 animationId);
// The version the node model has now, or a null record.
QVTRecord currentNodeModelHistory(quint64 nodeModelFileId);
QString nodeModelPath(const QString &id);
