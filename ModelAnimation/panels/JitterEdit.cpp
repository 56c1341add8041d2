/*
 * Binds the direction box, the amplitude field and the frequency field and slider to a jitter
 * action. setAniAction fills the controls with their signals blocked; a user change then runs a
 * slot that looks up the current action and writes to it, so no edited value is cached here. The
 * frequency has two controls, and whichever one changes updates the other under a QSignalBlocker
 * before the rate is stored. Numbers above the limits are not stored.
 */
#include "JitterEdit.h"

#include "ActionElementView.h"
#include "PanelEdits.h"
#include "SequenceComplete.h"

#include <AniActionJitter.h>
#include <AniActionManager.h>
#include <GeometryHelpers.h>
#include <NumericLineEdits.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace {

constexpr int JitterType = 25;
constexpr float MinDirectionLength = 1.1920929e-7f;
constexpr unsigned MaxAmplitude = 1000000;
constexpr unsigned MaxRate = 20;

// Indexed by the combo box: 0 is x, 1 is y, 2 is z, so the order has to match the items added in
// the constructor and the results of directionIndex.
const vgx::CVec3f directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

AniActionJitter *currentJitter()
{
    return panelCurrentOfKind<AniActionJitter>(JitterType);
}

// Text that is no number (an empty field) counts as 0.
unsigned countOf(const QString &text)
{
    return text.trimmed().toUInt();
}

} // namespace

JitterEdit::JitterEdit(QWidget *parent)
    : QMainWindow(parent)
    , AnimationEditBasic(JitterType)
{
    setObjectName(QStringLiteral("JitterEdit"));
    // build creates m_form.central and m_form.rows, which the rows below use, and finish creates
    // the element view that setSubWidgets and the connections need, so this order is fixed.
    m_form.build(this, tr("抖动动画"));
    setStyleSheet(panelStyleSheet());

    auto *first = new QGridLayout;
    m_cbDirection = new QComboBox(m_form.central);
    m_cbDirection->setObjectName(QStringLiteral("m_cbDirection"));
    m_cbDirection->addItems({tr("X轴方向"), tr("Y轴方向"), tr("Z轴方向")});
    m_edtAmplitude = new IntValidatorLineEdit(m_form.central);
    m_edtAmplitude->setObjectName(QStringLiteral("m_edtAmplitude"));
    m_edtAmplitude->setText(QStringLiteral("20"));
    first->addWidget(new QLabel(tr("抖动方向："), m_form.central), 0, 0);
    first->addWidget(m_cbDirection, 0, 1);
    first->addWidget(new QLabel(tr("抖动幅度："), m_form.central), 1, 0);
    first->addWidget(m_edtAmplitude, 1, 1);
    first->addWidget(new QLabel(QStringLiteral("mm"), m_form.central), 1, 2);
    m_form.rows->addLayout(first);

    auto *second = new QGridLayout;
    m_edtFrequency = new IntValidatorLineEdit(m_form.central);
    m_edtFrequency->setObjectName(QStringLiteral("m_edtFrequency"));
    m_edtFrequency->setText(QStringLiteral("5"));
    m_edtFrequency->setMaximumWidth(30);
    m_frequencySlider = new QSlider(Qt::Horizontal, m_form.central);
    m_frequencySlider->setObjectName(QStringLiteral("m_frequencySlider"));
    m_frequencySlider->setRange(0, int(MaxRate));
    m_frequencySlider->setPageStep(3);
    second->addWidget(new QLabel(tr("抖动频率："), m_form.central), 0, 0);
    second->addWidget(m_edtFrequency, 0, 1);
    second->addWidget(m_frequencySlider, 0, 2);
    second->addWidget(new QLabel(tr("次/秒"), m_form.central), 0, 3);
    m_form.rows->addLayout(second);
    m_form.finish();
    setSubWidgets(m_form.nameTime, m_form.elementView);

    setIntValidator(m_edtAmplitude, 0, int(MaxAmplitude));
    setIntValidator(m_edtFrequency, 0, int(MaxRate));
    connect(m_form.elementView, &ActionElementView::sigAppendRelationNode, this, &JitterEdit::sigAppendRelationNode);
    connect(m_form.elementView, &ActionElementView::sigRemoveRelationNode, this, &JitterEdit::sigRemoveRelationNode);
    // Connected after the default texts 20 and 5 are in place, so setting those defaults doesn't
    // run the slots and write into whichever action is current.
    connect(m_cbDirection, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &JitterEdit::SlotDirectionChanged);
    connect(m_edtAmplitude, &QLineEdit::textChanged, this, &JitterEdit::SlotAmplitudeCount);
    connect(m_edtFrequency, &QLineEdit::textChanged, this, &JitterEdit::SlotFrequencyCount);
    connect(m_frequencySlider, &QSlider::valueChanged, this, &JitterEdit::SlotFrequencyChanging);
    connect(m_frequencySlider, &QSlider::sliderReleased, this, &JitterEdit::SlotFrequencyChanged);
}

