/*
 * Builds the settings form of the explode animation in code, reads its fields back as numbers, and
 * passes user actions on as signals without touching the animation itself. The constructor creates
 * the widgets, fills in texts and defaults, then adds input limits and the OK and Cancel
 * connections. Getters parse the current text at each call, so nothing is cached and a listener
 * can query them while handling a signal. OK, Cancel and closing store the window geometry and a
 * result before sigFinish goes out. The preview button's caption doubles as the preview state.
 */
#include "ExplodeAniDlg.h"

#include <ExplodeActionElementView.h>
#include <NumericLineEdits.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The last geometry of a closed dialog, shared by every one.
QRect &lastGeometry()
{
    // Created on the first call and kept for the life of the process. A default QRect has width 0,
    // which showEvent() reads as nothing saved yet.
    static QRect rect;
    return rect;
}

// Bound for camera height, camera radius and tolerance. Both it and its negative fit in an int, so
// a number within the bounds can be read by toInt().
constexpr int kBigInt = 1215752191;

// Set on the dialog, this reaches the child widgets too. The #m_ok rules match by object name, so
// renaming that button would drop its blue look. The image path is not ASCII, hence fromUtf8() in
// setupUi().
const char *kStyle = R"(QWidget { color: rgba(51,51,51,1); background: rgba(255,255,255,1); }
QLineEdit { height: 20px; background: rgba(255,255,255,1); border-radius: 3px; border: 1px solid rgba(221,221,221,1); }
QLineEdit:disabled { background: rgba(243,243,243,1); border: 1px solid rgba(221,221,221,1); }
QComboBox { background-color: rgba(255, 255, 255, 1); border-radius: 3px; border: 1px solid rgba(221,221,221,1); }
QComboBox:hover { background-color: rgba(85, 170, 255, 60); border: 1px solid rgba(85, 170, 255, 150); }
QComboBox:pressed { background-color: rgba(85, 170, 255, 90); border: 1px solid rgba(85, 170, 255, 150); }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; border: none; width: 20px; }
QComboBox::down-arrow { image: url(:/SchedulePlan/Res/Pic/SchedulePlan/下 拉.png); width: 8px; }
QPushButton { background: rgba(255,255,255,1); border-radius: 3px; border: 1px solid rgba(151,151,151,1); }
QPushButton:pressed { background: rgba(243,243,243,1); }
QPushButton:hover { border: 2px solid rgba(85, 170, 255, 150); }
QPushButton#m_ok { background: rgba(45,123,209,0.9); border-radius: 3px; color: rgba(255,255,255,1); }
QPushButton#m_ok:pressed { background: rgba(45,123,209,1); border-radius: 3px; })";

// The label starts without text. retranslateUi() finds it by this object name, so the names used
// here and there must stay equal.
QLabel *rowLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel *unitLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// The template lets integer and decimal fields share one setup while each gets its own validating
// type. The dialog's members then hold them as plain QLineEdit pointers.
template <typename Edit>
Edit *field(QWidget *parent, const char *name)
{
    auto *e = new Edit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEnabled(true);
    e->setMinimumHeight(22);
    return e;
}

QPushButton *button(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(76, 26);
    return b;
}

// Converts seconds to whole milliseconds and drops any remaining fraction: "1.25" gives 1250.
// Empty or unreadable text makes toFloat() return 0, so the result is 0 as well.
int msOf(const QLineEdit *e)
{
    return int(e->text().toFloat() * 1000.0f);
}

} // namespace

ExplodeAniDlg::ExplodeAniDlg(QWidget *parent) : QDialog(parent)
{
    // Has to come first, because the limits and connections below need the widgets it creates.
    setupUi();
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setIntValidator(m_cameraSpeed, 0, 360);
    setIntValidator(m_cameraHeight, -kBigInt, kBigInt);
    setIntValidator(m_cameraRadius, -kBigInt, kBigInt);
    setIntValidator(m_explodeRate, 0, 10000);
    setDoubleValidator(m_stopTime, 0, 1000, 2);
    setIntValidator(m_tolerance, 0, kBigInt);
    setDoubleValidator(m_timeLast, 0, 1000, 2);
    connect(m_ok, &QPushButton::released, this, &ExplodeAniDlg::slotOk);
    connect(m_cancel, &QPushButton::released, this, &ExplodeAniDlg::slotCancel);
    // The side panel with the element list starts hidden. Hiding it before adjustSize() keeps it
    // out of the size calculation, so the window fits the form alone.
    widget_3->hide();
    adjustSize();
}

