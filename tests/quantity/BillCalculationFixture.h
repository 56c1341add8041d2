/*
 * Seeds the tables that a bill-quantity calculation reads and then creates the calculation, so a
 * derived test starts with complete data. Buildings, floors, budget files, bills and scopes go in
 * first, then elements with their quantities, and the element index and the calculation come last.
 * Callbacks store the calculation's messages and group filters in lists for the tests to inspect.
 * Tests about bills without a model add their extra rows by calling noModelBills().
 */
#pragma once
// A small project of two buildings, two bills with norm items, bill scopes
// and elements, and a bill-quantity calculation over it.
#include "QuantityFixture.h"

#include <BillQuantityCalculation.h>

#include <QList>
#include <QStringList>
#include <QVTRecordList.h>

#include <memory>

namespace quantitytest {

class BillCalculationTest : public QuantityFixture
{
protected:
    void SetUp() override
    {
        QuantityFixture::SetUp();
        add(main("building"), 1, {{"name", "B1"}});
        add(main("building"), 2, {{"name", "B2"}});
        add(main("floor"), 1, {{"name", "F1"}, {"building_id", 1}});
        add(main("floor"), 2, {{"name", "F2"}, {"building_id", 2}});
        budgetFile(1, 1);
        budgetFile(2, 1);
        add(consult("bqitem"), 1, {{"budget_file_id", 1}, {"code", "A"}, {"quantity", 10.0}, {"price", 2.0}, {"bq_type", 1}});
        add(consult("bqitem"), 2, {{"budget_file_id", 1}, {"code", "B"}, {"quantity", 6.0}, {"price", 1.0}, {"bq_type", 1}});
        scope(1);
        scope(2);
        // Contract key: element 1 and 2 -> bill 1, element 2 -> bill 2;
        // cost key: scope 1 -> bill 2 only.
        add(consult("bill_scope_relate"), 1,
            {{"bill_scope_id", 1}, {"ht_bqitem_id", 1}, {"budget_bqitem_id", 2}, {"quantity_expr", "V"}});
        add(consult("bill_scope_relate"), 2, {{"bill_scope_id", 2}, {"ht_bqitem_id", 2}, {"quantity_expr", "V"}});
        Edo *e1 = element(1, 1000);
        quantity(e1, QStringLiteral("V"), 4);
        Edo *e2 = element(2, 1000);
        e2->setFloor(2);
        quantity(e2, QStringLiteral("V"), 6);
        // Scope 1 holds elements 1 and 2, scope 2 only element 2. Through the contract key bill 1
        // thus gets V = 4 + 6 = 10 and bill 2 gets 6, the same as the quantities stored in the
        // bills.
        scopeEdo(0, 1, 1);
        scopeEdo(0, 1, 2);
        scopeEdo(0, 2, 2);
        norm(50, 1, 2.0);
        norm(51, 1, 3.0, 50);
        norm(52, 1, 1.0, 99); // its parent norm item is missing
        // Indexing follows once all elements have their floors and quantities.
        indexElements();
        elements = {{1, e1}, {2, e2}};
        calc = std::make_unique<BillQuantityCalculation>(db);
        // Both callbacks capture the fixture, which owns calc and therefore outlives it.
        calc->prompt = [this](const QString &m) { prompts << m; };
        calc->groupFilter = [this](const QString &f) { filters << f; };
    }

    QList<QVTRecord> rows(const QVTTable &t, const QString &filter = QString()) const
    {
        QList<QVTRecord> out;
        const QVTRecordList l = t.createRecordList(filter);
        for (int i = 0; i < l.count(); ++i)
            out << l.at(i);
        return out;
    }

    void noModelBills()
    {
        // Bill 4 belongs to budget file 2, which SetUp has created, and both rows below hang on
        // this task.
        task(100, "2024-03-04", "2024-03-08");
        // Different codes and files, equal texts: one row.
        add(consult("bqitem"), 3, {{"budget_file_id", 1}, {"code", "N1"}, {"wbs", "W"}, {"name", "n"}, {"quantity", 5.0}, {"price", 1.0}});
        add(consult("bqitem"), 4, {{"budget_file_id", 2}, {"code", "N2"}, {"wbs", "W"}, {"name", "n"}, {"quantity", 7.0}, {"price", 1.0}});
        noModelBill(61, 100, 3, 5.0);
        noModelBill(62, 100, 4, 7.0);
    }

    // Declared before calc, so that calc is destroyed first.
    QuantityDB db;
    std::unique_ptr<BillQuantityCalculation> calc;
    ElementSet elements;
    QStringList prompts, filters;
};

} // namespace quantitytest
