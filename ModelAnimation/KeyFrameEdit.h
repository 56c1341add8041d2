#pragma once

#include <AniKeyFrameEditor.h>
#include <AniObserver.h>

#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QVector>

#include <cstddef>
#include <cstdint>

class AniAction;
class CtrlTimerLine;
class KeyFrameTreeView;
class PlaneItem;
class QComboBox;
class QLabel;
class QSlider;
class QSplitter;
class QToolButton;
class TimeFrameLineEdit;
class ViewerBase;

using CSceneNodePtr = vgx::CRefPtr<vgx::CSceneNode>;

// The action editor: the action tree and the time line side by side, the
// play controls and the time scale. It owns the workspace's current time,
// drives the play clock, keeps both views selected alike and turns the
// user's commands into document operations. Registering it makes it the
// document's source of the current action (the tree's current row).
//
// It works on the document selected when it is built; the viewer (for the
// camera key frames and the render packaging) and the owner are set by the
// page that hosts it.
class KeyFrameEdit : public QMainWindow, public AniObserver, public AniKeyFrameEditor
{
    Q_OBJECT
public:
    explicit KeyFrameEdit(QWidget *parent = nullptr);
    ~KeyFrameEdit() override;

    void onEvent(AniEvent code, AniAction *action) override;
    AniAction *currentAction() const override { return currentAniAction(); }

    AniAction *currentAniAction() const;
    uint64_t currentTime() const { return m_currentTime; }
    ViewerBase *viewer() const { return m_viewer; }
    void setViewer(ViewerBase *viewer) { m_viewer = viewer; }
    QObject *owner() const { return m_owner; }
    void setOwner(QObject *owner) { m_owner = owner; }

    void selectAniAction(uint id, bool selected);
    void blockViewSignals(bool block);
    void clearActionSelection();
    void clear();
    void enableNewGroup();
    void setEditModelEnabled(bool on);
    void undo();
    void redo();
    void setKeyFrameIndicator(size_t ms);
    void setTimeFrame(size_t ms);
    void onTimeFrameChangedByUser(size_t ms);

    KeyFrameTreeView *tree() const { return m_procedureTree; }
    CtrlTimerLine *timeLine() const { return m_timeLine; }
    TimeFrameLineEdit *currentFrameEdit() const { return m_currentFrame; }
    QToolButton *playButton() const { return m_acPlay; }
    QToolButton *toStartButton() const { return m_acPreFrame; }
    QToolButton *newGroupButton() const { return m_btnNewGroup; }
    QComboBox *speedBox() const { return m_cbxSpeed; }
    QSlider *timelineSlider() const { return m_timelineSlider; }
    QLabel *scaleValueLabel() const { return m_textScaleValue; }

    // Entry of the time-scale table (ms per tick), -1 outside it.
    static int timeScaleValue(int index);
    // The finest time scale that shows the whole animation (at least ten
    // seconds) in the time line's width.
    void fitTimeScale();

signals:
    void sigPosEditCmdUpdatePivot(bool bForce);
    void sigClearViewerSelection();
    void sigAddViewerSelection(const QVector<CSceneNodePtr> &relationNode);
    void sigStopEditCommand();
    void sigUpdateAniActionUI();
    void sigEditModel();

public slots:
    void slotNewGroup();
    void slotNewKeyFrame();
    void slotTreeViewDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slotTreeViewSelectionChanged();
    void slotLineItemSelected(PlaneItem *item);
    void slotIndicatorChanged(size_t time);
    void slotDelAction();
    void slotDelKeyFrame();
    void slotAddKeyFrame();
    void slotCopyKeyFrame();
    void slotClearKeyFrame();
    void slotPreFrame();
    void slotStop();
    void slotPlay();
    void slotNextFrame();
    void slotAcceleraton();
    void slotDeceleraton();
    void slotSetSpeed(int index);
    void slotAnimationBegin();
    void slotAnimationEnd();
    void slotAnimationTick();
    void slotAnimationPause();
    void slotAutoSortTime(int nType);
    void slotAniActionUp();
    void slotAniActionDown();
    void slotMoveAniActionPos(const QList<uint> &lsDragItemId, int dropRow, uint parentId);
    void slotTimeLineScalingChanged(int n);
    void slotTimelineSliderChanged(int index);
    void slotBatchRename(const QMap<uint, QString> &mapChangeingName);
    void slotEditModel();

private:
    void buildForm();
    void moveTo(size_t t);
    void setLineIndicators(size_t t);
    void showPlayState(bool playing);
    void setMultiRender(bool on);
    void selectionChanged(bool fromTree);

    KeyFrameTreeView *m_procedureTree = nullptr;
    CtrlTimerLine *m_timeLine = nullptr;
    QSplitter *m_splitter = nullptr;
    QToolButton *m_btnNewGroup = nullptr;
    QToolButton *m_btnBatchRename = nullptr;
    QToolButton *m_btnEditModel = nullptr;
    TimeFrameLineEdit *m_currentFrame = nullptr;
    QToolButton *m_acPreFrame = nullptr;
    QToolButton *m_acPlay = nullptr;
    QToolButton *m_acNextFrame = nullptr;
    QComboBox *m_cbxSpeed = nullptr;
    QSlider *m_timelineSlider = nullptr;
    QLabel *m_textScaleValue = nullptr;

    uint64_t m_currentTime = 0;
    QObject *m_owner = nullptr;
    ViewerBase *m_viewer = nullptr;
};
