/*
 * Calculates bill, resource and measure rows a second time in SQL and compares them with the
 * model's rows. buildEntries fills temp.oracle_entry from tables that must already exist; the
 * later queries read it, so they need the same connection and the bill step first. modelRawEntries
 * brings the model's tables under the same text keys, and rawEntryDifferences lists where the two
 * disagree. Summaries take a second path: copyRawBillRows puts the model's raw rows into SQLite,
 * oracleSummary groups them, and modelSummary reads the model's own summary under equal keys.
 */
#include "BillQuantityOracle.h"

#include "QuantityDataSet.h"

#include <algorithm>
#include <cmath>

namespace quantitydata {

namespace {

void copyTable(const QVTTable &table, XSQLite::XSqlDatabase &sqlite, const std::string &name)
{
    sqlite.Execute("DROP TABLE IF EXISTS " + name);
    sqlite.Execute("CREATE TABLE " + name
                   + " (id INTEGER, SegmentID INTEGER, BuildingFloorID INTEGER, BQItemID INTEGER, Building TEXT,"
                     " Quantity REAL, ModelQuantity REAL, Total REAL)");
    // One transaction for the whole loop; without it SQLite would commit, and on a file database
    // sync, after each INSERT.
    sqlite.Execute("BEGIN");
    const QVTRecordList rows = table.createRecordList();
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.at(i);
        sqlite.Execute("INSERT INTO " + name + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {qint64(r.id64()), qint64(r.asUInt64(QStringLiteral("SegmentID"))),
                        qint64(r.asUInt64(QStringLiteral("BuildingFloorID"))),
                        qint64(r.asUInt64(QStringLiteral("BQItemID"))),
                        r.asString(QStringLiteral("Building")).toStdString(), r.asFloat(QStringLiteral("Quantity")),
                        r.asFloat(QStringLiteral("ModelQuantity")), r.asFloat(QStringLiteral("Total"))});
    }
    sqlite.Execute("COMMIT");
}

const char *groupColumn(int kind)
{
    switch (kind) {
    case 1:
        return "SegmentID";
    case 2:
        return "Building";
    case 3:
        return "BuildingFloorID";
    default:
        return "''";
    }
}

// part 1 is the set split by segment, 0 the whole set. partKey(1, {"42", "3", "7"}) gives
// "1|42|3|7"; oracle and model must pass the parts in the same order, or equal rows would get
// different keys.
QString partKey(qint64 part, std::initializer_list<QString> rest)
{
    QStringList parts{QString::number(part)};
    for (const QString &p : rest)
        parts << p;
    return parts.join(QLatin1Char('|'));
}

QString number(const XSQLite::XSqlRecord &r, int i)
{
    return QString::number(r.GetValue(i).AsInt64());
}

bool close(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// temp.oracle_share (part, x, z, f): each element's share in each segment
// of its base element's segment_edo rows (a segment met twice keeps its
// last row), segment 0 for what they leave of 1; the whole set has segment 0
// alone, with 1 when something is left and the sum of the shares otherwise.
// temp.oracle_entry (part, bill_id, z, floor_id, expr, qm, qs): one row per
// element, segment and relation, the model and sliced evaluations shared
// out by the bill item's model total.
void buildEntries(XSQLite::XSqlDatabase &db)
{
    // Must stay ahead of the temp tables, because SQLite deletes existing ones when temp_store
    // changes.
    db.Execute("PRAGMA temp_store = MEMORY");
    db.Execute("PRAGMA cache_size = -262144");
    db.Execute("DROP TABLE IF EXISTS temp.oracle_seg_row");
    // One row per element and segment_edo row of its base element. A missing sliced_edo row counts
    // as a full 1.0, and rowid is kept as k because it later decides which of two rows for one
    // segment is the last.
    db.Execute("CREATE TEMP TABLE oracle_seg_row AS"
               " SELECT e.id AS x, s.segment_id AS z, COALESCE(p.edo_volume_percent, 1.0) AS g, s.rowid AS k"
               " FROM oracle_elem e JOIN segment_edo s ON s.edo_id = e.base_id"
               " LEFT JOIN sliced_edo p ON p.id = s.sliced_edo_id");
    db.Execute("CREATE INDEX temp.oracle_seg_row_x ON oracle_seg_row (x)");
    db.Execute("DROP TABLE IF EXISTS temp.oracle_share");
    // Segments 5 and 6 with 0.3 and 0.5 sum to 0.8: part 1 gets 0.3, 0.5 and 0.2 for segment 0,
    // part 0 gets 1.0. With 0.7 and 0.5 nothing is left for segment 0 and part 0 gets 1.2. The
    // LEFT JOIN keeps elements without segments; their sum is 0, so both parts give them 1.0 in
    // segment 0.
    db.Execute("CREATE TEMP TABLE oracle_share AS"
               " WITH sums AS (SELECT e.id AS x, COALESCE(SUM(r.g), 0.0) AS s FROM oracle_elem e"
               "   LEFT JOIN oracle_seg_row r ON r.x = e.id GROUP BY e.id),"
               " last AS (SELECT x, z, g FROM (SELECT x, z, g,"
               "   ROW_NUMBER() OVER (PARTITION BY x, z ORDER BY k DESC) AS n FROM oracle_seg_row) WHERE n = 1)"
               " SELECT 1 AS part, x, z, g AS f FROM last"
               " UNION ALL SELECT 1, x, 0, 1.0 - s FROM sums WHERE s < 1.0"
               " UNION ALL SELECT 0, x, 0, CASE WHEN s < 1.0 THEN 1.0 ELSE s END FROM sums");
    db.Execute("CREATE INDEX temp.oracle_share_x ON oracle_share (x)");
    db.Execute("DROP TABLE IF EXISTS temp.oracle_total");
    // The divisor comes from QuantityDataSet and not from SQL written here, so a change there also
    // moves the oracle's numbers.
    db.Execute("CREATE TEMP TABLE oracle_total AS " + QuantityDataSet::billTotalsSql());
    db.Execute("CREATE INDEX temp.oracle_total_bill ON oracle_total (bill_id)");
    // With coef_a 2, a base quantity of 10, share 0.3, scale 1 and no second term, sliced is 6.
    // model is 6 too when the code is summable for the base type, otherwise the full 20. A bill
    // quantity of 50 over a total of 40 then gives qs 7.5 and, for the full 20, qm 25. A zero or
    // missing total gives 0 instead of NULL. type_id / 1000 is an integer division, so 2000 to
    // 2999 take the bar branch.
    db.Execute("DROP TABLE IF EXISTS temp.oracle_entry");
    // rebar: "DJSL" and "ZL" from the scope row times the share; other
    // elements: their base element's quantities, times share and percent in
    // the sliced set and in the model set when summable
    db.Execute(
        "CREATE TEMP TABLE oracle_entry AS"
        " WITH eval AS (SELECT sh.part AS part, r.bill_id AS bill_id, sh.z AS z, e.floor_id AS floor_id,"
        "   r.code_a || '|' || r.coef_a || '|' || r.code_b || '|' || r.coef_b AS expr,"
        "   CASE WHEN e.type_id / 1000 = 2 THEN r.coef_a * (w.bar_number * sh.f) + r.coef_b * (w.bar_quantity * sh.f)"
        "     ELSE r.coef_a * COALESCE(qa.value, 0) * (CASE WHEN sa.code IS NULL THEN 1.0 ELSE sh.f * b.scale END)"
        "       + r.coef_b * COALESCE(qb.value, 0) * (CASE WHEN sb.code IS NULL THEN 1.0 ELSE sh.f * b.scale END) END"
        "     AS model,"
        "   CASE WHEN e.type_id / 1000 = 2 THEN r.coef_a * (w.bar_number * sh.f) + r.coef_b * (w.bar_quantity * sh.f)"
        "     ELSE r.coef_a * COALESCE(qa.value, 0) * sh.f * b.scale + r.coef_b * COALESCE(qb.value, 0) * sh.f * b.scale"
        "     END AS sliced"
        "   FROM oracle_share sh JOIN oracle_elem e ON e.id = sh.x JOIN oracle_elem b ON b.id = e.base_id"
        "   JOIN oracle_scope_edo w ON w.edo_id = e.id AND w.manual_flag <> 3"
        "   JOIN oracle_relate r ON r.scope_id = w.scope_id"
        "   LEFT JOIN oracle_qty qa ON qa.edo_id = e.base_id AND qa.code = r.code_a"
        "   LEFT JOIN oracle_qty qb ON qb.edo_id = e.base_id AND qb.code = r.code_b"
        "   LEFT JOIN oracle_summable sa ON sa.type_id = b.type_id AND sa.code = r.code_a"
        "   LEFT JOIN oracle_summable sb ON sb.type_id = b.type_id AND sb.code = r.code_b)"
        " SELECT v.part AS part, v.bill_id AS bill_id, v.z AS z, v.floor_id AS floor_id, v.expr AS expr,"
        "   CASE WHEN COALESCE(t.total, 0) = 0 THEN 0.0 ELSE bi.quantity * (v.model / t.total) END AS qm,"
        "   CASE WHEN COALESCE(t.total, 0) = 0 THEN 0.0 ELSE bi.quantity * (v.sliced / t.total) END AS qs"
        " FROM eval v JOIN oracle_bill bi ON bi.id = v.bill_id LEFT JOIN oracle_total t ON t.bill_id = v.bill_id");
}

} // namespace

RawEntries oracleBillRows(XSQLite::XSqlDatabase &sqlite)
{
    buildEntries(sqlite);
    // entries counts distinct expressions, not elements: three elements with the same two
    // expressions in one bill item, segment and floor give 2, while the sums take in all six rows.
    RawEntries out;
    for (const XSQLite::XSqlRecord &r : sqlite.Query(
             "SELECT e.part, e.bill_id, e.z, e.floor_id, COUNT(DISTINCT e.expr), SUM(e.qm), SUM(e.qs),"
             " b.price * SUM(e.qs) FROM oracle_entry e JOIN oracle_bill b ON b.id = e.bill_id"
             " GROUP BY e.part, e.bill_id, e.z, e.floor_id"))
        out.bills.insert(partKey(r.GetValue(0).AsInt64(), {number(r, 1), number(r, 2), number(r, 3)}),
                         BillRowSums{r.GetValue(4).AsInteger(), r.GetValue(5).AsDouble(), r.GetValue(6).AsDouble(),
                                     r.GetValue(7).AsDouble()});
    return out;
}

// Needs temp.oracle_entry from oracleBillRows. The key leaves out expr although the entries are
// grouped by it, so a key can hold several rows; they are appended, not summed, and a second call
// with the same out would add them again. head is the resource the norm item uses, code that
// resource or one of its components. A mixture used at 0.5 with a component at 2 gives rate 1, and
// with norm usage 3 and qm 10 a quantity of 30.
void oracleResourcesAndMeasures(XSQLite::XSqlDatabase &sqlite, RawEntries &out)
{
    // every norm item's resources: a resource used twice by one norm item
    // keeps its last usage row; the resource itself, then each component of
    // a mixture
    for (const XSQLite::XSqlRecord &r : sqlite.Query(
             "WITH entry AS (SELECT part, bill_id, z, floor_id, SUM(qm) AS qm, SUM(qs) AS qs FROM oracle_entry"
             "   GROUP BY part, bill_id, z, floor_id, expr),"
             " uses AS (SELECT norm_id, resource_id, usage FROM (SELECT norm_id, resource_id, usage,"
             "   ROW_NUMBER() OVER (PARTITION BY norm_id, resource_id ORDER BY k DESC) AS n"
             "   FROM (SELECT rowid AS k, * FROM oracle_usage)) WHERE n = 1),"
             " visit AS (SELECT u.norm_id AS norm_id, res.code AS head, res.code AS code, u.usage AS rate,"
             "   res.price AS price FROM uses u JOIN oracle_resource res ON res.id = u.resource_id"
             "   UNION ALL SELECT u.norm_id, res.code, comp.code, u.usage * mx.usage, comp.price"
             "   FROM uses u JOIN oracle_resource res ON res.id = u.resource_id"
             "   JOIN oracle_mix mx ON mx.resource_id = u.resource_id JOIN oracle_resource comp ON comp.id = mx.component_id)"
             " SELECT e.part, e.bill_id, n.id, e.z, e.floor_id, v.head, v.code, n.usage * e.qm * v.rate,"
             "   n.usage * e.qs * v.rate, v.price * (n.usage * e.qs * v.rate)"
             " FROM entry e JOIN oracle_norm n ON n.bill_id = e.bill_id JOIN visit v ON v.norm_id = n.id"))
        out.resources[partKey(r.GetValue(0).AsInt64(),
                              {number(r, 1), number(r, 2), number(r, 3), number(r, 4),
                               QString::fromStdString(r.GetValue(5).AsString()),
                               QString::fromStdString(r.GetValue(6).AsString())})]
            .append(ResourceRowValue{r.GetValue(7).AsDouble(), r.GetValue(8).AsDouble(), r.GetValue(9).AsDouble()});
    // the measure items' rate sums over every model evaluation of their bill
    // items; "RGF*10%+CLF*0.5" over the sums
    for (const XSQLite::XSqlRecord &r : sqlite.Query(
             "SELECT e.part, m.measure_id, SUM(b.labor_rate * e.qm), SUM(b.material_rate * e.qm),"
             " SUM((m.labor_coef * b.labor_rate + m.material_coef * b.material_rate) * e.qm)"
             " FROM oracle_entry e JOIN oracle_measure m ON m.bill_id = e.bill_id JOIN oracle_bill b ON b.id = e.bill_id"
             " GROUP BY e.part, m.measure_id"))
        out.measures.insert(partKey(r.GetValue(0).AsInt64(), {number(r, 1)}),
                            MeasureRowSums{r.GetValue(2).AsDouble(), r.GetValue(3).AsDouble(), r.GetValue(4).AsDouble()});
}

RawEntries oracleRawEntries(XSQLite::XSqlDatabase &sqlite)
{
    RawEntries out = oracleBillRows(sqlite);
    oracleResourcesAndMeasures(sqlite, out);
    return out;
}

RawEntries modelRawEntries(QuantityDB &db)
{
    RawEntries out;
    const auto id = [](const QVTRecord &r, const char *field) {
        return QString::number(r.asUInt64(QLatin1String(field)));
    };
    for (int part = 0; part < 2; ++part) {
        const QVTTable bills = part ? db.billQuantity : db.noneSegBillQty;
        for (int i = 0; i < bills.recordCount(); ++i) {
            const QVTRecord r = bills.records(i);
            BillRowSums &s =
                out.bills[partKey(part, {id(r, "BQItemID"), id(r, "SegmentID"), id(r, "BuildingFloorID")})];
            // Counts model rows, which are later held against the oracle's count of distinct
            // expressions; equal sums from a different number of rows still count as a difference.
            ++s.entries;
            s.modelQuantity += r.asFloat(QStringLiteral("ModelQuantity"));
            s.slicedQuantity += r.asFloat(QStringLiteral("SliceModelQuantity"));
            s.total += r.asFloat(QStringLiteral("Total"));
        }
        const QVTTable resources = part ? db.resQuantity : db.noneSegResQty;
        for (int i = 0; i < resources.recordCount(); ++i) {
            const QVTRecord r = resources.records(i);
            const QString code = r.asString(QStringLiteral("Code"));
            // A component row takes the code of the row its ResQuantityPID points to, a row
            // without parent its own. So a material used directly and the same one inside a
            // mixture get different keys.
            const QString head = r.dataIsNull(QStringLiteral("ResQuantityPID"))
                                     ? code
                                     : resources.findByID64(r.asUInt64(QStringLiteral("ResQuantityPID")))
                                           .asString(QStringLiteral("Code"));
            // Appended and not added up, so that rawEntryDifferences can notice a key with more
            // than one model row.
            out.resources[partKey(part, {id(r, "BQItemID"), id(r, "NormItemID"), id(r, "SegmentID"),
                                         id(r, "BuildingFloorID"), head, code})]
                .append(ResourceRowValue{r.asFloat(QStringLiteral("Quantity")), r.asFloat(QStringLiteral("SliceQuantity")),
                                         r.asFloat(QStringLiteral("Total"))});
        }
        const QVTTable measures = part ? db.measureCost : db.noneSegMeasureCost;
        for (int i = 0; i < measures.recordCount(); ++i) {
            const QVTRecord r = measures.records(i);
            // The measure's id is in BQItemID here and is measure_id in the SQL. No segment goes
            // into the key, so the rows of all segments add up.
            MeasureRowSums &s = out.measures[partKey(part, {id(r, "BQItemID")})];
            s.labour += r.asFloat(QStringLiteral("LaborRate"));
            s.material += r.asFloat(QStringLiteral("MaterialRate"));
            s.cost += r.asFloat(QStringLiteral("Total"));
        }
    }
    return out;
}

// An empty list means agreement within close(). The first pass reports keys found on one side
// only; the later loops skip those, so each such key gives a single line.
QStringList rawEntryDifferences(const RawEntries &expected, const RawEntries &got)
{
    QStringList out;
    const auto keys = [&](const auto &a, const auto &b, const char *what) {
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            if (!b.contains(it.key()))
                out << QStringLiteral("%1 %2 only in the oracle").arg(QLatin1String(what), it.key());
        for (auto it = b.cbegin(); it != b.cend(); ++it)
            if (!a.contains(it.key()))
                out << QStringLiteral("%1 %2 only in the model").arg(QLatin1String(what), it.key());
    };
    keys(expected.bills, got.bills, "bill");
    keys(expected.resources, got.resources, "resource");
    keys(expected.measures, got.measures, "measure");
    // Walking the expected side is enough, as keys known only to the model are already listed.
    // Numbers are printed with 17 digits, enough to tell any two doubles apart.
    for (auto it = expected.bills.cbegin(); it != expected.bills.cend(); ++it) {
        const auto g = got.bills.constFind(it.key());
        if (g != got.bills.cend()
            && (g->entries != it->entries || !close(g->modelQuantity, it->modelQuantity)
                || !close(g->slicedQuantity, it->slicedQuantity) || !close(g->total, it->total)))
            out << QStringLiteral("bill %1: %2 rows %3 / %4 / %5, oracle %6 rows %7 / %8 / %9")
                       .arg(it.key())
                       .arg(g->entries)
                       .arg(g->modelQuantity, 0, 'g', 17)
                       .arg(g->slicedQuantity, 0, 'g', 17)
                       .arg(g->total, 0, 'g', 17)
                       .arg(it->entries)
                       .arg(it->modelQuantity, 0, 'g', 17)
                       .arg(it->slicedQuantity, 0, 'g', 17)
                       .arg(it->total, 0, 'g', 17);
    }
    for (auto it = expected.resources.cbegin(); it != expected.resources.cend(); ++it) {
        const auto g = got.resources.constFind(it.key());
        if (g == got.resources.cend())
            continue;
        // Exactly one model row is expected per key, even where the oracle holds several, for
        // instance one per expression.
        if (g->size() != 1) {
            out << QStringLiteral("resource %1: %2 rows").arg(it.key()).arg(g->size());
            continue;
        }
        const ResourceRowValue &v = g->front();
        // The row need match only one oracle candidate, but with all three values of that same
        // candidate, so a quantity from one and a total from another do not pass.
        const bool matches = std::any_of(it->cbegin(), it->cend(), [&](const ResourceRowValue &c) {
            return close(v.modelQuantity, c.modelQuantity) && close(v.slicedQuantity, c.slicedQuantity)
                   && close(v.total, c.total);
        });
        if (!matches)
            out << QStringLiteral("resource %1: %2 / %3 / %4, none of the oracle's %5")
                       .arg(it.key())
                       .arg(v.modelQuantity, 0, 'g', 17)
                       .arg(v.slicedQuantity, 0, 'g', 17)
                       .arg(v.total, 0, 'g', 17)
                       .arg(it->size());
    }
    for (auto it = expected.measures.cbegin(); it != expected.measures.cend(); ++it) {
        const auto g = got.measures.constFind(it.key());
        if (g != got.measures.cend()
            && (!close(g->labour, it->labour) || !close(g->material, it->material) || !close(g->cost, it->cost)))
            out << QStringLiteral("measure %1: %2 / %3 / %4, oracle %5 / %6 / %7")
                       .arg(it.key())
                       .arg(g->labour, 0, 'g', 17)
                       .arg(g->material, 0, 'g', 17)
                       .arg(g->cost, 0, 'g', 17)
                       .arg(it->labour, 0, 'g', 17)
                       .arg(it->material, 0, 'g', 17)
                       .arg(it->cost, 0, 'g', 17);
    }
    return out;
}

// The copies do not follow the model, so call this again after the model's rows change and before
// oracleSummary reads them.
void copyRawBillRows(QuantityDB &db, XSQLite::XSqlDatabase &sqlite)
{
    copyTable(db.billQuantity, sqlite, "oracle_bq_seg");
    copyTable(db.noneSegBillQty, sqlite, "oracle_bq_whole");
}

QMap<QString, SummaryRow> oracleSummary(XSQLite::XSqlDatabase &sqlite, int kind)
{
    const std::string group = groupColumn(kind);
    // Only grouping by segment needs the split rows; the other kinds read the whole set.
    const std::string from = kind == 1 ? "oracle_bq_seg" : "oracle_bq_whole";
    const std::string by = kind == 0 ? "BQItemID" : group + ", BQItemID";
    QMap<QString, SummaryRow> out;
    // MIN takes the bill quantity once where the other two are added: raw rows with Quantity 100
    // and ModelQuantity 30 and 50 give 100 and 80.
    for (const XSQLite::XSqlRecord &r :
         sqlite.Query("SELECT " + group + ", BQItemID, MIN(Quantity), SUM(ModelQuantity), SUM(Total) FROM " + from
                      + " GROUP BY " + by)) {
        const QString key = QString::fromStdString(r.GetValue(0).AsString()) + QLatin1Char('|')
                            + QString::number(r.GetValue(1).AsInt64());
        out.insert(key, SummaryRow{r.GetValue(2).AsDouble(), r.GetValue(3).AsDouble(), r.GetValue(4).AsDouble()});
    }
    return out;
}

// kind only chooses the key column and does not regroup, so billQuantitySum must already be
// grouped by the same kind; rows that share a key would replace one another.
QMap<QString, SummaryRow> modelSummary(QuantityDB &db, int kind)
{
    QMap<QString, SummaryRow> out;
    // Rows with NoModelFlag set are left out, as the oracle's GROUP BY yields no row for an item
    // without raw rows.
    const QVTRecordList rows = db.billQuantitySum.createRecordList(QStringLiteral("NoModelFlag = false"));
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.at(i);
        QString group;
        if (kind == 1)
            group = QString::number(r.asUInt64(QStringLiteral("SegmentID")));
        else if (kind == 2)
            group = r.asString(QStringLiteral("Building"));
        else if (kind == 3)
            group = QString::number(r.asUInt64(QStringLiteral("BuildingFloorID")));
        out.insert(group + QLatin1Char('|') + QString::number(r.asUInt64(QStringLiteral("BQItemID"))),
                   SummaryRow{r.asFloat(QStringLiteral("Quantity")), r.asFloat(QStringLiteral("ModelQuantity")),
                              r.asFloat(QStringLiteral("Total"))});
    }
    return out;
}

} // namespace quantitydata
