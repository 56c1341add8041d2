// The 4D window: the shown date range, the time line and what follows it.
#include "Sim4D.h"

#include "Sim4DWindowRows.h"
#include "Ui_Sim4D.h"

#include <AnimationMangerWgt.h>
#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <EdoTreeView.h>
#include <KRVCommon.h>
#include <ScheduleHelpers.h>
#include <SchedulePlan.h>
#include <ScheduleSegmentFilter.h>
#include <SimScheme.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>

#include <QSlider>

using sim4dwindow::projectTable;

namespace {

// A date field read as text in ISO form, else as a table-engine date number.
QDate rowDate(const QVTRecord &row, const QString &field)
{
    // Cutting to ten characters drops a time part: "2021-03-05T08:00:00" is read as 2021-03-05.
    // Text that is no ISO date gives an invalid QDate, and the same field is then read as a
    // number.
    const QDate iso = QDate::fromString(row.asString(field).left(10), Qt::ISODate);
    return iso.isValid() ? iso : doubleToDateTime(row.asFloat(field)).date();
}

} // namespace

// ------------------------------------------------------------------ the range

qint64 Sim4D::shownTimeOf(const QDate &end)
{
    // Every viewport shows a range at the same instant of its last day: a
    // new viewport and the end of a play too (the selection's end itself is
    // 23:59:59.999, which plus 3600 ms would fall into the next day).
    return QDateTime(end, QTime(0, 0)).toMSecsSinceEpoch() + 3600;
}

// The viewports show one instant, on the last day, while the schedule and the curve and bill
// panels get both ends of the range.
void Sim4D::applyTimeRange(const QDate &start, const QDate &end)
{
    if (SimScheme *scheme = currentScheme())
        scheme->showAtTime(shownTimeOf(end));
    m_schedulePlan->slotTimeLineScope(start, end);
    m_panels.costCurve->slotTimeLineScope(start, end);
    m_panels.resCurve->slotTimeLineScope(start, end);
    m_panels.billQty->slotTimeLineScope(start, end);
}

void Sim4D::slotTimeLineSelectionChanged(const QDateTime &startDate, const QDateTime &endDate, TimeLineDateType)
{
    applyTimeRange(startDate.date(), endDate.date());
    // A hidden page is left as it is, which spares collecting its elements.
    if (m_panels.elementQuantity->widget()->isVisible())
        refreshElementQuantity(startDate.date(), endDate.date());
    // The link is off while the animation manager takes the new date and on again afterwards; a
    // return added in between would leave it off.
    setIndicatorLink(false);
    m_animationManager->setCurrentDate(endDate.date());
    setIndicatorLink(true);
}

// A picked day becomes a range of one day. The panels are updated directly by applyTimeRange, and
// the time line is then set silently.
void Sim4D::slotAniIndicatorChangedChanged(const QDate &date)
{
    if (date.isNull())
        return;
    applyTimeRange(date, date);
    TimeLineGrid *grid = ui->m_timeLine->grid();
    // The time line and its grid are separate QObjects, so both are blocked; otherwise the new
    // selection could come back as a change and apply the range again. The earlier states are put
    // back rather than false, in case a caller had blocked them already.
    const bool blockedLine = ui->m_timeLine->blockSignals(true);
    const bool blockedGrid = grid->blockSignals(true);
    const TimeLineDateType unit = grid->mode() == ModeYearMonthDay ? DateDay : DateWeek;
    grid->setSelection(QDateTime(date, QTime(0, 0)), QDateTime(date, QTime(0, 0)), unit);
    grid->centerOn(QDateTime(date, QTime(0, 0)));
    grid->blockSignals(blockedGrid);
    ui->m_timeLine->blockSignals(blockedLine);
}

// Sets the grid first and then emits the time line's own signals, so a listener that reads the
// grid finds the new selection.
void Sim4D::selectAndEmit(const QDate &start, const QDate &end)
{
    TimeLineGrid *grid = ui->m_timeLine->grid();
    const TimeLineDateType unit = grid->mode() == ModeYearMonthDay ? DateDay : DateWeek;
    const QDateTime s(start, QTime(0, 0)), e(end, QTime(0, 0));
    grid->centerOn(s);
    grid->setSelection(s, e, unit);
    emit ui->m_timeLine->editSelectionChanged(s, e, unit);
    emit ui->m_timeLine->selectionChanged(s, e, unit);
}

