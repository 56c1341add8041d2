/*
 * Edits the name and the start and end time of an action in one of two modes, chosen by whether
 * m_source is set. Without it the fields act on the manager's current action: the name is written
 * as it is typed, the times when the field loses focus or Return is pressed, after which the
 * fields are refilled. After setWritesWhileTyping the action comes from m_source, each time edit
 * goes through a writer function, and leaving a time field calls the refill callback. Filling the
 * fields blocks their signals, so shown values are not written back.
 */
#include "AniNameTimeSubWidget.h"

#include "PanelEdits.h"

#include <AniAction.h>
#include <AniActionManager.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <ValueHelpers.h>

#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace {

AniAction *currentAction()
{
    return AniActionManager::instance()->currentAction();
}

QString seconds(uint32_t ms)
{
    // Dividing by 1000.0 keeps the fraction that integer division would drop: 2500 ms gives 2.5,
    // not 2.
    return GlobalUtils::formatDecimal(float(ms / 1000.0), 2);
}

} // namespace

AniNameTimeSubWidget::AniNameTimeSubWidget(QWidget *parent, const QString &nameCaption, bool secondsUnit)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("动画编辑名称和时间"));
    resize(228, 49);
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(9);
    grid->setContentsMargins(0, 0, 0, 0);

    m_name = new LineEditEx(this);
    m_name->setObjectName(QStringLiteral("m_name"));
    m_name->setMaximumHeight(22);
    m_name->setMaxLength(50);
    m_startTime = new DoubleValidatorLineEdit(this);
    m_startTime->setObjectName(QStringLiteral("m_startTime"));
    m_startTime->setMaximumHeight(22);
    m_startTime->setText(QStringLiteral("0"));
    m_endTime = new DoubleValidatorLineEdit(this);
    m_endTime->setObjectName(QStringLiteral("m_endTime"));
    m_endTime->setMaximumHeight(22);
    m_endTime->setText(QStringLiteral("2"));

    grid->addWidget(new QLabel(nameCaption, this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("持续时间："), this), 1, 0);
    grid->addWidget(m_startTime, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("—"), this), 1, 2);
    grid->addWidget(m_endTime, 1, 3);
    if (secondsUnit)
        grid->addWidget(new QLabel(QStringLiteral("S"), this), 1, 4);

    setDoubleValidator(m_startTime, 0, 100000, 2);
    setDoubleValidator(m_endTime, 0, 100000, 2);

    // Connected after the initial texts are set, so those start no write.
    connect(m_name, &QLineEdit::textChanged, this, &AniNameTimeSubWidget::SlotNameChanged);
    connect(m_startTime, &QLineEdit::textChanged, this, &AniNameTimeSubWidget::SlotStartTimeChanged);
    connect(m_endTime, &QLineEdit::textChanged, this, &AniNameTimeSubWidget::SlotEndTimeChanged);
    connect(m_name, &LineEditEx::focusOut, this, &AniNameTimeSubWidget::SlotNameFocusOut);
    connect(m_startTime, &LineEditEx::focusOut, this, &AniNameTimeSubWidget::SlotStartTimeFocusOut);
    connect(m_endTime, &LineEditEx::focusOut, this, &AniNameTimeSubWidget::SlotEndTimeFocusOut);
    connect(m_startTime, &QLineEdit::returnPressed, this, [this] {
        // With m_source set each edit has already been written, so Return has nothing left to
        // commit.
        if (m_source)
            return;
        commitStartTime();
        setAniAction(currentAction());
    });
    connect(m_endTime, &QLineEdit::returnPressed, this, [this] {
        if (m_source)
            return;
        commitEndTime();
        setAniAction(currentAction());
    });
}

// refill must be callable, because leaving a time field calls it unchecked. editing may be null;
// otherwise the flag must stay alive as long as times can be typed.
void AniNameTimeSubWidget::setWritesWhileTyping(ActionSource source, std::function<void()> refill, bool *editing)
{
    m_source = std::move(source);
    m_refill = std::move(refill);
    m_editing = editing;
    // Writers from an earlier setTimeWrites are kept, so the two setters can be called in either
    // order.
    if (!m_startWrite)
        setTimeWrites(TimeWrite(), TimeWrite());
    // The panel's field: no cut while typing (the name rule cuts and shows
    // it), and empty until the panel fills it.
    m_name->setMaxLength(32767);
    // m_source is already set, so an unblocked clear would write the time of an empty text to the
    // action.
    const QSignalBlocker b1(m_startTime), b2(m_endTime);
    m_startTime->clear();
    m_endTime->clear();
}

void AniNameTimeSubWidget::setTimeWrites(TimeWrite start, TimeWrite end)
{
    // Either writer may be empty and then falls back to the panel's own move, so one can be
    // replaced alone.
    m_startWrite = start ? std::move(start) : TimeWrite([](AniAction *a, uint32_t t) { panelMoveStart(a, t); });
    m_endWrite = end ? std::move(end) : TimeWrite([](AniAction *a, uint32_t t) { panelMoveEnd(a, t); });
}

