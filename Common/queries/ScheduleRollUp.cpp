/*
 * Rolls dates up the parent_id tree of the schedule table and derives the status of its tasks.
 * Leaves have their dates ordered and completed first; then records are merged into their parents
 * from the deepest up, so a summary ends with the earliest start and latest end below it. TaskTree
 * reads the tree once and hands out places, the indexes that the flag vectors of the roll-up
 * share. Which date columns got a value from below is kept as bits in the record's tag. A separate
 * helper sorts tables by their order column.
 */
#include "ScheduleRollUp.h"

#include "CommonServices.h"

#include <QHash>
#include <QVTField.h>
#include <QVTTable.h>
#include <QVTTypes.h>

namespace GlobalUtils {

namespace {

const QString kParent = QStringLiteral("parent_id");
const QString kStatus = QStringLiteral("schedule_status_dict_id");
const QString kStartPlan = QStringLiteral("start_date_plan");
const QString kEndPlan = QStringLiteral("end_date_plan");
const QString kStartReal = QStringLiteral("start_date_real");
const QString kEndReal = QStringLiteral("end_date_real");
const QString kStartExpect = QStringLiteral("start_date_expect");
const QString kEndExpect = QStringLiteral("end_date_expect");

// How one date column is merged: the smaller text wins if earliest is set, else the larger. mark
// is the column's own bit in the record tag, so the marks must stay distinct powers of two.
struct DateField
{
    const QString *name;
    bool earliest;
    quint64 mark;
};

const DateField kDateFields[] = {
    {&kStartPlan, true, 2},    {&kEndPlan, false, 4},     {&kStartReal, true, 8},
    {&kEndReal, false, 16},    {&kStartExpect, true, 32}, {&kEndExpect, false, 64},
};

QVTRecord parentOf(const QVTRecord &record)
{
    const QVTField field = record.fieldByName(kParent);
    return field.isNull() ? QVTRecord() : field.masterRecord();
}

// Empty text writes null.
void setText(QVTRecord &record, const QString &field, const QString &text)
{
    if (text.isEmpty())
        record.setDataIsNull(field);
    else
        record.setAsString(field, text);
}

QDate isoDate(const QVTRecord &record, const QString &field)
{
    return QDate::fromString(record.asString(field), Qt::ISODate);
}

// a <= b, where an invalid date is earlier than every valid one.
bool notLater(const QDate &a, const QDate &b)
{
    // Without b only a missing a passes, so a real end with no planned end counts as late and
    // gives status 6.
    if (!b.isValid())
        return !a.isValid();
    return !a.isValid() || a <= b;
}

// Merges the record's dates into its parent only; run from the deepest
// records up, every parent has its whole sub-tree when it is merged on.
void mergeIntoParent(const QVTRecord &record, QVTRecord parent)
{
    quint64 tag = parent.tag();
    for (const DateField &f : kDateFields) {
        const QString c = record.asString(*f.name);
        if (c.isEmpty())
            continue;
        // Set even when the parent keeps its own better date: the mark says that a record below
        // supplied this column, which decides later whether a summary's column survives.
        tag |= f.mark;
        const QString p = parent.asString(*f.name);
        // ISO text sorts like the dates it spells: a child's start 2024-03-05 replaces 2024-03-10,
        // while its end 2024-03-05 does not.
        if (p.isEmpty() || (f.earliest ? c < p : p < c))
            parent.setAsString(*f.name, c);
    }
    parent.setTag(tag);
}

// The tasks and every record above them, each once, with its parent's place
// and its depth (0 at a root), read in one walk per record. The records of
// a cycle of parents are all roots of depth 0 and form one circle: what
// reaches one of them reaches every one, as a walk up would carry it round.
class TaskTree
{
public:
    // Task i of the list is at place i.
    explicit TaskTree(const QVTRecordList &tasks)
    {
        const int n = tasks.count();
        m_place.reserve(n);
        m_records.reserve(n);
        m_parent.reserve(n);
        m_depth.reserve(n);
        for (int i = 0; i < n; ++i)
            placeOf(tasks.at(i));
        QVector<int> walk;
        for (int i = 0; i < n; ++i) {
            int at = i;
            walk.clear();
            // Climbs until a root, a record of known depth or one on this same walk. With A under
            // B, B under C and C under B, the walk A, B, C meets B again: B and C become a circle
            // at depth 0, the walk is cut back to A, and A gets depth 1.
            while (m_depth[at] == kUnread) {
                m_depth[at] = kOnWalk;
                walk.append(at);
                const QVTRecord parent = parentOf(m_records[at]);
                if (parent.isNull())
                    break;
                // placeOf can append and so grow the vectors; the loop therefore holds indexes,
                // not references into them.
                const int up = placeOf(parent);
                if (m_depth[up] == kOnWalk) {
                    const int from = walk.lastIndexOf(up);
                    m_circles.append(walk.mid(from));
                    for (int k = from; k < walk.size(); ++k) {
                        m_depth[walk[k]] = 0;
                        m_parent[walk[k]] = -1;
                    }
                    walk.resize(from);
                    break;
                }
                m_parent[at] = up;
                at = up;
            }
            // From the top of the walk down, so that a parent's depth is known before its child's
            // is derived.
            for (int k = walk.size() - 1; k >= 0; --k) {
                const int n = walk[k];
                m_depth[n] = m_parent[n] < 0 ? 0 : m_depth[m_parent[n]] + 1;
                m_deepest = qMax(m_deepest, m_depth[n]);
            }
        }
    }

