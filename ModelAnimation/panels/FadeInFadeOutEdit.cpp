/*
 * Builds two rows of slider and percent field and keeps each pair in step with the transparency of
 * the current fade. setAniAction() loads the pairs with signals blocked; slider moves, slider
 * releases and typed text all end in write(), which converts the percent and stores it. Index 0
 * means the start and 1 the end throughout, both in m_pairs and in the arguments of write() and
 * textEdited().
 */
#include "FadeInFadeOutEdit.h"

#include "ActionElementView.h"
#include "SequenceComplete.h"

#include <AniActionFadeInOut.h>
#include <AniActionManager.h>
#include <NumericLineEdits.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Null when there is no current action or it is of another class; write() then does nothing.
AniActionFadeInOut *currentFade()
{
    return dynamic_cast<AniActionFadeInOut *>(AniActionManager::instance()->currentAction());
}

} // namespace

FadeInFadeOutEdit::FadeInFadeOutEdit(int aniType, QWidget *parent)
    : QMainWindow(parent)
    , AnimationEditBasic(aniType)
{
    setObjectName(QStringLiteral("FadeInFadeOutEdit"));
    // Has to come before the rows, which are placed in the central widget and the row layout of
    // the form.
    m_form.build(this, tr("淡入淡出"));
    setStyleSheet(panelStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal{height:28px;background:white;border:1px solid rgba(221,221,221,1);"
        "border-radius:3px;margin:10px 0px;}"
        "QSlider::handle:horizontal{background:red;width:10px;}")));
    // The order of the entries matters: it becomes the order of m_pairs, from which startSlider()
    // and endSlider() pick by index. The values 100 and 0 are only shown until an action is
    // loaded.
    struct Row {
        const char *widget, *label, *slider, *edit;
        int initial;
    } rows[] = {{"widget_start", "起始透明度：", "m_sldStartTransparency", "m_edtStart", 100},
                {"widget_end", "结束透明度：", "m_sldEndTransparency", "m_edtEnd", 0}};
    for (const Row &r : rows) {
        auto *row = new QWidget(m_form.central);
        row->setObjectName(QLatin1String(r.widget));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(tr(r.label), row));
        auto *slider = new QSlider(Qt::Horizontal, row);
        slider->setObjectName(QLatin1String(r.slider));
        slider->setRange(0, 100);
        slider->setValue(r.initial);
        auto *edit = new IntValidatorLineEdit(row);
        edit->setObjectName(QLatin1String(r.edit));
        edit->setText(QString::number(r.initial));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setMaximumWidth(42);
        h->addWidget(slider);
        h->addWidget(edit);
        h->addWidget(new QLabel(QStringLiteral("%"), row));
        m_form.rows->addWidget(row);
        m_pairs.emplace_back(edit, slider);
    }
    m_form.finish();
    setSubWidgets(m_form.nameTime, m_form.elementView);

    for (auto &pair : m_pairs)
        setIntValidator(pair.first, pair.second->minimum(), pair.second->maximum());
    connect(m_form.elementView, &ActionElementView::sigAppendRelationNode, this,
            &FadeInFadeOutEdit::sigAppendRelationNode);
    connect(m_form.elementView, &ActionElementView::sigRemoveRelationNode, this,
            &FadeInFadeOutEdit::sigRemoveRelationNode);
    // The accessors index into m_pairs, so these connections must follow the loop that fills it.
    connect(startSlider(), &QSlider::valueChanged, this, &FadeInFadeOutEdit::SlotStartTransparencyChanged);
    connect(endSlider(), &QSlider::valueChanged, this, &FadeInFadeOutEdit::SlotEndTransparencyChanged);
    connect(startSlider(), &QSlider::sliderReleased, this, &FadeInFadeOutEdit::SlotStartTransReleased);
    connect(endSlider(), &QSlider::sliderReleased, this, &FadeInFadeOutEdit::SlotEndTransReleased);
    connect(startEdit(), &QLineEdit::textEdited, this, &FadeInFadeOutEdit::SlotStartTextEdited);
    connect(endEdit(), &QLineEdit::textEdited, this, &FadeInFadeOutEdit::SlotEndTextEdited);
}

FadeInFadeOutEdit::~FadeInFadeOutEdit() = default;

void FadeInFadeOutEdit::setAniAction(AniAction *action)
{
    AnimationEditBasic::setAniAction(action);
    m_form.sequence->setAniAction(action);
    auto *fade = dynamic_cast<AniActionFadeInOut *>(action);
    // A null action fails the cast, so aniType() is not called on it. The kind is compared too,
    // because one class serves both fade kinds.
    if (!fade || action->aniType() != aniType())
        return;
    const std::pair<int, int> values = fade->transparencies();
    const int percents[2] = {percentOf(values.first), percentOf(values.second)};
    for (int i = 0; i < 2; ++i) {
        // Without the block on the slider, setValue() would reach write() and store the rounded
        // percent just read: an opacity of 200 shows as 21 %, which converts back to 201.
        const QSignalBlocker b1(m_pairs[size_t(i)].first), b2(m_pairs[size_t(i)].second);
        m_pairs[size_t(i)].first->setText(QString::number(percents[i]));
        m_pairs[size_t(i)].second->setValue(percents[i]);
    }
}

void FadeInFadeOutEdit::write(int end, int percent, bool preview)
{
    AniActionFadeInOut *fade = currentFade();
    if (!fade)
        return;
    // Both ends are read and only one is replaced, so the other keeps its exact stored number and
    // does not pass through the percent conversion.
    std::pair<int, int> values = fade->transparencies();
    (end == 0 ? values.first : values.second) = valueOf(percent);
    fade->setTransparencies(values.first, values.second, preview);
}

// A drag previews; a move without the handle held (keys, a click on the
// groove) ends with no release, so it is stored at once.
void FadeInFadeOutEdit::SlotStartTransparencyChanged(int value)
{
    // setText() does not emit textEdited, so this does not loop back into textEdited().
    startEdit()->setText(QString::number(value));
    write(0, value, startSlider()->isSliderDown());
}

void FadeInFadeOutEdit::SlotEndTransparencyChanged(int value)
{
    endEdit()->setText(QString::number(value));
    write(1, value, endSlider()->isSliderDown());
}

void FadeInFadeOutEdit::SlotStartTransReleased()
{
    startEdit()->setText(QString::number(startSlider()->value()));
    // Repeats the last value of the drag with preview off, since the moves during the drag were
    // sent as previews only.
    write(0, startSlider()->value(), false);
}

void FadeInFadeOutEdit::SlotEndTransReleased()
{
    endEdit()->setText(QString::number(endSlider()->value()));
    write(1, endSlider()->value(), false);
}

void FadeInFadeOutEdit::textEdited(int end)
{
    QLineEdit *edit = m_pairs[size_t(end)].first;
    QSlider *slider = m_pairs[size_t(end)].second;
    bool ok = false;
    const int percent = edit->text().toInt(&ok, 10);
    // Unfinished input, such as an empty field, and numbers outside the slider's range leave both
    // slider and action unchanged.
    if (!ok || percent < slider->minimum() || percent > slider->maximum())
        return;
    {
        // An unblocked setValue() would run the slider's slot, which rewrites the text under the
        // user's cursor and writes the action once more.
        const QSignalBlocker block(slider);
        slider->setValue(percent);
    }
    write(end, percent, false);
}

void FadeInFadeOutEdit::SlotStartTextEdited()
{
    textEdited(0);
}

void FadeInFadeOutEdit::SlotEndTextEdited()
{
    textEdited(1);
}
