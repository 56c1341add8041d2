// Element bill quantities and amounts, bill model totals and the element
// sets handed to them.
#include "QuantityFixture.h"

#include <BillScopeLookups.h>
#include <BillTotals.h>
#include <EdoIndex.h>
#include <ElementBillQuantities.h>

#include <functional>
#include <memory>

using namespace quantitytest;

namespace {

class ElementQuantitiesTest : public QuantityFixture
{
protected:
    // One bill (quantity 10, price 1, contract budget) related to the element
    // through a scope with the expression; totals make the share the plain
    // quantity.
    void relateOne(Edo *edo, const QString &expression, double barQuantity = 0, double barNumber = 0)
    {
        budgetFile(1, 1);
        bill(11, 1, 10.0, 1.0);
        scope(21);
        relate(31, 21, 11, expression);
        scopeEdo(41, 21, edo->edoID(), 1, barQuantity, barNumber);
        totals.insert(11, 10.0);
    }
    BillModelTotals totals;
    QStringList keys;
};

struct TypeCase
{
    int typeId;
    double share;
    double expected;
};

TEST_F(ElementQuantitiesTest, RebarTypesUseScopeRowBarsOthersTheirOwn)
{
    // own bars (3, 2.5) then (1, 0.6): DJSL 7, ZL 1.5 + 0.5; row: DJSL 5, ZL 8
    const TypeCase cases[] = {
        {1999, 1.0, 702.0}, {2000, 1.0, 508.0}, {2999, 1.0, 508.0}, {3000, 1.0, 702.0},
        {2000, 0.5, 254.0}, // the row's values scale with the share
        {3000, 0.5, 702.0}, // bar values never do
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.typeId);
        TearDown();
        SetUp();
        Edo *edo = element(1, c.typeId, c.typeId / 1000);
        bar(edo, 3, 2.5, 1.5);
        bar(edo, 1, 0.6, 0.5);
        relateOne(edo, QStringLiteral("DJSL*100+ZL"), 8.0, 5.0);
        EXPECT_DOUBLE_EQ(elementAmount(edo, c.share, keys, totals), c.expected);
    }
}

