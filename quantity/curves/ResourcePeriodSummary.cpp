/*
 * Turns dated quantity rows into totals per period and then into drawable plan and real series.
 * The text builders assemble one grouped statement per date type, its real half derived from the
 * plan half by swapping field names. Each rebuild function pads its usage table with zero rows,
 * runs that statement and merges the result into a summary table; the series functions read the
 * tables afterwards, so a rebuild has to come first. Budget running totals are written during the
 * rebuild, model ones only when modelResourceSeries walks its table. Kind 1 is plan and 2 is real
 * throughout.
 */
#include "ResourcePeriodSummary.h"

#include <BillScopeLookups.h>

#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>
#include <QStringList>
#include <QVTDates.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

namespace curves {

// These texts are compared with the EDO values of the usage rows and also serve as series names,
// so changing one breaks the match. The extern declarations in the header give the constants
// external linkage.
const char *const kConcreteMaterial = "混凝土";
const char *const kRebarMaterial = "钢筋";

namespace {

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

QString clauses(const QStringList &parts)
{
    return parts.join(QStringLiteral("\t\t"));
}

// The plan form of one statement; the real form swaps the date fields.
QString planStatement(bool model, int dateType)
{
    // The key columns differ by source, and the group by clause below must name the same ones.
    const QStringList key = model ? QStringList{QStringLiteral("EDO,"), QStringLiteral("Unit,")}
                                  : QStringList{QStringLiteral("DimensionID,")};
    const QString from = model ? QStringLiteral("from ScheduleEDORes") : QStringLiteral("from ScheduleBQRes");
    const QString groupKey = model ? QStringLiteral("EDO, Unit,") : QStringLiteral("DimensionID,");
    QStringList s{QStringLiteral("select 1 as Type,")};
    s << key;
    // Date type 3 is the day, 2 the week and anything else the month. The day order packs the date
    // into one number: 15 March 2024 gives 20240315.
    if (dateType == 3) {
        s << QStringLiteral("~ScheduleInfoID.PDate as Date,") << QStringLiteral("~ScheduleInfoID.PYear as Year,")
          << QStringLiteral("~ScheduleInfoID.PMonth as Month,") << QStringLiteral("~ScheduleInfoID.PDay as Day,")
          << QStringLiteral("AsString(~ScheduleInfoID.PDate) as NodeText,") << QStringLiteral("Sum(Quantity) as value,")
          << QStringLiteral(
                 "(~ScheduleInfoID.PYear *10000 + ~ScheduleInfoID.PMonth*100 +~ScheduleInfoID.PDay) as order");
    } else {
        const QString unit = dateType == 2 ? QStringLiteral("PWeek") : QStringLiteral("PMonth");
        const QString alias = dateType == 2 ? QStringLiteral("Week") : QStringLiteral("Month");
        // This arg call fills %1 alone, so %3 and %4 survive for the year and period signs that
        // resourcePeriodStatement supplies. March 2024 gets the order 202403, so sorting goes by
        // year first, then by month or week.
        s << QStringLiteral("~ScheduleInfoID.%1 as %2,").arg(unit, alias) << QStringLiteral("~ScheduleInfoID.PYear as Year,")
          << QStringLiteral("AsString(~ScheduleInfoID.PYear) +")
          << QStringLiteral("'%3'+ AsString(~ScheduleInfoID.%1) + '%4' as NodeText,").arg(unit)
          << QStringLiteral("Sum(Quantity) as value,")
          << QStringLiteral("(~ScheduleInfoID.PYear *100 +~ScheduleInfoID.%1) as order").arg(unit);
    }
    // The range is open at its start and closed at its end: from 1 March to 31 March leaves out
    // the 1st and takes in the 31st. %1 and %2 remain as placeholders for these dates.
    s << from << QStringLiteral("where ~ScheduleInfoID.IsCalced and") << QStringLiteral("(~ScheduleInfoID.PDate>\"%1\") and")
      << QStringLiteral("(~ScheduleInfoID.PDate<=\"%2\") and") << QStringLiteral("~ScheduleInfoID.IsHasPlanDate");
    if (dateType == 3)
        s << QStringLiteral("group by %1 Date, Year, Month, Day,Type").arg(groupKey);
    else if (dateType == 2)
        s << QStringLiteral("group by %1Year, Week,Type").arg(groupKey);
    else
        s << QStringLiteral("group by %1Year, Month ,Type").arg(groupKey);
    return clauses(s);
}

// Derives the real half by text replacement, so it depends on the exact spelling used in
// planStatement; a field written differently there would keep its plan date here.
QString realOf(QString plan)
{
    plan.replace(QStringLiteral("select 1 as Type,"), QStringLiteral("select 2 as Type,"));
    // The table prefix is part of the search text, so aliases such as Date and Year stay untouched
    // and both halves keep equal column names for the union.
    for (const char *f : {"Date", "Year", "Month", "Week", "Day"})
        plan.replace(QStringLiteral("~ScheduleInfoID.P") + QLatin1String(f), QStringLiteral("~ScheduleInfoID.R") + QLatin1String(f));
    plan.replace(QStringLiteral("IsHasPlanDate"), QStringLiteral("IsHasRealDate"));
    return plan;
}

// A dimension without a budget type belongs to both types.
bool takesPart(const QVTRecord &dimension, int budgetType)
{
    return dimension.isNull(QStringLiteral("BudgetType")) || dimension.asInteger(QStringLiteral("BudgetType")) == budgetType;
}

// Joins key and kind into the id shared by series and running totals: dimension 12 as real becomes
// "12_2".
QString totalKey(const QString &key, int nodeType)
{
    return key + QLatin1Char('_') + QString::number(nodeType);
}

QVariantList values(std::initializer_list<QVariant> v)
{
    return QVariantList(v);
}

// Points of the two kinds of each key in Order; the summary rows hold
// key, NodeText, NodeType, Value and TotalValue.
struct SummaryWalk
{
    QHash<QString, int> seriesIndex;
    QVector<ResourceSeries> series;
};

// Expects rows sorted by Order, because points are appended and totals carried in row order. Each
// row gives a point to its own series and, where the other kind has no row for that period, a
// filler point to the other series, so both cover the same periods.
void walkSummary(const QVTTable &summary, const QString &keyField, bool numericKey, int quantityType, SummaryWalk &walk,
                 bool writeTotals)
{
    QHash<QString, double> carried;
    // Quantity type 2 draws the period's own value; any other type draws the running total.
    const bool current = quantityType == 2;
    for (int i = 0; i < summary.recordCount(); ++i) {
        QVTRecord row = summary.records(i);
        const QString key = numericKey ? QString::number(row.asInt64(keyField)) : row.asString(keyField);
        const int type = row.asInteger(QStringLiteral("NodeType"));
        const QString own = totalKey(key, type);
        // Must precede the points below, which read TotalValue back from the row.
        if (writeTotals)
            row.setAsFloat(QStringLiteral("TotalValue"), row.asFloat(QStringLiteral("Value")) + carried.value(own));
        const int other = type == 1 ? 2 : 1;
        const QString otherKey = totalKey(key, other);
        const QString text = row.asString(QStringLiteral("NodeText"));
        const auto ownSeries = walk.seriesIndex.constFind(own);
        // A key without a series, such as a hidden curve, adds no points, but its total is still
        // carried.
        if (ownSeries != walk.seriesIndex.constEnd()) {
            walk.series[*ownSeries].points.append(
                {text, current ? row.asFloat(QStringLiteral("Value")) : row.asFloat(QStringLiteral("TotalValue"))});
            const auto otherSeries = walk.seriesIndex.constFind(otherKey);
            if (otherSeries != walk.seriesIndex.constEnd()) {
                // The lookup value must have the type of the key field, a number for dimensions
                // and a text for materials.
                const QVariant keyValue = numericKey ? QVariant(row.asInt64(keyField)) : QVariant(key);
                const QVTRecord twin = summary.locate(keyField + QStringLiteral(";NodeType;NodeText"),
                                                      values({keyValue, other, text}));
                // With a real total of 4 up to March and only a plan row in April, the real series
                // gets 4 for April, or 0 when current values are drawn. A kind not met so far
                // carries 0.
                if (twin.isNull())
                    walk.series[*otherSeries].points.append({text, current ? 0.0 : carried.value(otherKey)});
            }
        }
        // Updated after the points, so that the total written above holds only earlier periods
        // plus this row's value once.
        if (writeTotals)
            carried[own] = row.asFloat(QStringLiteral("TotalValue"));
        else
            carried[own] += row.asFloat(QStringLiteral("Value"));
    }
}

void addSeries(SummaryWalk &walk, const QString &key, bool plan, const QString &name, const QString &unit,
               const QColor &color)
{
    ResourceSeries s;
    s.key = totalKey(key, plan ? 1 : 2);
    s.plan = plan;
    // All three texts go in with one arg call, so a percent sign and digit inside a name are not
    // taken for a placeholder. A result reads "计划-混凝土(m3)".
    s.name = QStringLiteral("%0-%1(%2)").arg(plan ? QStringLiteral("计划") : QStringLiteral("实际"), name, unit);
    s.color = color;
    // The index is the size before the append, so these two lines must keep their order.
    walk.seriesIndex.insert(s.key, walk.series.size());
    walk.series.append(s);
}

} // namespace

int resourceBudgetType()
{
    return billItemKeyFieldName() == QLatin1String("ht_bqitem_id") ? 1 : 2;
}

// Month and week texts have the same form as the NodeText of the period statement. Any other date
// type gets the day text, whereas resourcePeriodStatement returns an empty text outside 1 to 3.
QString resourcePeriodText(const QDate &day, int dateType)
{
    if (dateType == 1 || dateType == 2) {
        const int part = dateType == 2 ? day.weekNumber() : day.month();
        return QString::number(day.year()) + QStringLiteral("年") + QString::number(part) +
               (dateType == 2 ? QStringLiteral("周") : QStringLiteral("月"));
    }
    return qvt::dayNumberToText(qvt::dateToDayNumber(day));
}

QString calculatedRowsStatement(const QDate &from, const QDate &to)
{
    // The two bounds are tested separately, so the plan date may satisfy one and the real date the
    // other. The rows found only receive zero quantities; the period statement tests each kind's
    // date again.
    return clauses({QStringLiteral("select ScheduleInfoID from ScheduleInfo"), QStringLiteral("where IsCalced and"),
                    QStringLiteral("((PDate>\"%1\") or (RDate>\"%1\")) and"),
                    QStringLiteral("((PDate<=\"%2\") or (RDate<=\"%2\"))")})
        .arg(iso(from), iso(to));
}

QString resourcePeriodStatement(bool model, int dateType, const QDate &from, const QDate &to)
{
    if (dateType < 1 || dateType > 3)
        return QString();
    const QString plan = planStatement(model, dateType);
    // The real half is derived while the placeholders are still open, so the single arg call below
    // fills the dates in both halves.
    const QString both = plan + QStringLiteral(" UNION ALL ") + realOf(plan);
    if (dateType == 3)
        return both.arg(iso(from), iso(to));
    const QString unit = dateType == 2 ? QStringLiteral("周") : QStringLiteral("月");
    return both.arg(iso(from), iso(to), QStringLiteral("年"), unit);
}

QString dimensionRollUpStatement()
{
    // A member is booked under its parent's id, name and unit, while a row without parent keeps
    // its own. Grouping then adds up the members of a curve per period and kind, running totals
    // included.
    return clauses({QStringLiteral("select IIF(IsNull(~DimensionID.DimensionPID),"), QStringLiteral("DimensionID,"),
                    QStringLiteral("~DimensionID.DimensionPID) as DimensionID,"),
                    QStringLiteral("IIF(IsNull(~DimensionID.DimensionPID),"), QStringLiteral("~DimensionID.Name,"),
                    QStringLiteral("~DimensionID.~DimensionPID.Name) as Dimension,"),
                    QStringLiteral("IIF(IsNull(~DimensionID.DimensionPID),"),
                    QStringLiteral("~DimensionID.Unit, ~DimensionID.~DimensionPID.Unit) as Unit,"),
                    QStringLiteral("NodeText,"), QStringLiteral("NodeType,"), QStringLiteral("Sum(Value) as Value,"),
                    QStringLiteral("Sum(TotalValue) as TotalValue,"), QStringLiteral("Order"),
                    QStringLiteral("from ScheduleBQResSummary"),
                    QStringLiteral("group by DimensionID, Dimension, Unit, NodeText, Order,NodeType")});
}

// Works in fixed order: pad usage, merge periods, write running totals, roll up. Values are added
// to rows already in ScheduleBQResSummary, which is not cleared here, so running it again on a
// filled table counts the quantities again.
void rebuildBudgetResourceSummary(QVTModel model, const QDate &from, const QDate &to, int dateType, int budgetType)
{
    const QVTTable dimensions = model.tableByName(QStringLiteral("Dimension"));
    QVTTable usage = model.tableByName(QStringLiteral("ScheduleBQRes"));
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleBQResSummary"));
    QVTTable rolled = model.tableByName(QStringLiteral("ScheduleBQDimensionSummary"));

    const QVTTable calculated = model.executeSQL(calculatedRowsStatement(from, to));
    QVector<qint64> taking;
    // Only members are padded; the curve rows above them get their figures from the roll-up.
    for (const QVTRecord &m : dimensions.createRecordList(QStringLiteral("DimensionPID is not null")))
        if (takesPart(m, budgetType))
            taking.append(m.asInt64(QStringLiteral("DimensionID")));
    // The pairs that have a row, looked up once instead of per pair.
    QSet<QPair<qint64, qint64>> present;
    for (int i = 0; i < usage.recordCount(); ++i) {
        const QVTRecord r = usage.records(i);
        present.insert({r.asInt64(QStringLiteral("DimensionID")), r.asInt64(QStringLiteral("ScheduleInfoID"))});
    }
    // The roll-up adds the members' running totals per period, so each member needs a row in each
    // period. With 5 for one member in March and 3 for another in April, the April total is 8 only
    // because the first has a zero row there; otherwise it would be 3.
    QVTRecordList zeros = QVTRecordList::create();
    for (int i = 0; i < calculated.recordCount(); ++i) {
        const qint64 info = calculated.records(i).asInt64(QStringLiteral("ScheduleInfoID"));
        for (const qint64 id : taking) {
            if (present.contains({id, info}))
                continue;
            // Noting the new pair keeps a repeated ScheduleInfoID from adding a second zero row.
            present.insert({id, info});
            QVTRecord r = usage.newRecord();
            r.setAsInt64(QStringLiteral("DimensionID"), id);
            r.setAsInt64(QStringLiteral("ScheduleInfoID"), info);
            r.setAsFloat(QStringLiteral("Quantity"), 0.0);
            zeros.add(r);
        }
    }
    usage.append(zeros);

    const QString statement = resourcePeriodStatement(false, dateType, from, to);
    if (!statement.isEmpty()) {
        QVTTable rows = model.executeSQL(statement);
        rows.sort(QStringLiteral("Order"));
        // The order is multiplied by 4 to leave room for the kind, 1 or 2: order 202403 as real
        // becomes 809614, which no other order and kind can produce.
        QHash<QPair<qint64, qint64>, QVTRecord> rowOf; // (dimension, order * 4 + kind)
        for (int i = 0; i < summary.recordCount(); ++i) {
            const QVTRecord r = summary.records(i);
            rowOf.insert({r.asInt64(QStringLiteral("DimensionID")),
                          qint64(r.asInteger(QStringLiteral("Order"))) * 4 + r.asInteger(QStringLiteral("NodeType"))},
                         r);
        }
        for (int i = 0; i < rows.recordCount(); ++i) {
            const QVTRecord row = rows.records(i);
            const qint64 id = row.asInt64(QStringLiteral("DimensionID"));
            const QVTRecord dimension = dimensions.findByID(id);
            // Only a known dimension of the other budget type is skipped; a row whose dimension is
            // not found still goes into the summary.
            if (!dimension.isNull() && !takesPart(dimension, budgetType))
                continue;
            const int order = row.asInteger(QStringLiteral("Order"));
            const int type = row.asInteger(QStringLiteral("Type"));
            QVTRecord found = rowOf.value({id, qint64(order) * 4 + type});
            if (!found.isNull()) {
                found.setAsFloat(QStringLiteral("Value"),
                                 found.asFloat(QStringLiteral("Value")) + row.asFloat(QStringLiteral("Value")));
                continue;
            }
            QVTRecord r = summary.newRecord();
            r.setAsString(QStringLiteral("NodeText"), row.asString(QStringLiteral("NodeText")));
            r.setAsFloat(QStringLiteral("Value"), row.asFloat(QStringLiteral("Value")));
            r.setAsInteger(QStringLiteral("Order"), order);
            r.setAsInt64(QStringLiteral("DimensionID"), id);
            r.setAsInteger(QStringLiteral("NodeType"), type);
            summary.append(r);
            // Entered at once, so a later statement row of the same dimension, period and kind is
            // added to this one.
            rowOf.insert({id, qint64(order) * 4 + type}, r);
        }
    }

    // Running totals depend on this sort, since the rows appended above stand behind the older
    // ones whatever their period.
    summary.sort(QStringLiteral("Order"));
    QHash<QString, double> totals;
    for (int i = 0; i < summary.recordCount(); ++i) {
        QVTRecord r = summary.records(i);
        // A new key starts at 0, and plan and real are summed apart for each dimension.
        double &t = totals[totalKey(QString::number(r.asInt64(QStringLiteral("DimensionID"))),
                                    r.asInteger(QStringLiteral("NodeType")))];
        t += r.asFloat(QStringLiteral("Value"));
        r.setAsFloat(QStringLiteral("TotalValue"), t);
    }

    // Replaced as a whole and only now, because the roll-up reads the TotalValue just written.
    // This also runs for an unknown date type, then from the existing summary rows alone.
    rolled.clear();
    rolled.appendFrom(model.executeSQL(dimensionRollUpStatement()));
    rolled.sort(QStringLiteral("Order"));
}

// Follows the budget rebuild for the two materials, but writes no running totals and does not
// sort; modelResourceSeries does both. Here too, values are added to summary rows already present.
void rebuildModelResourceSummary(QVTModel model, const QDate &from, const QDate &to, int dateType)
{
    QVTTable usage = model.tableByName(QStringLiteral("ScheduleEDORes"));
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleEDOResSummary"));
    const QString concrete = QString::fromUtf8(kConcreteMaterial), rebar = QString::fromUtf8(kRebarMaterial);

    const QVTTable calculated = model.executeSQL(calculatedRowsStatement(from, to));
    for (int i = 0; i < calculated.recordCount(); ++i) {
        const qint64 info = calculated.records(i).asInt64(QStringLiteral("ScheduleInfoID"));
        for (const QString &material : {concrete, rebar}) {
            // Checked against the live table, so zero rows added in earlier rounds count as
            // present.
            if (!usage.locate(QStringLiteral("EDO;ScheduleInfoID"), values({material, info})).isNull())
                continue;
            QVTRecord r = usage.newRecord();
            r.setAsString(QStringLiteral("EDO"), material);
            r.setAsInt64(QStringLiteral("ScheduleInfoID"), info);
            r.setAsFloat(QStringLiteral("Quantity"), 0.0);
            usage.append(r);
        }
    }

    const QString statement = resourcePeriodStatement(true, dateType, from, to);
    // The zero rows stay in the usage table even when the date type yields no statement.
    if (statement.isEmpty())
        return;
    const QVTTable rows = model.executeSQL(statement);
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QVTRecord row = rows.records(i);
        const QString material = row.asString(QStringLiteral("EDO"));
        const int order = row.asInteger(QStringLiteral("Order"));
        const int type = row.asInteger(QStringLiteral("Type"));
        const double value = row.asFloat(QStringLiteral("Value"));
        // Rebar is converted before it is added, so the summary holds tonnes throughout: 2500 kg
        // adds 2.5.
        const double scaled = material == rebar ? value / 1000.0 : value;
        const bool known = material == concrete || material == rebar;
        // The statement also groups by Unit, so one material can return several rows for the same
        // period and kind; they are merged here.
        QVTRecord found = summary.locate(QStringLiteral("EDO;Order;NodeType"), values({material, order, type}));
        if (!found.isNull()) {
            if (known)
                found.setAsFloat(QStringLiteral("Value"), found.asFloat(QStringLiteral("Value")) + scaled);
            continue;
        }
        QVTRecord r = summary.newRecord();
        r.setAsString(QStringLiteral("NodeText"), row.asString(QStringLiteral("NodeText")));
        r.setAsInteger(QStringLiteral("Order"), order);
        r.setAsString(QStringLiteral("EDO"), material);
        r.setAsInteger(QStringLiteral("NodeType"), type);
        // Another material still gets a row with its text, order and kind, but neither unit nor
        // value, and its later rows are passed over.
        if (known) {
            r.setAsString(QStringLiteral("Unit"), material == concrete ? QStringLiteral("m3") : QStringLiteral("t"));
            r.setAsFloat(QStringLiteral("Value"), scaled);
        }
        summary.append(r);
    }
}

