/*
 * Works out in plain SQL what a schedule's tasks should cost and consume, and reads the engine's
 * own figures back into hashes with the same keys. The SQL side runs in stages over temp tables:
 * task links become items with a share, items become quantities per bill item, and those are then
 * priced or spread over resources. Both oracle calculations rebuild these temp tables under their
 * own task condition, so they can't be interleaved on one connection. The dimension members have
 * to exist before the resource calculation, because its results are keyed by their ids.
 */
#include "CurvesOracle.h"

#include "QuantityDataSet.h"

#include <BillTotals.h>
#include <TaskAmounts.h>

namespace quantitydata {

namespace {

// The task's elements (a duplicate link twice) and their children, each
// with the share of its link: rows (task_id, x, share) of oracle_item.
void buildItems(XSQLite::XSqlDatabase &db, const std::string &taskCondition)
{
    // the working tables stay in memory, and so do the pages read
    db.Execute("PRAGMA temp_store = MEMORY");
    // A negative cache_size counts KiB instead of pages: 262144 KiB is 256 MiB.
    db.Execute("PRAGMA cache_size = -262144");
    // Both oracle calculations pass through here with different conditions, so a table left by an
    // earlier call on the connection has to go first.
    db.Execute("DROP TABLE IF EXISTS temp.oracle_item");
    // UNION ALL keeps repeats: a doubled link gives two rows, and an element linked both directly
    // and through its parent counts for both. A child takes the share of the link that brought it
    // in, not its own scale, and only one level of children is followed. Slices have no parent_id
    // in edo, so they enter only through links of their own.
    db.Execute("CREATE TEMP TABLE oracle_item AS"
               " WITH link AS (SELECT te.task_id AS task_id, te.edo_id AS x, e.scale AS share"
               "   FROM oracle_task t JOIN oracle_task_edo te ON te.task_id = t.id JOIN oracle_elem e ON e.id = te.edo_id"
               "   WHERE " + taskCondition + ")"
               " SELECT task_id, x, share FROM link"
               " UNION ALL SELECT l.task_id, c.id, l.share FROM link l JOIN edo c ON c.parent_id = l.x");
}

// Each item's quantity of each bill item it relates to, shared out by the
// bill item's model total: rows (task_id, bill_id, q) of oracle_item_bill.
void buildItemBills(XSQLite::XSqlDatabase &db)
{
    // The totals use the same SQL as oracleBillTotals. Bill items it leaves out (budget type 2,
    // bq_type 3) have no row here and so drop out of the join below.
    db.Execute("DROP TABLE IF EXISTS temp.oracle_total");
    db.Execute("CREATE TEMP TABLE oracle_total AS " + QuantityDataSet::billTotalsSql());
    db.Execute("CREATE INDEX temp.oracle_total_bill ON oracle_total (bill_id)");
    db.Execute("DROP TABLE IF EXISTS temp.oracle_item_bill");
    // q is the bill quantity times the item's part of the model total. With quantity 104, a
    // relation 0.5*V, V = 2 and a total of 4, q is 104 * 1 / 4 = 26. Quantities are read through
    // base_id, so a slice uses those of its element; the share is applied only to codes in
    // oracle_summable, others count in full. Rebar takes its numbers from the scope row instead.
    // Zero totals are left out because the division would give NULL. Flag 4 counts here, though
    // not in the total.
    db.Execute(
        "CREATE TEMP TABLE oracle_item_bill AS"
        " SELECT i.task_id AS task_id, r.bill_id AS bill_id, b.quantity * ((CASE WHEN e.specialty = 2"
        "   THEN r.coef_a * (w.bar_number * i.share) + r.coef_b * (w.bar_quantity * i.share)"
        "   ELSE r.coef_a * COALESCE(qa.value, 0) * (CASE WHEN sa.code IS NULL THEN 1.0 ELSE i.share END)"
        "      + r.coef_b * COALESCE(qb.value, 0) * (CASE WHEN sb.code IS NULL THEN 1.0 ELSE i.share END) END)"
        "   / t.total) AS q"
        " FROM oracle_item i JOIN oracle_elem e ON e.id = i.x"
        " JOIN oracle_scope_edo w ON w.edo_id = i.x AND w.manual_flag <> 3"
        " JOIN oracle_relate r ON r.scope_id = w.scope_id"
        " JOIN oracle_total t ON t.bill_id = r.bill_id AND t.total <> 0"
        " JOIN oracle_bill b ON b.id = r.bill_id"
        " LEFT JOIN oracle_qty qa ON qa.edo_id = e.base_id AND qa.code = r.code_a"
        " LEFT JOIN oracle_qty qb ON qb.edo_id = e.base_id AND qb.code = r.code_b"
        " LEFT JOIN oracle_summable sa ON sa.type_id = e.type_id AND sa.code = r.code_a"
        " LEFT JOIN oracle_summable sb ON sb.type_id = e.type_id AND sb.code = r.code_b");
}

} // namespace

// Every descriptive field is copied unchanged into both the table and the returned member, because
// oracleResourceQuantities finds a member's resource by exact equality of code, type, name, spec,
// unit and price.
QVector<DimensionMember> addResourceMembers(QVTTable dimensions, const QVTTable &resources, int count)
{
    QVector<DimensionMember> out;
    // The group is appended before its members, which need its id as DimensionPID.
    QVTRecord group = dimensions.newRecord();
    dimensions.append(group);
    // Fewer members than count come back when the resource table is shorter.
    for (int i = 0; i < std::min(count, resources.recordCount()); ++i) {
        const QVTRecord r = resources.records(i);
        DimensionMember d;
        d.code = r.asString(QStringLiteral("code"));
        d.type = r.asInteger(QStringLiteral("type"));
        d.name = r.asString(QStringLiteral("name"));
        d.spec = r.asString(QStringLiteral("specification"));
        d.unit = r.asString(QStringLiteral("unit"));
        d.price = r.asFloat(QStringLiteral("market_price"));
        // Indexes 2, 5, 8 and so on get factor 2, so a calculation that ignores the factor shows
        // up as a difference.
        d.factor = i % 3 == 2 ? 2.0 : 1.0;
        QVTRecord m = dimensions.newRecord();
        m.setAsUInt64(QStringLiteral("DimensionPID"), group.id64());
        m.setAsString(QStringLiteral("Code"), d.code);
        m.setAsInteger(QStringLiteral("Type"), d.type);
        m.setAsString(QStringLiteral("Name"), d.name);
        m.setAsString(QStringLiteral("Spec"), d.spec);
        m.setAsString(QStringLiteral("Unit"), d.unit);
        m.setAsFloat(QStringLiteral("MarketPrice"), d.price);
        m.setAsFloat(QStringLiteral("Factor"), d.factor);
        dimensions.append(m);
        d.id = m.id64();
        out.append(d);
    }
    return out;
}

// Tasks without a display plan have plan_type 0 in oracle_task and so get no items here. The
// condition covers linked elements only; oracle_no_model rows are added for whatever task they
// name.
QHash<quint64, double> oracleTaskAmounts(XSQLite::XSqlDatabase &db)
{
    // priced tasks: a display plan that is not of type 2
    buildItems(db, "t.plan_type = 1");
    // Reads oracle_item, so it has to follow buildItems.
    buildItemBills(db);
    // An amount is quantity * (price + measure unit cost). Bill item 21 has price 5.5, labour rate
    // 1 and material rate 0.5; coefficients 0.1 and 0.5 give a unit cost of 0.1 + 0.25 = 0.35, so
    // a quantity of 10 comes to 58.5.
    QHash<quint64, double> out;
    // a bill item's measure cost per unit: of all its measure rows on the
    // model path, of the first without model
    for (const XSQLite::XSqlRecord &r : db.Query(
             "WITH measure AS (SELECT m.bill_id AS bill_id, m.rowid AS row,"
             "   m.labor_coef * b.labor_rate + m.material_coef * b.material_rate AS unit"
             "   FROM oracle_measure m JOIN oracle_bill b ON b.id = m.bill_id),"
             " every AS (SELECT bill_id, SUM(unit) AS unit FROM measure GROUP BY bill_id),"
             " first AS (SELECT bill_id, unit FROM (SELECT bill_id, unit,"
             "   ROW_NUMBER() OVER (PARTITION BY bill_id ORDER BY row) AS k FROM measure) WHERE k = 1)"
             " SELECT task_id, SUM(a) FROM ("
             "   SELECT ib.task_id AS task_id, b.price * ib.q + ib.q * COALESCE(e.unit, 0) AS a"
             "   FROM oracle_item_bill ib JOIN oracle_bill b ON b.id = ib.bill_id"
             "   LEFT JOIN every e ON e.bill_id = ib.bill_id"
             "   UNION ALL"
             "   SELECT n.task_id, b.price * n.quantity + n.quantity * COALESCE(f.unit, 0)"
             "   FROM oracle_no_model n JOIN oracle_bill b ON b.id = n.bill_id LEFT JOIN first f ON f.bill_id = n.bill_id)"
             " GROUP BY task_id"))
        out.insert(quint64(r.GetValue(0).AsInt64()), r.GetValue(1).AsDouble());
    return out;
}

// Each step feeds the next: the links give shares and the elements found, these are widened by
// their children, the bill totals are taken over the widened set, and the amounts need all of it.
// The result is read back with readTaskAmounts.
void calcScheduleAmounts(const QVTTable &schedule)
{
    const QVTRecordList tasks = schedule.createRecordList();
    TaskElementShares shares;
    ElementSet found, elements;
    collectTaskElementShares(tasks, shares, found);
    collectElementsWithChildren(found, elements, false);
    BillModelTotals totals;
    calcBillTotals(elements, totals);
    calcTaskAmounts(tasks, elements, totals, shares);
}

// Zero amounts are skipped so that the keys match the oracle's, which has none for tasks without
// rows. largestRelativeDifference counts a missing key as 0, so skipping them does not alter the
// comparison.
QHash<quint64, double> readTaskAmounts(const QVTTable &schedule)
{
    QHash<quint64, double> out;
    for (int i = 0; i < schedule.recordCount(); ++i) {
        const QVTRecord r = schedule.records(i);
        if (r.asFloat(QStringLiteral("amount")) != 0.0)
            out.insert(r.id64(), r.asFloat(QStringLiteral("amount")));
    }
    return out;
}

ResourceQuantities oracleResourceQuantities(XSQLite::XSqlDatabase &db, const QVector<DimensionMember> &members)
{
    // tasks linked (relate_state 1 or 2), not under a type-2 plan, dated
    buildItems(db, "t.relate_state IN (1, 2) AND t.plan_type <> 2 AND COALESCE(t.s, '') <> ''");
    buildItemBills(db);
    db.Execute("DROP TABLE IF EXISTS temp.oracle_member_row");
    db.Execute("CREATE TEMP TABLE oracle_member_row (id INTEGER, code TEXT, type INTEGER, name TEXT, spec TEXT,"
               " unit TEXT, price REAL, factor REAL)");
    // One transaction around the inserts spares a commit per member.
    db.Execute("BEGIN");
    for (const DimensionMember &m : members)
        db.Execute("INSERT INTO oracle_member_row VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {qint64(m.id), m.code, m.type, m.name, m.spec, m.unit, m.price, m.factor});
    db.Execute("COMMIT");

    db.Execute("DROP TABLE IF EXISTS temp.oracle_member");
    // The price is compared as an exact double, which works because members carry the resource's
    // own value. A member that matches several resources gets a row for each and sums them.
    db.Execute("CREATE TEMP TABLE oracle_member AS SELECT m.id AS id, res.id AS resource_id, m.factor AS factor"
               " FROM oracle_member_row m JOIN oracle_resource res ON res.code = m.code AND res.type = m.type"
               " AND res.name = m.name AND res.spec = m.spec AND res.unit = m.unit AND res.price = m.price");
    db.Execute("CREATE INDEX temp.oracle_member_resource ON oracle_member (resource_id)");

    // Example with usage 0.5, norm usage 2 and quantity 10, a credit of 10 to resource 2, mixed
    // from 0.3 of 7 and 0.7 of 12: the model path credits 3 to 7 and 7 to 12, the no-model path
    // also 10 to 2 itself. A member with factor 2 then doubles its sum. The 0.0000001 limit is
    // tested on each credit, before factor and sum.
    ResourceQuantities out;
    // what each bill item's quantity and each bill without model credits a
    // resource: mixtures on the model path only to their components, on the
    // no-model path to themselves and their components
    for (const XSQLite::XSqlRecord &r : db.Query(
             "WITH credit AS ("
             "   SELECT ib.task_id AS task_id, COALESCE(mx.component_id, u.resource_id) AS resource_id,"
             "     u.usage * (n.usage * ib.q) * COALESCE(mx.usage, 1.0) AS q"
             "   FROM oracle_item_bill ib JOIN oracle_norm n ON n.bill_id = ib.bill_id"
             "   JOIN oracle_usage u ON u.norm_id = n.id JOIN oracle_resource res ON res.id = u.resource_id"
             "   LEFT JOIN oracle_mix mx ON mx.resource_id = u.resource_id"
             "   UNION ALL"
             "   SELECT nm.task_id, u.resource_id, u.usage * (n.usage * nm.quantity)"
             "   FROM oracle_no_model nm JOIN oracle_norm n ON n.bill_id = nm.bill_id"
             "   JOIN oracle_usage u ON u.norm_id = n.id JOIN oracle_resource res ON res.id = u.resource_id"
             "   UNION ALL"
             "   SELECT nm.task_id, mx.component_id, u.usage * (n.usage * nm.quantity) * mx.usage"
             "   FROM oracle_no_model nm JOIN oracle_norm n ON n.bill_id = nm.bill_id"
             "   JOIN oracle_usage u ON u.norm_id = n.id JOIN oracle_mix mx ON mx.resource_id = u.resource_id"
             "   JOIN oracle_resource comp ON comp.id = mx.component_id)"
             " SELECT c.task_id, m.id, SUM(m.factor * c.q) FROM credit c JOIN oracle_member m ON m.resource_id = c.resource_id"
             " WHERE c.q > 0.0000001 GROUP BY c.task_id, m.id"))
        out.dimensions.insert({quint64(r.GetValue(0).AsInt64()), quint64(r.GetValue(1).AsInt64())}, r.GetValue(2).AsDouble());
    // A generated element with bars has two oracle_bar rows of 1.5, so each full link to it adds
    // 3.0.
    for (const XSQLite::XSqlRecord &r :
         db.Query("SELECT i.task_id, SUM(i.share * b.weight) FROM oracle_item i JOIN oracle_bar b ON b.edo_id = i.x"
                  " GROUP BY i.task_id"))
        out.rebar.insert(quint64(r.GetValue(0).AsInt64()), r.GetValue(1).AsDouble());
    // type_id / 1000 is an integer division that drops the rebar type 2001. Unlike the bill
    // quantities, the share is applied whether or not the code is summable. Grouping by unit keeps
    // m3 and m3* apart.
    for (const XSQLite::XSqlRecord &r : db.Query(
             "SELECT i.task_id, q.unit, SUM(i.share * q.value) FROM oracle_item i JOIN oracle_elem e ON e.id = i.x"
             " JOIN oracle_qty q ON q.edo_id = e.base_id"
             " WHERE e.type_id / 1000 <> 2 AND ((e.type_id IN (1019, 1021) AND q.code IN ('TJ', 'TTJ'))"
             "   OR (e.type_id = 1063 AND q.code IN ('XJBHJDTJ', 'LHJDTJ', 'QHJDTJ', 'FBJCHJDTJ', 'TJHJDTJ',"
             "   'JCLHJDTJ', 'ZDHJDTJ', 'LXBHJDTJ', 'QLHJDTJ', 'ZCTHJDTJ', 'LLHJDTJ')))"
             " GROUP BY i.task_id, q.unit"))
        out.concrete.insert({quint64(r.GetValue(0).AsInt64()), QString::fromStdString(r.GetValue(1).AsString())},
                            r.GetValue(2).AsDouble());
    return out;
}

// Rows with the same key are added up, so a quantity spread over several rows compares with the
// oracle's one sum per task.
ResourceQuantities readResourceQuantities(const QVTTable &dimensionRows, const QVTTable &elementRows)
{
    ResourceQuantities out;
    for (int i = 0; i < dimensionRows.recordCount(); ++i) {
        const QVTRecord r = dimensionRows.records(i);
        // ScheduleID is text here and has to become a number to match the oracle's keys.
        // operator[] starts a new key at 0.0.
        out.dimensions[{r.asString(QStringLiteral("ScheduleID")).toULongLong(), r.asUInt64(QStringLiteral("DimensionID"))}] +=
            r.asFloat(QStringLiteral("Quantity"));
    }
    for (int i = 0; i < elementRows.recordCount(); ++i) {
        const QVTRecord r = elementRows.records(i);
        const quint64 task = r.asString(QStringLiteral("ScheduleID")).toULongLong();
        // The text in EDO tells rebar rows from concrete rows; rows with another text are ignored.
        const QString what = r.asString(QStringLiteral("EDO"));
        if (what == QStringLiteral("钢筋"))
            out.rebar[task] += r.asFloat(QStringLiteral("Quantity"));
        else if (what == QStringLiteral("混凝土"))
            out.concrete[{task, r.asString(QStringLiteral("Unit"))}] += r.asFloat(QStringLiteral("Quantity"));
    }
    return out;
}

} // namespace quantitydata
