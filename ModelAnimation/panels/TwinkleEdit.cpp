/*
 * Builds the panel for a twinkle action and carries its two values both ways. setAniAction copies
 * colour and count from the given action into the widgets, and the two slots write the user's
 * changes back. The slots write to whichever action the AniActionManager holds as current at that
 * moment, not to the one last passed to setAniAction. When the current action is missing or of
 * another class, nothing is written.
 */
#include "TwinkleEdit.h"

#include "ActionElementView.h"
#include "ColorLabel.h"
#include "SequenceComplete.h"

#include <AniActionManager.h>
#include <AniActionTwinkle.h>
#include <NumericLineEdits.h>

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

constexpr int TwinkleType = 24;
constexpr unsigned MaxCount = 1000;

AniActionTwinkle *currentTwinkle()
{
    return dynamic_cast<AniActionTwinkle *>(AniActionManager::instance()->currentAction());
}

} // namespace

TwinkleEdit::TwinkleEdit(QWidget *parent)
    : QMainWindow(parent)
    , AnimationEditBasic(TwinkleType)
{
    setObjectName(QStringLiteral("TwinkleEdit"));
    m_form.build(this, tr("闪烁动画"));
    setStyleSheet(panelStyleSheet());

    auto *grid = new QGridLayout;
    m_labColor = new ColorLabel(m_form.central);
    m_labColor->setObjectName(QStringLiteral("m_labColor"));
    m_labColor->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 0);"));
    m_btnColor = new QToolButton(m_form.central);
    m_btnColor->setObjectName(QStringLiteral("m_btnColor"));
    m_btnColor->setFixedSize(30, 30);
    m_btnColor->setIcon(QIcon(QStringLiteral(":/ModelAnimation/Res/Pic/ModelAnimation/select_color_24x24.png")));
    m_btnColor->setIconSize(QSize(24, 24));
    m_labCount = new IntValidatorLineEdit(m_form.central);
    m_labCount->setObjectName(QStringLiteral("m_labCount"));
    m_labCount->setText(QStringLiteral("0"));
    grid->addWidget(new QLabel(tr("高亮颜色："), m_form.central), 0, 0);
    grid->addWidget(m_labColor, 0, 1);
    grid->addWidget(m_btnColor, 0, 2);
    grid->addWidget(new QLabel(tr("闪烁次数："), m_form.central), 1, 0);
    grid->addWidget(m_labCount, 1, 1, 1, 2);
    m_form.rows->addLayout(grid);
    m_form.finish();
    setSubWidgets(m_form.nameTime, m_form.elementView);

    setIntValidator(m_labCount, 0, int(MaxCount));
    connect(m_form.elementView, &ActionElementView::sigAppendRelationNode, this, &TwinkleEdit::sigAppendRelationNode);
    connect(m_form.elementView, &ActionElementView::sigRemoveRelationNode, this, &TwinkleEdit::sigRemoveRelationNode);
    connect(m_btnColor, &QToolButton::clicked, this, &TwinkleEdit::SlotColorBtnClicked);
    // Connected after the initial "0" was set above, so building the panel cannot write 0 into the
    // current action.
    connect(m_labCount, &QLineEdit::textChanged, this, &TwinkleEdit::SlotTwinkleCount);
}

TwinkleEdit::~TwinkleEdit() = default;

void TwinkleEdit::setAniAction(AniAction *action)
{
    AnimationEditBasic::setAniAction(action);
    m_form.sequence->setAniAction(action);
    auto *twinkle = dynamic_cast<AniActionTwinkle *>(action);
    // A null action also leaves twinkle null, so the test ends before action is dereferenced. The
    // widgets then keep their former values.
    if (!twinkle || action->aniType() != aniType())
        return;
    const vgx::CColor c = twinkle->color();
    // Without the blocker, setText would reach SlotTwinkleCount and write this number into the
    // manager's current action, which need not be the one being shown.
    const QSignalBlocker block(m_labCount);
    m_labColor->setColor(QColor(c.r, c.g, c.b, 255));
    m_labCount->setText(QString::number(twinkle->times()));
}

void TwinkleEdit::SlotColorBtnClicked()
{
    // The dialog is placed over the owner when there is one, otherwise over the panel itself.
    QWidget *parent = static_cast<QWidget *>(owner());
    m_labColor->setColor(QColorDialog::getColor(m_labColor->color(), parent ? parent : this, windowTitle()));
    if (AniActionTwinkle *a = currentTwinkle()) {
        const QColor c = m_labColor->color();
        const vgx::CColor colour(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255);
        if (colour != a->color())
            a->setColor(colour);
    }
}

// An integer validator lets a number above its top through as
// intermediate input ("1001" for 0..1000): such a count is not stored.
void TwinkleEdit::SlotTwinkleCount(const QString &count)
{
    AniActionTwinkle *a = currentTwinkle();
    // toUInt gives 0 for empty or unreadable text, so clearing the field stores 0.
    const unsigned times = count.trimmed().toUInt();
    if (a && times <= MaxCount)
        a->setTimes(int(times));
}
