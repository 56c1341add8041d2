// The key-frame editor: its form, and the slots of its time line, playback
// controls, action tree and key frames. Just over 800 lines: the slots all
// work on the one form and its selection, which stay beside them.
#include "KeyFrameEdit.h"
#include "ModelAnimationResources.h"

#include "CtrlTimerLine.h"
#include "CtrlTimerLinePlane.h"
#include "CtrlTimerLineScale.h"
#include "KeyFrameButton.h"
#include "KeyFrameTreeItem.h"
#include "KeyFrameTreeView.h"
#include "KeyFrameTreeViewModel.h"
#include "PlaneItem.h"
#include "TimeFrameLineEdit.h"
#include "TimeLineModel.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <AniDriver.h>
#include <BehaviorLog.h>
#include <MessageBoxes.h>
#include <TransformKey.h>
#include <ViewerBase.h>

#include <vgx/CCamera.h>
#include <vgx/CViewer.h>

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace {

AniActionManager *doc()
{
    return AniActionManager::instance();
}

// Key-frame commands act on transform and camera actions only.
bool editsKeyFrames(const AniAction *action)
{
    return action && action->aniType() >= AniKindPosition && action->aniType() <= AniKindCamera;
}

// These are resource paths, so initModelAnimationResources must have run before an icon is loaded.
QString icon(const char *name)
{
    return QStringLiteral(":/Animation/Res/Pic/Animation/") + QLatin1String(name);
}

// Remembers the undo-merging state and puts it back.
class MergeAfterFirst
{
public:
    MergeAfterFirst() : m_was(doc()->isUndoMerging()) {}
    ~MergeAfterFirst() { doc()->setUndoMerging(m_was); }
    // Called once the first change is made, so that change keeps its own undo step and the later
    // ones merge into it.
    void on() { doc()->setUndoMerging(true); }
    MergeAfterFirst(const MergeAfterFirst &) = delete;
    MergeAfterFirst &operator=(const MergeAfterFirst &) = delete;

private:
    // The state found on entry is restored, not simply switched off, so an enclosing merge stays
    // in force.
    bool m_was;
};

// Each text serves twice, with an "x" added as the label in the box and bare as the number that
// slotSetSpeed parses.
const char *const kSpeeds[] = {"0.2", "0.5", "1.0", "1.5", "2.0", "4.0", "6.0", "8.0"};

} // namespace

// Milliseconds per tick for the slider positions 0 to 7, and -1 outside them. A larger value is a
// coarser scale. The table and the slider's range must change together.
int KeyFrameEdit::timeScaleValue(int index)
{
    static const int table[] = {100, 250, 500, 1000, 2000, 4000, 8000, 16000};
    return index >= 0 && index < 8 ? table[index] : -1;
}

