#include "AniNameTimeSubWidget.h"

#include "PanelEdits.h"

#include <AniAction.h>
#include <AniActionManager.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <ValueHelpers.h>

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

AniAction *currentAction()
{
    return AniActionManager::instance()->currentAction();
}

QString seconds(uint32_t ms)
{
    return GlobalUtils::formatDecimal(float(ms / 1000.0), 2);
}

} // namespace

AniNameTimeSubWidget::AniNameTimeSubWidget(QWidget *parent)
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

    grid->addWidget(new QLabel(QStringLiteral("动作名称："), this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("持续时间："), this), 1, 0);
    grid->addWidget(m_startTime, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("—"), this), 1, 2);
    grid->addWidget(m_endTime, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("S"), this), 1, 4);

    setDoubleValidator(m_startTime, 0, 100000, 2);
    setDoubleValidator(m_endTime, 0, 100000, 2);

    connect(m_name, &QLineEdit::textChanged, this, &AniNameTimeSubWidget::SlotNameChanged);
    connect(m_startTime, &QLineEdit::textChanged, this, &AniNameTimeSubWidget::SlotStartTimeChanged);
    connect(m_endTime, &QLineEdit::textChanged, this, &AniNameTimeSubWidget::SlotEndTimeChanged);
    connect(m_name, &LineEditEx::focusOut, this, &AniNameTimeSubWidget::SlotNameFocusOut);
    connect(m_startTime, &LineEditEx::focusOut, this, &AniNameTimeSubWidget::SlotStartTimeFocusOut);
    connect(m_endTime, &LineEditEx::focusOut, this, &AniNameTimeSubWidget::SlotEndTimeFocusOut);
    connect(m_startTime, &QLineEdit::returnPressed, this, [this] {
        commitStartTime();
        setAniAction(currentAction());
    });
    connect(m_endTime, &QLineEdit::returnPressed, this, [this] {
        commitEndTime();
        setAniAction(currentAction());
    });
}

void AniNameTimeSubWidget::setAniAction(AniAction *action)
{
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
    const bool times = action && !action->isGroup();
    m_startTime->setEnabled(times);
    m_endTime->setEnabled(times);
}

void AniNameTimeSubWidget::SlotNameChanged()
{
    AniAction *action = currentAction();
    if (!action)
        return;
    const QString name = m_name->text().trimmed();
    if (!name.isEmpty())
        action->setName(name);
}

void AniNameTimeSubWidget::SlotNameFocusOut()
{
    AniAction *action = currentAction();
    if (action && m_name->text().trimmed().isEmpty()) {
        const QSignalBlocker block(m_name);
        m_name->setText(action->name());
    }
}

// Typing only edits the field; the time is written on commit.
void AniNameTimeSubWidget::SlotStartTimeChanged() {}

void AniNameTimeSubWidget::SlotEndTimeChanged() {}

void AniNameTimeSubWidget::SlotStartTimeFocusOut()
{
    commitStartTime();
    setAniAction(currentAction());
}

void AniNameTimeSubWidget::SlotEndTimeFocusOut()
{
    commitEndTime();
    setAniAction(currentAction());
}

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
    if (end == oldEnd || action->startTime() >= end || action->hasKeyFrame(end))
        return;
    action->moveKeyFrame(oldEnd, end, true);
}