// Reads the rolled-up table, whose ids are those of the top-level dimensions, so the keys built
// here match its rows. The running totals are already there and are not written again.
QVector<ResourceSeries> budgetResourceSeries(QVTModel model, int quantityType)
{
    const QVTTable dimensions = model.tableByName(QStringLiteral("Dimension"));
    const QVTTable rolled = model.tableByName(QStringLiteral("ScheduleBQDimensionSummary"));
    SummaryWalk walk;
    for (const QVTRecord &d : dimensions.createRecordList(QStringLiteral("(DimensionPID is null) and Visible"))) {
        const qint64 id = d.asInt64(QStringLiteral("DimensionID"));
        const QString key = QString::number(id);
        for (const bool plan : {true, false}) {
            // A kind without rows gets no series, and walkSummary then adds no filler points for
            // it.
            if (rolled.locate(QStringLiteral("DimensionID;NodeType"), values({id, plan ? 1 : 2})).isNull())
                continue;
            // Plan and real have separate colour fields; fromRgb drops the stored alpha, so the
            // lines are opaque.
            const QRgb rgb = QRgb(d.asInteger(plan ? QStringLiteral("Color") : QStringLiteral("ColorRealTime")));
            addSeries(walk, key, plan, d.asString(QStringLiteral("Name")), d.asString(QStringLiteral("Unit")),
                      QColor::fromRgb(rgb));
        }
    }
    walkSummary(rolled, QStringLiteral("DimensionID"), true, quantityType, walk, false);
    return walk.series;
}

