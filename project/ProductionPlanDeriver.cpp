/*
 * Rebuilds the derived rows of a production plan from its source data: element relations by
 * joining tasks to elements through segments, and task links by parsing predecessor texts.
 * ensure() is the entry point; it runs each half once per plan, clearing the old rows before
 * deriving new ones. The two sets of finished plans live in the single instance, while the
 * callback naming the current plan is kept outside it. Rows are gathered in a list and then
 * removed or appended in one call. Tables come from the current project on each run.
 */
#include "ProductionPlanDeriver.h"

#include "ChangeLogSuspender.h"
#include "MirelProject.h"

#include <EdoManager.h>
#include <QVTFieldSchemas.h>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

ProductionPlanDeriver *s_deriver = nullptr;
// Held apart from the instance, so it stays installed when destory() deletes the deriver.
ProductionPlanDeriver::CurrentPlan s_currentPlan;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// FS, an empty text and unknown types all give 1.
int typeCode(const QString &type)
{
    if (type == "SF")
        return 2;
    if (type == "SS")
        return 3;
    if (type == "FF")
        return 4;
    return 1;
}

} // namespace

ProductionPlanDeriver *ProductionPlanDeriver::instance()
{
    if (!s_deriver)
        s_deriver = new ProductionPlanDeriver;
    return s_deriver;
}

// Pointers obtained from instance() earlier must not be used after this. Clearing the pointer lets
// the next instance() start with empty sets.
void ProductionPlanDeriver::destory()
{
    delete s_deriver;
    s_deriver = nullptr;
}

void ProductionPlanDeriver::setCurrentPlan(CurrentPlan plan)
{
    s_currentPlan = std::move(plan);
}

// The id is recorded before the work starts, so a plan counts as done even when a table was
// missing and nothing was derived; only a forget call or a new instance makes it run again.
// Relations and links are tracked separately because each can be forgotten alone.
void ProductionPlanDeriver::ensure(quint64 categoryId)
{
    ChangeLogSuspender suspended(true);
    if (m_relationsDerived.insert(categoryId).second) {
        // Rows from an earlier derivation may still be in the table, and deriving on top of them
        // would double them.
        clearElementRelations(categoryId);
        deriveElementRelations(categoryId);
    }
    if (m_linksDerived.insert(categoryId).second) {
        clearLinks(categoryId);
        deriveLinks(categoryId);
    }
}

void ProductionPlanDeriver::ensureCurrentPlan()
{
    quint64 categoryId = 0;
    if (s_currentPlan && s_currentPlan(categoryId))
        ensure(categoryId);
}

// For "3,5SS+2 days" the first part gives predecessor 3, type 1 and no delay; the second gives 5,
// type 3 and "+2 days". The pattern is tied to the end of a part but not to its start, so "A12"
// gives 12, while "5FS " with a trailing space gives nothing.
QList<PredecessorLink> ProductionPlanDeriver::parsePredecessors(const QString &text)
{
    // "\\z" is the end of the text, as "$" is in the ECMAScript grammar (no
    // match before a final line break).
    static const QRegularExpression pattern(QStringLiteral("(\\d+)((FS|SF|SS|FF)(\\+\\d+\\s*days?))?\\z"));
    QList<PredecessorLink> links;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        for (auto it = pattern.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            bool ok = false;
            // toInt fails above 2147483647, and the part is then skipped.
            const int row = m.captured(1).toInt(&ok, 10);
            if (!ok)
                continue;
            PredecessorLink link;
            link.predecessor = quint64(qint64(row));
            // A start of -1 marks a group that took no part in the match. Group 3 is the type
            // alone, while group 2 also holds the lag.
            link.connectType = m.capturedStart(3) >= 0 ? typeCode(m.captured(3)) : 1;
            if (m.capturedStart(4) >= 0)
                link.delay = m.captured(4);
            links.append(link);
        }
    }
    return links;
}

