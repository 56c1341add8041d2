// The transform panel: its form, its refresh from the document and the
// slots of its controls. Somewhat over 800 lines: every slot works on the
// one form and its edit state, which stay beside them.
#include "PositionEdit.h"
#include <AniActionKinds.h>

#include "ActionElementView.h"
#include "AniNameTimeSubWidget.h"
#include "ModelAnimationResources.h"
#include "PanelEdits.h"
#include "PositionEditState.h"
#include "SequenceComplete.h"

#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <GeometryHelpers.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <PathSymbol.h>
#include <TransformKey.h>
#include <TransformMath.h>
#include <ValueHelpers.h>

#include <vgx/CGroupNode.h>
#include <vgx/CMatrix4.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Key frames hold the angle in radians and the panel shows degrees: 90 typed is stored as about
// 1.5708.
constexpr float DegreesPerRadian = 57.29577f;
constexpr double RadiansPerDegree = 0.017453292519943295;

AniAction *current()
{
    return AniActionManager::instance()->currentAction();
}

// A range test, so it depends on the order of the kind constants: whichever kinds lie from
// AniKindPlain up to AniKindPath count, both ends included.
bool isTransformKind(const AniAction *a)
{
    return a && a->aniType() >= AniKindPlain && a->aniType() <= AniKindPath;
}

AniActionTransfrom *currentTransform()
{
    return dynamic_cast<AniActionTransfrom *>(current());
}

uint32_t now()
{
    return AniActionManager::instance()->currentTime();
}

DoubleValidatorLineEdit *field(const char *name, QWidget *parent)
{
    auto *f = new DoubleValidatorLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

// Each field is blocked while its text is set, because textChanged also fires for setText and
// would send the rounded display value back as an edit. With 2 decimals, 1.23456 is shown as 1.23.
void showValues(DoubleValidatorLineEdit *const fields[3], const float values[3], int decimals)
{
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(fields[i]);
        fields[i]->setText(QString::number(double(values[i]), 'f', decimals));
    }
}

// Text that doesn't parse, such as an empty field or a lone "-", reads as 0.
float fieldValue(const QLineEdit *f)
{
    return f->text().trimmed().toFloat();
}

// A push button as narrow as its text: the style's least width of a text
// button (80 pixels) would set the panel wider than its dock.
QPushButton *compact(QPushButton *button)
{
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
    return button;
}

} // namespace

PositionEdit::PositionEdit(QWidget *parent)
    : QMainWindow(parent)
{
    initModelAnimationResources();
    setObjectName(QStringLiteral("PositionEdit"));
    setWindowFlags(Qt::WindowFlags());
    resize(406, 725);
    buildForm();
    setEditEnabled(false);

    for (int i = 0; i < 3; ++i) {
        setDoubleValidator(m_pos[i], -1000000000, 1000000000, 2);
        setDoubleValidator(m_scale[i], 0, 1000000, 3);
    }
    setDoubleValidator(m_axis[0], -180, 180, 3);
    setDoubleValidator(m_axis[1], -90, 90, 3);
    setDoubleValidator(m_axis[2], -180, 180, 3);
    setDoubleValidator(m_rotateAngle, -1000000, 1000000, 3);

    m_path = vgx::CRefPtr<PathSymbol>(new PathSymbol);
    m_path->SetTempNodeType(1);

    connect(m_treeView, &ActionElementView::sigAppendRelationNode, this, &PositionEdit::sigAppendRelationNode);
    connect(m_treeView, &ActionElementView::sigRemoveRelationNode, this, &PositionEdit::sigRemoveRelationNode);
    // clicked, unlike toggled, isn't emitted by setChecked, so the refresh methods can set these
    // buttons and the check boxes below without running their slots.
    connect(m_btnStartFrame, &QRadioButton::clicked, this, &PositionEdit::slotStartFrame);
    connect(m_btnEndFrame, &QRadioButton::clicked, this, &PositionEdit::slotEndFrame);
    connect(m_cmbPath, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PositionEdit::slotFrameChanged);
    connect(m_btnAddPosition, &QToolButton::clicked, this, &PositionEdit::slotAddFrame);
    connect(m_btnDelPosition, &QToolButton::clicked, this, &PositionEdit::slotDelFrame);
    for (int i = 0; i < 3; ++i) {
        connect(m_pos[i], &QLineEdit::textChanged, this, &PositionEdit::slotPosChanged);
        connect(m_scale[i], &QLineEdit::textChanged, this, &PositionEdit::slotScaleChanged);
        connect(m_axis[i], &QLineEdit::textChanged, this, &PositionEdit::slotRotateChanged);
        for (LineEditEx *f : {static_cast<LineEditEx *>(m_pos[i]), static_cast<LineEditEx *>(m_scale[i]),
                              static_cast<LineEditEx *>(m_axis[i])})
            connect(f, &LineEditEx::focusIn, this, &PositionEdit::slotFocusChanged);
    }
    connect(m_rotateAngle, &QLineEdit::textChanged, this, &PositionEdit::slotRotateAngleChanged);
    connect(m_rotateAngle, &LineEditEx::focusIn, this, &PositionEdit::slotFocusChanged);
    connect(m_btnOnlyAffectAxis, &QCheckBox::clicked, this, &PositionEdit::slotOnlyAffectAxis);
    connect(m_axisPreset[0], &QPushButton::clicked, this, &PositionEdit::slotRotateByX);
    connect(m_axisPreset[1], &QPushButton::clicked, this, &PositionEdit::slotRotateByY);
    connect(m_axisPreset[2], &QPushButton::clicked, this, &PositionEdit::slotRotateByZ);
    connect(m_btnShowBox, &QCheckBox::clicked, this, &PositionEdit::slotShowBox);
    connect(m_adjustAxis, &QCheckBox::clicked, this, &PositionEdit::slotAdjustAxis);
    connect(m_btnAutoDir, &QCheckBox::clicked, this, &PositionEdit::slotAutoDir);
    connect(m_btnSmooth, &QCheckBox::clicked, this, &PositionEdit::slotSmooth);
    for (int n = 1; n <= 9; ++n)
        connect(m_boxButtons[n - 1], &QPushButton::clicked, this, [this, n] { emit sigPosEditCmdAlignObj(n); });

    // Registered last, so that an event can't reach onEvent before the widgets and m_path exist.
    AniActionManager::instance()->addObserver(this);
}