ExplodeAniDlg::~ExplodeAniDlg() = default;

void ExplodeAniDlg::setupUi()
{
    setObjectName(QStringLiteral("ExplodeAniDlg"));
    resize(508, 482);
    QFont f(QStringLiteral("微软雅黑"), 9);
    f.setBold(false);
    f.setWeight(50);
    setFont(f);
    setStyleSheet(QString::fromUtf8(kStyle));

    auto *horizontalLayout_3 = new QHBoxLayout(this);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    const QMargins m = horizontalLayout_3->contentsMargins();
    horizontalLayout_3->setContentsMargins(m.left(), 9, m.right(), 9);
    auto *verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(16);
    gridLayout->setContentsMargins(0, 0, 0, gridLayout->contentsMargins().bottom());

    // row is captured by reference and moves on with each addRow call, so the order of the calls
    // fixes the place of each setting. A null unit leaves the third column empty. After the eleven
    // calls row is 11, where the two stretching spacers go.
    int row = 0;
    auto addRow = [&](QLabel *label, QWidget *fieldWidget, QLabel *unit) {
        gridLayout->addWidget(label, row, 0);
        gridLayout->addWidget(fieldWidget, row, 1);
        if (unit) gridLayout->addWidget(unit, row, 2);
        ++row;
    };
    m_cameraSpeed = field<IntValidatorLineEdit>(this, "m_cameraSpeed");
    addRow(rowLabel(this, "label_4"), m_cameraSpeed, unitLabel(this, "label_9"));
    m_cameraHeight = field<IntValidatorLineEdit>(this, "m_cameraHeight");
    addRow(rowLabel(this, "label"), m_cameraHeight, unitLabel(this, "label_10"));
    auto *widget_2 = new QWidget(this);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    auto *horizontalLayout_2 = new QHBoxLayout(widget_2);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    m_cameraRadius = field<IntValidatorLineEdit>(widget_2, "m_cameraRadius");
    horizontalLayout_2->addWidget(m_cameraRadius);
    addRow(rowLabel(this, "label_2"), widget_2, unitLabel(this, "label_11"));
    m_btnSelTarget = new QPushButton(this);
    m_btnSelTarget->setObjectName(QStringLiteral("m_btnSelTarget"));
    addRow(rowLabel(this, "label_3"), m_btnSelTarget, nullptr);
    m_cmbExplodeDir = new QComboBox(this);
    m_cmbExplodeDir->setObjectName(QStringLiteral("m_cmbExplodeDir"));
    m_cmbExplodeDir->setMinimumHeight(22);
    addRow(rowLabel(this, "label_5"), m_cmbExplodeDir, nullptr);
    m_explodeRate = field<IntValidatorLineEdit>(this, "m_explodeRate");
    addRow(rowLabel(this, "label_6"), m_explodeRate, nullptr);
    m_stopTime = field<DoubleValidatorLineEdit>(this, "m_stopTime");
    addRow(rowLabel(this, "label_13"), m_stopTime, unitLabel(this, "label_14"));
    m_cmbOrderType = new QComboBox(this);
    m_cmbOrderType->setObjectName(QStringLiteral("m_cmbOrderType"));
    // The user cannot change the order type; it stays at the index set below unless code changes
    // it. The style drops the arrow so that the box does not look like a choice.
    m_cmbOrderType->setEnabled(false);
    m_cmbOrderType->setStyleSheet(QStringLiteral("QComboBox::down-arrow { image: none; }"));
    addRow(rowLabel(this, "label_7"), m_cmbOrderType, nullptr);
    m_tolerance = field<IntValidatorLineEdit>(this, "m_tolerance");
    addRow(rowLabel(this, "label_15"), m_tolerance, unitLabel(this, "label_16"));
    m_timeLast = field<DoubleValidatorLineEdit>(this, "m_timeLast");
    addRow(rowLabel(this, "label_8"), m_timeLast, unitLabel(this, "label_12"));
    m_checkFadeInOut = new QCheckBox(this);
    m_checkFadeInOut->setObjectName(QStringLiteral("m_checkFadeInOut"));
    addRow(rowLabel(this, "label_17"), m_checkFadeInOut, nullptr);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 0);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 1);
    verticalLayout->addLayout(gridLayout);

    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumSize(41, 0);
    widget->setMaximumHeight(41);
    auto *horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins hm = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(0, hm.top(), 0, hm.bottom());
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_preView = button(widget, "m_preView");
    m_ok = button(widget, "m_ok");
    m_cancel = button(widget, "m_cancel");
    horizontalLayout->addWidget(m_preView);
    horizontalLayout->addWidget(m_ok);
    horizontalLayout->addWidget(m_cancel);
    verticalLayout->addWidget(widget);
    horizontalLayout_3->addLayout(verticalLayout);

    widget_3 = new QWidget(this);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    widget_3->setStyleSheet(QStringLiteral("/* side panel */"));
    auto *gridLayout_2 = new QGridLayout(widget_3);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(6);
    gridLayout_2->setVerticalSpacing(0);
    const QMargins gm = gridLayout_2->contentsMargins();
    gridLayout_2->setContentsMargins(gm.left(), 0, 0, gm.bottom());
    auto *label_18 = new QLabel(widget_3);
    label_18->setObjectName(QStringLiteral("label_18"));
    QFont lf = label_18->font();
    lf.setPointSize(11);
    lf.setBold(true);
    lf.setWeight(75);
    label_18->setFont(lf);
    label_18->setStyleSheet(QStringLiteral("background-color: rgb(213, 213, 213);\npadding: 5px;"));
    label_18->setAlignment(Qt::AlignCenter);
    gridLayout_2->addWidget(label_18, 0, 0);
    m_pRelationElementView = new ExplodeActionElementView(widget_3);
    m_pRelationElementView->setObjectName(QStringLiteral("m_pRelationElementView"));
    // These settings forbid editing the text but let several rows be selected and dragged to
    // another place in the same list. With overwrite mode off, a drop inserts between rows instead
    // of replacing one.
    m_pRelationElementView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pRelationElementView->setDragEnabled(true);
    m_pRelationElementView->setDragDropOverwriteMode(false);
    m_pRelationElementView->setDragDropMode(QAbstractItemView::InternalMove);
    m_pRelationElementView->setAlternatingRowColors(true);
    m_pRelationElementView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pRelationElementView->header()->setVisible(false);
    gridLayout_2->addWidget(m_pRelationElementView, 1, 0);
    horizontalLayout_3->addWidget(widget_3);

    // Runs after the widgets exist, because it looks labels up by name, and before the index calls
    // below, because it fills the combo boxes. Index 6 is the last of the seven directions,
    // outwards from the centre.
    retranslateUi();
    m_cmbExplodeDir->setCurrentIndex(6);
    m_cmbOrderType->setCurrentIndex(0);

    // The chain goes from stop time straight to tolerance and passes over the order combo box,
    // which is disabled and cannot take the focus.
    setTabOrder(m_cameraSpeed, m_cameraHeight);
    setTabOrder(m_cameraHeight, m_cameraRadius);
    setTabOrder(m_cameraRadius, m_btnSelTarget);
    setTabOrder(m_btnSelTarget, m_cmbExplodeDir);
    setTabOrder(m_cmbExplodeDir, m_explodeRate);
    setTabOrder(m_explodeRate, m_stopTime);
    setTabOrder(m_stopTime, m_tolerance);
    setTabOrder(m_tolerance, m_timeLast);
    setTabOrder(m_timeLast, m_preView);
    setTabOrder(m_preView, m_ok);
    setTabOrder(m_ok, m_cancel);

    // Connected last, so filling the order combo box above does not reach slotOrderTypeChanged().
    // textChanged also fires for setText(), so height and radius changes made by code are reported
    // just like typed ones.
    connect(m_cameraHeight, &QLineEdit::textChanged, this, &ExplodeAniDlg::slotUpdateRadius);
    connect(m_cameraRadius, &QLineEdit::textChanged, this, &ExplodeAniDlg::slotUpdateRadius);
    connect(m_btnSelTarget, &QPushButton::clicked, this, &ExplodeAniDlg::slotAdjustTarget);
    connect(m_preView, &QPushButton::clicked, this, &ExplodeAniDlg::slotPreView);
    connect(m_cmbOrderType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExplodeAniDlg::slotOrderTypeChanged);
}