TEST_F(ElementQuantitiesTest, VariablesOfQuantitiesSlicesAndFlags)
{
    struct Case
    {
        const char *name;
        const char *expression;
        double share;
        bool useSlice;
        double expected;
    } cases[] = {
        {"summable halved", "V", 0.5, false, 5.0},
        {"non-summable kept", "S", 0.5, false, 10.0},
        {"flag clear defines nothing", "W+1", 1.0, false, 0.0},
        {"slice takes parent quantities and its own type for the sum test", "V", 0.25, true, 2.5},
        {"slice without own bars sets no bar variables", "DJSL", 0.25, true, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Edo *whole = element(1, 1000);
        quantity(whole, "V", 10.0);
        quantity(whole, "S", 10.0);
        quantity(whole, "W", 3.0, false);
        bar(whole, 2, 1.0, 1.0);
        Edo *part = slice(whole, 2, 0.25f);
        keys = QStringList{QStringLiteral("1000--V")};
        relateOne(c.useSlice ? part : whole, QLatin1String(c.expression));
        QHash<quint64, double> perBill;
        elementQuantitiesPerBill(c.useSlice ? *part : *whole, c.share, keys, totals, perBill);
        EXPECT_DOUBLE_EQ(perBill.value(11), c.expected);
    }
}

TEST_F(ElementQuantitiesTest, ZeroTotalAddsOnlyTheMeasureCostAndRelationsCountEachTime)
{
    Edo *edo = element(1, 1000);
    quantity(edo, "V", 4.0);
    budgetFile(1, 1);
    bill(11, 1, 10.0, 3.0);
    add(consult("bqitem"), 12, {{"calc_expr", "5+RGF"}, {"budget_file_id", 1}});
    measure(11, 12);
    scope(21);
    scope(22);
    relate(31, 21, 11, "V");
    relate(32, 22, 11, "V");
    scopeEdo(41, 21, 1);
    scopeEdo(42, 22, 1);

    totals.insert(11, 0.0);
    EXPECT_DOUBLE_EQ(elementAmount(edo, 1.0, keys, totals), 2 * 5.0);
    totals.insert(11, 8.0);
    // each relation: 10 * 4 / 8 = 5 units at price 3, plus the measure's 5
    EXPECT_DOUBLE_EQ(elementAmount(edo, 1.0, keys, totals), 2 * (15.0 + 5.0));
    EXPECT_DOUBLE_EQ(elementAmount(nullptr, 1.0, keys, totals), 0.0);
    QHash<quint64, double> perBill;
    elementQuantitiesPerBill(*edo, 1.0, keys, totals, perBill);
    EXPECT_DOUBLE_EQ(perBill.value(11), 10.0);
}

TEST_F(ElementQuantitiesTest, BillTotalsFollowBudgetKindScopesAndElementsOutsideTheSet)
{
    Edo *a = element(1, 1000);
    quantity(a, "V", 2.0);
    Edo *outside = element(2, 1000);
    quantity(outside, "V", 3.0);
    Edo *whole = element(3, 1000);
    quantity(whole, "V", 10.0);
    Edo *part = slice(whole, 4, 0.5f);
    Edo *rebar = element(5, 2001, 2);
    Edo *barred = element(6, 1000);
    bar(barred, 3, 1.5, 2.0);
    bar(barred, 2, 0.4, 0.25);
    indexElements();

    budgetFile(1, 1);
    budgetFile(2, 2);
    bill(11, 1, 1, 1);    // a and the outside element
    bill(12, 2, 1, 1);    // cost budget: no entry
    bill(13, 1, 1, 1, 3); // bq_type 3: no entry
    bill(14, 1, 1, 1);    // scope with only a manual_flag 3 row
    bill(15, 1, 1, 1);    // the slice
    bill(16, 1, 1, 1);    // rebar row values
    bill(17, 1, 1, 1);    // bar sums
    scope(21);
    scope(22);
    scope(23);
    scope(24);
    scope(25);
    relate(31, 21, 11, "V");
    relate(32, 21, 12, "V");
    relate(33, 21, 13, "V");
    relate(34, 22, 14, "V");
    relate(35, 23, 15, "V");
    relate(36, 24, 16, "DJSL*10+ZL");
    relate(37, 25, 17, "DJSL*100+ZL");
    scopeEdo(41, 21, 1);
    scopeEdo(42, 21, 2);
    scopeEdo(43, 22, 1, 3);
    scopeEdo(44, 23, 4);
    scopeEdo(45, 24, 5, 1, 7.0, 3.0);
    scopeEdo(46, 25, 6);
    // the set reaches scope 22 through element 1's flag-3 row
    BillModelTotals t;
    calcBillTotals({{1, a}, {4, part}, {5, rebar}, {6, barred}}, t);
    EXPECT_DOUBLE_EQ(t.value(11), 5.0);
    EXPECT_FALSE(t.contains(12));
    EXPECT_FALSE(t.contains(13));
    ASSERT_TRUE(t.contains(14));
    EXPECT_DOUBLE_EQ(t.value(14), 0.0);
    EXPECT_DOUBLE_EQ(t.value(15), 5.0); // parent volume 10 times the slice's 0.5
    EXPECT_DOUBLE_EQ(t.value(16), 37.0);
    EXPECT_DOUBLE_EQ(t.value(17), 402.25); // DJSL 4 (4.5 -> 4, 4.8 -> 4)
}

// Elements of one type in turn share its calculator: each must evaluate as
// alone, a name it does not set failing the expression to 0 however the
// elements before it left the calculator.
TEST_F(ElementQuantitiesTest, AmountsOfOneTypeInTurnEvaluateAsAlone)
{
    struct Part
    {
        QVector<QPair<QString, double>> quantities; // a negative value: disabled
        bool bars;
        double expected; // alone, in either order
    };
    struct Case
    {
        const char *name;
        const char *expression;
        QVector<Part> parts;
    };
    const Case cases[] = {
        {"a code the next lacks", "V+S", {{{{"V", 4}, {"S", 2}}, false, 6}, {{{"V", 3}}, false, 0}}},
        {"the same codes", "V+2*S", {{{{"V", 4}, {"S", 2}}, false, 8}, {{{"V", 1}, {"S", 1}}, false, 3}}},
        {"a disabled code", "V+S", {{{{"V", 4}, {"S", 2}}, false, 6}, {{{"V", 3}, {"S", -1}}, false, 0}}},
        {"bars only on one", "V+DJSL", {{{{"V", 4}}, true, 4 + 7}, {{{"V", 3}}, false, 0}, {{{"V", 1}}, true, 1 + 7}}},
        {"codes beyond the expression", "V", {{{{"V", 4}, {"L", 9}}, false, 4}, {{{"V", 3}}, false, 3}}},
    };
    budgetFile(1, 1);
    bill(11, 1, 10.0, 1.0);
    totals.insert(11, 10.0);
    int typeId = 1700;
    EDOID id = 500;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++typeId;
        QVector<Edo *> edos;
        for (const Part &p : c.parts) {
            Edo *edo = element(++id, typeId);
            for (const auto &q : p.quantities)
                quantity(edo, q.first, std::abs(q.second), q.second >= 0);
            if (p.bars)
                bar(edo, 7, 1.0, 2.0);
            scope(id);
            relate(id, id, 11, QString::fromLatin1(c.expression));
            scopeEdo(id, id, id);
            edos << edo;
        }
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < edos.size(); ++k) {
                const int i = round == 0 ? k : edos.size() - 1 - k;
                EXPECT_DOUBLE_EQ(elementAmount(edos[i], 1.0, keys, totals), c.parts[i].expected) << "element " << i;
            }
    }
}