PositionEdit::~PositionEdit()
{
    // The symbol may hang in the scene under a group. It is taken out here, while m_path still
    // holds its reference, so that the scene doesn't keep the path of a destroyed panel.
    if (vgx::CGroupNode *parent = m_path->GetParent())
        parent->RemoveChild(m_path.get());
}

void PositionEdit::buildForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);

    auto *nameTime = new AniNameTimeSubWidget(content, tr("动作名称："), false);
    nameTime->setWritesWhileTyping(current, [this] { refreshFromCurrentAction(); });
    // Typing moves the key frame at once. A time another key frame holds is
    // refused: the move would replace that key frame and lose its transform.
    nameTime->setTimeWrites(
        [](AniAction *a, uint32_t t) {
            // With keys at 0, 1000 and 3000 ms, t = 500 moves the first key; 1000 is refused
            // because a key holds it and 3000 because it isn't before the end. An action without
            // key frames is left alone.
            if (a->keyFrameCount() != 0 && t < a->endTime() && t != a->startTime() && !a->hasKeyFrame(t))
                a->moveKeyFrame(a->startTime(), t, true);
        },
        [](AniAction *a, uint32_t t) {
            // The mirror case for the last key: with the same keys 4000 is accepted, 1000 is
            // refused as occupied and 0 as not after the start.
            if (a->keyFrameCount() != 0 && t > a->startTime() && t != a->endTime() && !a->hasKeyFrame(t))
                a->moveKeyFrame(a->endTime(), t, true);
        });
    m_name = nameTime->nameEdit();
    m_startTime = nameTime->startTimeEdit();
    m_endTime = nameTime->endTimeEdit();
    layout->addWidget(nameTime);

    // Two rows of two and the path's points below them: the panel stays as
    // narrow as its dock.
    auto *frames = new QGridLayout;
    m_btnStartFrame = new QRadioButton(tr("起始位置"), content);
    m_btnStartFrame->setObjectName(QStringLiteral("m_btnStartFrame"));
    // Sibling radio buttons are exclusive by default, and a checked one can't then be cleared by
    // setChecked(false). markStartEndFrame has to be able to clear both, so exclusivity is off for
    // the pair.
    m_btnStartFrame->setAutoExclusive(false);
    m_btnEndFrame = new QRadioButton(tr("终止位置"), content);
    m_btnEndFrame->setObjectName(QStringLiteral("m_btnEndFrame"));
    m_btnEndFrame->setAutoExclusive(false);
    m_cmbPath = new QComboBox(content);
    m_cmbPath->setObjectName(QStringLiteral("m_cmbPath"));
    m_btnAddPosition = new QToolButton(content);
    m_btnAddPosition->setObjectName(QStringLiteral("m_btnAddPosition"));
    m_btnAddPosition->setText(tr("添加关键帧"));
    m_btnDelPosition = new QToolButton(content);
    m_btnDelPosition->setObjectName(QStringLiteral("m_btnDelPosition"));
    m_btnDelPosition->setText(tr("删除关键帧"));
    frames->addWidget(m_btnStartFrame, 0, 0);
    frames->addWidget(m_btnEndFrame, 0, 1);
    frames->addWidget(m_btnAddPosition, 1, 0);
    frames->addWidget(m_btnDelPosition, 1, 1);
    frames->addWidget(m_cmbPath, 2, 0, 1, 2);
    layout->addLayout(frames);

    m_transEdit = new QWidget(content);
    m_transEdit->setObjectName(QStringLiteral("m_transEdit"));
    auto *trans = new QVBoxLayout(m_transEdit);
    trans->setContentsMargins(0, 0, 0, 0);
    static const char *const xyz[] = {"X :", "Y :", "Z :"};

    m_posGroup = new QGroupBox(tr("位置(相对)"), m_transEdit);
    m_posGroup->setObjectName(QStringLiteral("m_posGroup"));
    m_posGroup->setFlat(true);
    auto *posRow = new QHBoxLayout(m_posGroup);
    posRow->setContentsMargins(4, 4, 4, 4);
    posRow->setSpacing(3);
    static const char *const posNames[] = {"m_posXStart", "m_posYStart", "m_posZStart"};
    for (int i = 0; i < 3; ++i) {
        m_pos[i] = field(posNames[i], m_posGroup);
        posRow->addWidget(new QLabel(QLatin1String(xyz[i]), m_posGroup));
        posRow->addWidget(m_pos[i]);
    }
    trans->addWidget(m_posGroup);

    m_rotateGroup = new QWidget(m_transEdit);
    m_rotateGroup->setObjectName(QStringLiteral("m_rotateGroup"));
    auto *rot = new QGridLayout(m_rotateGroup);
    auto *rotTitle = new QLabel(tr("旋转(绕轴)"), m_rotateGroup);
    QFont bold = rotTitle->font();
    bold.setBold(true);
    rotTitle->setFont(bold);
    m_adjustAxis = new QCheckBox(tr("调整旋转轴"), m_rotateGroup);
    m_adjustAxis->setObjectName(QStringLiteral("m_adjustAxis"));
    rot->addWidget(rotTitle, 0, 0);
    rot->addWidget(m_adjustAxis, 0, 1);
    rot->setContentsMargins(4, 4, 4, 4);
    // Fields and buttons in rows of their own: the panel stays as narrow as
    // its dock.
    auto *dirRow = new QHBoxLayout;
    dirRow->setSpacing(3);
    dirRow->addWidget(new QLabel(tr("方向:"), m_rotateGroup));
    static const char *const axisNames[] = {"m_rotateXStart", "m_rotateYStart", "m_rotateZStart"};
    for (int i = 0; i < 3; ++i) {
        m_axis[i] = field(axisNames[i], m_rotateGroup);
        m_axis[i]->setEnabled(false);
        dirRow->addWidget(m_axis[i]);
    }
    rot->addLayout(dirRow, 1, 0, 1, 2);
    auto *presetRow = new QHBoxLayout;
    static const char *const presets[] = {"X轴", "Y轴", "Z轴"};
    for (int i = 0; i < 3; ++i) {
        m_axisPreset[i] = compact(new QPushButton(tr(presets[i]), m_rotateGroup));
        presetRow->addWidget(m_axisPreset[i]);
    }
    rot->addLayout(presetRow, 2, 0, 1, 2);
    auto *boxRow = new QHBoxLayout;
    boxRow->addWidget(new QLabel(tr("平行包围框:"), m_rotateGroup));
    auto *axisLength = compact(new QPushButton(tr("长方向"), m_rotateGroup));
    axisLength->setObjectName(QStringLiteral("m_autoAdjustAxisLength"));
    auto *axisShort = compact(new QPushButton(tr("宽方向"), m_rotateGroup));
    axisShort->setObjectName(QStringLiteral("m_autoAdjustAxisShort"));
    auto *axisHigh = compact(new QPushButton(tr("高方向"), m_rotateGroup));
    axisHigh->setObjectName(QStringLiteral("m_autoAdjustAxisHigh"));
    m_btnShowBox = new QCheckBox(tr("显示包围框"), m_rotateGroup);
    m_btnShowBox->setObjectName(QStringLiteral("m_btnShowBox"));
    boxRow->addWidget(m_btnShowBox);
    rot->addLayout(boxRow, 3, 0, 1, 2);
    auto *axisRow = new QHBoxLayout;
    for (QPushButton *b : {axisLength, axisShort, axisHigh})
        axisRow->addWidget(b);
    rot->addLayout(axisRow, 4, 0, 1, 2);
    connect(axisLength, &QPushButton::clicked, this, &PositionEdit::slotAutoAdjustAxisLength);
    connect(axisShort, &QPushButton::clicked, this, &PositionEdit::slotAutoAdjustAxisShort);
    connect(axisHigh, &QPushButton::clicked, this, &PositionEdit::slotAutoAdjustAxisHigh);
    auto *angleRow = new QHBoxLayout;
    angleRow->addWidget(new QLabel(tr("角度:"), m_rotateGroup));
    m_rotateAngle = field("m_rotateAngle", m_rotateGroup);
    angleRow->addWidget(m_rotateAngle);
    rot->addLayout(angleRow, 5, 0, 1, 2);
    trans->addWidget(m_rotateGroup);

    m_scaleGroup = new QGroupBox(tr("缩放(比例)"), m_transEdit);
    m_scaleGroup->setObjectName(QStringLiteral("m_scaleGroup"));
    m_scaleGroup->setFlat(true);
    auto *scaleRow = new QHBoxLayout(m_scaleGroup);
    scaleRow->setContentsMargins(4, 4, 4, 4);
    scaleRow->setSpacing(3);
    static const char *const scaleNames[] = {"m_scaleXStart", "m_scaleYStart", "m_scaleZStart"};
    for (int i = 0; i < 3; ++i) {
        m_scale[i] = field(scaleNames[i], m_scaleGroup);
        scaleRow->addWidget(new QLabel(QLatin1String(xyz[i]), m_scaleGroup));
        scaleRow->addWidget(m_scale[i]);
    }
    trans->addWidget(m_scaleGroup);

    auto *checks = new QGridLayout;
    m_btnAutoDir = new QCheckBox(tr("自动定向"), m_transEdit);
    m_btnAutoDir->setObjectName(QStringLiteral("m_btnAutoDir"));
    m_btnSmooth = new QCheckBox(tr("平滑"), m_transEdit);
    m_btnSmooth->setObjectName(QStringLiteral("m_btnSmooth"));
    m_btnOnlyAffectAxis = new QCheckBox(tr("仅调整轴心位置"), m_transEdit);
    m_btnOnlyAffectAxis->setObjectName(QStringLiteral("m_btnOnlyAffectAxis"));
    checks->addWidget(m_btnAutoDir, 0, 0);
    checks->addWidget(m_btnSmooth, 0, 1);
    checks->addWidget(m_btnOnlyAffectAxis, 1, 0, 1, 2);
    trans->addLayout(checks);
    layout->addWidget(m_transEdit);

    m_boxGroup = new QGroupBox(tr("轴定位到包围框"), content);
    m_boxGroup->setObjectName(QStringLiteral("groupBox_5"));
    auto *boxGrid = new QGridLayout(m_boxGroup);
    m_btnTop = new QRadioButton(tr("顶面"), m_boxGroup);
    m_btnTop->setObjectName(QStringLiteral("m_btnTop"));
    m_btnCenter = new QRadioButton(tr("中间"), m_boxGroup);
    m_btnCenter->setObjectName(QStringLiteral("m_btnCenter"));
    m_btnCenter->setChecked(true);
    m_btnBottom = new QRadioButton(tr("底面"), m_boxGroup);
    m_btnBottom->setObjectName(QStringLiteral("m_btnBottom"));
    boxGrid->addWidget(m_btnTop, 0, 0);
    boxGrid->addWidget(m_btnCenter, 0, 1);
    boxGrid->addWidget(m_btnBottom, 0, 2);
    static const char *const boxTexts[] = {"左上", "顶端", "右上", "左端", "中心", "右端", "左下", "底部", "右下"};
    // Row 0 holds the level buttons, so the nine go into rows 1 to 3: i = 5 gives row 1 + 5 / 3 =
    // 2 and column 5 % 3 = 2.
    for (int i = 0; i < 9; ++i) {
        m_boxButtons[i] = compact(new QPushButton(tr(boxTexts[i]), m_boxGroup));
        boxGrid->addWidget(m_boxButtons[i], 1 + i / 3, i % 3);
    }
    layout->addWidget(m_boxGroup);

    m_sequence = new SequenceComplete(content);
    m_sequence->setObjectName(QStringLiteral("m_sequence"));
    layout->addWidget(m_sequence);
    m_treeView = new ActionElementView(content);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    layout->addWidget(m_treeView);
    layout->addStretch();
    scroll->setWidget(content);
    setCentralWidget(scroll);

    QWidget *order[] = {m_name, m_startTime, m_endTime, m_btnStartFrame, m_pos[0], m_pos[1], m_pos[2],
                        m_scale[0], m_scale[1], m_scale[2], m_btnEndFrame};
    for (size_t i = 1; i < sizeof order / sizeof *order; ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(m_btnEndFrame, m_boxButtons[0]);
    for (int i = 1; i < 9; ++i)
        setTabOrder(m_boxButtons[i - 1], m_boxButtons[i]);
}

