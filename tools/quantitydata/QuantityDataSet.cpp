/*
 * Generates a repeatable pseudo-random quantity model and writes it twice: as records and Edo
 * objects for the engine, and as flat oracle_ tables in SQLite. Expected results can then be
 * computed by SQL that shares no code with the engine. The main and consult tables have to be
 * built before the data is generated, since they are looked up by name, and the SQL queries need
 * the filled oracle tables. Any change to a generated value has to be made on both sides, or the
 * comparison reports a difference that is not the engine's.
 */
#include "QuantityDataSet.h"

#include <QVector>

#include <random>

namespace quantitydata {

namespace {

// One column of a table to build; a table's primary key is not listed, as addTable adds it.
struct FieldDef
{
    const char *name;
    int dataType;
    // Name of the table a foreign key points to; null makes the column plain data.
    const char *master = nullptr;
};

// Builds a table from its field list, with a 64-bit "id" primary key in front.
void addTable(QVTDatabase db, const QString &name, std::initializer_list<FieldDef> fields)
{
    QVTTable table = db.tables().New(qtkNormal);
    table.setName(name);
    QVTFieldSchema key = table.tableSchema().fieldSchemas().add(qfkPrimaryKey);
    key.setFieldName(QStringLiteral("id"));
    key.setDataType(qdtUInt64);
    for (const FieldDef &f : fields) {
        QVTFieldSchema schema = table.tableSchema().fieldSchemas().add(f.master ? qfkForeignKey : qfkData);
        schema.setFieldName(QLatin1String(f.name));
        schema.setDataType(f.dataType);
        if (f.master)
            schema.foreignKeySchema().setMasterTableName(QLatin1String(f.master));
    }
    // The table joins the database only once its fields are complete.
    db.tables().add(table);
}

// Collects new records of one table and appends them in one step.
class Filler
{
public:
    // The list holds the rows until the destructor runs.
    explicit Filler(QVTTable table) : m_table(table), m_list(QVTRecordList::create()) {}
    // Rows reach the table only when the Filler goes out of scope. That is why the blocks in
    // generate have their own braces, and why a table must not be read while its Filler is alive.
    ~Filler() { m_table.append(m_list); }
    // The record is listed before its fields are set; callers fill it through the returned handle.
    // Ids are given by the caller and have to be unique in the table, as the oracle rows use the
    // same numbers.
    QVTRecord row(quint64 id)
    {
        QVTRecord r = m_table.newRecord();
        r.setID64(id);
        m_list.add(r);
        return r;
    }

private:
    QVTTable m_table;
    QVTRecordList m_list;
};

// Year first and zero-padded, so comparing two dates as text in SQL gives their order in time, and
// SQLite's strftime can read them.
const char *const kDay = "yyyy-MM-dd";

// Civil element types: a few concrete ones among five plain ones.
int civilType(int id)
{
    // For example 17 gives 1019, 37 gives 1063, 21 gives 1001 and 22 gives 1002. Only 1001 and
    // 1002 have a summable code in the generated data, so the plain types cover both ways of
    // treating a slice.
    switch (id % 50) {
    case 17:
        return 1019;
    case 37:
        return 1063;
    default:
        return 1000 + id % 5;
    }
}

// An empty result means the type has no concrete quantity; addQuantities tests for that.
QString concreteCode(int typeId)
{
    return typeId == 1019 ? QStringLiteral("TJ") : typeId == 1063 ? QStringLiteral("LHJDTJ") : QString();
}

// Both the engine's tables and the oracle tables get their dates through here, so the two sides
// can't differ in format.
QString day(const QDate &d)
{
    return d.toString(QLatin1String(kDay));
}

// The SQLite wrapper is given std::string values here; toStdString converts to UTF-8.
std::string text(const QString &s)
{
    return s.toStdString();
}

} // namespace

// Has to run before generate, which finds these tables by name. Foreign keys name their master
// table, so a renamed table has to be changed in both places.
void buildMainTables(QVTDatabase db)
{
    addTable(db, "simulate_display_plan", {{"plan_type", qdtInteger}});
    addTable(db, "schedule", {{"start_date_plan", qdtString},
                              {"end_date_plan", qdtString},
                              {"start_date_real", qdtString},
                              {"end_date_real", qdtString},
                              {"relate_state", qdtInteger},
                              {"simulate_display_plan_id", qdtUInt64, "simulate_display_plan"},
                              {"amount", qdtFloat}});
    // edo_id is plain data: elements live in the EdoManager and the SQLite edo table, so there is
    // no master table to name.
    addTable(db, "schedule_edo", {{"schedule_id", qdtUInt64, "schedule"}, {"edo_id", qdtUInt64}});
    addTable(db, "schedule_calendar", {{"day_start_time", qdtString},
                                       {"day_end_time", qdtString},
                                       {"one_day_work", qdtString},
                                       {"one_day_rest", qdtString},
                                       {"weekly_rest", qdtString},
                                       {"week_rest_base", qdtString}});
    addTable(db, "no_model_bill",
             {{"schedule_id", qdtUInt64, "schedule"}, {"bqitem_id", qdtUInt64}, {"current_quantity", qdtFloat}});
    addTable(db, "element_type_quantity", {{"element_type_id", qdtInt64}, {"code", qdtString}, {"is_enable_sum", qdtBoolean}});
    addTable(db, "segment", {{"name", qdtString}});
    addTable(db, "floor", {{"name", qdtString}, {"building_id", qdtUInt64}});
    addTable(db, "building", {{"name", qdtString}});
}

// The bill side of the model: budget files, bill items, scopes, norms and resources. It also has
// to exist before generate fills it.
void buildConsultTables(QVTDatabase db)
{
    addTable(db, "budget_file", {{"budget_type", qdtInteger}});
    addTable(db, "bqitem", {{"budget_file_id", qdtUInt64, "budget_file"},
                            {"code", qdtString},
                            {"wbs", qdtString},
                            {"name", qdtString},
                            {"feature", qdtString},
                            {"unit", qdtString},
                            {"type", qdtString},
                            {"remark", qdtString},
                            {"quantity", qdtFloat},
                            {"price", qdtFloat},
                            {"bq_type", qdtInteger},
                            {"calc_expr", qdtString},
                            {"unit_labor_rate", qdtFloat},
                            {"unit_material_rate", qdtFloat},
                            {"unit_machine_rate", qdtFloat},
                            {"unit_equipment_rate", qdtFloat},
                            {"unit_primary_material_rate", qdtFloat},
                            {"unit_work_day", qdtFloat},
                            {"bneed_calc_resource", qdtBoolean}});
    addTable(db, "bill_scope", {{"name", qdtString}});
    addTable(db, "bill_scope_edo", {{"edo_id", qdtUInt64},
                                    {"bill_scope_id", qdtUInt64, "bill_scope"},
                                    {"manual_flag", qdtInteger},
                                    {"bar_quantity", qdtFloat},
                                    {"bar_number", qdtFloat}});
    // A scope ties its elements to bill items through quantity_expr. generate sets ht_bqitem_id
    // and leaves budget_bqitem_id unset.
    addTable(db, "bill_scope_relate", {{"bill_scope_id", qdtUInt64, "bill_scope"},
                                       {"ht_bqitem_id", qdtUInt64, "bqitem"},
                                       {"budget_bqitem_id", qdtUInt64},
                                       {"quantity_expr", qdtString}});
    // measure_id holds a bqitem id as well, but is declared as plain data; only bill_id is a
    // foreign key.
    addTable(db, "measure_bill", {{"bill_id", qdtUInt64, "bqitem"}, {"measure_id", qdtUInt64}});
    addTable(db, "norm_item", {{"pid", qdtUInt64},
                               {"bqitem_id", qdtUInt64, "bqitem"},
                               {"budget_file_id", qdtUInt64},
                               {"code", qdtString},
                               {"name", qdtString},
                               {"unit", qdtString},
                               {"usage", qdtFloat},
                               {"quantity", qdtFloat},
                               {"price", qdtFloat}});
    addTable(db, "resource", {{"budget_file_id", qdtUInt64},
                              {"code", qdtString},
                              {"res_type", qdtString},
                              {"name", qdtString},
                              {"specification", qdtString},
                              {"unit", qdtString},
                              {"supply_type", qdtString},
                              {"type", qdtInteger},
                              {"mix_res_type", qdtInteger},
                              {"market_price", qdtFloat}});
    addTable(db, "budget_usage", {{"norm_item_id", qdtUInt64, "norm_item"}, {"resource_id", qdtUInt64}, {"usage", qdtFloat}});
    addTable(db, "resource_mixture_ratio",
             {{"resource_id", qdtUInt64, "resource"}, {"mixture_resource_id", qdtUInt64}, {"usage", qdtFloat}});
    addTable(db, "other_fee", {{"code", qdtString},
                               {"name", qdtString},
                               {"type", qdtInteger},
                               {"budget_type", qdtInteger},
                               {"plan_pay_date", qdtString},
                               {"real_pay_date", qdtString},
                               {"contract_amount", qdtFloat},
                               {"pid", qdtUInt64},
                               {"price", qdtFloat},
                               {"scale", qdtFloat},
                               {"amount", qdtFloat},
                               {"partial_contract_amount", qdtFloat},
                               {"pay_percent", qdtFloat},
                               {"remark", qdtString}});
}

// IF NOT EXISTS lets this run on a database that already has these tables, also when generate
// calls it again.
void createModelDatabaseTables(XSQLite::XSqlDatabase &db)
{
    db.Execute("CREATE TABLE IF NOT EXISTS edo (id INTEGER PRIMARY KEY, parent_id INTEGER)");
    db.Execute("CREATE TABLE IF NOT EXISTS segment_edo (id INTEGER PRIMARY KEY, edo_id INTEGER, segment_id INTEGER,"
               " sliced_edo_id INTEGER)");
    db.Execute("CREATE TABLE IF NOT EXISTS sliced_edo (id INTEGER PRIMARY KEY, edo_volume_percent REAL)");
}

// Only stores the settings. The first day, 2024-01-01, is a Monday, which the calendar examples
// below build on.
QuantityDataSet::QuantityDataSet(const DataSetSize &size, quint32 seed) : m_size(size), m_seed(seed), m_first(2024, 1, 1)
{
}

// The data depends on the sizes, the seed and the order of the pick calls: an added, removed or
// moved pick shifts every later value. Call it once per database, since the oracle tables are
// created without IF NOT EXISTS and a second run would fail on them.
void QuantityDataSet::generate(QVTDatabase main, QVTDatabase consult, XSQLite::XSqlDatabase &modelDb, EdoManager &manager)
{
    // The output of mt19937 is fixed by the C++ standard, that of the standard distributions is
    // not. Taking the remainder in pick therefore gives the same data with every library.
    std::mt19937 rng(m_seed);
    // Gives 0 to n - 1. An n below 1 is treated as 1, which avoids a division by zero and still
    // uses up one random number.
    auto pick = [&rng](int n) { return int(rng() % quint32(qMax(n, 1))); };
    // With the minimum of 20 elements there are 18 plain ones, no children and 2 slices. No rebar
    // exists then, which the scopes have to allow for.
    const int m = qMax(m_size.elements, 20);
    const int k = qMax(m_size.bills, 2);

    createModelDatabaseTables(modelDb);
    // base_id is the element whose quantities count: the row's own id, or for a slice its parent.
    // scale is 1.0, or the slice's share of the parent.
    modelDb.Execute("CREATE TABLE oracle_elem (id INTEGER PRIMARY KEY, specialty INTEGER, base_id INTEGER, scale REAL,"
                    " type_id INTEGER, floor_id INTEGER)");
    modelDb.Execute("CREATE TABLE oracle_qty (edo_id INTEGER, code TEXT, value REAL, unit TEXT)");
    modelDb.Execute("CREATE TABLE oracle_summable (type_id INTEGER, code TEXT)");
    modelDb.Execute("CREATE TABLE oracle_bar (edo_id INTEGER, weight REAL)");
    modelDb.Execute("CREATE TABLE oracle_scope_edo (scope_id INTEGER, edo_id INTEGER, manual_flag INTEGER,"
                    " bar_quantity REAL, bar_number REAL)");
    // A quantity expression stored already split into at most two terms, so the SQL needs no
    // parser.
    modelDb.Execute("CREATE TABLE oracle_relate (scope_id INTEGER, bill_id INTEGER, code_a TEXT, coef_a REAL,"
                    " code_b TEXT, coef_b REAL)");
    modelDb.Execute("CREATE TABLE oracle_bill (id INTEGER PRIMARY KEY, budget_type INTEGER, bq_type INTEGER,"
                    " quantity REAL, price REAL, labor_rate REAL, material_rate REAL)");
    modelDb.Execute("CREATE TABLE oracle_measure (bill_id INTEGER, measure_id INTEGER, labor_coef REAL,"
                    " material_coef REAL)");
    modelDb.Execute("CREATE TABLE oracle_norm (id INTEGER PRIMARY KEY, bill_id INTEGER, usage REAL)");
    modelDb.Execute("CREATE TABLE oracle_usage (norm_id INTEGER, resource_id INTEGER, usage REAL)");
    modelDb.Execute("CREATE TABLE oracle_mix (resource_id INTEGER, component_id INTEGER, usage REAL)");
    modelDb.Execute("CREATE TABLE oracle_resource (id INTEGER PRIMARY KEY, code TEXT, type INTEGER, name TEXT,"
                    " spec TEXT, unit TEXT, price REAL)");
    modelDb.Execute("CREATE TABLE oracle_no_model (task_id INTEGER, bill_id INTEGER, quantity REAL)");
    // s and e are the planned dates. plan_type is 0 for a task without a display plan.
    modelDb.Execute("CREATE TABLE oracle_task (id INTEGER PRIMARY KEY, s TEXT, e TEXT, plan_type INTEGER,"
                    " relate_state INTEGER)");
    modelDb.Execute("CREATE TABLE oracle_task_edo (task_id INTEGER, edo_id INTEGER)");
    modelDb.Execute("CREATE TABLE oracle_day (d TEXT PRIMARY KEY, rest INTEGER)");
    modelDb.Execute("CREATE TABLE oracle_work_date (d TEXT)");
    modelDb.Execute("CREATE TABLE oracle_rest_date (d TEXT)");
    // One transaction for all the inserts up to the COMMIT near the end; a commit per row would be
    // far slower.
    modelDb.Execute("BEGIN");

    // bill items: 1..k, measure items after them
    {
        // File 1 has budget type 1, which billTotalsSql counts; the bill items of file 2 are there
        // to be left out.
        Filler files(consult.findTable(QStringLiteral("budget_file")));
        files.row(1).setAsInteger(QStringLiteral("budget_type"), 1);
        files.row(2).setAsInteger(QStringLiteral("budget_type"), 2);
    }
    // At least one, so that pick(measures) below chooses an existing measure item.
    const int measures = qMax(k / 20, 1);
    {
        Filler bills(consult.findTable(QStringLiteral("bqitem")));
        for (int i = 1; i <= k; ++i) {
            QVTRecord b = bills.row(quint64(i));
            // Bill items 9, 19, 29 and so on go to file 2.
            const int file = i % 10 == 9 ? 2 : 1;
            // Bill items 5, 38, 71 and so on get type 3, which the totals leave out.
            const int bqType = i % 33 == 5 ? 3 : 1;
            b.setAsUInt64(QStringLiteral("budget_file_id"), quint64(file));
            b.setAsString(QStringLiteral("code"), QStringLiteral("B%1").arg(i));
            b.setAsFloat(QStringLiteral("quantity"), 100.0 + i);
            // Prices run from 0.25 to 10 in quarters, which a double holds exactly.
            b.setAsFloat(QStringLiteral("price"), (i % 40 + 1) / 4.0);
            b.setAsInteger(QStringLiteral("bq_type"), bqType);
            // The same bill items, 10, 20 and so on, get a norm with usages further down.
            b.setAsBoolean(QStringLiteral("bneed_calc_resource"), i % 10 == 0);
            // stored unit rates of the bill items with measure items (their
            // rates are not recalculated)
            const double labor = i % 20 == 1 ? 1.0 + i % 7 : 0.0;
            // Bill item 21, for example, gets labour 1.0 and material 0.5. The condition has to
            // match the measure_bill loop, which steps through 1, 21, 41.
            const double material = i % 20 == 1 ? 0.5 * (1 + i % 3) : 0.0;
            if (i % 20 == 1) {
                b.setAsFloat(QStringLiteral("unit_labor_rate"), labor);
                b.setAsFloat(QStringLiteral("unit_material_rate"), material);
            }
            modelDb.Execute("INSERT INTO oracle_bill VALUES (?, ?, ?, ?, ?, ?, ?)",
                            {qint64(i), file == 2 ? 2 : 1, bqType, 100.0 + i, (i % 40 + 1) / 4.0, labor, material});
        }
        // With 100 bill items there are 5 measure items, ids 101 to 105. They get no oracle_bill
        // row, as the oracle takes their effect from oracle_measure.
        for (int j = 1; j <= measures; ++j) {
            QVTRecord mi = bills.row(quint64(k + j));
            mi.setAsUInt64(QStringLiteral("budget_file_id"), 1);
            mi.setAsInteger(QStringLiteral("bq_type"), 2);
            mi.setAsString(QStringLiteral("calc_expr"), QStringLiteral("RGF*10%+CLF*0.5"));
        }
    }
    {
        Filler rows(consult.findTable(QStringLiteral("measure_bill")));
        quint64 id = 1;
        // One measure row per bill item, so the sum of all measure rows and the first one are the
        // same in this data.
        for (int i = 1; i <= k; i += 20) {
            QVTRecord r = rows.row(id++);
            r.setAsUInt64(QStringLiteral("bill_id"), quint64(i));
            const int measure = k + 1 + pick(measures);
            r.setAsUInt64(QStringLiteral("measure_id"), quint64(measure));
            // "RGF*10%+CLF*0.5"
            modelDb.Execute("INSERT INTO oracle_measure VALUES (?, ?, 0.1, 0.5)", {qint64(i), qint64(measure)});
        }
    }
    // norms and resources of every tenth bill, with a mixture
    {
        Filler resources(consult.findTable(QStringLiteral("resource")));
        const char *const units[] = {"工日", "t", "台班", "台", "m3"};
        // Type and unit run in step through five values: resource 2 is of type 2 in t, and so are
        // its components 7 and 12.
        for (int r = 1; r <= 50; ++r) {
            QVTRecord res = resources.row(quint64(r));
            res.setAsUInt64(QStringLiteral("budget_file_id"), 1);
            res.setAsString(QStringLiteral("code"), QStringLiteral("R%1").arg(r));
            res.setAsString(QStringLiteral("name"), QStringLiteral("Resource %1").arg(r));
            res.setAsInteger(QStringLiteral("type"), (r - 1) % 5 + 1);
            res.setAsString(QStringLiteral("unit"), QString::fromUtf8(units[(r - 1) % 5]));
            res.setAsFloat(QStringLiteral("market_price"), r * 0.5);
            modelDb.Execute("INSERT INTO oracle_resource VALUES (?, ?, ?, ?, '', ?, ?)",
                            {qint64(r), text(QStringLiteral("R%1").arg(r)), (r - 1) % 5 + 1,
                             text(QStringLiteral("Resource %1").arg(r)), std::string(units[(r - 1) % 5]), r * 0.5});
        }
        Filler ratios(consult.findTable(QStringLiteral("resource_mixture_ratio")));
        // Resource 2 is the only mixture, made of 0.3 of resource 7 and 0.7 of resource 12. The
        // components are not mixtures themselves, so the oracle needs to resolve one level only.
        QVTRecord a = ratios.row(1), b = ratios.row(2);
        a.setAsUInt64(QStringLiteral("resource_id"), 2);
        a.setAsUInt64(QStringLiteral("mixture_resource_id"), 7);
        a.setAsFloat(QStringLiteral("usage"), 0.3);
        b.setAsUInt64(QStringLiteral("resource_id"), 2);
        b.setAsUInt64(QStringLiteral("mixture_resource_id"), 12);
        b.setAsFloat(QStringLiteral("usage"), 0.7);
        modelDb.Execute("INSERT INTO oracle_mix VALUES (2, 7, 0.3), (2, 12, 0.7)");
        Filler norms(consult.findTable(QStringLiteral("norm_item")));
        Filler usages(consult.findTable(QStringLiteral("budget_usage")));
        quint64 usageId = 1;
        // The norm takes its bill item's id, so one number serves as both norm id and bill id.
        for (int i = 10; i <= k; i += 10) {
            QVTRecord n = norms.row(quint64(i));
            n.setAsUInt64(QStringLiteral("bqitem_id"), quint64(i));
            n.setAsUInt64(QStringLiteral("budget_file_id"), 1);
            const double normUsage = 1.0 + pick(4);
            n.setAsFloat(QStringLiteral("usage"), normUsage);
            modelDb.Execute("INSERT INTO oracle_norm VALUES (?, ?, ?)", {qint64(i), qint64(i), normUsage});
            // Three draws from 50 resources can hit the same one twice within a norm; both rows
            // count.
            for (int u = 0; u < 3; ++u) {
                QVTRecord row = usages.row(usageId++);
                const int resource = 1 + pick(50);
                // From 0.25 to 2.0 in quarters.
                const double usage = 0.25 * (1 + pick(8));
                row.setAsUInt64(QStringLiteral("norm_item_id"), quint64(i));
                row.setAsUInt64(QStringLiteral("resource_id"), quint64(resource));
                row.setAsFloat(QStringLiteral("usage"), usage);
                modelDb.Execute("INSERT INTO oracle_usage VALUES (?, ?, ?)", {qint64(i), qint64(resource), usage});
            }
        }
    }

    // elements: rebar every twentieth; then children, then slices at the end
    const int sliceCount = (m / 10) & ~1;
    const int childCount = m / 50;
    // Ids run in three blocks: with 1000 elements, 1 to 880 are ordinary, 881 to 900 children and
    // 901 to 1000 slices.
    const int firstChild = m - sliceCount - childCount + 1;
    const int firstSlice = m - sliceCount + 1;
    // Indexed by element id, so entry 0 stays unused.
    QVector<Edo *> edos(m + 1, nullptr);
    // Ids by kind, for the scopes to draw from. The slices are added to civil later.
    QVector<int> civil, rebar;
    // Gives an element its quantities and writes V and S to oracle_qty as well. L gets no oracle
    // row, so a relation that used it would count as 0 in SQL; the generated expressions use only
    // V and S.
    auto addQuantities = [&](Edo *edo) {
        QMap<QString, EdoQuantity> q;
        const double v = (1 + pick(80)) / 8.0;
        const double s = (1 + pick(40)) / 4.0;
        q.insert(QStringLiteral("V"), EdoQuantity{QStringLiteral("V"), QString(), QStringLiteral("m3"), 0, v, true, true});
        q.insert(QStringLiteral("S"), EdoQuantity{QStringLiteral("S"), QString(), QStringLiteral("m2"), 1, s, true, true});
        q.insert(QStringLiteral("L"), EdoQuantity{QStringLiteral("L"), QString(), QStringLiteral("m"), 2, 99.0, true, false});
        modelDb.Execute("INSERT INTO oracle_qty VALUES (?, 'V', ?, 'm3'), (?, 'S', ?, 'm2')",
                        {qint64(edo->edoID()), v, qint64(edo->edoID()), s});
        // concrete of the concrete types, in a unit of its own for the 1063 ones
        const QString concrete = concreteCode(edo->elementTypeID());
        // The concrete quantity repeats the value of V.
        if (!concrete.isEmpty()) {
            const QString unit = edo->elementTypeID() == 1063 ? QStringLiteral("m3*") : QStringLiteral("m3");
            q.insert(concrete, EdoQuantity{concrete, QString(), unit, 3, v, true, false});
            modelDb.Execute("INSERT INTO oracle_qty VALUES (?, ?, ?, ?)",
                            {qint64(edo->edoID()), text(concrete), v, text(unit)});
        }
        edo->setQuantity(q);
    };
    // Stops before the slices, which need their parent to exist.
    for (int id = 1; id < firstSlice; ++id) {
        // The child block has no rebar, so an id such as 900 is civil there although it divides by
        // 20.
        const bool isRebar = id % 20 == 0 && id < firstChild;
        // Floors run from 1 to 20, the range of the floor table filled below.
        Edo *edo = new Edo(quint64(id), quint64(1 + id % 20));
        edo->setTypeId(isRebar ? 2001 : civilType(id));
        edo->setSpecialtyId(isRebar ? 2 : 1);
        edos[id] = edo;
        manager.addEdo(edo);
        if (isRebar) {
            rebar << id;
        } else {
            civil << id;
            addQuantities(edo);
            // Two equal bar entries, so taking only one of them gives half the expected weight.
            if (id % 10 == 3) {
                EdoBarQuantity b;
                b.count = 3;
                b.multiplier = 2.5;
                b.weight = 1.5;
                edo->setBarQuantity({b, b});
                modelDb.Execute("INSERT INTO oracle_bar VALUES (?, 1.5), (?, 1.5)", {qint64(id), qint64(id)});
            }
        }
        // The element is its own base and counts in full.
        modelDb.Execute("INSERT INTO oracle_elem VALUES (?, ?, ?, 1.0, ?, ?)",
                        {qint64(id), isRebar ? 2 : 1, qint64(id), edo->elementTypeID(), qint64(edo->floorID())});
    }
    // 0 stands for no parent.
    QVector<qint64> parentOf(m + 1, 0);
    for (int id = firstChild; id < firstSlice; ++id) {
        // Parents come from the first half of the civil elements.
        const int parent = civil.at(pick(civil.size() / 2));
        // Keeps the tree one level deep: a child does not become a parent. An element skipped here
        // stays without a parent.
        if (parent >= firstChild)
            continue;
        edos[parent]->addChild(edos[id]);
        parentOf[id] = parent;
    }
    for (int j = 0; j < sliceCount / 2; ++j) {
        // Steps through every third civil element, so the sliced ones are spread out and distinct.
        // With 1000 elements, the first pair, 901 and 902, cuts element 1, and the next, 903 and
        // 904, cuts element 4.
        Edo *parent = edos[civil.at(j * 3 % civil.size())];
        for (int half = 0; half < 2; ++half) {
            const int id = firstSlice + 2 * j + half;
            // The two halves add up to 1. Both values are exact in a float, so the double written
            // to SQLite is the same number.
            const float percent = half ? 0.75f : 0.25f;
            Edo *s = new Edo(quint64(id), parent->floorID());
            s->setTypeId(parent->elementTypeID());
            s->setSpecialtyId(1);
            s->setPercent(percent);
            parent->addSliceEdo(s);
            edos[id] = s;
            manager.addEdo(s);
            // From here on slices can be drawn into scopes like whole elements.
            civil << id;
            // base_id is the parent, so the SQL takes the parent's quantities and multiplies them
            // by the slice's share where the share applies.
            modelDb.Execute("INSERT INTO oracle_elem VALUES (?, 1, ?, ?, ?, ?)",
                            {qint64(id), qint64(parent->edoID()), double(percent), parent->elementTypeID(),
                             qint64(parent->floorID())});
            modelDb.Execute("INSERT INTO sliced_edo VALUES (?, ?)", {qint64(id), double(percent)});
            // The halves lie in neighbouring segments, 1 and 2 for the first pair, and wrap around
            // from 9 to 1.
            modelDb.Execute("INSERT INTO segment_edo VALUES (?, ?, ?, ?)",
                            {qint64(id), qint64(parent->edoID()), qint64(1 + (j + half) % 9), qint64(id)});
        }
    }
    // Every element gets a row, slices too. Their parent_id is 0, since the link to the sliced
    // element is kept in segment_edo.
    for (int id = 1; id <= m; ++id)
        modelDb.Execute("INSERT INTO edo VALUES (?, ?)", {qint64(id), parentOf[id]});

    // scopes of two elements each (rebar scopes hold rebar only)
    const int scopes = qMax(m_size.scopeRows / 2, 1);
    // With 1000 scope rows and 2000 relation rows there are 500 scopes with 4 relations each. Both
    // counts are at least 1, which also keeps the division valid.
    const int relationsPerScope = qMax(m_size.relateRows / scopes, 1);
    {
        Filler scopeRows(consult.findTable(QStringLiteral("bill_scope")));
        Filler edoRows(consult.findTable(QStringLiteral("bill_scope_edo")));
        Filler relateRows(consult.findTable(QStringLiteral("bill_scope_relate")));
        quint64 edoRowId = 1, relateId = 1;
        for (int sc = 1; sc <= scopes; ++sc) {
            scopeRows.row(quint64(sc));
            // Without rebar, as in the smallest model, every scope falls back to civil elements.
            const bool rebarScope = sc % 20 == 0 && !rebar.isEmpty();
            for (int e = 0; e < 2; ++e) {
                // The two draws may give the same element, which then counts twice in its scope.
                const int id = rebarScope ? rebar.at(pick(rebar.size())) : civil.at(pick(civil.size()));
                const int roll = pick(20);
                // Of 20 rolls, 16 give flag 1, 2 give flag 2, and one each gives 3 and 4. The
                // totals count flags 1 and 2 only.
                const int flag = roll < 16 ? 1 : roll < 18 ? 2 : roll < 19 ? 3 : 4;
                // The pick happens only for rebar scopes, so changing which scopes are rebar also
                // shifts the random values after them.
                const double barQuantity = rebarScope ? (1 + pick(64)) / 8.0 : 0.0;
                const double barNumber = rebarScope ? double(1 + pick(20)) : 0.0;
                QVTRecord w = edoRows.row(edoRowId++);
                w.setAsUInt64(QStringLiteral("edo_id"), quint64(id));
                w.setAsUInt64(QStringLiteral("bill_scope_id"), quint64(sc));
                w.setAsInteger(QStringLiteral("manual_flag"), flag);
                w.setAsFloat(QStringLiteral("bar_quantity"), barQuantity);
                w.setAsFloat(QStringLiteral("bar_number"), barNumber);
                modelDb.Execute("INSERT INTO oracle_scope_edo VALUES (?, ?, ?, ?, ?)",
                                {qint64(sc), qint64(id), flag, barQuantity, barNumber});
            }
            for (int r = 0; r < relationsPerScope; ++r) {
                // A bill item can be drawn more than once, within a scope or across scopes; its
                // total sums all of its relations.
                const int billId = 1 + pick(k);
                const double a = (1 + pick(12)) / 4.0;
                const bool two = pick(2) == 0;
                const double b = two ? (1 + pick(12)) / 4.0 : 0.0;
                // For rebar the order of the codes matters: the SQL multiplies the first
                // coefficient by bar_number and the second by bar_quantity without looking at the
                // codes.
                QString codeA = rebarScope ? QStringLiteral("DJSL") : (pick(2) ? QStringLiteral("V") : QStringLiteral("S"));
                QString codeB = rebarScope ? QStringLiteral("ZL") : (codeA == QLatin1String("V") ? QStringLiteral("S") : QStringLiteral("V"));
                // Gives for example 0.75*V+2*S. With 17 significant digits a double survives the
                // way through text unchanged, so the engine parses the coefficient stored in
                // oracle_relate.
                QString expression = QStringLiteral("%1*%2").arg(QString::number(a, 'g', 17), codeA);
                if (two)
                    expression += QStringLiteral("+%1*%2").arg(QString::number(b, 'g', 17), codeB);
                else
                    codeB.clear();
                QVTRecord rel = relateRows.row(relateId++);
                rel.setAsUInt64(QStringLiteral("bill_scope_id"), quint64(sc));
                rel.setAsUInt64(QStringLiteral("ht_bqitem_id"), quint64(billId));
                rel.setAsString(QStringLiteral("quantity_expr"), expression);
                modelDb.Execute("INSERT INTO oracle_relate VALUES (?, ?, ?, ?, ?, ?)",
                                {qint64(sc), qint64(billId), text(codeA), a, text(codeB), b});
            }
        }
    }

    // calendar: weekends, holidays and a few working Saturdays
    QStringList workDates, restDates;
    // 97 days are 13 weeks and 6 days, so each step lands one weekday earlier: Monday 2024-01-01,
    // then Sunday 2024-04-07, then a Saturday.
    for (int i = 0; i < m_size.days; i += 97) {
        const QDate d = m_first.addDays(i);
        // Only weekdays become holidays; weekends are days of rest already.
        if (d.dayOfWeek() <= 5)
            restDates << day(d);
        // The Saturday of the same week: from Monday the 1st five days on to the 6th, from a
        // Sunday one day back.
        const QDate saturday = d.addDays(6 - d.dayOfWeek());
        workDates << day(saturday);
    }
    {
        // 20 floors in 4 buildings, the flow segments of the slices
        Filler buildings(main.findTable(QStringLiteral("building")));
        for (int b = 1; b <= 4; ++b)
            buildings.row(quint64(b)).setAsString(QStringLiteral("name"), QStringLiteral("Building %1").arg(b));
        Filler floors(main.findTable(QStringLiteral("floor")));
        for (int f = 1; f <= 20; ++f) {
            QVTRecord r = floors.row(quint64(f));
            r.setAsString(QStringLiteral("name"), QStringLiteral("Floor %1").arg(f));
            // Five floors per building: 1 to 5 go to building 1, and 16 to 20 to building 4.
            r.setAsUInt64(QStringLiteral("building_id"), quint64(1 + (f - 1) / 5));
        }
        Filler segments(main.findTable(QStringLiteral("segment")));
        // Covers the segment ids 1 to 9 given to the slices.
        for (int g = 1; g <= 9; ++g)
            segments.row(quint64(g)).setAsString(QStringLiteral("name"), QStringLiteral("Segment %1").arg(g));
    }
    {
        // V of type 1001 and S of type 1002 are summed: slices count their share
        Filler summable(main.findTable(QStringLiteral("element_type_quantity")));
        // For other pairs of type and code buildItemBills counts a slice's quantity without its
        // share.
        const std::pair<int, const char *> keys[] = {{1001, "V"}, {1002, "S"}};
        quint64 id = 1;
        for (const auto &key : keys) {
            QVTRecord r = summable.row(id++);
            r.setAsInt64(QStringLiteral("element_type_id"), key.first);
            r.setAsString(QStringLiteral("code"), QLatin1String(key.second));
            r.setAsBoolean(QStringLiteral("is_enable_sum"), true);
            modelDb.Execute("INSERT INTO oracle_summable VALUES (?, ?)", {key.first, std::string(key.second)});
        }
    }
    {
        Filler calendar(main.findTable(QStringLiteral("schedule_calendar")));
        QVTRecord c = calendar.row(1);
        c.setAsString(QStringLiteral("day_start_time"), QStringLiteral("08:00"));
        c.setAsString(QStringLiteral("day_end_time"), QStringLiteral("17:00"));
        // Saturday and Sunday, the days that the oracle_day update finds as '6' and '0'.
        c.setAsString(QStringLiteral("week_rest_base"), QStringLiteral("6;7"));
        c.setAsString(QStringLiteral("one_day_work"), workDates.join(QLatin1Char(';')));
        c.setAsString(QStringLiteral("one_day_rest"), restDates.join(QLatin1Char(';')));
    }
    for (const QString &d : workDates)
        modelDb.Execute("INSERT INTO oracle_work_date VALUES (?)", {text(d)});
    for (const QString &d : restDates)
        modelDb.Execute("INSERT INTO oracle_rest_date VALUES (?)", {text(d)});
    // The margin on both sides keeps the planned dates inside the table; a day missing here would
    // not be counted as a working day.
    for (int i = -40; i < m_size.days + 80; ++i)
        modelDb.Execute("INSERT INTO oracle_day VALUES (?, 0)", {text(day(m_first.addDays(i)))});
    // Working dates are tested first and so win over weekends and holidays: Saturday 2024-01-06 is
    // worked, Saturday 2024-01-13 is not, and Monday 2024-01-01 is a holiday.
    modelDb.Execute("UPDATE oracle_day SET rest = CASE WHEN d IN (SELECT d FROM oracle_work_date) THEN 0"
                    " WHEN d IN (SELECT d FROM oracle_rest_date) OR strftime('%w', d) IN ('0', '6') THEN 1 ELSE 0 END");

    // tasks with their elements; some started without a real end
    const int tasks = qMax(m_size.tasks, 1);
    {
        Filler plans(main.findTable(QStringLiteral("simulate_display_plan")));
        // Each plan's id equals its type, so planType below serves as both.
        plans.row(1).setAsInteger(QStringLiteral("plan_type"), 1);
        plans.row(2).setAsInteger(QStringLiteral("plan_type"), 2);
        Filler schedule(main.findTable(QStringLiteral("schedule")));
        for (int t = 1; t <= tasks; ++t) {
            const QDate s = m_first.addDays(pick(qMax(m_size.days - 30, 1)));
            // A task lasts 1 to 30 days, counting both ends.
            const QDate e = s.addDays(pick(30));
            QVTRecord r = schedule.row(quint64(t));
            r.setAsString(QStringLiteral("start_date_plan"), day(s));
            r.setAsString(QStringLiteral("end_date_plan"), day(e));
            // Real dates go only to the schedule table; oracle_task keeps the planned ones.
            if (t % 5 == 0) {
                r.setAsString(QStringLiteral("start_date_real"), day(s.addDays(pick(4))));
                if (t % 10 == 0)
                    r.setAsString(QStringLiteral("end_date_real"), day(e.addDays(pick(4))));
            }
            const int planType = t % 20 == 7 ? 2 : 1;
            // Every third task has no plan, stored as plan_type 0 in the oracle. Such a task
            // passes a "not type 2" test but fails "type 1", so the two conditions pick different
            // tasks.
            if (t % 3 != 0)
                r.setAsUInt64(QStringLiteral("simulate_display_plan_id"), quint64(planType));
            // Tasks 3, 10, 17 and so on are state 0, which the resource calculation leaves out. Of
            // the others, odd ones get 2 and even ones 1.
            const int state = t % 7 == 3 ? 0 : 1 + t % 2;
            r.setAsInteger(QStringLiteral("relate_state"), state);
            modelDb.Execute("INSERT INTO oracle_task VALUES (?, ?, ?, ?, ?)",
                            {qint64(t), text(day(s)), text(day(e)), t % 3 != 0 ? planType : 0, state});
        }
        Filler relations(main.findTable(QStringLiteral("schedule_edo")));
        quint64 id = 1;
        // Children and slices are linked as well, independently of their parents, so a task can
        // get an element both directly and through its parent.
        for (int e = 1; e <= m; ++e) {
            // Elements 1, 11, 21 and so on get two links, which may fall on the same task; the
            // oracle counts both.
            for (int twice = 0; twice < (e % 10 == 1 ? 2 : 1); ++twice) {
                const int t = 1 + pick(tasks);
                QVTRecord r = relations.row(id++);
                r.setAsUInt64(QStringLiteral("schedule_id"), quint64(t));
                r.setAsUInt64(QStringLiteral("edo_id"), quint64(e));
                modelDb.Execute("INSERT INTO oracle_task_edo VALUES (?, ?)", {qint64(t), qint64(e)});
            }
        }
        Filler noModel(main.findTable(QStringLiteral("no_model_bill")));
        // At least one row, so the no-model path has data even with few tasks.
        for (int i = 1; i <= qMax(tasks / 10, 1); ++i) {
            QVTRecord r = noModel.row(quint64(i));
            const int task = 1 + pick(tasks);
            const int bill = 1 + pick(k);
            const double quantity = 1.0 + pick(100);
            r.setAsUInt64(QStringLiteral("schedule_id"), quint64(task));
            r.setAsUInt64(QStringLiteral("bqitem_id"), quint64(bill));
            r.setAsFloat(QStringLiteral("current_quantity"), quantity);
            modelDb.Execute("INSERT INTO oracle_no_model VALUES (?, ?, ?)", {qint64(task), qint64(bill), quantity});
        }
    }
    modelDb.Execute("COMMIT");
    // The indexes come after the data, so each is built once and need not be kept up during the
    // inserts.
    modelDb.Execute("CREATE INDEX oracle_scope_edo_scope ON oracle_scope_edo (scope_id)");
    modelDb.Execute("CREATE INDEX oracle_qty_edo ON oracle_qty (edo_id, code)");
    modelDb.Execute("CREATE INDEX oracle_task_edo_task ON oracle_task_edo (task_id)");
    modelDb.Execute("CREATE INDEX oracle_day_rest ON oracle_day (rest, d)");
    modelDb.Execute("CREATE INDEX segment_edo_edo ON segment_edo (edo_id)");
    modelDb.Execute("CREATE INDEX oracle_scope_edo_edo ON oracle_scope_edo (edo_id)");
    modelDb.Execute("CREATE INDEX oracle_relate_scope ON oracle_relate (scope_id)");
    modelDb.Execute("CREATE INDEX edo_parent ON edo (parent_id)");
    modelDb.Execute("CREATE INDEX oracle_bar_edo ON oracle_bar (edo_id)");
    modelDb.Execute("CREATE INDEX oracle_norm_bill ON oracle_norm (bill_id)");
    modelDb.Execute("CREATE INDEX oracle_usage_norm ON oracle_usage (norm_id)");
    modelDb.Execute("CREATE INDEX oracle_measure_bill ON oracle_measure (bill_id)");
    modelDb.Execute("CREATE INDEX oracle_no_model_task ON oracle_no_model (task_id)");
}

// Shared by oracleBillTotals and the curves oracle, which builds a temp table from it and relies
// on the column names bill_id and total.
std::string QuantityDataSet::billTotalsSql()
{
    // Each relation adds coefficient times quantity for each of its scope's elements. A slice
    // counts its share of the parent: V = 4 with coefficient 0.5 and scale 0.25 adds 0.5. The LEFT
    // JOINs keep rebar, which has no oracle_qty rows, and relations with one term. A bill item
    // without a counted relation gets no row instead of 0.
    return "SELECT r.bill_id AS bill_id, SUM(CASE WHEN e.specialty = 2 THEN r.coef_a * w.bar_number + r.coef_b * w.bar_quantity"
        " ELSE r.coef_a * COALESCE(qa.value, 0) * e.scale + r.coef_b * COALESCE(qb.value, 0) * e.scale END) AS total"
        " FROM oracle_relate r"
        " JOIN oracle_bill b ON b.id = r.bill_id AND b.budget_type = 1 AND b.bq_type <> 3"
        " JOIN oracle_scope_edo w ON w.scope_id = r.scope_id AND w.manual_flag < 3"
        " JOIN oracle_elem e ON e.id = w.edo_id"
        " LEFT JOIN oracle_qty qa ON qa.edo_id = e.base_id AND qa.code = r.code_a"
        " LEFT JOIN oracle_qty qb ON qb.edo_id = e.base_id AND qb.code = r.code_b"
        " GROUP BY r.bill_id";
}

// Bill items missing from the result have no total; reading them with QHash::value gives 0.
QHash<quint64, double> QuantityDataSet::oracleBillTotals(XSQLite::XSqlDatabase &db)
{
    QHash<quint64, double> out;
    const std::vector<XSQLite::XSqlRecord> rows = db.Query(billTotalsSql());
    for (const XSQLite::XSqlRecord &r : rows)
        out.insert(quint64(r.GetValue(0).AsInt64()), r.GetValue(1).AsDouble());
    return out;
}

// For each element, the working days of its tasks within from to to, and over their whole planned
// length. For a task from 2024-01-04 to 01-10 and the range 01-06 to 01-08 this gives 2 and 6, as
// Saturday the 6th is worked and Sunday the 7th is not. Every link adds its task's days, so a
// doubled link counts twice.
QHash<quint64, DayCounts> QuantityDataSet::oracleWorkDays(XSQLite::XSqlDatabase &db, const QDate &from, const QDate &to)
{
    QHash<quint64, DayCounts> out;
    // b1 is the day after the range, used as an exclusive upper limit. The WHERE clause keeps a
    // task that starts in the range, ends in it or spans it, so the first count has no task that
    // lies wholly outside.
    const std::string a = text(day(from)), b = text(day(to)), b1 = text(day(to.addDays(1)));
    const std::vector<XSQLite::XSqlRecord> rows = db.Query(
        "SELECT te.edo_id,"
        " SUM((SELECT COUNT(*) FROM oracle_day WHERE rest = 0 AND d >= max(t.s, ?1) AND d <= min(t.e, ?2))),"
        " SUM((SELECT COUNT(*) FROM oracle_day WHERE rest = 0 AND d >= t.s AND d <= t.e))"
        " FROM oracle_task t JOIN oracle_task_edo te ON te.task_id = t.id"
        " WHERE t.plan_type <> 2 AND ((t.s >= ?1 AND t.s < ?3) OR (t.e >= ?1 AND t.e < ?3) OR (t.s <= ?1 AND t.e >= ?2))"
        " GROUP BY te.edo_id",
        {a, b, b1});
    for (const XSQLite::XSqlRecord &r : rows)
        out.insert(quint64(r.GetValue(0).AsInt64()), DayCounts{r.GetValue(1).AsInteger(), r.GetValue(2).AsInteger()});
    return out;
}

} // namespace quantitydata
