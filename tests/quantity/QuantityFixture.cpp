#include "QuantityFixture.h"

#include <CommonServices.h>
#include <EdoPropertyAndQuantity.h>
#include <EdoIndex.h>
#include <QuantitySources.h>

#include <QFile>

namespace quantitytest {

namespace {
struct FieldDef
{
    const char *name;
    int dataType;
    const char *master = nullptr;
};

QVTTable addTable(QVTDatabase db, const QString &name, std::initializer_list<FieldDef> fields)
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
    db.tables().add(table);
    return table;
}

void buildMain(QVTDatabase db)
{
    addTable(db, "simulate_display_plan", {{"plan_type", qdtInteger}});
    addTable(db, "schedule", {{"start_date_plan", qdtString},
                              {"end_date_plan", qdtString},
                              {"start_date_real", qdtString},
                              {"end_date_real", qdtString},
                              {"relate_state", qdtInteger},
                              {"simulate_display_plan_id", qdtUInt64, "simulate_display_plan"},
                              {"amount", qdtFloat}});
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

void buildConsult(QVTDatabase db)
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
    addTable(db, "bill_scope_relate", {{"bill_scope_id", qdtUInt64, "bill_scope"},
                                       {"ht_bqitem_id", qdtUInt64, "bqitem"},
                                       {"budget_bqitem_id", qdtUInt64},
                                       {"quantity_expr", qdtString}});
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
}

QVTModel newModel(QVTDatabase *db, void (*build)(QVTDatabase))
{
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(qmDesign);
    *db = model.New(QStringLiteral("DB"), QStringLiteral("test"));
    model.add(*db);
    build(*db);
    model.setMode(qmNormal);
    model.fetchCommand();
    return model;
}

class FixtureManager : public EdoManager
{
};
} // namespace

void QuantityFixture::SetUp()
{
    mainModel = newModel(&mainDb, buildMain);
    consultModel = newModel(&consultDb, buildConsult);
    const QString dbPath = dir.file(QStringLiteral("model.db"));
    QFile(dbPath).open(QIODevice::WriteOnly);
    ASSERT_TRUE(modelDb.Open(dbPath.toStdString(), true));
    sql("CREATE TABLE edo (id INTEGER PRIMARY KEY, parent_id INTEGER)");
    sql("CREATE TABLE segment_edo (id INTEGER PRIMARY KEY, edo_id INTEGER, segment_id INTEGER, sliced_edo_id INTEGER)");
    sql("CREATE TABLE sliced_edo (id INTEGER PRIMARY KEY, edo_volume_percent REAL)");

    QVTDatabase m = mainDb, c = consultDb;
    QuantitySources::setMainLookup([m](const QString &n) { return m.findTable(n); });
    QuantitySources::setProjectLookup([m](const QString &n) { return m.findTable(n); });
    QuantitySources::setConsultLookup([c](const QString &n) { return c.findTable(n); });
    XSQLite::XSqlDatabase *db = &modelDb;
    QuantitySources::setModelDatabase([db] { return db; });
    CommonServices::setTableLookup([m](const QString &n) { return m.findTable(n); });
    EdoPropertyAndQuantity::setDatabaseSource([db] { return db; });

    manager = std::make_unique<FixtureManager>();
    EdoManager::s_pSelf = manager.get();
    indexElements();
}

void QuantityFixture::TearDown()
{
    manager.reset();
    allEdoIndex(); // the manager went: the index empties
    QuantitySources::resetToProject();
    CommonServices::setTableLookup(nullptr);
    EdoPropertyAndQuantity::setDatabaseSource(nullptr);
    EdoPropertyAndQuantity::destroy();
}

QVTRecord QuantityFixture::add(QVTTable table, quint64 id, const QVariantMap &values)
{
    QVTRecord r = table.newRecord();
    r.setID64(id ? id : nextId++);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.value().isValid())
            r.setAsVariant(it.key(), it.value());
    table.append(r);
    return r;
}

Edo *QuantityFixture::element(EDOID id, int typeId, int specialty)
{
    Edo *edo = new Edo(id, 1);
    edo->setTypeId(typeId);
    edo->setSpecialtyId(specialty);
    manager->addEdo(edo);
    return edo;
}

Edo *QuantityFixture::slice(Edo *parent, EDOID id, float percent)
{
    Edo *s = element(id, parent->elementTypeID(), parent->specialtyID());
    s->setPercent(percent);
    parent->addSliceEdo(s);
    return s;
}

void QuantityFixture::quantity(Edo *edo, const QString &code, double value, bool enabled)
{
    QMap<QString, EdoQuantity> q = edo->getQuantity();
    EdoQuantity item;
    item.code = code;
    item.value = value;
    item.enabled = enabled;
    q.insert(code, item);
    edo->setQuantity(q);
}