void PositionEdit::setSourceView(QAbstractItemView *view)
{
    m_treeView->setSourceView(view);
}

void PositionEdit::setElementListVisible(bool visible)
{
    m_treeView->setVisible(visible);
    m_boxGroup->setVisible(visible);
}

// p only decides whether the event matters; the refill reads the current action, which can be
// another one. positionEditBusy holds the refill back while a slot of this panel is writing, so
// that the field being typed in isn't overwritten.
void PositionEdit::onEvent(AniEvent code, AniAction *p)
{
    if (code == AniActionManager::EventUndoState || !p || positionEditBusy)
        return;
    if (isTransformKind(static_cast<AniAction *>(p)))
        refreshFromCurrentAction();
}

// Tools are 1 for position, 2 for rotation and 3 for scale. currentTransformTool is set before the
// signal goes out, so a receiver that leads back here with the same tool returns at the first test
// instead of looping.
void PositionEdit::switchTool(int tool)
{
    if (currentTransformTool == tool)
        return;
    currentTransformTool = tool;
    emit sigPosEditCmdSwitchTool(current(), int(now()), tool);
}

// Refills the panel for the current action and time and signals the edit command. The key list and
// group visibility come first, then the state at the current time, then the path and the tool
// signal. refreshKeyValues runs last, since it alone decides from the key at that time whether the
// value fields end up enabled.
void PositionEdit::refreshFromCurrentAction()
{
    AniAction *a = current();
    const uint32_t t = now();
    if (isTransformKind(a)) {
        refreshNameTimeAndKeys(a);
        m_sequence->setAniAction(a);
        // Cleared before refreshKeyValues runs, which would otherwise force tool 1 and show
        // positions without the pivot.
        m_btnOnlyAffectAxis->setChecked(false);
        const int kind = a->aniType();
        // A move, rotate or scale action shows only its own group; the other transform kinds show
        // all three.
        m_posGroup->setVisible(kind != AniKindRotate && kind != AniKindScale);
        m_rotateGroup->setVisible(kind != AniKindMove && kind != AniKindScale);
        m_scaleGroup->setVisible(kind != AniKindMove && kind != AniKindRotate);
        // Other kinds keep the tool used last. The variable is set directly and not through
        // switchTool, because the tool signal is emitted further down in any case.
        if (kind == AniKindMove)
            currentTransformTool = 1;
        else if (kind == AniKindRotate)
            currentTransformTool = 2;
        else if (kind == AniKindScale)
            currentTransformTool = 3;

        // Three cases: for a group the command stops and the blank frame item is selected; without
        // a key at t the command stops and both marks are cleared; with a key the command is told
        // to update its pivot. If start and end are the same time, the start mark wins.
        if (a->isGroup()) {
            emit sigStopPositionEditCmd();
            setEditEnabled(false);
        } else if (a->keyFrameIndex(t) < 0) {
            emit sigStopPositionEditCmd();
            markStartEndFrame(false, false);
        } else {
            emit sigPosEditCmdUpdatePivot(true);
            if (t == a->startTime())
                markStartEndFrame(true, false);
            else if (t == a->endTime())
                markStartEndFrame(false, true);
        }
        updatePathSymbol();
        m_path->SetVisible(true);
        // The parent test keeps the symbol from being added to the scene a second time; once
        // attached it is only updated in place.
        if (!m_path->GetParent())
            emit sigAddSceneNodeChild(m_path.get());
        // Emitted even if the tool is the same as before, as the action or the time may have
        // changed. switchTool would stay silent then.
        emit sigPosEditCmdSwitchTool(a, int(t), currentTransformTool);
    } else {
        emit sigStopPositionEditCmd();
        setEditEnabled(false);
        markStartEndFrame(false, false);
    }
    refreshKeyValues();
}

