/*
 * Writes simulations, viewports, transparency rows and animations to the current project's tables
 * and emits signals that carry the id of the row concerned. Creating and copying append the parent
 * row first, because its id is the key of the rows below it. UpdateSimScheme also clamps the
 * animations that have no schedule_id, working on yyyymmdd numbers where the texts allow it and on
 * QDate elsewhere; both ways must give the same result.
 */
#include "Sim4DModuleQVTHandle.h"

#include "RowCopies.h"

#include <ChangeLogBatch.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <QVTDates.h>
#include <QVTFieldSchemas.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>
#include <QVTTableSchema.h>

#include <algorithm>

namespace Sim4DModule {

namespace {

const QString kSimulation = QStringLiteral("simulation");
const QString kViewer = QStringLiteral("simulate_viewer");
const QString kTransSetting = QStringLiteral("simulate_viewer_trans_setting");
const QString kFeatureAnimation = QStringLiteral("feature_animation");
const QString kOrderNo = QStringLiteral("order_no");
const QString kMaxOrderNo = QStringLiteral("max_order_no");

// The lookup runs on each call and nothing is cached here, so the methods follow whatever project
// is current.
QVTTable table(const QString &name)
{
    return MirelProject::instance()->table(name);
}

QDate storedDate(const QVTRecord &record, const QString &field)
{
    // Simulation rows keep their dates as numbers, while animation rows keep them as text; the
    // time of day is dropped here.
    return doubleToDateTime(record.asFloat(field)).date();
}

// An unreadable text orders before every date.
QDate isoDate(const QString &text)
{
    return qvt::isoDayFromText(text);
}

// An invalid date comes before every valid one, and two invalid dates count as equal, so neither
// is before the other.
bool before(const QDate &a, const QDate &b)
{
    if (!a.isValid())
        return b.isValid();
    return b.isValid() && a < b;
}

// Returns a reference to one of its arguments, so the result must be copied while both are alive,
// as fitRange does. The same holds for earlier.
const QDate &later(const QDate &a, const QDate &b)
{
    return before(a, b) ? b : a;
}

const QDate &earlier(const QDate &a, const QDate &b)
{
    return before(b, a) ? b : a;
}

// A date kept as "yyyy-MM-dd" with a year of four digits from 1000 on, as
// yyyymmdd: such numbers order as their dates do, and each date has just
// this one text. 0 for any other text.
template <class Char>
int plainDay(const Char *c, int size)
{
    // The size is tested first, so the fixed positions read here and below lie within the text.
    if (size != 10 || c[4] != '-' || c[7] != '-')
        return 0;
    static const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    int v[8];
    bool digits = true;
    for (int k = 0; k < 8; ++k) {
        // The subtraction is unsigned, so a character below '0' wraps to a huge number and the
        // single test against 9 rejects both sides: '/' gives 4294967295 and ':' gives 10.
        const unsigned digit = unsigned(c[at[k]]) - '0';
        digits &= digit <= 9;
        v[k] = int(digit);
    }
    if (!digits)
        return 0;
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], m = v[4] * 10 + v[5], d = v[6] * 10 + v[7];
    if (y < 1000 || m < 1 || m > 12 || d < 1)
        return 0;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    // 2024-02-29 gives 20240229, but 1900-02-29 gives 0, since 1900 divides by 100 and not by 400.
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0) ? y * 10000 + m * 100 + d : 0;
}

// plainDay of a text cell, without a copy of its text.
int plainDayCell(const QVTRecordRef &ref, int field)
{
    QLatin1String latin1;
    QStringView units;
    switch (ref.textOf(field, &latin1, &units)) {
    case QVTRecordRef::Latin1Text: return plainDay(reinterpret_cast<const uchar *>(latin1.data()), latin1.size());
    case QVTRecordRef::WideText: return plainDay(units.utf16(), int(units.size()));
    case QVTRecordRef::NoText: return 0;
    }
    return 0;
}

} // namespace

Sim4DModuleQVTHandle *Sim4DModuleQVTHandle::instance()
{
    static Sim4DModuleQVTHandle handle;
    return &handle;
}