TEST_F(ElementQuantitiesTest, BillTotalsResetLeftoverVariablesBetweenElements)
{
    // a type of its own, so that its calculator starts with the codes X, Y
    add(main("element_type_quantity"), 0, {{"element_type_id", 1501}, {"code", "X"}});
    add(main("element_type_quantity"), 0, {{"element_type_id", 1501}, {"code", "Y"}});
    Edo *first = element(1, 1501);
    quantity(first, "X", 5.0);
    Edo *second = element(2, 1501);
    quantity(second, "Y", 1.0);
    indexElements();
    budgetFile(1, 1);
    bill(11, 1, 1, 1);
    scope(21);
    scope(22);
    bill(12, 1, 1, 1);
    relate(31, 21, 11, "X+Y");
    relate(32, 22, 12, "X+Y");
    scopeEdo(41, 21, 1);
    scopeEdo(42, 22, 2);
    BillModelTotals t;
    calcBillTotals({{1, first}, {2, second}}, t);
    EXPECT_DOUBLE_EQ(t.value(11), 5.0);
    EXPECT_DOUBLE_EQ(t.value(12), 1.0);
}

// Totals are kept from one call to the next: a change of the relations or
// the element rows gives new ones, also inside an update bracket; an element
// changed in place keeps the old ones until they are forgotten; a total that
// counted an element of the set outside the index is not kept. Once over a
// set large beside bill_scope_edo (one pass over the tables), once over a
// small one (lookups per element).
TEST_F(ElementQuantitiesTest, BillTotalsAreKeptUntilTheirTablesChange)
{
    budgetFile(1, 1);
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small set" : "large set");
        const quint64 base = small ? 100 : 0;
        if (small)
            for (int k = 0; k < 40; ++k)
                scopeEdo(900 + k, 99, 9000 + k);
        Edo *a = element(base + 1, 1000);
        quantity(a, "V", 2.0);
        Edo *b = element(base + 2, 1000);
        quantity(b, "V", 1.0);
        indexElements();
        Edo *loose = element(base + 3, 1000); // not in the index
        quantity(loose, "V", 100.0);
        const quint64 billId = base + 11;
        bill(billId, 1, 1, 1);
        scope(base + 21);
        QVTRecord relation = relate(base + 31, base + 21, billId, "V");
        scopeEdo(base + 41, base + 21, a->edoID());
        QVTModel model = consult(QStringLiteral("bill_scope_relate")).model();
        struct Step
        {
            const char *name;
            std::function<void()> change;
            bool withLoose;
            double expected;
        };
        const Step steps[] = {
            {"first call", [] {}, false, 2},
            {"again", [] {}, false, 2},
            {"element changed in place", [&] { quantity(a, "V", 5.0); }, false, 2},
            {"forgotten", [] { forgetBillTotals(); }, false, 5},
            {"expression", [&] { relation.setAsString(QStringLiteral("quantity_expr"), QStringLiteral("2*V")); }, false, 10},
            {"element row added", [&] { scopeEdo(base + 42, base + 21, b->edoID()); }, false, 12},
            {"inside an update bracket",
             [&] {
                 model.beginUpdate();
                 relation.setAsString(QStringLiteral("quantity_expr"), QStringLiteral("3*V"));
             },
             false, 18},
            {"bracket closed", [&] { model.endUpdate(); }, false, 18},
            {"a row of an element outside the index", [&] { scopeEdo(base + 43, base + 21, loose->edoID()); }, true, 318},
            {"that element no longer in the set", [] {}, false, 18},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            ElementSet set{{a->edoID(), a}};
            if (step.withLoose)
                set.insert(loose->edoID(), loose);
            BillModelTotals t;
            calcBillTotals(set, t);
            EXPECT_DOUBLE_EQ(t.value(billId, -1), step.expected);
        }
    }
}