// Fills the name, the times and the key frame list, then enables the controls to suit. An action
// that isn't a transform kind, null included, empties the three fields and leaves the items of the
// frame list as they were.
void PositionEdit::refreshNameTimeAndKeys(AniAction *a)
{
    const bool shown = isTransformKind(a);
    {
        const QSignalBlocker b1(m_name), b2(m_startTime), b3(m_endTime);
        if (shown) {
            m_name->setText(a->name());
            m_startTime->setText(GlobalUtils::formatDecimal(float(a->startTime() / 1000.0), 2));
            m_endTime->setText(GlobalUtils::formatDecimal(float(a->endTime() / 1000.0), 2));
        } else {
            m_name->clear();
            m_startTime->clear();
            m_endTime->clear();
        }
    }
    if (shown) {
        const bool path = a->aniType() == AniKindPath;
        // Refilling the list would emit currentIndexChanged; slotFrameChanged would then move the
        // time and start this refresh again from inside itself.
        const QSignalBlocker block(m_cmbPath);
        m_cmbPath->clear();
        const QString label = path ? tr("路径点") : tr("关键帧");
        m_btnAddPosition->setText(path ? tr("添加路径点") : tr("添加关键帧"));
        m_btnDelPosition->setText(path ? tr("删除路径点") : tr("删除关键帧"));
        m_btnAutoDir->setVisible(path);
        m_btnSmooth->setVisible(path);
        // The boxes show the action's own flags (they write on click only).
        if (auto *transform = dynamic_cast<AniActionTransfrom *>(a)) {
            m_btnAutoDir->setChecked(transform->isAutoDir());
            m_btnSmooth->setChecked(transform->isSmooth());
        }
        std::vector<uint32_t> times;
        a->keyFrameTimes(times, false);
        int currentIndex = -1;
        // Keys at 0, 1000 and 2000 ms become items numbered 1 to 3. At a current time of 1000
        // currentIndex is 1; at 1500 it stays -1, and the blank item is appended at index 3 and
        // selected.
        for (size_t i = 0; i < times.size(); ++i) {
            m_cmbPath->addItem(QStringLiteral("%1%2").arg(label).arg(i + 1), QVariant(uint(times[i])));
            if (times[i] == now())
                currentIndex = int(i);
        }
        if (currentIndex < 0) {
            // The empty text is what marks this item for slotFrameChanged and setEditEnabled; its
            // data 0 is not a key time.
            m_cmbPath->addItem(QString(), QVariant(0u));
            currentIndex = m_cmbPath->count() - 1;
        }
        m_cmbPath->setCurrentIndex(currentIndex);
    }
    m_name->setEnabled(shown);
    // A group keeps its name editable but not its times.
    const bool times = shown && !a->isGroup();
    m_btnStartFrame->setEnabled(times);
    m_btnEndFrame->setEnabled(times);
    m_startTime->setEnabled(times);
    m_endTime->setEnabled(times);
    m_treeView->setAniAction(shown ? a : nullptr);
    m_treeView->expandAll();
}