void ProductionPlanDeriver::clearElementRelations(quint64 categoryId)
{
    const QVTTable schedule = table("schedule");
    QVTTable edos = table("schedule_edo");
    if (schedule.isNull() || edos.isNull())
        return;
    const QVTRecordList tasks = schedule.createRecordList(QStringLiteral("(schedule_type=1) and (plan_customer_category_id=%1)").arg(categoryId));
    // The relations of all the plan's tasks go in one removal: removing
    // task by task would rebuild the lookup of the relations every time.
    QVTRecordList rows = QVTRecordList::create();
    for (QVTRecord task : tasks) {
        // Resetting to null matters: deriveElementRelations writes 1 only where the field is null.
        task.setIsNull(QStringLiteral("relate_state"));
        for (const QVTRecord &row : task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id")))
            rows.add(row);
    }
    if (!rows.isEmpty())
        edos.model().batchRemoveRecord(rows);
}

namespace {

// A field written by its index, found once; by its name when the table
// lacks it (the write then fails as a write by name does).
struct Column
{
    Column(const QVTFieldSchemas &fields, const QString &fieldName) : index(fields.indexOf(fieldName)), name(fieldName) {}
    void set(QVTRecord &row, quint64 value) const
    {
        index >= 0 ? row.setAsUInt64(index, value) : row.setAsUInt64(name, value);
    }
    void set(QVTRecord &row, int value) const
    {
        index >= 0 ? row.setAsInteger(index, value) : row.setAsInteger(name, value);
    }
    void set(QVTRecord &row, const QString &value) const
    {
        index >= 0 ? row.setAsString(index, value) : row.setAsString(name, value);
    }
    int index;
    QString name;
};

} // namespace

// Joins the plan's tasks to elements by segment, in memory. If task 7 is related to segment 3 by
// two rows and segment 3 holds elements 10 and 11, two rows result, not four. The steps are:
// collect the plan's tasks, sort the elements by segment, reduce the relation rows to distinct
// pairs, then write one row per task and element.
void ProductionPlanDeriver::deriveElementRelations(quint64 categoryId)
{
    const QVTTable segments = table("plan_segment_relation");
    const QVTTable schedule = table("schedule");
    QVTTable edos = table("schedule_edo");
    EdoManager *manager = EdoManager::instance();
    if (segments.isNull() || schedule.isNull() || edos.isNull() || segments.recordCount() == 0 || !manager)
        return;

    // The plan's tasks by id, with whether one of them got relations.
    struct PlanTask
    {
        QVTRecord record;
        bool related = false;
    };
    QHash<quint64, PlanTask> planTasks;
    {
        const QVTFieldSchemas fields = schedule.tableSchema().fieldSchemas();
        const int type = fields.indexOf(QStringLiteral("schedule_type"));
        const int category = fields.indexOf(QStringLiteral("plan_customer_category_id"));
        if (type < 0 || category < 0)
            return;
        // Fields are read by index in a single pass, and the record is kept so that relate_state
        // can be set at the end without another lookup.
        for (int i = 0; i < schedule.recordCount(); ++i) {
            const QVTRecord task = schedule.records(i);
            if (task.asInteger(type) == 1 && task.asUInt64(category) == categoryId)
                planTasks.insert(task.id64(), {task, false});
        }
    }
    if (planTasks.isEmpty())
        return;

    // The elements by segment, as one list sorted by segment and id; an
    // element listed on two floors goes in once.
    struct Member
    {
        quint64 segment;
        quint64 id;
        Edo *edo;
        bool operator<(const Member &o) const
        {
            return segment != o.segment ? segment < o.segment : id != o.id ? id < o.id : std::less<Edo *>()(edo, o.edo);
        }
        bool operator==(const Member &o) const { return segment == o.segment && edo == o.edo; }
    };
    std::vector<Member> bySegment;
    const EdoManager::AllEdos &all = manager->getAllEdo();
    for (const EdoManager::FloorEdos &floor : all) {
        for (Edo *edo : floor) {
            // Segment 0 counts as no segment, so a relation row naming segment 0 finds no
            // elements.
            if (edo && edo->segmentID() != 0)
                bySegment.push_back({edo->segmentID(), edo->edoID(), edo});
        }
    }
    // std::unique drops only neighbours. Sorting by segment, id and then pointer puts repeats of
    // one element side by side, even if different elements share an id.
    std::sort(bySegment.begin(), bySegment.end());
    bySegment.erase(std::unique(bySegment.begin(), bySegment.end()), bySegment.end());

    // The plan's (task, segment) pairs in table order. Two relation rows of
    // one task naming one segment would relate its elements twice and
    // double their quantities: each pair goes in once. An element is in
    // one segment's list only, so a repeated (task, segment) pair is what
    // would repeat (task, element) pairs.
    struct Pair
    {
        quint64 task;
        quint64 segment;
        int order;
    };
    std::vector<Pair> pairs;
    {
        const QVTFieldSchemas fields = segments.tableSchema().fieldSchemas();
        const int taskField = fields.indexOf(QStringLiteral("schedule_id"));
        const int segmentField = fields.indexOf(QStringLiteral("segment_id"));
        if (taskField < 0 || segmentField < 0)
            return;
        pairs.reserve(size_t(segments.recordCount()));
        for (int i = 0; i < segments.recordCount(); ++i) {
            const QVTRecord relation = segments.records(i);
            const quint64 taskId = relation.asUInt64(taskField);
            // The relation table covers more than this plan; rows of other tasks are dropped here,
            // which also guarantees that the later planTasks[pair.task] finds an existing entry.
            if (planTasks.contains(taskId))
                pairs.push_back({taskId, relation.asUInt64(segmentField), i});
        }
    }
    // Order is the last key, so the first table row of each repeated pair survives. For rows 0
    // (7,3), 1 (5,2) and 2 (7,3), sorting gives rows 1, 0, 2; row 2 is dropped as a repeat of row
    // 0, and the second sort restores 0, 1.
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        return a.task != b.task ? a.task < b.task : a.segment != b.segment ? a.segment < b.segment : a.order < b.order;
    });
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const Pair &a, const Pair &b) { return a.task == b.task && a.segment == b.segment; }),
                pairs.end());
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.order < b.order; });

    QVTRecordList rows = QVTRecordList::create();
    const QVTFieldSchemas edoFields = edos.tableSchema().fieldSchemas();
    const Column scheduleColumn(edoFields, QStringLiteral("schedule_id")), edoColumn(edoFields, QStringLiteral("edo_id")),
        floorColumn(edoFields, QStringLiteral("floor_id")), typeColumn(edoFields, QStringLiteral("element_type_id")),
        kindColumn(edoFields, QStringLiteral("edo_type")), nameColumn(edoFields, QStringLiteral("edo_name"));
    for (const Pair &pair : pairs) {
        // The binary search relies on bySegment being sorted by segment first. It lands on the
        // first member of the segment, and the loop below walks on until the segment changes.
        auto it = std::lower_bound(bySegment.cbegin(), bySegment.cend(), pair.segment,
                                   [](const Member &e, quint64 segment) { return e.segment < segment; });
        if (it == bySegment.cend() || it->segment != pair.segment)
            continue;
        // Set only once the segment proves to have elements, so a task whose segments are all
        // empty keeps its state.
        planTasks[pair.task].related = true;
        for (; it != bySegment.cend() && it->segment == pair.segment; ++it) {
            const Edo *edo = it->edo;
            QVTRecord row = edos.newRecord();
            scheduleColumn.set(row, pair.task);
            edoColumn.set(row, edo->edoID());
            floorColumn.set(row, edo->floorID());
            typeColumn.set(row, edo->elementTypeID());
            kindColumn.set(row, edo->isSlice() ? 2 : 1);
            nameColumn.set(row, edo->name());
            rows.add(row);
        }
    }
    if (!rows.isEmpty())
        edos.append(rows);
    const int relateState = schedule.tableSchema().fieldSchemas().indexOf(QStringLiteral("relate_state"));
    // A value already present is left alone; after clearElementRelations the field is null, so
    // related tasks get 1. Without the field, the write goes by name.
    for (PlanTask &task : planTasks) {
        if (!task.related)
            continue;
        if (relateState < 0)
            task.record.setAsInteger(QStringLiteral("relate_state"), 1);
        else if (task.record.dataIsNull(relateState))
            task.record.setAsInteger(relateState, 1);
    }
}

