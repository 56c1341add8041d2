#include "ScheduleRollUp.h"

#include "CommonServices.h"

#include <QMap>
#include <QSet>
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
    if (!b.isValid())
        return !a.isValid();
    return !a.isValid() || a <= b;
}

// Merges the record's dates into its parent, then the parent into its own
// parent, up to the root or the first record met twice.
void mergeUpward(QVTRecord record)
{
    QSet<QVTRecord> seen{record};
    for (QVTRecord parent = parentOf(record); !parent.isNull() && !seen.contains(parent);
         record = parent, parent = parentOf(parent)) {
        seen.insert(parent);
        quint64 tag = parent.tag();
        for (const DateField &f : kDateFields) {
            const QString c = record.asString(*f.name);
            if (c.isEmpty())
                continue;
            tag |= f.mark;
            const QString p = parent.asString(*f.name);
            if (p.isEmpty() || (f.earliest ? c < p : p < c))
                parent.setAsString(*f.name, c);
        }
        parent.setTag(tag);
    }
}

// Depth in the tree (0 at a root), counting each record once.
int depth(const QVTRecord &record)
{
    QSet<QVTRecord> seen{record};
    int level = 0;
    for (QVTRecord p = parentOf(record); !p.isNull() && !seen.contains(p); p = parentOf(p)) {
        seen.insert(p);
        ++level;
    }
    return level;
}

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
    QVector<QVTRecord> leaves;
    QVector<QVTRecord> summaries;
    for (int i = 0; i < tasks.count(); ++i) {
        QVTRecord r = tasks.at(i);
        if (r.isLeaf()) {
            leaves.append(r);
        } else {
            for (const DateField &f : kDateFields)
                r.setDataIsNull(*f.name);
            summaries.append(r);
        }
    }
    for (QVTRecord &leaf : leaves) {
        fixLeaf(leaf);
        refreshScheduleStatus(leaf, today);
        mergeUpward(leaf);
    }
    QMap<int, QVector<QVTRecord>> byLevel;
    for (QVTRecord &summary : summaries) {
        byLevel[depth(summary)].append(summary);
        const quint64 tag = summary.tag();
        for (const DateField &f : kDateFields) {
            if (!(tag & f.mark))
                summary.setDataIsNull(*f.name);
        }
        refreshScheduleStatus(summary, today);
    }
    for (auto level = byLevel.end(); level != byLevel.begin();) {
        --level;
        for (QVTRecord &summary : *level) {
            const QVTRecordList children =
                summary.detailRecords(QStringLiteral("schedule"), QStringLiteral("~parent_id"));
            for (int i = 0; i < children.count(); ++i) {
                if (children.at(i).dataIsNull(kEndReal)) {
                    summary.setDataIsNull(kEndReal);
                    refreshScheduleStatus(summary, today);
                    break;
                }
            }
        }
    }
    const QVTRecordList second = table.createRecordList(QStringLiteral("schedule_type=1"));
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
        const QVTFieldSchema schema = table.tableSchema().fieldSchemas().find(field);
        if (!schema.isNull() && schema.fieldKind() == qfkData)
            table.sort(field);
    }
}

} // namespace GlobalUtils