void ExplodeAniDlg::retranslateUi()
{
    setWindowTitle(QStringLiteral("爆炸组合动画"));
    // A name without a matching label is skipped silently, so a mistyped name shows up only as a
    // label left empty.
    auto text = [this](const char *name, const QString &t) {
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(name))) l->setText(t);
    };
    text("label_4", QStringLiteral("相机旋转速度(度/秒):"));
    text("label_9", QStringLiteral("°/s"));
    text("label", QStringLiteral("相机高度:"));
    text("label_10", QStringLiteral("mm"));
    text("label_2", QStringLiteral("相机旋转半径:"));
    text("label_11", QStringLiteral("mm"));
    text("label_3", QStringLiteral("目标(爆炸点):"));
    text("label_5", QStringLiteral("爆炸方向:"));
    text("label_6", QStringLiteral("爆炸比例:"));
    text("label_13", QStringLiteral("爆炸后停留时间:"));
    text("label_14", QStringLiteral("s"));
    text("label_7", QStringLiteral("组装顺序:"));
    text("label_15", QStringLiteral("距离容差:"));
    text("label_16", QStringLiteral("mm"));
    text("label_8", QStringLiteral("各构件组装时长:"));
    text("label_12", QStringLiteral("s"));
    text("label_17", QStringLiteral("爆炸后隐藏组装时显示:"));
    text("label_18", QStringLiteral("动画相关构件列表"));
    // Besides captions, this function sets default values, so calling it again would overwrite
    // what the user typed in those fields. Height and radius get no default here;
    // setCameraDefaults() fills them.
    m_cameraSpeed->setText(QStringLiteral("3"));
    m_btnSelTarget->setText(QStringLiteral("调整"));
    m_cmbExplodeDir->clear();
    // The order must match the cases in explodeDirection(), which goes by index and not by text.
    for (const char *item : {"X轴", "Y轴", "Z轴", "XY面", "XZ面", "YZ面", "中心向四周"})
        m_cmbExplodeDir->addItem(QString::fromUtf8(item));
    m_explodeRate->setText(QStringLiteral("3"));
    m_stopTime->setText(QStringLiteral("1"));
    m_cmbOrderType->clear();
    m_cmbOrderType->addItem(QStringLiteral("构件与爆炸点距离排序"));
    m_cmbOrderType->addItem(QStringLiteral("构件列表顺序组合排序"));
    m_tolerance->setText(QStringLiteral("100"));
    m_timeLast->setText(QStringLiteral("1"));
    m_preView->setText(QStringLiteral("预览"));
    m_ok->setText(QStringLiteral("确定"));
    m_cancel->setText(QStringLiteral("取消"));
}

