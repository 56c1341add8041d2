/*
 * Follows the link records from schedule tasks to their elements and gathers the segments those
 * elements belong to. Both collect functions find the link fields by name, then let
 * forEachLinkedEdo() walk the tasks and call back per element found. The other two functions work
 * on one element: one splits it into shares per segment, the other tests it against a map of
 * element and segment ids. Results are added to the caller's containers, which are not cleared
 * first.
 */
#include "EdoQueries.h"

#include "CommonServices.h"

#include <Edo.h>
#include <EdoManager.h>
#include <ProgressBar.h>
#include <QVTField.h>
#include <QVTFilterRecordEvent.h>
#include <QVTTable.h>

#include <QApplication>

#include <cmath>
#include <functional>
#include <memory>

namespace GlobalUtils {

namespace {

// Elements of placed 3D-max models.
constexpr int kMax3dElementType = 50000;

// Where the link records keep the element and its floor.
struct LinkFields
{
    // -1 stands for a missing field; the callers stop unless both fields were found.
    int edo = -1;
    int floor = -1;
    bool valid() const { return edo >= 0 && floor >= 0; }
};

LinkFields linkFields()
{
    LinkFields f;
    const QVTTable links = CommonServices::table(QStringLiteral("schedule_edo"));
    if (links.isNull())
        return f;
    const QVTFieldSchemas fields = links.tableSchema().fieldSchemas();
    f.edo = fields.indexOf(QStringLiteral("edo_id"));
    f.floor = fields.indexOf(QStringLiteral("floor_id"));
    return f;
}

// Null when there is no element manager; the lookup needs the floor id as well as the element id.
Edo *linkedEdo(const QVTRecord &link, const LinkFields &f)
{
    const EdoManager *manager = EdoManager::instance();
    return manager ? manager->getEdo(link.asUInt64(f.floor), link.asUInt64(f.edo)) : nullptr;
}

// Calls visit(link, element) for every link of the tasks that are not
// skipped and whose element exists; before(i) runs before task i.
void forEachLinkedEdo(const QVTRecordList &tasks, const LinkFields &f, const std::function<void(int)> &before,
                      const std::function<void(const QVTRecord &, Edo *)> &visit)
{
    for (int i = 0; i < tasks.count(); ++i) {
        // Runs for skipped tasks too, so a progress display still reaches the full task count.
        if (before)
            before(i);
        const QVTRecord task = tasks.at(i);
        if (isSkippedTask(task))
            continue;
        const QVTRecordList links = task.detailRecords(QStringLiteral("schedule_edo"), QString(), false);
        for (int k = 0; k < links.count(); ++k) {
            if (Edo *edo = linkedEdo(links.at(k), f))
                visit(links.at(k), edo);
        }
    }
}

// The progress window, only where widgets can be shown; it goes with the
// returned pointer.
std::unique_ptr<ProgressBar> openProgress(int tasks)
{
    // A console program has a QCoreApplication or none at all, and creating a widget there would
    // abort it. Callers must accept the null result.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    auto bar = std::make_unique<ProgressBar>(nullptr, 0, 100);
    bar->SetMaxRange(tasks);
    bar->UpdatePrompt(QStringLiteral("准备数据..."));
    bar->UpdateProgress(1);
    bar->ShowImmediately();
    return bar;
}

void addShare(SegmentShareMap &shares, quint64 segment, float share)
{
    shares.insert(segment, qMakePair(segmentFullNameById(segment), share));
}

} // namespace

void collectEdosInDateRange(EdoList &edos, EdoSegmentMap &edoSegments, QVTRecordList &links,
                            const QDate &start, const QDate &end, bool plan)
{
    if (start.isNull() || end.isNull())
        return;
    const QVTTable schedule = CommonServices::table(QStringLiteral("schedule"));
    const LinkFields fields = linkFields();
    if (schedule.isNull() || !fields.valid())
        return;
    const QVTRecordList tasks =
        schedule.createRecordList(scheduleWindowFilter(start, end, plan), QVTFilterRecordEvent());
    const std::unique_ptr<ProgressBar> progress = openProgress(tasks.count());
    // Task 0 reports step 1 and the last task reports the full count, which is the range set in
    // openProgress().
    const auto step = [&progress](int i) {
        if (progress)
            progress->UpdateProgress(i + 1);
    };
    forEachLinkedEdo(tasks, fields, step, [&](const QVTRecord &link, Edo *edo) {
        // Returning here leaves out the link record as well as the element.
        if (edo->elementTypeID() == kMax3dElementType)
            return;
        edos.append(edo);
        const QHash<EDOID, Edo *> &slices = edo->getSliceEdos();
        // Each slice is recorded under its own id; a null slice gets segment 0.
        for (auto it = slices.cbegin(); it != slices.cend(); ++it)
            edoSegments.insert(it.key(), it.value() ? it.value()->getSegmentId() : 0);
        // An element without slices stands for itself, under the id in the link record, but only
        // if it has a segment.
        if (slices.isEmpty() && edo->getSegmentId() != 0)
            edoSegments.insert(link.asUInt64(fields.edo), edo->getSegmentId());
        links.add(link);
    });
}

void collectEdosOfTasks(QVTRecordList tasks, EdoList &edos, EdoSegmentMap &edoSegments)
{
    if (tasks.isEmpty())
        return;
    const LinkFields fields = linkFields();
    if (!fields.valid())
        return;
    // Unlike the date range version, this one neither looks at slices nor leaves out 3D-max
    // models, and it records segment 0 as well.
    forEachLinkedEdo(tasks, fields, nullptr, [&](const QVTRecord &link, Edo *edo) {
        edos.append(edo);
        edoSegments.insert(link.asUInt64(fields.edo), edo->getSegmentId());
    });
}

void addEdoSegmentShares(const Edo *edo, SegmentShareMap &shares)
{
    if (!edo)
        return;
    // A slice reports its own percentage only; no remainder is added for it.
    if (edo->isSlice()) {
        addShare(shares, edo->getSegmentId(), edo->getPercent());
        return;
    }
    float rest = 1.0f;
    const QHash<EDOID, Edo *> &slices = edo->getSliceEdos();
    if (!slices.isEmpty()) {
        // Slices of 0.25 and 0.5 in segments leave 0.25 for key 0. A slice without a segment is
        // not summed, so its part ends up in that remainder. Sums above 1 leave 0.
        float sum = 0.0f;
        for (const Edo *slice : slices) {
            if (!slice || slice->getSegmentId() == 0)
                continue;
            addShare(shares, slice->getSegmentId(), slice->getPercent());
            sum += slice->getPercent();
        }
        rest = sum > 1.0f ? 0.0f : 1.0f - sum;
    } else {
        // An element without slices takes the segment of its parent when it has one, and counts
        // there in full.
        const Edo *whole = edo->getParent() ? edo->getParent() : edo;
        if (whole->getSegmentId() != 0) {
            addShare(shares, whole->getSegmentId(), 1.0f);
            rest = 0.0f;
        }
    }
    // ceil() lifts any positive remainder to at least 1, so the entry under 0 is left out only
    // when nothing remains.
    if (std::ceil(rest) > 0.0f)
        shares.insert(0, qMakePair(QString(), rest));
}

bool edoInScheduleSegment(const SegmentFilterMap *filter, const Edo *edo, quint64 segmentId)
{
    if (!filter || !edo)
        return true;
    // The cast is unchecked: whoever fills the filter must store a pointer to an EdoSegmentMap
    // under this key, and it must still be alive.
    const auto *map = static_cast<const EdoSegmentMap *>(filter->value(QStringLiteral("ScheduleSegment")));
    if (!map)
        return true;
    // One element can be listed with several segments, one for each match.
    const QList<quint64> segments = map->values(edo->edoID());
    return segments.isEmpty() || segments.contains(segmentId);
}

} // namespace GlobalUtils