KeyFrameEdit::KeyFrameEdit(QWidget *parent)
    : QMainWindow(parent)
{
    // Has to come before buildForm, which already loads icons from these resources.
    initModelAnimationResources();
    buildForm();
    // A QMainWindow starts out as a top-level window; this flag lets it sit inside its parent like
    // any other widget.
    setWindowFlags(Qt::Widget);
    m_splitter->setSizes({200, 800});

    AniActionManager *d = doc();
    d->addObserver(m_procedureTree);
    d->addObserver(m_timeLine);
    d->addObserver(this);

    // Column 0 holds the name, and columns 2 to 4 hold the check boxes for enabled, loop and
    // ping-pong that slotTreeViewDataChanged reads back.
    const int widths[] = {146, 70, 32, 32, 32};
    for (int c = 0; c < 5; ++c)
        m_procedureTree->header()->resizeSection(c, widths[c]);

    connect(m_btnNewGroup, &QToolButton::clicked, this, &KeyFrameEdit::slotNewGroup);
    connect(m_btnEditModel, &QToolButton::clicked, this, &KeyFrameEdit::slotEditModel);
    connect(m_procedureTree->treeModel(), &QAbstractItemModel::dataChanged, this,
            &KeyFrameEdit::slotTreeViewDataChanged);
    connect(m_procedureTree, &KeyFrameTreeView::selectionChangedSignal, this,
            &KeyFrameEdit::slotTreeViewSelectionChanged);
    connect(m_timeLine, &CtrlTimerLine::itemSelected, this, &KeyFrameEdit::slotLineItemSelected);
    // Both forms of the signal end in the same slot, so the scene follows the indicator during a
    // drag as well as at its end.
    connect(m_timeLine, qOverload<size_t, int>(&CtrlTimerLine::indicatorChanged), this,
            [this](size_t t, int) { slotIndicatorChanged(t); });
    connect(m_timeLine, qOverload<size_t>(&CtrlTimerLine::indicatorChanged), this,
            &KeyFrameEdit::slotIndicatorChanged);
    connect(m_procedureTree, &KeyFrameTreeView::sigDelItem, this, &KeyFrameEdit::slotDelAction);
    connect(m_timeLine, &CtrlTimerLine::sigDelKeyFrame, this, &KeyFrameEdit::slotDelKeyFrame);
    connect(m_timeLine, &CtrlTimerLine::sigAddKeyFrame, this, &KeyFrameEdit::slotAddKeyFrame);
    connect(m_timeLine, &CtrlTimerLine::sigCopyKeyFrame, this, &KeyFrameEdit::slotCopyKeyFrame);
    connect(m_timeLine, &CtrlTimerLine::sigClearKeyFrame, this, &KeyFrameEdit::slotClearKeyFrame);
    connect(m_acPreFrame, &QToolButton::clicked, this, &KeyFrameEdit::slotPreFrame);
    connect(m_acPlay, &QToolButton::clicked, this, &KeyFrameEdit::slotPlay);
    connect(m_acNextFrame, &QToolButton::clicked, this, &KeyFrameEdit::slotNextFrame);
    AniDriver &driver = AniDriver::instance();
    connect(&driver, &AniDriver::sigBegin, this, &KeyFrameEdit::slotAnimationBegin);
    connect(&driver, &AniDriver::sigEnd, this, &KeyFrameEdit::slotAnimationEnd);
    connect(&driver, &AniDriver::sigTick, this, &KeyFrameEdit::slotAnimationTick);
    connect(&driver, &AniDriver::sigPause, this, &KeyFrameEdit::slotAnimationPause);
    connect(m_timeLine, &CtrlTimerLine::sigAutoSortedTime, this, &KeyFrameEdit::slotAutoSortTime);
    connect(m_procedureTree, &KeyFrameTreeView::sigAniActionMoveUp, this, &KeyFrameEdit::slotAniActionUp);
    connect(m_procedureTree, &KeyFrameTreeView::sigAniActionMoveDown, this, &KeyFrameEdit::slotAniActionDown);
    connect(m_procedureTree, &KeyFrameTreeView::sigDragDropData, this, &KeyFrameEdit::slotMoveAniActionPos);
    connect(m_timeLine, &CtrlTimerLine::sigScalingChanged, this, &KeyFrameEdit::slotTimeLineScalingChanged);
    connect(m_timelineSlider, &QSlider::valueChanged, this, &KeyFrameEdit::slotTimelineSliderChanged);
    connect(m_procedureTree, &KeyFrameTreeView::sigBatchRename, this, &KeyFrameEdit::slotBatchRename);
    connect(m_timeLine, &CtrlTimerLine::keyFrameButtonChanged, this, &KeyFrameEdit::sigUpdateAniActionUI);
    connect(m_procedureTree, &KeyFrameTreeView::sigChangeType, this, &KeyFrameEdit::sigUpdateAniActionUI);
    // Both views stay aligned row for row.
    connect(m_procedureTree, &KeyFrameTreeView::scrollContentsBySignal, m_timeLine, &CtrlTimerLine::scrollPlane);
    connect(m_procedureTree, &KeyFrameTreeView::sigItemCollapsed, m_timeLine, &CtrlTimerLine::onCollapsed);

    // The time line gets the tree's scroll bar as its wheel target. The tree then passes its
    // scrolling on to the plane through the connection above, which keeps the rows level.
    m_timeLine->setWheelTarget(m_procedureTree->verticalScrollBar());
    m_acPlay->setShortcut(QKeySequence(Qt::Key_Space));

    m_textScaleValue->hide();
    m_timelineSlider->setRange(0, 7);
    m_timelineSlider->setSingleStep(3);
    m_timelineSlider->setPageStep(1);
    // The slider is already connected, so this also sets the time line to its starting scale of
    // 1000 ms per tick, shown as 100%. The range has to be set first.
    m_timelineSlider->setValue(3);

    QAction *rename = m_procedureTree->contextActions().value(3);
    // value() gives null when the tree has fewer than four context actions; the button then keeps
    // the plain look from buildForm.
    if (rename) {
        m_btnBatchRename->setDefaultAction(rename);
        m_btnBatchRename->setToolTip(rename->text());
    }

    for (const char *speed : kSpeeds)
        m_cbxSpeed->addItem(QLatin1String(speed) + QLatin1Char('x'), QString::fromLatin1(speed));
    // Connected after the box is filled, because adding the first item already changes the current
    // index. Choosing index 2 afterwards sends the speed 1.0 to the driver.
    connect(m_cbxSpeed, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &KeyFrameEdit::slotSetSpeed);
    m_cbxSpeed->setCurrentIndex(2);

    connect(m_currentFrame, qOverload<size_t>(&TimeFrameLineEdit::sigTimeFrameChangedByUser), this,
            &KeyFrameEdit::onTimeFrameChangedByUser);
}