// The integer getters share one rule: text that toInt() cannot read gives 0. That includes an
// empty field and a lone minus sign, so a listener called during typing can see a height or radius
// of 0.
int ExplodeAniDlg::cameraSpeed() const { return m_cameraSpeed->text().toInt(nullptr, 10); }
int ExplodeAniDlg::cameraHeight() const { return m_cameraHeight->text().toInt(nullptr, 10); }
int ExplodeAniDlg::cameraRadius() const { return m_cameraRadius->text().toInt(nullptr, 10); }
int ExplodeAniDlg::explodeRate() const { return m_explodeRate->text().toInt(nullptr, 10); }
int ExplodeAniDlg::tolerance() const { return m_tolerance->text().toInt(nullptr, 10); }
int ExplodeAniDlg::stopTime() const { return msOf(m_stopTime); }

int ExplodeAniDlg::timeLast() const
{
    const int ms = msOf(m_timeLast);
    // Keeps the assembly time of an element from being zero: "0" or an empty field gives 10, while
    // "0.5" gives 500.
    return ms == 0 ? 10 : ms;
}

bool ExplodeAniDlg::isFadeInOut() const { return m_checkFadeInOut->isChecked(); }
int ExplodeAniDlg::orderType() const { return m_cmbOrderType->currentIndex(); }