// Inside a bill-scope run a large set's bill items are found in the run's
// index and their totals taken from the memo: the same items as the table
// passes reach (a manual_flag 3 row reaches too, a gone scope and an element
// without an Edo do not), and a set reaching an item the memo lacks is
// summed by the passes.
TEST_F(ElementQuantitiesTest, BillTotalsInARunReachTheBillItemsThePassesReach)
{
    budgetFile(1, 1);
    budgetFile(2, 2);
    Edo *edos[3]; // a, b, c
    const double values[] = {2.0, 1.0, 4.0};
    for (int i = 0; i < 3; ++i) {
        edos[i] = element(EDOID(i + 1), 1000);
        quantity(edos[i], "V", values[i]);
    }
    Edo *const a = edos[0], *const b = edos[1];
    indexElements();
    struct Reach
    {
        quint64 bill;
        quint64 file;
        quint64 scope; // its one relation's
        EDOID edo;     // the set's row in the scope
        int flag;
    } reaches[] = {
        {11, 1, 21, 1, 1}, // a counted row
        {12, 1, 22, 1, 3}, // a row that reaches without counting
        {13, 1, 99, 1, 1}, // the scope is gone
        {14, 1, 24, 2, 1}, // b is not in the first sets
        {15, 2, 25, 1, 1}, // a bill item that takes no part
        {16, 1, 26, 7, 1}, // an id of the set without an Edo
    };
    quint64 row = 40;
    for (const Reach &r : reaches) {
        bill(r.bill, r.file, 1, 1);
        if (r.scope != 99)
            scope(r.scope);
        relate(r.bill + 20, r.scope, r.bill, QStringLiteral("V"));
        scopeEdo(++row, r.scope, r.edo, r.flag);
        scopeEdo(++row, r.scope, 3); // c counts in every scope
    }
    struct Step
    {
        const char *name;
        ElementSet set;
        bool inRun;
        QMap<quint64, double> expected;
    };
    const ElementSet first{{1, a}, {7, nullptr}};
    const Step steps[] = {
        {"passes", first, false, {{11, 6}, {12, 4}}},
        {"run", first, true, {{11, 6}, {12, 4}}},
        // changed in place: the memo's totals stay, through either way
        {"run after a change in place", first, true, {{11, 6}, {12, 4}}},
        {"a bill item the memo lacks", {{1, a}, {2, b}}, true, {{11, 6}, {12, 4}, {14, 5}}},
        {"forgotten", first, true, {{11, 10}, {12, 4}}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (QLatin1String(step.name) == QLatin1String("run after a change in place"))
            quantity(a, "V", 6.0);
        if (QLatin1String(step.name) == QLatin1String("forgotten"))
            forgetBillTotals();
        std::unique_ptr<BillScopeRun> run;
        if (step.inRun) {
            run = std::make_unique<BillScopeRun>(1 << 20);
            ASSERT_TRUE(run->indexed());
        }
        BillModelTotals t;
        calcBillTotals(step.set, t);
        QMap<quint64, double> totals;
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            totals.insert(it.key(), it.value());
        EXPECT_EQ(totals, step.expected);
    }
}

TEST_F(ElementQuantitiesTest, ElementSetsGainOneLevelOfChildren)
{
    Edo *top = element(1, 1000);
    Edo *child = element(2, 1000);
    Edo *grandchild = element(3, 1000);
    top->addChild(child);
    child->addChild(grandchild);
    indexElements();
    ElementSet out;
    collectElementsWithChildren({}, out, true);
    EXPECT_TRUE(out.isEmpty());
    collectPricedElements({{1, top}}, out, false);
    EXPECT_EQ(out, (ElementSet{{1, top}, {2, child}}));
}

} // namespace