// The driver is a shared instance that can outlive this form. Cutting its signals here keeps a
// late tick from reaching a form whose widgets are being destroyed.
KeyFrameEdit::~KeyFrameEdit()
{
    AniDriver::instance().disconnect(this);
}

// Creates the widgets and layouts and connects just the two zoom buttons. The constructor makes
// the other connections, and it relies on the member pointers set here.
void KeyFrameEdit::buildForm()
{
    setWindowTitle(QStringLiteral("KeyFrameEdit"));
    resize(1048, 230);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(10);
    setFont(f);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *grid = new QGridLayout(central);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setHandleWidth(1);
    m_splitter->setChildrenCollapsible(false);
    grid->addWidget(m_splitter, 0, 0);
    setCentralWidget(central);

    const QString toolRowStyle = QStringLiteral("background-color: rgb(241, 245, 248);");

    auto *left = new QWidget(m_splitter);
    left->setObjectName(QStringLiteral("widget_Left"));
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setSpacing(0);
    leftLay->setContentsMargins(0, 0, 0, 0);
    auto *leftTools = new QWidget(left);
    leftTools->setObjectName(QStringLiteral("m_toolWidget_Left"));
    // The same height as the tool row on the right, so that the tree and the time line start
    // level.
    leftTools->setFixedHeight(28);
    leftTools->setStyleSheet(toolRowStyle);
    auto *leftToolsLay = new QHBoxLayout(leftTools);
    leftToolsLay->setContentsMargins(2, 0, 2, 0);
    m_btnNewGroup = new QToolButton(leftTools);
    m_btnNewGroup->setObjectName(QStringLiteral("m_btnNewGroup"));
    m_btnNewGroup->setText(QStringLiteral("新建分组"));
    m_btnNewGroup->setIconSize(QSize(24, 24));
    m_btnNewGroup->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnBatchRename = new QToolButton(leftTools);
    m_btnBatchRename->setObjectName(QStringLiteral("m_btnBatchRename"));
    m_btnBatchRename->setIcon(QIcon(QStringLiteral(":/Common/Res/Pic/Common/batch_rename_24x24.png")));
    m_btnBatchRename->setIconSize(QSize(28, 20));
    m_btnEditModel = new QToolButton(leftTools);
    m_btnEditModel->setObjectName(QStringLiteral("m_btnEditModel"));
    m_btnEditModel->setIcon(QIcon(icon("modelEdit.png")));
    m_btnEditModel->setIconSize(QSize(28, 20));
    m_btnEditModel->setToolTip(QStringLiteral("模型编辑"));
    leftToolsLay->addWidget(m_btnNewGroup);
    leftToolsLay->addWidget(m_btnBatchRename);
    leftToolsLay->addWidget(m_btnEditModel);
    leftToolsLay->addStretch();
    m_procedureTree = new KeyFrameTreeView(left);
    m_procedureTree->setObjectName(QStringLiteral("m_procedureTree"));
    // The plane draws its rows at a fixed pitch, so the tree's rows must share one height too.
    m_procedureTree->setUniformRowHeights(true);
    leftLay->addWidget(leftTools);
    leftLay->addWidget(m_procedureTree);
    // The left side can grow no wider than the tree allows; further width goes to the time line.
    left->setMaximumWidth(m_procedureTree->maximumWidth());

    auto *right = new QWidget(m_splitter);
    right->setObjectName(QStringLiteral("widget_Right"));
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setSpacing(0);
    rightLay->setContentsMargins(0, 0, 0, 0);
    auto *rightTools = new QWidget(right);
    rightTools->setObjectName(QStringLiteral("m_toolWidget_Right"));
    rightTools->setFixedHeight(28);
    rightTools->setStyleSheet(toolRowStyle);
    auto *rightToolsLay = new QHBoxLayout(rightTools);
    rightToolsLay->setContentsMargins(2, 0, 2, 0);
    auto *play = new QHBoxLayout;
    play->setObjectName(QStringLiteral("m_toolPlayCtrl"));
    play->setSpacing(4);
    m_currentFrame = new TimeFrameLineEdit(rightTools);
    m_currentFrame->setObjectName(QStringLiteral("m_currentFrame"));
    auto playButton = [rightTools](const char *name, const char *iconName, const QString &tip) {
        auto *b = new QToolButton(rightTools);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(icon(iconName)));
        b->setToolTip(tip);
        b->setIconSize(QSize(30, 30));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setMaximumWidth(24);
        return b;
    };
    m_acPreFrame = playButton("m_acPreFrame", "Previous.png", QStringLiteral("回到开始"));
    m_acPlay = playButton("m_acPlay", "Play.png", QStringLiteral("播放"));
    m_acNextFrame = playButton("m_acNextFrame", "Next.png", QStringLiteral("后一秒"));
    m_cbxSpeed = new QComboBox(rightTools);
    m_cbxSpeed->setObjectName(QStringLiteral("m_cbxSpeed"));
    play->addWidget(m_currentFrame);
    play->addWidget(m_acPreFrame);
    play->addWidget(m_acPlay);
    play->addWidget(m_acNextFrame);
    play->addWidget(new QLabel(QStringLiteral("倍速:"), rightTools));
    play->addWidget(m_cbxSpeed);
    rightToolsLay->addLayout(play);
    // The magnifiers step the scale: finer on the left, coarser on the right.
    auto zoomButton = [this, rightTools](const char *name, const QString &tip, int step) {
        auto *b = new QToolButton(rightTools);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(18, 18);
        b->setAutoRaise(true);
        b->setIcon(QIcon(QPixmap(icon("zoom_timerline.png")).scaled(16, 16)));
        b->setToolTip(tip);
        // The step goes through the slider, which keeps buttons, slider and scale in agreement.
        // From position 3, a step of -1 changes 1000 ms per tick to 500. The slider is read at the
        // click, so the first button may be built before the slider exists.
        connect(b, &QToolButton::clicked, this, [this, step] { slotTimeLineScalingChanged(step); });
        return b;
    };
    rightToolsLay->addWidget(zoomButton("m_btnZoomIn", QStringLiteral("放大"), -1));
    auto *scaleBar = new QWidget(rightTools);
    scaleBar->setObjectName(QStringLiteral("TimelineScaleToolbar"));
    auto *scaleLay = new QHBoxLayout(scaleBar);
    scaleLay->setContentsMargins(0, 0, 0, 0);
    m_timelineSlider = new QSlider(Qt::Horizontal, scaleBar);
    m_timelineSlider->setObjectName(QStringLiteral("m_timelineSlider"));
    m_textScaleValue = new QLabel(QStringLiteral("100%"), scaleBar);
    m_textScaleValue->setObjectName(QStringLiteral("m_textScaleValue"));
    scaleLay->addWidget(m_timelineSlider);
    scaleLay->addWidget(zoomButton("m_btnZoomOut", QStringLiteral("缩小"), 1));
    scaleLay->addWidget(m_textScaleValue);
    rightToolsLay->addWidget(scaleBar);
    rightToolsLay->addStretch();
    m_timeLine = new CtrlTimerLine(right);
    m_timeLine->setObjectName(QStringLiteral("m_timeLine"));
    rightLay->addWidget(rightTools);
    rightLay->addWidget(m_timeLine);
}