void QuantityFixture::bar(Edo *edo, int count, double multiplier, double weight)
{
    QVector<EdoBarQuantity> bars = edo->getBarQuantity();
    EdoBarQuantity b;
    b.count = count;
    b.multiplier = multiplier;
    b.weight = weight;
    bars.append(b);
    edo->setBarQuantity(bars);
}

void QuantityFixture::indexElements()
{
    allEdoIndex().rebuildAllEdoIndex();
}

quint64 QuantityFixture::budgetFile(quint64 id, int budgetType)
{
    add(consult("budget_file"), id, {{"budget_type", budgetType}});
    return id;
}

QVTRecord QuantityFixture::bill(quint64 id, quint64 file, double quantity, double price, int bqType)
{
    return add(consult("bqitem"), id,
               {{"budget_file_id", file}, {"quantity", quantity}, {"price", price}, {"bq_type", bqType},
                {"code", QStringLiteral("B%1").arg(id)}});
}

quint64 QuantityFixture::scope(quint64 id)
{
    add(consult("bill_scope"), id, {});
    return id;
}

QVTRecord QuantityFixture::relate(quint64 id, quint64 scopeId, quint64 billId, const QString &expression)
{
    return add(consult("bill_scope_relate"), id,
               {{"bill_scope_id", scopeId}, {"ht_bqitem_id", billId}, {"quantity_expr", expression}});
}

QVTRecord QuantityFixture::scopeEdo(quint64 id, quint64 scopeId, EDOID edoId, int manualFlag, double barQuantity,
                                    double barNumber)
{
    return add(consult("bill_scope_edo"), id,
               {{"bill_scope_id", scopeId}, {"edo_id", edoId}, {"manual_flag", manualFlag},
                {"bar_quantity", barQuantity}, {"bar_number", barNumber}});
}

QVTRecord QuantityFixture::measure(quint64 billId, quint64 measureId)
{
    return add(consult("measure_bill"), 0, {{"bill_id", billId}, {"measure_id", measureId}});
}

QVTRecord QuantityFixture::resource(quint64 id, int type, double price, const QString &unit, quint64 file)
{
    return add(consult("resource"), id,
               {{"type", type}, {"market_price", price}, {"unit", unit}, {"budget_file_id", file},
                {"code", QStringLiteral("R%1").arg(id)}});
}

QVTRecord QuantityFixture::norm(quint64 id, quint64 billId, double usageValue, quint64 pid)
{
    QVariantMap v{{"bqitem_id", billId}, {"usage", usageValue}, {"budget_file_id", 1}, {"price", 2.0}};
    if (pid)
        v.insert("pid", pid);
    return add(consult("norm_item"), id, v);
}

QVTRecord QuantityFixture::usage(quint64 id, quint64 normId, quint64 resourceId, double usageValue)
{
    return add(consult("budget_usage"), id, {{"norm_item_id", normId}, {"resource_id", resourceId}, {"usage", usageValue}});
}

QVTRecord QuantityFixture::mixture(quint64 id, quint64 resourceId, quint64 componentId, double usageValue)
{
    return add(consult("resource_mixture_ratio"), id,
               {{"resource_id", resourceId}, {"mixture_resource_id", componentId}, {"usage", usageValue}});
}

QVTRecord QuantityFixture::task(quint64 id, const QString &planStart, const QString &planEnd, const QString &realStart,
                                const QString &realEnd, quint64 displayPlan)
{
    QVariantMap v;
    if (!planStart.isEmpty())
        v.insert("start_date_plan", planStart);
    if (!planEnd.isEmpty())
        v.insert("end_date_plan", planEnd);
    if (!realStart.isEmpty())
        v.insert("start_date_real", realStart);
    if (!realEnd.isEmpty())
        v.insert("end_date_real", realEnd);
    if (displayPlan)
        v.insert("simulate_display_plan_id", displayPlan);
    return add(main("schedule"), id, v);
}

QVTRecord QuantityFixture::taskEdo(quint64 id, quint64 taskId, EDOID edoId)
{
    return add(main("schedule_edo"), id, {{"schedule_id", taskId}, {"edo_id", edoId}});
}

QVTRecord QuantityFixture::noModelBill(quint64 id, quint64 taskId, quint64 billId, double quantityValue)
{
    return add(main("no_model_bill"), id,
               {{"schedule_id", taskId}, {"bqitem_id", billId}, {"current_quantity", quantityValue}});
}

void QuantityFixture::weekendCalendar()
{
    add(main("schedule_calendar"), 1, {{"day_start_time", "08:00"}, {"day_end_time", "17:00"}, {"week_rest_base", "6;7"}});
}

void QuantityFixture::summable(int typeId, const QString &code)
{
    add(main("element_type_quantity"), 0, {{"element_type_id", typeId}, {"code", code}, {"is_enable_sum", true}});
}

} // namespace quantitytest
