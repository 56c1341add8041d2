/*
 * Edits the direction, the grow or disappear mode and the start percentage of the current grow
 * action. showKindFields copies the action into the controls with their signals blocked, and the
 * slots carry user changes the other way, looking the action up on every call. Slider and text
 * field show the same percentage, and each blocks the other's signals while updating it, so a
 * change does not bounce between them.
 */
#include "ClipActionEdit.h"

#include "PanelEdits.h"

#include <AniActionClip.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Unit axes in the order of the combo box entries; the index is the link between the two, for
// example 2 is +Z and 5 is -Z.
const vgx::CVec3f kDirections[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

// The slots treat a null result as nothing to edit.
AniActionClip *currentGrow()
{
    return panelCurrentOfKind<AniActionClip>(AniKindGrow);
}

// Finds the combo box entry for a stored vector by normalising it and comparing exactly. (0, 0, 5)
// has length 5, becomes (0, 0, 1) and gives 2. A slanted vector such as (1, 1, 0) matches no axis
// and falls back to 0.
int directionIndex(const vgx::CVec3f &dir)
{
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    vgx::CVec3f n(0, 0, 0);
    // Below 2^-23 the division is skipped and n stays zero, which matches no axis and also ends at
    // 0.
    if (len >= 1.0f / 8388608.0f)
        n = vgx::CVec3f(dir.x / len, dir.y / len, dir.z / len);
    for (int i = 0; i < 6; ++i)
        if (n.x == kDirections[i].x && n.y == kDirections[i].y && n.z == kDirections[i].z)
            return i;
    return 0;
}

} // namespace

ClipActionEdit::ClipActionEdit(QWidget *parent)
    : QMainWindow(parent), AnimationEditBasic(AniKindGrow)
{
    setWindowTitle(QStringLiteral("生长动画"));
    resize(347, 375);
    QVBoxLayout *lay = beginScrolledForm(this);
    QWidget *content = lay->parentWidget();

    auto *dirBox = new QWidget(content);
    auto *dirGrid = new QGridLayout(dirBox);
    dirGrid->setVerticalSpacing(9);
    dirGrid->setContentsMargins(0, 0, 0, 0);
    auto *dirLabel = new QLabel(QStringLiteral("生长方向："), dirBox);
    dirLabel->setObjectName(QStringLiteral("label_2"));
    m_cbDirection = new QComboBox(dirBox);
    m_cbDirection->setObjectName(QStringLiteral("m_cbDirection"));
    m_cbDirection->addItems({QStringLiteral(" X轴"), QStringLiteral(" Y轴"), QStringLiteral(" Z轴"),
                             QStringLiteral("-X轴"), QStringLiteral("-Y轴"), QStringLiteral("-Z轴")});
    m_btnGrow = new QRadioButton(QStringLiteral("生长"), dirBox);
    m_btnGrow->setObjectName(QStringLiteral("m_btnGrow"));
    m_btnGrow->setChecked(true);
    m_btnDisappear = new QRadioButton(QStringLiteral("消失"), dirBox);
    m_btnDisappear->setObjectName(QStringLiteral("m_btnDisappear"));
    dirGrid->addWidget(dirLabel, 0, 0);
    dirGrid->addWidget(m_cbDirection, 0, 1, 1, 2);
    dirGrid->addWidget(m_btnGrow, 1, 0);
    dirGrid->addWidget(m_btnDisappear, 1, 1);
    dirGrid->setColumnStretch(2, 1);
    lay->addWidget(dirBox);

    auto *rateBox = new QWidget(content);
    rateBox->setObjectName(QStringLiteral("widget_end_2"));
    auto *rateGrid = new QGridLayout(rateBox);
    rateGrid->setHorizontalSpacing(6);
    rateGrid->setVerticalSpacing(9);
    rateGrid->setContentsMargins(0, 6, 0, 0);
    auto *rateLabel = new QLabel(QStringLiteral("起始位置："), rateBox);
    rateLabel->setObjectName(QStringLiteral("label_4"));
    rateGrid->addWidget(rateLabel, 0, 0);
    auto *rateRow = new QHBoxLayout;
    m_sldRate = new QSlider(Qt::Horizontal, rateBox);
    m_sldRate->setObjectName(QStringLiteral("m_sldRate"));
    m_sldRate->setRange(0, 100);
    m_sldRate->setMinimumHeight(30);
    m_edtRate = new QLineEdit(QStringLiteral("0"), rateBox);
    m_edtRate->setObjectName(QStringLiteral("m_edtRate"));
    m_edtRate->setMaximumWidth(42);
    m_edtRate->setMinimumHeight(30);
    m_edtRate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A percentage: values above 100 cannot be typed (an int validator
    // would let 150 through as intermediate input).
    m_edtRate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("100|[1-9]?[0-9]")), m_edtRate));
    rateRow->addWidget(m_sldRate, 1);
    rateRow->addSpacing(14);
    rateRow->addWidget(m_edtRate);
    auto *percent = new QLabel(QStringLiteral("%"), rateBox);
    percent->setObjectName(QStringLiteral("label_5"));
    rateRow->addWidget(percent);
    rateGrid->addLayout(rateRow, 1, 0);
    lay->addWidget(rateBox);

    endWithSequenceAndElements(this, lay);
    // Preselects +Z before the connections are made, so opening the panel does not write a
    // direction into an action.
    m_cbDirection->setCurrentIndex(2);

    connect(m_cbDirection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClipActionEdit::SlotDirectionChanged);
    connect(m_btnGrow, &QRadioButton::toggled, this, &ClipActionEdit::SlotGrowClick);
    // Switching the mode toggles both buttons, so both slots run; their comparisons with isGrow()
    // keep the second from storing the same mode again.
    connect(m_btnDisappear, &QRadioButton::toggled, this, &ClipActionEdit::SlotDisappearClick);
    connect(m_sldRate, &QSlider::valueChanged, this, &ClipActionEdit::slotSldRateChanging);
    connect(m_sldRate, &QSlider::sliderReleased, this, &ClipActionEdit::slotSldRateChanged);
    connect(m_edtRate, &QLineEdit::textChanged, this, &ClipActionEdit::slotEditRateChanged);
}