JitterEdit::~JitterEdit() = default;

// dir is a copy, so normalising it leaves the caller's vector alone. The match is exact: (0, 2, 0)
// normalises to (0, 1, 0) and gives 1, while (0, -1, 0) or a slanted direction falls through to 0.
int JitterEdit::directionIndex(vgx::CVec3f dir)
{
    GlobalUtils::normalizeVector3f(dir, MinDirectionLength);
    if (dir == directions[1])
        return 1;
    if (dir == directions[2])
        return 2;
    return 0;
}

void JitterEdit::setAniAction(AniAction *action)
{
    AnimationEditBasic::setAniAction(action);
    m_form.sequence->setAniAction(action);
    auto *jitter = dynamic_cast<AniActionJitter *>(action);
    // An action of another class or kind leaves the four controls as they were; the base class and
    // the sequence options have already been given it.
    if (!jitter || action->aniType() != aniType())
        return;
    // Without the blockers the setters would run their slots and write the values to the current
    // action, which need not be the action passed in.
    const QSignalBlocker b1(m_edtAmplitude), b2(m_edtFrequency), b3(m_cbDirection), b4(m_frequencySlider);
    m_edtAmplitude->setText(QString::number(jitter->amplitude()));
    m_edtFrequency->setText(QString::number(jitter->rate()));
    m_frequencySlider->setValue(int(jitter->rate()));
    m_cbDirection->setCurrentIndex(directionIndex(jitter->dir()));
}

void JitterEdit::SlotDirectionChanged(int index)
{
    AniActionJitter *a = currentJitter();
    if (a && index >= 0 && index < 3)
        a->setDir(directions[index]);
}

// An integer validator lets a number above its top through as
// intermediate input ("25" for 0..20): such a value is not stored.
void JitterEdit::SlotAmplitudeCount(const QString &count)
{
    AniActionJitter *a = currentJitter();
    const unsigned amplitude = countOf(count);
    if (a && amplitude <= MaxAmplitude)
        a->setAmplitude(int(amplitude));
}

void JitterEdit::SlotFrequencyCount(const QString &count)
{
    AniActionJitter *a = currentJitter();
    if (!a)
        return;
    const unsigned rate = countOf(count);
    if (rate > MaxRate)
        return;
    {
        // The blocked slider can't start SlotFrequencyChanging, which would rewrite the text being
        // typed, for example turning an emptied field into "0".
        const QSignalBlocker block(m_frequencySlider);
        m_frequencySlider->setValue(int(rate));
    }
    a->setRate(rate, false);
}

// A drag previews; a change without the handle held (keys, a click on the
// groove) has no release to store it, so it is stored at once.
void JitterEdit::SlotFrequencyChanging()
{
    AniActionJitter *a = currentJitter();
    if (!a)
        return;
    {
        const QSignalBlocker block(m_edtFrequency);
        m_edtFrequency->setText(QString::number(m_frequencySlider->value()));
    }
    a->setRate(unsigned(m_frequencySlider->value()), m_frequencySlider->isSliderDown());
}

// Release of the handle ends the drag: the rate is sent once more with false, since the previews
// during the drag were sent with true.
void JitterEdit::SlotFrequencyChanged()
{
    AniActionJitter *a = currentJitter();
    if (!a)
        return;
    {
        const QSignalBlocker block(m_edtFrequency);
        m_edtFrequency->setText(QString::number(m_frequencySlider->value()));
    }
    a->setRate(unsigned(m_frequencySlider->value()), false);
}