// --- document ------------------------------------------------------------------

void KeyFrameEdit::onEvent(AniEvent code, AniAction *action)
{
    Q_UNUSED(action);
    if (code == AniActionManager::EventChanged)
        emit sigPosEditCmdUpdatePivot(false);
}

// An id of 0 stands for no current row. The action is looked up anew at each call, so callers must
// expect null.
AniAction *KeyFrameEdit::currentAniAction() const
{
    const uint id = m_procedureTree->currentActionId();
    return id ? doc()->action(id) : nullptr;
}

void KeyFrameEdit::selectAniAction(uint id, bool selected)
{
    // Without the blocks, selecting the rows could come back as a user selection and run
    // selectionChanged. The selection model is an object of its own, which blocking the view does
    // not cover.
    const QSignalBlocker b1(m_timeLine), b2(m_procedureTree), b3(m_procedureTree->selectionModel());
    m_timeLine->selectActionRow(id, selected);
    m_procedureTree->selectActionRow(int(id));
}

// Sets the blocks outright instead of counting them, so the first call with false lifts them even
// inside a nested pair.
void KeyFrameEdit::blockViewSignals(bool block)
{
    m_timeLine->blockSignals(block);
    m_procedureTree->blockSignals(block);
}

void KeyFrameEdit::clearActionSelection()
{
    m_procedureTree->clearSelectionAndNotify();
}

// Resets the time, empties both views and ends with slotStop, which halts the driver and brings
// the indicators and the time field back to 0. New groups stay disabled until enableNewGroup is
// called.
void KeyFrameEdit::clear()
{
    m_currentTime = 0;
    doc()->applyAt(0, false);
    m_procedureTree->clearRows();
    m_timeLine->clearAll();
    m_btnNewGroup->setEnabled(false);
    slotStop();
}

void KeyFrameEdit::enableNewGroup()
{
    m_btnNewGroup->setEnabled(true);
}

void KeyFrameEdit::setEditModelEnabled(bool on)
{
    m_btnEditModel->setEnabled(on);
}