// Marks the axes of the chosen line or plane with 1 and is not normalised: index 3 gives (1, 1,
// 0), whose length is not 1. The zero vector stands for outwards from the centre, index 6, and
// also comes back when nothing is selected, so a caller has to treat it separately before
// normalising.
vgx::CVec3f ExplodeAniDlg::explodeDirection() const
{
    switch (m_cmbExplodeDir->currentIndex()) {
    case 0: return {1, 0, 0};
    case 1: return {0, 1, 0};
    case 2: return {0, 0, 1};
    case 3: return {1, 1, 0};
    case 4: return {1, 0, 1};
    case 5: return {0, 1, 1};
    default: return {0, 0, 0};
    }
}

// Each call that changes a text emits textChanged, so sigUpdateRadius can go out twice, for the
// height first. During that first signal the radius field still holds its old value.
void ExplodeAniDlg::setCameraDefaults(int speed, int height, int radius)
{
    m_cameraSpeed->setText(QString::number(speed));
    m_cameraHeight->setText(QString::number(height));
    m_cameraRadius->setText(QString::number(radius));
}

void ExplodeAniDlg::setNodes(const QVector<AniNodePtr> &nodes)
{
    m_pRelationElementView->setNodes(AniNodeList(nodes.begin(), nodes.end()));
}

void ExplodeAniDlg::slotOk()
{
    // Kept here too: the command deletes the dialog without closing it.
    lastGeometry() = geometry();
    // Stored before sigFinish, so that a slot called directly by the signal can read result() and
    // tell OK, 1, from Cancel, 0.
    setResult(1);
    hide();
    emit sigFinish();
}

void ExplodeAniDlg::slotCancel()
{
    lastGeometry() = geometry();
    setResult(0);
    // hide() sends no close event, so closeEvent() does not run on top of this and sigFinish goes
    // out once.
    hide();
    emit sigFinish();
}

void ExplodeAniDlg::closeEvent(QCloseEvent *event)
{
    lastGeometry() = geometry();
    // Closing the window counts as Cancel.
    setResult(0);
    emit sigFinish();
    QDialog::closeEvent(event);
}

void ExplodeAniDlg::showEvent(QShowEvent *event)
{
    // Width 0 means that no dialog has stored a geometry yet, and the current size stays.
    // Otherwise the stored rectangle is applied at each show, whether this dialog or an earlier
    // one left it.
    if (lastGeometry().width() != 0) setGeometry(lastGeometry());
    QDialog::showEvent(event);
}

void ExplodeAniDlg::slotPreView()
{
    // The caption is compared as text, so this literal must equal the one set in retranslateUi(),
    // slotAdjustTarget() and the else branch; otherwise a press would not start a preview. It
    // changes before the signal, so a directly called slot already sees the new state.
    if (m_preView->text() == QStringLiteral("预览")) {
        m_preView->setText(QStringLiteral("停止预览"));
        emit sigPreView(true);
    } else {
        m_preView->setText(QStringLiteral("预览"));
        emit sigPreView(false);
    }
}

void ExplodeAniDlg::slotAdjustTarget()
{
    // Resets the caption but sends no sigPreView(false), so whoever handles sigAdjustTarget has to
    // end a running preview itself.
    m_preView->setText(QStringLiteral("预览"));
    emit sigAdjustTarget();
}

// Serves the height field as well as the radius. The signal carries no values; its receiver reads
// them through cameraHeight() and cameraRadius().
void ExplodeAniDlg::slotUpdateRadius()
{
    emit sigUpdateRadius();
}

void ExplodeAniDlg::slotOrderTypeChanged(int n)
{
    // The tolerance applies to the order by distance, index 0. The list order, index 1, disables
    // it, and so does -1, which Qt reports when the box becomes empty.
    m_tolerance->setEnabled(n == 0);
}