    // Places, deepest records first.
    QVector<int> deepestFirst() const
    {
        // A counting sort: a depth's count goes one slot further on, and the running sums turn
        // counts into first positions. Depths 2, 0, 1 give the sums 0, 1, 2, 3 and the order 0, 2,
        // 1; records of equal depth stay in place order.
        QVector<int> start(m_deepest + 2, 0);
        for (const int d : m_depth)
            ++start[m_deepest - d + 1];
        for (int d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        QVector<int> order(m_records.size());
        for (int n = 0; n < m_records.size(); ++n)
            order[start[m_deepest - m_depth[n]]++] = n;
        return order;
    }

    const QVector<QVector<int>> &circles() const { return m_circles; }
    QVTRecord &record(int place) { return m_records[place]; }
    int parent(int place) const { return m_parent[place]; }

private:
    // Gives a known id its existing place, else appends to all the arrays at once so that they
    // stay parallel. Parents missing from the task list thus land behind the tasks.
    int placeOf(const QVTRecord &record)
    {
        const auto found = m_place.constFind(record.id64());
        if (found != m_place.constEnd())
            return found.value();
        const int place = m_records.size();
        m_place.insert(record.id64(), place);
        m_records.append(record);
        m_parent.append(-1);
        m_depth.append(kUnread);
        return place;
    }

    static constexpr int kUnread = -1;
    static constexpr int kOnWalk = -2;
    // By id: every record of the tree is one of table "schedule".
    QHash<quint64, int> m_place;
    QVector<QVTRecord> m_records;
    QVector<int> m_parent;
    QVector<int> m_depth;
    QVector<QVector<int>> m_circles;
    int m_deepest = 0;
};

// Pulls an end that lies before its start up to the start, then sets the expected dates: the real
// start, else the planned one; the real end, else the expected start plus the planned length.
// Planned 2024-03-01 to 2024-03-05 and really started on 2024-03-03 gives an expected end of
// 2024-03-07.
void fixLeaf(QVTRecord &leaf)
{
    const QString sp = leaf.asString(kStartPlan);
    QString ep = leaf.asString(kEndPlan);
    const QString sr = leaf.asString(kStartReal);
    QString er = leaf.asString(kEndReal);
    if (!ep.isEmpty() && ep < sp) {
        ep = sp;
        leaf.setAsString(kEndPlan, ep);
    }
    if (!er.isEmpty() && er < sr) {
        er = sr;
        leaf.setAsString(kEndReal, er);
    }
    const QString startExpect = sr.isEmpty() ? sp : sr;
    setText(leaf, kStartExpect, startExpect);
    if (er.isEmpty()) {
        const QDate planStart = QDate::fromString(sp, Qt::ISODate);
        const QDate planEnd = QDate::fromString(ep, Qt::ISODate);
        // Without both planned dates there is no length, and the stored expected end stays as it
        // was.
        if (planStart.isValid() && planEnd.isValid()) {
            const QDate start = QDate::fromString(startExpect, Qt::ISODate);
            setText(leaf, kEndExpect,
                    start.addDays(planStart.daysTo(planEnd)).toString(QStringLiteral("yyyy-MM-dd")));
        }
    } else {
        leaf.setAsString(kEndExpect, er);
    }
    // Only two dates can be out of order; a missing end is left alone.
    const QString s = leaf.asString(kStartExpect);
    const QString e = leaf.asString(kEndExpect);
    if (!s.isEmpty() && !e.isEmpty() && e < s) {
        // With a real start the end moves, without one the start does: planned start 2024-03-10
        // and real end 2024-03-08 give an expected start of 2024-03-08.
        if (leaf.dataIsNull(kStartReal))
            leaf.setAsString(kStartExpect, e);
        else
            leaf.setAsString(kEndExpect, s);
    }
}

} // namespace

void refreshScheduleStatus(QVTRecord record)
{
    refreshScheduleStatus(record, QDate::currentDate());
}

// A real end decides between 5 and 6, a real start between 4, 2 and 3, and status 1 needs both
// planned dates. Overdue is tested before the start is judged, so a task begun on time turns 4
// once today passes the planned end; a started task without a planned end gets 4 too.
void refreshScheduleStatus(QVTRecord record, const QDate &today)
{
    if (record.isNull())
        return;
    const QDate startPlan = isoDate(record, kStartPlan);
    const QDate endPlan = isoDate(record, kEndPlan);
    const QDate startReal = isoDate(record, kStartReal);
    const QDate endReal = isoDate(record, kEndReal);
    int status = 0;
    if (endReal.isValid())
        status = notLater(endReal, endPlan) ? 5 : 6;
    else if (startReal.isValid())
        status = !notLater(today, endPlan) ? 4 : (notLater(startReal, startPlan) ? 2 : 3);
    else if (startPlan.isValid() && endPlan.isValid())
        status = 1;
    if (status == 0)
        record.setDataIsNull(kStatus);
    else
        record.setAsInteger(kStatus, status);
}

void rollUpScheduleDates(QVTTable table)
{
    rollUpScheduleDates(table, QDate::currentDate());
}

void rollUpScheduleDates(QVTTable table, const QDate &today)
{
    if (table.isNull() || table.name() != QLatin1String("schedule"))
        return;
    const QVTRecordList tasks = table.createRecordList(QStringLiteral("schedule_type=0"));
    TaskTree tree(tasks);
    const QVector<int> order = tree.deepestFirst();
    // Only the dates of leaves go up: a record carries on what it holds
    // once a leaf below it has been merged into it.
    QVector<bool> carries(order.size(), false);
    QVector<bool> isSummary(order.size(), false);
    QVector<QVTRecord> summaries;
    for (int i = 0; i < tasks.count(); ++i) {
        QVTRecord &r = tree.record(i);
        if (r.isLeaf()) {
            carries[i] = true;
        } else {
            // Cleared before merging: an old earliest start or latest end would otherwise outlast
            // the leaf that caused it.
            for (const DateField &f : kDateFields)
                r.setDataIsNull(*f.name);
            isSummary[i] = true;
            summaries.append(r);
        }
    }
    // Has to precede the merging, which carries the expected dates set here upwards.
    for (int i = 0; i < tasks.count(); ++i) {
        if (carries[i]) {
            fixLeaf(tree.record(i));
            refreshScheduleStatus(tree.record(i), today);
        }
    }
    for (const int n : order) {
        const int up = tree.parent(n);
        if (up >= 0 && carries[n]) {
            mergeIntoParent(tree.record(n), tree.record(up));
            carries[up] = true;
        }
    }
    // A circle of parents: its first record gathers what reached any, then
    // hands it to the others.
    for (const QVector<int> &circle : tree.circles()) {
        const int first = circle.first();
        for (const int n : circle) {
            if (n != first && carries[n]) {
                mergeIntoParent(tree.record(n), tree.record(first));
                carries[first] = true;
            }
        }
        for (const int n : circle) {
            if (n != first && carries[first])
                mergeIntoParent(tree.record(first), tree.record(n));
        }
    }
    for (QVTRecord &summary : summaries) {
        const quint64 tag = summary.tag();
        // A column without its mark got nothing from below and is nulled, so a summary of tasks
        // that have not begun shows no real start.
        for (const DateField &f : kDateFields) {
            if (!(tag & f.mark))
                summary.setDataIsNull(*f.name);
        }
        refreshScheduleStatus(summary, today);
    }
    // An open sub-task keeps its summary open, from the deepest summaries up.
    for (const int n : order) {
        if (!isSummary[n])
            continue;
        QVTRecord &summary = tree.record(n);
        const QVTRecordList children =
            summary.detailRecords(QStringLiteral("schedule"), QStringLiteral("~parent_id"));
        for (int i = 0; i < children.count(); ++i) {
            // The merge kept the latest real end of the finished sub-tasks; with another one still
            // open that date must go, or the status would read finished. The summary then counts
            // as open for its own parent, which comes later in the order.
            if (children.at(i).dataIsNull(kEndReal)) {
                summary.setDataIsNull(kEndReal);
                refreshScheduleStatus(summary, today);
                break;
            }
        }
    }
    const QVTRecordList second = table.createRecordList(QStringLiteral("schedule_type=1"));
    // Held in a named variable to the end of the function, so that it spans the status writes
    // below; a temporary would be released at once.
    const std::shared_ptr<void> suspended = CommonServices::suspendChangeLog(true);
    for (int i = 0; i < second.count(); ++i)
        refreshScheduleStatus(second.at(i), today);
}

void sortTablesByOrderField(const QVector<QString> &tableNames)
{
    static const QStringList skipped = {
        QStringLiteral("control_point"),
        QStringLiteral("control_point_group"),
        QStringLiteral("matter_track_detail_procedure"),
        QStringLiteral("control_point_item"),
        QStringLiteral("matter_track_control_point_attachment"),
        QStringLiteral("control_point_item_option"),
        QStringLiteral("craft_description"),
        QStringLiteral("craft_description_attachment"),
    };
    for (const QString &name : tableNames) {
        if (skipped.contains(name))
            continue;
        QVTTable table = CommonServices::table(name);
        if (table.isNull())
            continue;
        const QString field =
            name == QLatin1String("schedule") ? QStringLiteral("gantt_row") : QStringLiteral("order_no");
        // A table without the column, or where it is of another kind than qfkData, keeps its
        // order.
        const QVTFieldSchema schema = table.tableSchema().fieldSchemas().find(field);
        if (!schema.isNull() && schema.fieldKind() == qfkData)
            table.sort(field);
    }
}

} // namespace GlobalUtils