// The viewport is appended before its transparency rows and its camera, which refer to its id. The
// signal goes out last, when all of them are in their tables.
QVTRecord Sim4DModuleQVTHandle::CreateSimSchemeViewer(quint64 idSimulation, QString name)
{
    QVTTable viewers = table(kViewer);
    QVTRecord viewer = viewers.newRecord();
    viewer.setAsString(QStringLiteral("name"), name);
    viewer.setAsInteger(QStringLiteral("date_type"), 1);
    viewer.setAsUInt64(QStringLiteral("simulation_id"), idSimulation);
    viewers.append(viewer);
    // The number is taken from the appended row itself: a max_order_no of 4 gives order_no 5.
    viewer.setAsInteger(kOrderNo, viewer.asInteger(kMaxOrderNo) + 1);
    const quint64 viewerId = viewer.id64();

    const QVTTable specialties = table(QStringLiteral("specialty"));
    QVTTable trans = table(kTransSetting);
    // Without a specialty table the viewport is still created, just with no transparency rows.
    for (int i = 0; !specialties.isNull() && i < specialties.recordCount(); ++i) {
        const QVTRecord specialty = specialties.records(i);
        if (skipsSpecialty(specialty.id64()))
            continue;
        QVTRecord row = trans.newRecord();
        row.setAsUInt64(QStringLiteral("simulate_viewer_id"), viewerId);
        row.setAsUInt64(QStringLiteral("specialty_id"), specialty.id64());
        row.setAsString(QStringLiteral("specialty_name"), specialty.asString(QStringLiteral("name")));
        row.setAsInteger(QStringLiteral("transparency"), 0);
        trans.append(row);
    }

    QVTTable animations = table(kFeatureAnimation);
    QVTRecord camera = animations.newRecord();
    camera.setAsUInt64(QStringLiteral("simulate_viewer_id"), viewerId);
    camera.setAsInteger(QStringLiteral("feature_type"), 6);
    camera.setAsString(QStringLiteral("name"), QStringLiteral("相机动画"));
    animations.append(camera);
    camera.setAsInteger(kOrderNo, camera.asInteger(kMaxOrderNo) + 1);

    emit sigSimViewerAdd(viewerId);
    return viewer;
}

QVTRecord Sim4DModuleQVTHandle::CreateSimScheme(const QString &sName, const int &nPlaySpan, const QDate &dateStart,
                                                const QDate &dateEnd)
{
    QVTTable simulations = table(kSimulation);
    QVTRecord row = simulations.newRecord();
    row.setAsString(QStringLiteral("name"), sName);
    row.setAsInteger(QStringLiteral("play_span"), nPlaySpan);
    row.setAsFloat(QStringLiteral("start_date"), dateToInt(dateStart));
    row.setAsFloat(QStringLiteral("end_date"), dateToInt(dateEnd));
    simulations.append(row);
    row.setAsInteger(kOrderNo, row.asInteger(kMaxOrderNo) + 1);
    // This emits sigSimViewerAdd before sigSimulationAdd below, so a slot for the viewport cannot
    // count on having heard of its simulation.
    CreateSimSchemeViewer(row.id64(), QStringLiteral("主视口"));
    emit sigSimulationAdd(row.id64());
    return row;
}

QVTRecord Sim4DModuleQVTHandle::CopySimSchemeViewer(quint64 idViewerSrc, quint64 idSimulationNew)
{
    return copyViewer(idViewerSrc, idSimulationNew, true);
}

// Clones the viewport, then its transparency rows and its animation tree under the new id. With
// sortAnimations false the caller has to sort the animation table once it has made its last copy.
QVTRecord Sim4DModuleQVTHandle::copyViewer(quint64 idViewerSrc, quint64 idSimulationNew, bool sortAnimations)
{
    QVTTable viewers = table(kViewer);
    const QVTRecord source = viewers.isNull() ? QVTRecord() : viewers.findByID64(idViewerSrc);
    if (source.isNull())
        return QVTRecord();
    QVTRecord copy = cloneRecord(source);
    // The copy is not in the table yet, so max_order_no is read from the source, which is.
    copy.setAsInteger(kOrderNo, source.asInteger(kMaxOrderNo) + 1);
    copy.setAsUInt64(QStringLiteral("simulation_id"), idSimulationNew);
    viewers.append(copy);
    copyRowsByKey(table(kTransSetting), QStringLiteral("simulate_viewer_id"), idViewerSrc, copy.id64());
    QVTTable animations = table(kFeatureAnimation);
    copyTreeRowsByKey(animations, QStringLiteral("simulate_viewer_id"), idViewerSrc, copy.id64());
    if (sortAnimations)
        animations.sort(kOrderNo);
    emit sigSimViewerAdd(copy.id64());
    return copy;
}