// Picks the tool that fits, then shows the key at the current time. If transformKeyAt returns a
// key without its flag set, the value fields stay disabled and keep their last text.
void PositionEdit::refreshKeyValues()
{
    AniAction *a = current();
    if (a) {
        int tool = currentTransformTool;
        // The pivot-only box comes before the kind, so even a rotate action works with tool 1
        // while it is checked.
        if (m_btnOnlyAffectAxis->isChecked())
            tool = 1;
        else if (a->aniType() == AniKindMove)
            tool = 1;
        else if (a->aniType() == AniKindRotate)
            tool = 2;
        else if (a->aniType() == AniKindScale)
            tool = 3;
        switchTool(tool);
    }
    // Disabled first so that both early returns below leave the fields disabled.
    m_transEdit->setEnabled(false);
    AniActionTransfrom *transform = currentTransform();
    if (!transform)
        return;
    const TransformKey key = transform->transformKeyAt(now());
    if (!key.flag)
        return;
    m_transEdit->setEnabled(true);
    const bool onlyPivot = m_btnOnlyAffectAxis->isChecked();
    // With a pivot position of (10, 0, 0) and a location of (5, 0, 0) the fields read 15, 0, 0, or
    // 5, 0, 0 while the pivot-only box is checked.
    const vgx::CVec3f p = onlyPivot ? key.locationTransform.position
                                    : key.pivot.position + key.locationTransform.position;
    setPositionValues(p.x, p.y, p.z);
    setRotationValues(transform->axis(), key.rotateAngle * DegreesPerRadian);
    setScaleValues(key.scale.x, key.scale.y, key.scale.z);
}