void KeyFrameEdit::undo()
{
    if (doc()->canUndo())
        doc()->undo();
    // Looked up after the undo, since the undo may have removed the action or changed its row. The
    // selection is restored without signals.
    if (AniAction *a = currentAniAction())
        selectAniAction(a->id(), true);
}

void KeyFrameEdit::redo()
{
    if (doc()->canRedo())
        doc()->redo();
    if (AniAction *a = currentAniAction())
        selectAniAction(a->id(), true);
}

// --- time -------------------------------------------------------------------------

void KeyFrameEdit::moveTo(size_t t)
{
    m_currentTime = t;
    doc()->applyAt(uint32_t(t), true, true);
}

void KeyFrameEdit::setLineIndicators(size_t t)
{
    // An indicatorChanged from the time line would run slotIndicatorChanged, which stops the
    // driver. As slotAnimationTick comes through here, playback would then end itself.
    const QSignalBlocker block(m_timeLine);
    m_timeLine->plane()->setIndicator(t);
    m_timeLine->scale()->setIndicator(t);
}

// Brings the document, the time field and both indicators to the same time, for callers outside
// the time line.
void KeyFrameEdit::setKeyFrameIndicator(size_t ms)
{
    moveTo(ms);
    m_currentFrame->SetTimeFrame(ms);
    setLineIndicators(ms);
}

void KeyFrameEdit::setTimeFrame(size_t ms)
{
    m_currentFrame->SetTimeFrame(ms);
}

// The time came from the field itself, so the field is not written back while the user is editing
// it.
void KeyFrameEdit::onTimeFrameChangedByUser(size_t ms)
{
    moveTo(ms);
    setLineIndicators(ms);
}

void KeyFrameEdit::slotIndicatorChanged(size_t time)
{
    // Play stops first, so that no further tick moves the time away from where the user put it.
    AniDriver::instance().stop();
    moveTo(time);
    m_currentFrame->SetTimeFrame(time);
    AniAction *a = doc()->currentAction();
    // An edit command goes on only at an exact key frame: with frames at 0 and 3000, moving to
    // 3000 keeps it and moving to 1500 ends it. Camera actions are left out of this test.
    if (a && a->aniType() < AniKindCamera && !a->hasKeyFrame(uint32_t(time)))
        emit sigStopEditCommand();
}

void KeyFrameEdit::showPlayState(bool playing)
{
    m_acPlay->setToolTip(playing ? QStringLiteral("停止") : QStringLiteral("播放"));
    m_acPlay->setIcon(QIcon(icon(playing ? "Stop.png" : "Play.png")));
}

void KeyFrameEdit::setMultiRender(bool on)
{
    if (m_viewer)
        m_viewer->enableMultiRenderPackage(on);
}

// Switches between play and pause, then reads the state back from the driver, so the time field
// and the multi-render setting follow what the driver really does. The field is locked while
// playing because ticks write to it.
void KeyFrameEdit::slotPlay()
{
    AniDriver &driver = AniDriver::instance();
    if (driver.isPlaying()) {
        driver.pause();
        showPlayState(false);
    } else {
        driver.play();
        showPlayState(true);
    }
    const bool playing = driver.isPlaying();
    m_currentFrame->setEnabled(!playing);
    // Play always resumes from the document's time, forwards; from the end
    // it starts over.
    const uint32_t end = doc()->totalDuration();
    // With a total of 5000, play pressed at 5000 starts from 0 and at 4999 goes on from there. A
    // total of 0 never forces a restart, and pausing keeps the document's time.
    driver.setPosition(playing && end > 0 && doc()->currentTime() >= end ? 0 : int(doc()->currentTime()));
    driver.setReverse(false);
    setMultiRender(!playing);
}

// Moves the indicators first, then takes the time back from the plane for the document and the
// field, so all of them show the same value.
void KeyFrameEdit::slotAnimationTick()
{
    AniDriver &driver = AniDriver::instance();
    // Forward play halts at the end of the last action.
    const uint32_t end = doc()->totalDuration();
    if (driver.isPlaying() && !driver.reverse() && end > 0 && driver.position() >= int(end)) {
        driver.pause();
        // A tick can land past the end, so the position is put back: with an end of 5000, a tick
        // at 5016 shows 5000.
        driver.setPosition(int(end));
        showPlayState(false);
        m_currentFrame->setEnabled(true);
        setMultiRender(true);
    }
    // A negative position would turn into a huge value when converted to size_t.
    setLineIndicators(size_t(std::max(0, driver.position())));
    const size_t t = m_timeLine->plane()->indicator();
    moveTo(t);
    m_currentFrame->SetTimeFrame(t);
    emit sigStopEditCommand();
}

// Editing and viewer selection both end here, since the actions are about to move the objects.
void KeyFrameEdit::slotAnimationBegin()
{
    emit sigStopEditCommand();
    emit sigClearViewerSelection();
}