QVTRecord Sim4DModuleQVTHandle::CopySimScheme(quint64 idSimulationSrc, QString name)
{
    QVTTable simulations = table(kSimulation);
    const QVTRecord source = simulations.isNull() ? QVTRecord() : simulations.findByID64(idSimulationSrc);
    if (source.isNull())
        return QVTRecord();
    // A new record is filled field by field instead of using cloneRecord, so only the play span
    // and the two dates are taken over from the source.
    QVTRecord row = simulations.newRecord();
    row.setAsString(QStringLiteral("name"), name);
    row.setAsInteger(QStringLiteral("play_span"), source.asInteger(QStringLiteral("play_span")));
    row.setAsFloat(QStringLiteral("start_date"), source.asFloat(QStringLiteral("start_date")));
    row.setAsFloat(QStringLiteral("end_date"), source.asFloat(QStringLiteral("end_date")));
    simulations.append(row);
    row.setAsInteger(kOrderNo, row.asInteger(kMaxOrderNo) + 1);
    // The filter names the source's id while each copy carries the new one, so the loop does not
    // pick up its own copies.
    const QVTRecordList viewers =
        table(kViewer).createRecordList(QStringLiteral("simulation_id = %1").arg(QVTFilterText::number(idSimulationSrc)));
    // One sort of the animations after all viewports, not one per viewport:
    // the table ends in the same order.
    for (const QVTRecord &viewer : viewers)
        copyViewer(viewer.id64(), row.id64(), false);
    // By now sigSimViewerAdd has gone out for each copied viewport, ahead of this sort and of
    // sigSimulationAdd.
    if (!viewers.isEmpty())
        table(kFeatureAnimation).sort(kOrderNo);
    emit sigSimulationAdd(row.id64());
    return row;
}

// The first two steps cut the row's range to the bounds; the last two pull a range that lies
// wholly outside onto the nearer bound. With bounds 10 to 20 March, 5 to 15 becomes 10 to 15, 25
// to 28 becomes 20 to 20, and 1 to 5 becomes 10 to 10. An invalid row date, at either end, becomes
// start.
void Sim4DModuleQVTHandle::fitRange(const QDate &start, const QDate &end, QDate &rowStart, QDate &rowEnd)
{
    QDate s = later(rowStart, start);
    QDate e = earlier(rowEnd, end);
    s = earlier(s, end);
    e = later(e, start);
    rowStart = s;
    rowEnd = e;
}