// Turning editing on only enables the value fields. Turning it off also clears both frame marks
// and selects a blank item in the frame list, with the list blocked so slotFrameChanged doesn't
// run.
void PositionEdit::setEditEnabled(bool on)
{
    m_transEdit->setEnabled(on);
    if (on)
        return;
    markStartEndFrame(false, false);
    const QSignalBlocker block(m_cmbPath);
    const int last = m_cmbPath->count() - 1;
    // Reuses a blank last item, so repeated calls don't pile up blank entries; an empty list has
    // last = -1 and gets its first one.
    if (last < 0 || !m_cmbPath->itemText(last).isEmpty())
        m_cmbPath->addItem(QString(), QVariant(0u));
    m_cmbPath->setCurrentIndex(m_cmbPath->count() - 1);
}

void PositionEdit::markStartEndFrame(bool start, bool end)
{
    m_btnStartFrame->setChecked(start);
    m_btnEndFrame->setChecked(end);
}

void PositionEdit::setPositionValues(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    showValues(m_pos, v, 2);
}

// One decimal for axis and angle: 45.678 is shown as 45.7. The angle field has its own blocker
// because showValues covers only the three axis fields.
void PositionEdit::setRotationValues(const vgx::CVec3f &axis, float degrees)
{
    const float v[3] = {axis.x, axis.y, axis.z};
    showValues(m_axis, v, 1);
    const QSignalBlocker block(m_rotateAngle);
    m_rotateAngle->setText(QString::number(double(degrees), 'f', 1));
}

void PositionEdit::setScaleValues(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    showValues(m_scale, v, 3);
}

bool PositionEdit::isAdjustAxisChecked() const
{
    return m_adjustAxis->isChecked();
}

bool PositionEdit::isOnlyAffectAxisChecked() const
{
    return m_btnOnlyAffectAxis->isChecked();
}

bool PositionEdit::isShowBoxChecked() const
{
    return m_btnShowBox->isChecked();
}

int PositionEdit::pivotBoxLevel() const
{
    if (m_btnTop->isChecked())
        return 1;
    if (m_btnBottom->isChecked())
        return 3;
    return 2;
}

void PositionEdit::uncheckBoxAndAxis()
{
    m_btnShowBox->setChecked(false);
    m_adjustAxis->setChecked(false);
}