QVector<ResourceSeries> modelResourceSeries(QVTModel model, int quantityType)
{
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleEDOResSummary"));
    // Needed before the walk, as the rebuild appends rows in the order the statement returned
    // them.
    summary.sort(QStringLiteral("Order"));
    SummaryWalk walk;
    const QString concrete = QString::fromUtf8(kConcreteMaterial);
    for (const QString &material : {concrete, QString::fromUtf8(kRebarMaterial)}) {
        const bool isConcrete = material == concrete;
        const QString unit = isConcrete ? QStringLiteral("m3") : QStringLiteral("t");
        for (const bool plan : {true, false}) {
            // The series must exist before the walk starts, since walkSummary only adds points to
            // registered ones.
            if (summary.locate(QStringLiteral("EDO;NodeType"), values({material, plan ? 1 : 2})).isNull())
                continue;
            const QColor color = plan ? (isConcrete ? QColor(Qt::blue) : QColor(Qt::green))
                                      : (isConcrete ? QColor(Qt::yellow) : QColor(Qt::red));
            addSeries(walk, material, plan, material, unit, color);
        }
    }
    // The last argument makes the walk store TotalValue in the summary rows, so this call changes
    // the table as well as reading it.
    walkSummary(summary, QStringLiteral("EDO"), false, quantityType, walk, true);
    return walk.series;
}

} // namespace curves