void Sim4DModuleQVTHandle::UpdateSimScheme(quint64 idSimulation, QString sName, int nPlaySpan, QDate dateStart,
                                           QDate dateEnd)
{
    const QVTTable simulations = table(kSimulation);
    QVTRecord row = simulations.isNull() ? QVTRecord() : simulations.findByID64(idSimulation);
    if (row.isNull())
        return;
    // A call that changes none of the four values ends here, without a signal and without
    // refitting the animations.
    if (row.asString(QStringLiteral("name")) == sName && storedDate(row, QStringLiteral("start_date")) == dateStart
        && storedDate(row, QStringLiteral("end_date")) == dateEnd && row.asInteger(QStringLiteral("play_span")) == nPlaySpan)
        return;
    row.setAsString(QStringLiteral("name"), sName);
    row.setAsFloat(QStringLiteral("start_date"), dateToInt(dateStart));
    row.setAsFloat(QStringLiteral("end_date"), dateToInt(dateEnd));
    row.setAsInteger(QStringLiteral("play_span"), nPlaySpan);
    // Emitted when the simulation row is written but the animations are not yet fitted; a slot
    // that runs at once still reads their old dates. The returns below do not hold the signal
    // back.
    emit sigSimulationUpdate(idSimulation);

    const QVTTable animationTable = table(kFeatureAnimation);
    if (animationTable.isNull())
        return;
    // Field positions once: 20,000 animations are common.
    const QVTFieldSchemas fields = animationTable.tableSchema().fieldSchemas();
    const int startField = fields.indexOf(QStringLiteral("start_date"));
    const int endField = fields.indexOf(QStringLiteral("end_date"));
    const int scheduleField = fields.indexOf(QStringLiteral("schedule_id"));
    if (startField < 0 || endField < 0 || scheduleField < 0)
        return;
    const QVTRecordList viewers = row.detailRecords(kViewer, QStringLiteral("~simulation_id"));
    const QString startDay = qvt::isoDayText(dateStart);
    const QString endDay = qvt::isoDayText(dateEnd);
    const int startKey = plainDay(startDay.utf16(), startDay.size());
    const int endKey = plainDay(endDay.utf16(), endDay.size());
    // The bounds pass the same test as the cells. A bound before the year 1000 gives 0 and sends
    // every row through the QDate path.
    const bool plainBounds = startKey && endKey;
    // The log rows of the animations join the log together.
    ChangeLogBatch batch;
    for (const QVTRecord &viewer : viewers) {
        const QVTRecordList animations = viewer.detailRecords(kFeatureAnimation, QStringLiteral("~simulate_viewer_id"));
        for (QVTRecord animation : animations) {
            if (!animation.dataIsNull(scheduleField))
                continue;
            // Plain day texts are fitted by their numbers; a changed one
            // becomes the text of a bound.
            const QVTRecordRef ref = animation.ref();
            const int oldStartDay = plainBounds ? plainDayCell(ref, startField) : 0;
            // A 0 is handed on from step to step, so oldEndDay is non-zero only when both bounds
            // and both cells are plain.
            const int oldEndDay = oldStartDay ? plainDayCell(ref, endField) : 0;
            if (oldEndDay) {
                // This is the clamp of fitRange on numbers and has to stay in step with it. With
                // bounds 20240310 and 20240320, a row from 20240325 to 20240328 gets 20240320 for
                // both ends.
                const int s = std::min(std::max(oldStartDay, startKey), endKey);
                const int e = std::max(std::min(oldEndDay, endKey), startKey);
                if (s != oldStartDay)
                    animation.setAsString(startField, s == startKey ? startDay : endDay);
                if (e != oldEndDay)
                    animation.setAsString(endField, e == startKey ? startDay : endDay);
                continue;
            }
            // Reached when a bound or one of the row's texts is not plain. An unreadable text
            // gives an invalid date, which fitRange replaces with the start bound.
            const QDate oldStart = isoDate(animation.asString(startField));
            const QDate oldEnd = isoDate(animation.asString(endField));
            QDate newStart = oldStart;
            QDate newEnd = oldEnd;
            fitRange(dateStart, dateEnd, newStart, newEnd);
            // Dates are compared, not texts, so a readable date inside the range keeps the
            // spelling it has.
            if (newStart != oldStart)
                animation.setAsString(startField, qvt::isoDayText(newStart));
            if (newEnd != oldEnd)
                animation.setAsString(endField, qvt::isoDayText(newEnd));
        }
    }
}

void Sim4DModuleQVTHandle::DeleteSimScheme(quint64 idSimulation)
{
    QVTTable simulations = table(kSimulation);
    const QVTRecord row = simulations.isNull() ? QVTRecord() : simulations.findByID64(idSimulation);
    if (!row.isNull())
        simulations.remove(row);
    // Goes out even when no row had this id, whereas DeleteSimViewer stays silent for an unknown
    // one.
    emit sigSimulationDel(idSimulation);
}

void Sim4DModuleQVTHandle::DeleteSimViewer(quint64 idViewer)
{
    QVTTable viewers = table(kViewer);
    const QVTRecord row = viewers.isNull() ? QVTRecord() : viewers.findByID64(idViewer);
    if (row.isNull())
        return;
    viewers.remove(row);
    // The row has already been removed, so a slot can use the id only to match what it holds
    // itself.
    emit sigSimViewerDel(idViewer);
}

} // namespace Sim4DModule