// Redraws the sampled path in opaque red and makes the symbol visible. Without a current action
// the symbol gets an empty point list. The busy scope keeps events raised meanwhile from starting
// another refresh, which would come back here.
void PositionEdit::updatePathSymbol()
{
    PositionEditBusyScope busy;
    std::vector<vgx::CVec3f> points;
    if (AniAction *a = current())
        points = AniActionManager::instance()->pathSamplePoints(a);
    m_path->Update(points, vgx::CColor(255, 0, 0, 255));
    m_path->SetVisible(true);
}

void PositionEdit::hidePathSymbol()
{
    m_path->SetVisible(false);
}

// The time signal goes out before the refresh, because the refresh reads the current time to
// decide which key to show; it is sent again once the refresh has emitted its own edit commands.
void PositionEdit::slotStartFrame()
{
    AniAction *a = current();
    if (!a)
        return;
    emit sigSetKeyFrameIndicator(a->startTime());
    refreshFromCurrentAction();
    emit sigSetKeyFrameIndicator(a->startTime());
}

void PositionEdit::slotEndFrame()
{
    AniAction *a = current();
    if (!a)
        return;
    emit sigSetKeyFrameIndicator(a->endTime());
    refreshFromCurrentAction();
    emit sigSetKeyFrameIndicator(a->endTime());
}

void PositionEdit::slotFrameChanged(int index)
{
    if (index < 0)
        return;
    if (m_cmbPath->itemText(index).isEmpty()) {
        emit sigStopPositionEditCmd();
        return;
    }
    // The time comes from the item data and goes out first, so that the refresh can find the
    // chosen key.
    emit sigSetKeyFrameIndicator(m_cmbPath->itemData(index).toUInt());
    refreshFromCurrentAction();
}

// The new key takes the action's transform at the current time, so it can be added between two
// keys. key.time is set explicitly so that the key is stored at that time.
void PositionEdit::slotAddFrame()
{
    AniActionTransfrom *a = currentTransform();
    if (!a)
        return;
    TransformKey key = a->transformAt(now());
    key.time = now();
    a->setTransformKey(key);
}

// The kinds allowed here are again a range over the constants' order, but with other bounds than
// isTransformKind.
void PositionEdit::slotDelFrame()
{
    AniAction *a = current();
    if (a && a->aniType() >= AniKindPosition && a->aniType() <= AniKindCamera)
        a->removeKeyFrame(now());
}

// Sends all six position and scale values together, whichever field changed. Scale is held at
// 0.001 or more, since 0 would flatten the element: fields reading 2, empty and 0 are sent as 2,
// 0.001 and 0.001.
void PositionEdit::slotPosChanged()
{
    PositionEditBusyScope busy;
    float scale[3];
    for (int i = 0; i < 3; ++i)
        scale[i] = std::max(fieldValue(m_scale[i]), 0.001f);
    emit sigPosEditCmdTranslate(fieldValue(m_pos[0]), fieldValue(m_pos[1]), fieldValue(m_pos[2]), scale[0], scale[1],
                                scale[2]);
}

void PositionEdit::slotScaleChanged()
{
    slotPosChanged();
}

// The axis goes out as a signal, and a receiver can write values back through showRotationValues.
// setText puts the cursor at the end, so its position is saved and restored to let the user type
// on. sender() is null when the slot is called directly, hence the test.
void PositionEdit::slotRotateChanged()
{
    PositionEditBusyScope busy;
    auto *edited = qobject_cast<QLineEdit *>(sender());
    const int cursor = edited ? edited->cursorPosition() : 0;
    emit sigPosEditCmdRotate(vgx::CVec3f(fieldValue(m_axis[0]), fieldValue(m_axis[1]), fieldValue(m_axis[2])));
    if (edited)
        edited->setCursorPosition(cursor);
}

// Unlike the axis fields this writes the key frame directly. The key is read, given the new angle
// and handed back with the action's own axis; 180 degrees goes in as about 3.14159. Without the
// key's flag nothing is written.
void PositionEdit::slotRotateAngleChanged()
{
    AniActionTransfrom *a = currentTransform();
    if (!a)
        return;
    PositionEditBusyScope busy;
    const int cursor = m_rotateAngle->cursorPosition();
    TransformKey key = a->transformKeyAt(now());
    if (key.flag) {
        key.rotateAngle = float(double(fieldValue(m_rotateAngle)) * RadiansPerDegree);
        a->changeKeyFrame(now(), key, a->axis(), true, false, false);
    }
    m_rotateAngle->setCursorPosition(cursor);
}

