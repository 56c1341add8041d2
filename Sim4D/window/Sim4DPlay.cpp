// The 4D window: playing the simulation.
#include "Sim4D.h"

#include "Ui_Sim4D.h"

#include <AnimationMangerWgt.h>
#include <EdoTreeView.h>
#include <MessageBoxes.h>
#include <SchedulePlan.h>
#include <SimScheme.h>
#include <SimScreenShot.h>
#include <SimVideoRecording.h>
#include <SimulateDriver.h>
#include <TimeLine.h>
#include <TimeLineButton.h>
#include <TimeLineGrid.h>

#include <cmath>

namespace {

// One day in milliseconds, 86,400,000; slotTick adds it to the span from start to end so that the
// last day is played too.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// Rejects NaN, infinities, zero and negative factors: slotTick multiplies its step by the factor,
// so zero would leave the play position standing still.
bool speedFactorPlayable(double factor)
{
    return std::isfinite(factor) && factor > 0.0;
}

} // namespace

// ----------------------------------------------------------------------- play

QList<QWidget *> Sim4D::playDisabledWidgets() const
{
    // slotSimulateBegin disables this list and slotSimulateEnd enables the same one, so a widget
    // added here is handled on both sides.
    return {m_schedulePlan,
            m_animationManager,
            m_panels.propertyPanel->widget(),
            m_relateEdoTree,
            m_panels.elementQuantity->widget(),
            m_panels.costCurve->widget(),
            m_panels.resCurve->widget()};
}

// Both refusals, a missing selection and an unplayable factor, set the tick count to 0 and return
// before the widgets and the scheme are touched.
void Sim4D::slotSimulateBegin()
{
    m_playPos = 0.0;
    TimeLineGrid *grid = ui->m_timeLine->grid();
    QDateTime start, end;
    int type = 0;
    grid->selection(start, end, type);
    if (start.isNull() || end.isNull()) {
        m_driver->setTickCount(0);
        return;
    }
    if (!speedFactorPlayable(m_speedFactor)) {
        m_driver->setTickCount(0);
        showInformation(SimVideoRecording::invalidSpeedText(), this);
        return;
    }
    m_playStart = start;
    m_playEnd = end;
    grid->setIndicatorVisible(true);
    grid->setInteractive(false);
    ui->m_timeLine->leftButton()->setEnabled(false);
    ui->m_timeLine->rightButton()->setEnabled(false);
    grid->setClickSetsIndicator(true);
    grid->moveIndicator(m_playStart);

    m_driver->setTicksPerDay(6);
    m_driver->setInterval(SimulateDriver::intervalFor(6));
    // Both end days count, at six ticks a day: 1 to 10 March gives (9 + 1) * 6 = 60 ticks, a
    // single day gives 6.
    m_driver->setTickCount(int64_t(int32_t(m_playStart.daysTo(m_playEnd)) + 1) * 6);
    m_driver->setFactor(m_speedFactor);

    if (SimScheme *scheme = currentScheme())
        scheme->beginSimulation();
    m_ended = false;
    for (QWidget *w : playDisabledWidgets())
        w->setEnabled(false);
    setToolButtonsEnabled(false);
    // The save has to come before the first filterTasksAtDate, since slotSimulateEnd restores the
    // filter from before the play.
    m_schedulePlan->saveTaskFilter();
    m_schedulePlan->filterTasksAtDate(m_playStart.date());
    setIndicatorLink(false);
    emit sigSimulate(true);
}

void Sim4D::slotTick()
{
    const double range = double(m_playStart.msecsTo(m_playEnd) + kDayMs);
    const int64_t count = m_driver->tickCount();
    // The position maps linearly onto the range, and a count of 0 yields the start instead of a
    // division by zero. With midnight ends on 1 and 10 March, position 30 of 60 gives 6 March
    // 00:00.
    const qint64 time =
        qint64(double(m_playStart.toMSecsSinceEpoch()) + (count > 0 ? m_playPos / double(count) * range : 0.0));
    if (m_ended)
        return;
    m_driver->setBusy(true);
    if (SimScheme *scheme = currentScheme())
        scheme->tick(time);
    const double step = m_driver->speed() * m_driver->factor();
    m_playPos += step;
    const QDate date = QDateTime::fromMSecsSinceEpoch(time).date();
    // The scheme is moved on each tick, the panels on a change of day: at step 1 with midnight
    // ends a tick is four hours, so they follow every sixth tick.
    if (date != ui->m_timeLine->indicatorTime().date()) {
        ui->m_timeLine->grid()->moveIndicator(QDateTime::fromMSecsSinceEpoch(time));
        ui->m_timeLine->update();
        m_animationManager->setCurrentDate(date);
        m_animationManager->update();
        m_schedulePlan->filterTasksAtDate(date);
        m_panels.costCurve->slotTimeLineScope(m_playStart.date(), date);
        m_panels.resCurve->slotTimeLineScope(m_playStart.date(), date);
    }
    m_driver->advance(step);
    m_driver->setBusy(false);
}

void Sim4D::slotSimulateEnd()
{
    // A repeated call returns here, so the filter is not restored twice and sigSimulate(false) is
    // not sent again.
    if (m_ended)
        return;
    setIndicatorLink(true);
    for (QWidget *w : playDisabledWidgets())
        w->setEnabled(true);
    setToolButtonsEnabled(true);
    TimeLineGrid *grid = ui->m_timeLine->grid();
    grid->setIndicatorVisible(false);
    grid->setInteractive(true);
    ui->m_timeLine->leftButton()->setEnabled(true);
    ui->m_timeLine->rightButton()->setEnabled(true);
    grid->setClickSetsIndicator(false);
    m_schedulePlan->restoreTaskFilter();
    if (SimScheme *scheme = currentScheme()) {
        scheme->endSimulation();
        QDateTime start, end;
        int type = 0;
        grid->selection(start, end, type);
        if (end.isValid())
            scheme->showAtTime(shownTimeOf(end.date()));
    }
    m_ended = true;
    m_driver->setPosition(0.0);
    emit sigSimulate(false);
}

void Sim4D::slotPause()
{
}