void KeyFrameEdit::slotAnimationEnd()
{
    // However play stopped, the time field takes input again.
    showPlayState(false);
    m_currentFrame->setEnabled(true);
    setMultiRender(true);
}

void KeyFrameEdit::slotAnimationPause()
{
}

// slotIndicatorChanged updates the document and the time field but not the indicators, so those
// are moved separately. The field and multi-render are restored in case play had switched them
// off.
void KeyFrameEdit::slotStop()
{
    AniDriver::instance().stop();
    doc()->applyAt(0);
    slotIndicatorChanged(0);
    setLineIndicators(0);
    m_currentFrame->setEnabled(true);
    setMultiRender(true);
}

void KeyFrameEdit::slotPreFrame()
{
    // Back to the start of the animation; play stops there.
    const size_t ms = 0;
    AniDriver::instance().setPosition(int(ms));
    doc()->applyAt(uint32_t(ms));
    slotIndicatorChanged(ms);
    setLineIndicators(ms);
}

// Steps one second forward from the document's time, for example from 2500 to 3500. As in
// slotPreFrame, slotIndicatorChanged stops any running play.
void KeyFrameEdit::slotNextFrame()
{
    const size_t ms = size_t(float(doc()->currentTime()) + 1000.0f);
    AniDriver::instance().setPosition(int(ms));
    doc()->applyAt(uint32_t(ms));
    slotIndicatorChanged(ms);
    setLineIndicators(ms);
}

void KeyFrameEdit::slotSetSpeed(int index)
{
    Q_UNUSED(index);
    // Reads the item's data, not its label, because "1.5x" would not parse as a number.
    AniDriver::instance().setSpeed(m_cbxSpeed->currentData().toString().toDouble());
}

void KeyFrameEdit::slotAcceleraton()
{
    AniDriver::instance().accelerate();
}

void KeyFrameEdit::slotDeceleraton()
{
    AniDriver::instance().decelerate();
}

// Changes of scale meet here, since the zoom buttons and fitTimeScale only move the slider. The
// percentage is the value divided by 10, so 250 ms per tick reads 25%.
void KeyFrameEdit::slotTimelineSliderChanged(int index)
{
    const int value = timeScaleValue(index);
    if (value <= 0)
        return;
    m_textScaleValue->setText(QString::number(value / 10) + QLatin1Char('%'));
    m_timeLine->setMsPerTick(float(value));
}

// Picks the finest scale at which the whole animation fits. With 60000 ms, 800 usable pixels and
// 10 pixels per tick, 500 would need 1200 pixels and 1000 needs 600, so index 3 is chosen. Spans
// under 10 seconds count as 10 seconds, and if nothing fits the coarsest scale stays.
void KeyFrameEdit::fitTimeScale()
{
    const CtrlTimerLineScale *scale = m_timeLine->scale();
    const int width = std::max(200, scale->width() - 20);
    const double span = std::max(10000.0, double(doc()->totalDuration()));
    int index = m_timelineSlider->maximum();
    for (int i = m_timelineSlider->minimum(); i <= m_timelineSlider->maximum(); ++i)
        if (span / timeScaleValue(i) * scale->pxPerTick() <= width) {
            index = i;
            break;
        }
    m_timelineSlider->setValue(index);
}

void KeyFrameEdit::slotTimeLineScalingChanged(int n)
{
    const int index = m_timelineSlider->value() + n;
    // A step past either end is dropped, so the zoom buttons do nothing there.
    if (index >= m_timelineSlider->minimum() && index <= m_timelineSlider->maximum())
        m_timelineSlider->setValue(index);
}

// --- selection ----------------------------------------------------------------------

void KeyFrameEdit::slotTreeViewSelectionChanged()
{
    // sender() is null when the slot is called directly; the selection then counts as not coming
    // from the tree, and the time line's rows are left alone.
    selectionChanged(sender() == m_procedureTree);
}

// Rebuilds the viewer's selection from the tree's selected ids. When the change began in the tree,
// the time line's rows are rebuilt too; otherwise they are the source and must not be cleared.
void KeyFrameEdit::selectionChanged(bool fromTree)
{
    emit sigClearViewerSelection();
    const QSet<uint> ids = m_procedureTree->selectedIdSet();
    if (fromTree) {
        m_timeLine->model()->clearSelection();
        m_timeLine->plane()->update();
    }
    {
        // Keeps the row selection below from returning through slotLineItemSelected, which would
        // clear the tree in the middle of this loop.
        const QSignalBlocker block(m_timeLine);
        for (uint id : ids) {
            AniAction *a = doc()->action(id);
            if (!a)
                continue;
            const AniNodeList nodes = a->relatedNodes();
            emit sigAddViewerSelection(QVector<CSceneNodePtr>(nodes.begin(), nodes.end()));
            if (fromTree)
                m_timeLine->selectActionRow(id, true);
        }
    }
    // The edit command survives only for a single selected action that is no group and whose kind
    // is below the camera. An empty or multiple selection ends it.
    AniAction *only = ids.size() == 1 ? doc()->action(*ids.begin()) : nullptr;
    if (!only || only->aniType() >= AniKindCamera || only->isGroup())
        emit sigStopEditCommand();
    emit sigUpdateAniActionUI();
}