void AniNameTimeSubWidget::writeTime(const TimeWrite &write, const QLineEdit *field)
{
    AniAction *a = m_source();
    if (!a)
        return;
    bool unused = false;
    // The owner's flag is true only during the write and then returns to its earlier value.
    // Without a flag the rollback works on the local, which must be declared first to outlive it.
    const QScopedValueRollback<bool> editing(m_editing ? *m_editing : unused, true);
    write(a, fieldMs(field->text()));
}

void AniNameTimeSubWidget::setAniAction(AniAction *action)
{
    // Unblocked, setting the name would run SlotNameChanged and write it, trimmed, to an action.
    const QSignalBlocker b1(m_name), b2(m_startTime), b3(m_endTime);
    if (action) {
        m_name->setText(action->name());
        m_startTime->setText(seconds(action->startTime()));
        m_endTime->setText(seconds(action->endTime()));
    } else {
        m_name->clear();
        m_startTime->clear();
        m_endTime->clear();
    }
    m_name->setEnabled(action != nullptr);
    // A group still shows its times, but they cannot be edited.
    const bool times = action && !action->isGroup();
    m_startTime->setEnabled(times);
    m_endTime->setEnabled(times);
}

// Needs a non-null action, and unlike setAniAction leaves the enabled states alone. With fewer
// than two key frames the time fields stay empty.
void AniNameTimeSubWidget::showNameAndTimes(const AniAction *action)
{
    const QSignalBlocker b1(m_name), b2(m_startTime), b3(m_endTime);
    m_name->setText(action->name());
    if (action->keyFrameCount() > 1) {
        m_startTime->setText(panelSecondsText(action->startTime()));
        m_endTime->setText(panelSecondsText(action->endTime()));
    } else {
        m_startTime->clear();
        m_endTime->clear();
    }
}

void AniNameTimeSubWidget::SlotNameChanged()
{
    if (m_source) {
        panelApplyName(m_name, m_source());
        return;
    }
    AniAction *action = currentAction();
    if (!action)
        return;
    const QString name = m_name->text().trimmed();
    // A blank text is not written, so the action keeps the last non-blank one. Deleting "Lift"
    // letter by letter leaves it named "L", and that is what SlotNameFocusOut puts back.
    if (!name.isEmpty())
        action->setName(name);
}

void AniNameTimeSubWidget::SlotNameFocusOut()
{
    if (m_source) {
        panelRestoreName(m_name, m_source());
        return;
    }
    AniAction *action = currentAction();
    if (action && m_name->text().trimmed().isEmpty()) {
        const QSignalBlocker block(m_name);
        m_name->setText(action->name());
    }
}

// Without setWritesWhileTyping typing only edits the field; the time is
// written on commit.
void AniNameTimeSubWidget::SlotStartTimeChanged()
{
    if (m_source)
        writeTime(m_startWrite, m_startTime);
}

void AniNameTimeSubWidget::SlotEndTimeChanged()
{
    if (m_source)
        writeTime(m_endWrite, m_endTime);
}

void AniNameTimeSubWidget::SlotStartTimeFocusOut()
{
    if (m_source) {
        m_refill();
        return;
    }
    commitStartTime();
    // A refused commit leaves the action unchanged, so this puts its actual start time back in the
    // field.
    setAniAction(currentAction());
}

void AniNameTimeSubWidget::SlotEndTimeFocusOut()
{
    if (m_source) {
        m_refill();
        return;
    }
    commitEndTime();
    setAniAction(currentAction());
}

// Typed writes and commits both convert here, so a text means the same time in either mode.
uint32_t AniNameTimeSubWidget::fieldMs(const QString &text)
{
    return panelSecondsToMs(text);
}

void AniNameTimeSubWidget::commitStartTime()
{
    AniAction *action = currentAction();
    if (!action || action->isGroup() || action->keyFrameCount() == 0)
        return;
    const uint32_t oldStart = action->startTime();
    const uint32_t start = fieldMs(m_startTime->text());
    // The start must stay before the end and not land on another key frame. With key frames at
    // 1000, 2000 and 3000 ms, 1.5 moves the first to 1500, while 2 and 3 are refused.
    if (start == oldStart || start >= action->endTime() || action->hasKeyFrame(start))
        return;
    action->moveKeyFrame(oldStart, start, true);
}

void AniNameTimeSubWidget::commitEndTime()
{
    AniAction *action = currentAction();
    if (!action || action->isGroup() || action->keyFrameCount() == 0)
        return;
    const uint32_t oldEnd = action->endTime();
    const uint32_t end = fieldMs(m_endTime->text());
    // Mirrors the start rule: with the same key frames, 4 moves the last to 4000, while 2 is taken
    // and 1 or less is not after the start.
    if (end == oldEnd || action->startTime() >= end || action->hasKeyFrame(end))
        return;
    action->moveKeyFrame(oldEnd, end, true);
}