// Rows are found through target_work_id, the successor side, which is where deriveLinks stores
// this plan's tasks. Links in which a task is only the predecessor are not collected through that
// task.
void ProductionPlanDeriver::clearLinks(quint64 categoryId)
{
    const QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_relation");
    if (schedule.isNull() || relations.isNull())
        return;
    const QVTRecordList tasks =
        schedule.createRecordList(QStringLiteral("(schedule_type=1) and (plan_customer_category_id = %1)").arg(categoryId));
    QVTRecordList rows = QVTRecordList::create();
    for (const QVTRecord &task : tasks) {
        for (const QVTRecord &row : task.detailRecords(QStringLiteral("schedule_relation"), QStringLiteral("target_work_id")))
            rows.add(row);
    }
    if (!rows.isEmpty())
        relations.model().batchRemoveRecord(rows);
}

// Predecessor texts name Gantt rows, not ids, so rows are translated through a map. If row 3 has
// id 870 and row 4 has id 900 with the text "3FS+2 days", the new link has ref_work_id 870,
// target_work_id 900, connect_type 1 and delay "+2 days".
void ProductionPlanDeriver::deriveLinks(quint64 categoryId)
{
    const QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_relation");
    if (schedule.isNull() || relations.isNull())
        return;
    // Keyed by gantt_row: when two tasks share a row, the later one replaces the earlier. The
    // map's order also makes links come out by successor row.
    std::map<int, QVTRecord> byRow;
    for (const QVTRecord &task :
         schedule.createRecordList(QStringLiteral("(schedule_type=1) and (plan_customer_category_id = %1)").arg(categoryId)))
        byRow[task.asInteger(QStringLiteral("gantt_row"))] = task;

    QVTRecordList rows = QVTRecordList::create();
    for (const auto &entry : byRow) {
        const QString text = entry.second.asString(QStringLiteral("pre_task"));
        if (text.isEmpty())
            continue;
        for (PredecessorLink link : parsePredecessors(text)) {
            // A number that matches no row of this plan is dropped, so both ends of a link belong
            // to the same plan.
            const auto found = byRow.find(int(qint64(link.predecessor)));
            if (found == byRow.end())
                continue;
            link.predecessor = found->second.id64();
            link.successor = entry.second.id64();
            QVTRecord row = relations.newRecord();
            row.setAsUInt64(QStringLiteral("ref_work_id"), link.predecessor);
            row.setAsUInt64(QStringLiteral("target_work_id"), link.successor);
            row.setAsInteger(QStringLiteral("connect_type"), link.connectType);
            row.setAsString(QStringLiteral("delay"), link.delay);
            rows.add(row);
        }
    }
    if (!rows.isEmpty())
        relations.append(rows);
}