// Copies the time line's whole selection to the tree, not just the row passed in. The tree is
// silenced meanwhile, so selectionChanged runs once, with the finished selection.
void KeyFrameEdit::slotLineItemSelected(PlaneItem *item)
{
    Q_UNUSED(item);
    {
        const QSignalBlocker block(m_procedureTree);
        m_procedureTree->clearSelectionAndNotify();
        for (PlaneItem *row : m_timeLine->selectedItems())
            m_procedureTree->selectActionRow(int(row->actionId()));
    }
    selectionChanged(false);
}

void KeyFrameEdit::slotTreeViewDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    Q_UNUSED(bottomRight);
    if (!topLeft.isValid())
        return;
    // The id is stored in column 0, whichever column was changed.
    const QModelIndex first = topLeft.sibling(topLeft.row(), 0);
    AniAction *a = doc()->action(first.data(KeyFrameTreeItem::IdRole).toUInt());
    if (!a)
        return;
    const bool checked = topLeft.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Each setter ignores an unchanged value, so the tree's own refreshes
    // do not loop back.
    switch (topLeft.column()) {
    case 0:
        a->setName(topLeft.data(Qt::DisplayRole).toString());
        break;
    case 2:
        a->setEnabled(checked);
        break;
    case 3:
        a->setLoop(checked);
        break;
    case 4:
        a->setPingPong(checked);
        break;
    default:
        break;
    }
}

// --- order of actions -------------------------------------------------------------

void KeyFrameEdit::slotNewGroup()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("分组名称"), QStringLiteral("请输入名称"),
                                               QLineEdit::Normal, QString(), &ok,
                                               Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    if (!ok)
        return;
    // Trimmed before the tests, so a name of spaces counts as empty and outer spaces do not use up
    // the 50 characters.
    const QString name = text.trimmed();
    if (name.isEmpty())
        return;
    if (name.size() > 50) {
        showInformation(QStringLiteral("字数不能超过50!"), this);
        return;
    }
    auto *group = new AniAction(AniKindPlain);
    group->setGroup(true);
    group->setName(name);
    AniActionManager *d = doc();
    // The group must be in the document first, because its id is the parent for the move below.
    const uint32_t id = d->addAction(group, true);
    QList<uint> members;
    for (uint member : m_procedureTree->selectedIdsInTreeOrder()) {
        AniAction *a = d->action(member);
        // Selected groups are left out, so this command never puts one group inside another.
        if (a && !a->isGroup())
            members.append(member);
    }
    if (!members.isEmpty()) {
        MergeAfterFirst merge;
        // Switched on after the group was added, so that adding it and moving its members are
        // undone together.
        merge.on();
        slotMoveAniActionPos(members, 0, id);
    }
}

// Serves both drops in the tree and slotNewGroup, which passes row 0 of the new group. The moved
// rows are selected again afterwards.
void KeyFrameEdit::slotMoveAniActionPos(const QList<uint> &lsDragItemId, int dropRow, uint parentId)
{
    BehaviorLog::instance()->logFunction(1012203);
    if (lsDragItemId.isEmpty())
        return;
    doc()->moveActions(std::vector<uint32_t>(lsDragItemId.begin(), lsDragItemId.end()), dropRow, parentId);
    for (uint id : lsDragItemId)
        m_procedureTree->selectActionRow(int(id));
}

void KeyFrameEdit::slotAniActionUp()
{
    BehaviorLog::instance()->logFunction(1012201);
    // The argument gives the direction, 1 for up and 0 for down. An empty block or a refused move
    // leaves the selection as it was.
    const QList<uint> ids = m_procedureTree->movableBlock(1);
    if (ids.isEmpty() || !doc()->moveActionsUp(std::vector<uint32_t>(ids.begin(), ids.end())))
        return;
    for (uint id : ids)
        m_procedureTree->selectActionRow(int(id));
}

void KeyFrameEdit::slotAniActionDown()
{
    BehaviorLog::instance()->logFunction(1012202);
    const QList<uint> ids = m_procedureTree->movableBlock(0);
    if (ids.isEmpty() || !doc()->moveActionsDown(std::vector<uint32_t>(ids.begin(), ids.end())))
        return;
    m_procedureTree->clearSelectionAndNotify();
    for (uint id : ids)
        m_procedureTree->selectActionRow(int(id));
}