ClipActionEdit::~ClipActionEdit() = default;

void ClipActionEdit::showKindFields(AniAction *action)
{
    auto *grow = dynamic_cast<AniActionClip *>(action);
    if (!grow)
        return;
    // Without the blockers, filling the controls would run the slots and write half-loaded values
    // back to the action.
    const QSignalBlocker b1(m_cbDirection), b2(m_btnGrow), b3(m_btnDisappear), b4(m_edtRate), b5(m_sldRate);
    m_cbDirection->setCurrentIndex(directionIndex(grow->direction()));
    if (grow->isGrow())
        m_btnGrow->setChecked(true);
    else
        m_btnDisappear->setChecked(true);
    m_edtRate->setText(QString::number(grow->startPos()));
    // Set explicitly, because the blocked text field cannot update the slider through its slot.
    m_sldRate->setValue(grow->startPos());
}

void ClipActionEdit::SlotDirectionChanged(int index)
{
    if (AniActionClip *grow = currentGrow())
        grow->setDirection(kDirections[index >= 0 && index < 6 ? index : 0]);
}

// Reads the button instead of the argument. When the user picks the other mode, this button goes
// off, the comparison true != false holds and the new mode is stored.
void ClipActionEdit::SlotGrowClick(bool checked)
{
    Q_UNUSED(checked);
    AniActionClip *grow = currentGrow();
    if (grow && grow->isGrow() != m_btnGrow->isChecked())
        grow->setGrow(m_btnGrow->isChecked());
}

// The mirror of SlotGrowClick: this button being checked means isGrow() should be false, hence the
// negation.
void ClipActionEdit::SlotDisappearClick(bool checked)
{
    Q_UNUSED(checked);
    AniActionClip *grow = currentGrow();
    if (grow && grow->isGrow() != !m_btnDisappear->isChecked())
        grow->setGrow(!m_btnDisappear->isChecked());
}

// Runs for each new slider value, whether dragged or set by key or groove click. The text field
// follows even when there is no grow action.
void ClipActionEdit::slotSldRateChanging(int value)
{
    {
        // An unblocked setText would run slotEditRateChanged, which stores the value and would
        // defeat the preview during a drag.
        const QSignalBlocker block(m_edtRate);
        m_edtRate->setText(QString::number(value));
    }
    AniActionClip *grow = currentGrow();
    if (!grow)
        return;
    // While the handle is held the scene previews; the release stores.
    if (m_sldRate->isSliderDown())
        grow->setStartPos(value, true);
    else if (grow->startPos() != value)
        grow->setStartPos(value);
}

// Called when the handle is released. The text normally matches already after the drag, so setText
// sends no change; the direct call makes sure the committing path runs.
void ClipActionEdit::slotSldRateChanged()
{
    m_edtRate->setText(QString::number(m_sldRate->value()));
    slotEditRateChanged();
}

// Runs on every text change, not just on Enter: typing 75 passes through 7 first and then 75. An
// empty field changes nothing, so the action keeps its last value while the user retypes.
void ClipActionEdit::slotEditRateChanged()
{
    const QString text = m_edtRate->text().trimmed();
    AniActionClip *grow = currentGrow();
    if (text.isEmpty() || !grow)
        return;
    const int value = int(text.toUInt());
    if (grow->startPos() != value)
        grow->setStartPos(value);
    // Keeps the slider from calling slotSldRateChanging, which would rewrite the field being typed
    // in.
    const QSignalBlocker block(m_sldRate);
    m_sldRate->setValue(value);
}