void Sim4D::slotLocateSimScheme()
{
    SimScheme *scheme = currentScheme();
    if (!scheme)
        return;
    const QVTRecord row = simulationRow(scheme->simulationId());
    if (row.isNull())
        return;
    selectAndEmit(rowDate(row, QStringLiteral("start_date")), rowDate(row, QStringLiteral("end_date")));
}

void Sim4D::slotSetTimeByMenu()
{
    QDateTime start, end;
    relatedScheduleDateRange(start, end, m_costSource);
    // Without both dates the present selection stays.
    if (start.isValid() && end.isValid())
        selectAndEmit(start.date(), end.date());
}

void Sim4D::slotTimeLineModeChanged(TimeLineMode mode)
{
    TimeLineGrid *grid = ui->m_timeLine->grid();
    QDateTime start, end;
    int type = 0;
    // Read before setMode so that the same dates can be set again below in the unit of the new
    // mode.
    grid->selection(start, end, type);
    grid->setMode(mode);
    TimeLineDateType unit;
    {
        // Narrowing a QSlider's range clamps its value and emits valueChanged: at 120,
        // setMaximum(100) would report 100, which a listener would take for a zoom chosen by the
        // user. The grid's zoom value is set last, once the range fits the mode.
        const bool blocked = ui->m_dateSlider->blockSignals(true);
        if (mode == ModeYearMonthDay) {
            ui->m_dateSlider->setMaximum(100);
            ui->m_dateSlider->setMinimum(12);
            unit = DateDay;
        } else {
            ui->m_dateSlider->setMaximum(143);
            ui->m_dateSlider->setMinimum(18);
            unit = DateWeek;
        }
        ui->m_dateSlider->setValue(grid->zoomValue());
        ui->m_dateSlider->blockSignals(blocked);
    }
    if (start.isValid() && end.isValid()) {
        grid->setSelection(start, end, unit);
        grid->centerOn(start);
    }
    ui->m_timeLine->update();
}

void Sim4D::slotDateSliderChanged(int value)
{
    ui->m_timeLine->setZoomValue(value);
}

void Sim4D::slotDateTypeChanged(int index)
{
    // Index 0 selects the plan dates, which refreshElementQuantity passes to the collector as 1.
    m_planDates = index == 0;
    QDateTime start, end;
    int type = 0;
    ui->m_timeLine->grid()->selection(start, end, type);
    refreshElementQuantity(start.date(), end.date());
}

// Collects the elements of the filtered tasks by floor; the sets drop duplicates, so an element
// tied to two tasks appears once. Without a schedule table the hash stays empty, and the tree is
// still given it.
void Sim4D::refreshRelatedEdos()
{
    QHash<FLOORID, QSet<EDOID>> edos;
    const QVTTable schedule = projectTable(QStringLiteral("schedule"));
    if (!schedule.isNull()) {
        const QVTRecordList tasks = schedule.createRecordList(CurrentSchedulePlan::instance()->filterText());
        for (int i = 0; i < tasks.count(); ++i) {
            const QVTRecordList rows =
                tasks.at(i).detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("~schedule_id"));
            for (int r = 0; r < rows.count(); ++r)
                edos[rows.at(r).asUInt64(QStringLiteral("floor_id"))].insert(
                    rows.at(r).asUInt64(QStringLiteral("edo_id")));
        }
    }
    m_relateEdoTree->showEdos(edos);
}

void Sim4D::refreshElementQuantity(const QDate &start, const QDate &end)
{
    m_panels.elementQuantity->setStale();
    m_collector->setDateRange(start, end);
    // The elements are fetched before isChanged() is asked. The flag is cleared once the page has
    // them, so a later call refills the page when the collector has set the flag anew.
    const QVector<Edo *> &elements = m_collector->elements(m_planDates ? 1 : 0);
    if (m_collector->isChanged()) {
        m_panels.elementQuantity->showElements(elements, m_collector->filters());
        m_collector->setChanged(false);
    }
}