void KeyFrameEdit::slotAutoSortTime(int nType)
{
    std::vector<uint32_t> ids;
    // Tree order decides which action follows which, so the order in which the rows were clicked
    // must not be used.
    for (PlaneItem *row : m_timeLine->selectedItemsInTreeOrder())
        ids.push_back(row->actionId());
    doc()->autoSortTime(ids, unsigned(nType));
}

void KeyFrameEdit::slotBatchRename(const QMap<uint, QString> &mapChangeingName)
{
    std::map<uint32_t, QString> names;
    for (auto it = mapChangeingName.begin(); it != mapChangeingName.end(); ++it)
        names[it.key()] = it.value();
    doc()->batchRename(names);
}

void KeyFrameEdit::slotEditModel()
{
    emit sigEditModel();
}

void KeyFrameEdit::slotDelAction()
{
    // A copy of the ids, so the loops are not disturbed when removals change the tree's selection.
    const QSet<uint> ids = m_procedureTree->selectedIdSet();
    if (ids.isEmpty())
        return;
    AniActionManager *d = doc();
    for (uint id : ids) {
        AniAction *a = d->action(id);
        // The whole selection is checked before anything is removed: one camera action stops the
        // command, so there is no partial deletion.
        if (a && a->aniType() == AniKindCamera) {
            askQuestion(QStringLiteral("不能删除相机动画！"), QMessageBox::Yes, this);
            return;
        }
    }
    if (askQuestion(QStringLiteral("是否删除选中记录？"), QMessageBox::Yes | QMessageBox::No, this) !=
        QMessageBox::Yes)
        return;
    MergeAfterFirst merge;
    for (uint id : ids)
        if (d->removeAction(id))
            merge.on();
}

// --- key frames -----------------------------------------------------------------------

void KeyFrameEdit::slotAddKeyFrame()
{
    // The cast also covers a missing current action, as a null pointer stays null.
    auto *t = dynamic_cast<AniActionTransfrom *>(currentAniAction());
    if (!t)
        return;
    if (t->aniType() == AniKindCamera) {
        TransformKey key;
        initTransformKey(key, true);
        key.time = uint32_t(m_currentTime);
        // A camera key records where the viewer's camera is now, not what the action yields at
        // that time. Without a viewer or a camera, the values from initTransformKey remain.
        if (m_viewer) {
            if (vgx::CCamera *camera = m_viewer->viewer()->GetCamera()) {
                key.locationTransform.position = camera->Position();
                key.locationTransform.axis1 = camera->Direction();
                key.locationTransform.axis2 = camera->UpDirection();
            }
        }
        KeyFrame frame(key.time, Json::Value(Json::objectValue));
        key.toKeyFrame(frame);
        t->setKeyFrame(frame);
        return;
    }
    const uint32_t now = doc()->currentTime();
    // The new key takes the transform the action already has at this time, so adding it leaves the
    // object where it is.
    TransformKey key = t->transformAt(now);
    key.time = now;
    t->setTransformKey(key);
}

// Works like the second half of slotAddKeyFrame, but takes its time from the plane's indicator and
// treats camera actions like the others.
void KeyFrameEdit::slotNewKeyFrame()
{
    auto *t = dynamic_cast<AniActionTransfrom *>(currentAniAction());
    if (!t)
        return;
    const uint32_t at = uint32_t(m_timeLine->plane()->indicator());
    TransformKey key = t->transformAt(at);
    key.time = at;
    t->setTransformKey(key);
}

void KeyFrameEdit::slotCopyKeyFrame()
{
    const int t = m_timeLine->currentKeyFrameTime();
    AniAction *a = currentAniAction();
    // A negative time means that no marker is current.
    if (t < 0 || !editsKeyFrames(a))
        return;
    auto it = a->keyFrames().find(uint32_t(t));
    if (it == a->keyFrames().end())
        return;
    // Copied by value before the time changes, so the original frame stays as it is. The copy
    // lands three seconds later: a frame at 2000 gives one at 5000.
    KeyFrame copy = it->second;
    copy.time += 3000;
    a->setKeyFrame(copy);
}

// The time comes from the time line and the action from the tree, so this relies on
// slotLineItemSelected keeping the two selections alike.
void KeyFrameEdit::slotDelKeyFrame()
{
    const int t = m_timeLine->currentKeyFrameTime();
    AniAction *a = currentAniAction();
    if (t < 0 || !editsKeyFrames(a))
        return;
    a->removeKeyFrame(uint32_t(t));
}

// Replaces the whole map in one call instead of removing the frames one by one.
void KeyFrameEdit::slotClearKeyFrame()
{
    AniAction *a = currentAniAction();
    if (editsKeyFrames(a))
        a->setKeyFrames(KeyFrameMap());
}