// Chooses the tool from the focused or signalling field. Scale is tested first, then rotation,
// then position, and the first group with a hit decides; with no hit tool stays 0 and the current
// tool is kept.
void PositionEdit::slotFocusChanged()
{
    int tool = 0;
    for (int i = 0; i < 3; ++i) {
        if (m_scale[i]->hasFocus() || sender() == m_scale[i])
            tool = 3;
    }
    if (!tool) {
        for (int i = 0; i < 3; ++i)
            if (m_axis[i]->hasFocus() || sender() == m_axis[i])
                tool = 2;
        if (m_rotateAngle->hasFocus() || sender() == m_rotateAngle)
            tool = 2;
    }
    if (!tool) {
        for (int i = 0; i < 3; ++i)
            if (m_pos[i]->hasFocus() || sender() == m_pos[i])
                tool = 1;
    }
    if (tool)
        switchTool(tool);
    // Pivot-only mode belongs to the position fields, so moving to another field ends it. The box
    // is unchecked before the refresh, which would otherwise switch back to tool 1.
    if (tool != 1 && m_btnOnlyAffectAxis->isChecked()) {
        m_btnOnlyAffectAxis->setChecked(false);
        refreshKeyValues();
    }
}

void PositionEdit::slotOnlyAffectAxis()
{
    refreshKeyValues();
}

// Sets the rotation axis to x, y or z for axis 0, 1 or 2 and turns the key's pivot axes to match,
// so that axis1 and axis2 stay perpendicular to the rotation axis.
void PositionEdit::rotateByPreset(int axis)
{
    AniActionTransfrom *a = currentTransform();
    if (!a)
        return;
    static const vgx::CVec3f axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    TransformKey key = a->transformKeyAt(now());
    // This pair suits x. For y, a quarter turn about z leaves d2 at (0, 0, 1) and lays d1 along
    // the x line; for z, a quarter turn about y leaves d1 at (0, 1, 0) and lays d2 along the x
    // line.
    vgx::CVec3f d1(0, 1, 0), d2(0, 0, 1);
    if (axis > 0) {
        vgx::CMatrix4f turn;
        const float halfPi = float(M_PI / 2);
        if (axis == 1)
            AniMath::makeRotationAboutAxis(turn, vgx::CVec3f(0, 0, 0), vgx::CVec3f(0, 0, 1), halfPi);
        else
            AniMath::makeRotationAboutAxis(turn, vgx::CVec3f(0, 0, 0), vgx::CVec3f(0, 1, 0), -halfPi);
        d1 = turn.TransformVector(d1);
        d2 = turn.TransformVector(d2);
        // halfPi is a rounded float, so the turned vectors are brought back to unit length.
        GlobalUtils::normalizeVector3f(d1, 1.0f / 8388608.0f);
        GlobalUtils::normalizeVector3f(d2, 1.0f / 8388608.0f);
    }
    key.pivot.axis1 = d1;
    key.pivot.axis2 = d2;
    a->changeKeyFrame(now(), key, axes[axis], true, false, false);
    switchTool(2);
}

void PositionEdit::slotRotateByX()
{
    rotateByPreset(0);
}

void PositionEdit::slotRotateByY()
{
    rotateByPreset(1);
}

void PositionEdit::slotRotateByZ()
{
    rotateByPreset(2);
}

// The action works out the new axis itself; mode is 1, 2 or 3 from the three slots below. The
// rotation tool is then selected, which emits nothing if it is already current.
void PositionEdit::autoAdjustAxis(int mode)
{
    AniActionTransfrom *a = currentTransform();
    if (!a)
        return;
    a->autoAdjustAxis(mode);
    switchTool(2);
}

void PositionEdit::slotAutoAdjustAxisLength()
{
    autoAdjustAxis(1);
}

void PositionEdit::slotAutoAdjustAxisShort()
{
    autoAdjustAxis(2);
}

void PositionEdit::slotAutoAdjustAxisHigh()
{
    autoAdjustAxis(3);
}

void PositionEdit::slotShowBox()
{
    emit sigPosEditCmdUpdatePivot(false);
}

void PositionEdit::slotAdjustAxis()
{
    for (DoubleValidatorLineEdit *f : m_axis)
        f->setEnabled(m_adjustAxis->isChecked());
    emit sigPosEditCmdUpdatePivot(false);
    switchTool(2);
}

// The check box already has its new state when clicked arrives, so that state is copied to the
// action as it is.
void PositionEdit::slotAutoDir()
{
    if (AniActionTransfrom *a = currentTransform())
        a->setAutoDir(m_btnAutoDir->isChecked());
}

void PositionEdit::slotSmooth()
{
    if (AniActionTransfrom *a = currentTransform())
        a->setSmooth(m_btnSmooth->isChecked());
}

bool PositionEdit::isOnlyPivotChecked() const
{
    return isOnlyAffectAxisChecked();
}

int PositionEdit::alignLevel() const
{
    return pivotBoxLevel();
}

void PositionEdit::setPositionEditEnabled(bool on)
{
    setEditEnabled(on);
}

// Goes through showValues, so values shown from outside don't come back as edits through
// slotPosChanged.
void PositionEdit::showPositionValues(const vgx::CVec3f &position)
{
    setPositionValues(position.x, position.y, position.z);
}

void PositionEdit::showRotationValues(const vgx::CVec3f &axis, float degrees)
{
    setRotationValues(axis, degrees);
}

void PositionEdit::showScaleValues(const vgx::CVec3f &scale)
{
    setScaleValues(scale.x, scale.y, scale.z);
}
