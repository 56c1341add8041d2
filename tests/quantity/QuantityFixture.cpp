/*
 * Gives each test a fresh workspace and fills it through small builders. SetUp has to run first,
 * because the row builders reach the tables through the workspace and the element builders need
 * its manager. Rows go through add(), which writes the fields and appends the record, while
 * elements go to the manager and reach the shared index through indexElements(). Links between
 * rows are plain ids that the builders do not check, so a test can refer to a bill or resource
 * that does not exist.
 */
#include "QuantityFixture.h"

#include <EdoIndex.h>

namespace quantitytest {

void QuantityFixture::SetUp()
{
    space = std::make_unique<quantitydata::QuantityWorkspace>(dir.file(QStringLiteral("model.db")));
    // A failed ASSERT returns from this function only, leaving manager null. GoogleTest then skips
    // the test body but still runs TearDown.
    ASSERT_TRUE(space->isOpen());
    // Borrowed pointer; the workspace keeps ownership.
    manager = space->manager.get();
}

void QuantityFixture::TearDown()
{
    // Cleared before the workspace goes, so the pointer never outlives the manager it refers to.
    manager = nullptr;
    space.reset();
}

// An id of 0 asks for the next automatic one. These start at 100000, far above the small ids that
// tests write by hand.
QVTRecord QuantityFixture::add(QVTTable table, quint64 id, const QVariantMap &values)
{
    QVTRecord r = table.newRecord();
    r.setID64(id ? id : nextId++);
    // Invalid variants are skipped, so such a field keeps whatever a new record holds.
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

// A slice is an element in its own right, registered with the manager and also attached to its
// parent, whose type and specialty it takes over. The percent is a fraction: 0.25 means a quarter
// of the parent.
Edo *QuantityFixture::slice(Edo *parent, EDOID id, float percent)
{
    Edo *s = element(id, parent->elementTypeID(), parent->specialtyID());
    s->setPercent(percent);
    parent->addSliceEdo(s);
    return s;
}

// Changes a copy of the quantity map and stores it back. A second call with the same code replaces
// the first entry. The unit is left unset, so a test that needs one has to add it afterwards.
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

// Appends to the existing bars, so repeated calls build up a list: two calls with weights 10 and
// 30 leave two bars.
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

// Call this after adding the elements of a test, because the engine's shared index is rebuilt from
// what the manager holds at that moment.
void QuantityFixture::indexElements()
{
    allEdoIndex().rebuildAllEdoIndex();
}

quint64 QuantityFixture::budgetFile(quint64 id, int budgetType)
{
    add(consult("budget_file"), id, {{"budget_type", budgetType}});
    return id;
}

// The code is derived from the id, for example B11 for bill 11.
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

// Measure links get an automatic id, since tests find them through the bill.
QVTRecord QuantityFixture::measure(quint64 billId, quint64 measureId)
{
    return add(consult("measure_bill"), 0, {{"bill_id", billId}, {"measure_id", measureId}});
}

// The code is R followed by the id, and dimension keys and choice lists in the tests rely on this
// text.
QVTRecord QuantityFixture::resource(quint64 id, int type, double price, const QString &unit, quint64 file)
{
    return add(consult("resource"), id,
               {{"type", type}, {"market_price", price}, {"unit", unit}, {"budget_file_id", file},
                {"code", QStringLiteral("R%1").arg(id)}});
}

// Puts the norm in budget file 1 at price 2, whatever file its bill has. The parent field is
// written only for a nonzero pid, so a top-level norm leaves it unset.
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

// Empty dates are left out instead of being stored as empty text, so tests can build tasks with
// one date, or with real dates only.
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
    // Days 6 and 7 are Saturday and Sunday, counted from Monday as 1. With them at rest, 4 to 15
    // March 2024 has 10 working days.
    add(main("schedule_calendar"), 1, {{"day_start_time", "08:00"}, {"day_end_time", "17:00"}, {"week_rest_base", "6;7"}});
}

void QuantityFixture::summable(int typeId, const QString &code)
{
    add(main("element_type_quantity"), 0, {{"element_type_id", typeId}, {"code", code}, {"is_enable_sum", true}});
}

} // namespace quantitytest
