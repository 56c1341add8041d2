// The bill-quantity calculation end to end on a small project: summaries
// by kind, norm rows, budget kinds, bills without model elements, resource
// views, and a failure in the middle of a run.
#include "BillCalculationFixture.h"

#include <SummaryFill.h>

#include <stdexcept>

namespace quantitytest {

// Runs the calculation on a small project and checks the tables it leaves in the shared db.
// Several tests call calculate(), which writes the raw rows and a first summary, then
// fillSummary(kind), which regroups them into billQuantitySum with norm and measure rows beside
// it. Others write the raw tables by hand and hold SummaryFill against the grouping statement.
// Order matters throughout: budget type, changed texts and element quantities have to be set
// before calculate(), and summary rows have to be read before the next fill replaces them.
TEST_F(BillCalculationTest, SummaryRowsPerKind)
{
    struct Expect {
        const char *group; // Segment, Building or Floor text
        quint64 bill;
        double model, total;
    };
    // Bill 1 has 4 on B1 and 6 on B2, which kinds 0 and 1 show as one row of 10 with the total 8 +
    // 12 = 20. Bill 2 lies on B2 alone, so its 6 is the same in each kind.
    struct Case {
        int kind;
        QList<Expect> rows; // in table order
    } cases[] = {
        {0, {{"", 1, 10, 20}, {"", 2, 6, 6}}},
        {1, {{"", 1, 10, 20}, {"", 2, 6, 6}}},
        {2, {{"B1", 1, 4, 8}, {"B2", 1, 6, 12}, {"B2", 2, 6, 6}}},
        {3, {{"B1-F1", 1, 4, 8}, {"B2-F2", 1, 6, 12}, {"B2-F2", 2, 6, 6}}},
    };
    // One run serves the four kinds, since fillSummary() regroups the raw rows that this call
    // leaves behind.
    calc->calculate(&elements, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        calc->fillSummary(c.kind);
        const QList<QVTRecord> sum = rows(db.billQuantitySum);
        ASSERT_EQ(sum.size(), c.rows.size());
        QList<std::tuple<QString, quint64, double, double>> got, want;
        // Kind 0 reads the Floor field as well and expects it empty: its row of bill 1 covers two
        // floors, so no single floor text fits.
        const char *groupField = c.kind == 1 ? "Segment" : c.kind == 2 ? "Building" : "Floor";
        for (const QVTRecord &r : sum)
            got << std::make_tuple(r.asString(QLatin1String(groupField)), r.asUInt64(QStringLiteral("BQItemID")),
                                   r.asFloat(QStringLiteral("ModelQuantity")), r.asFloat(QStringLiteral("Total")));
        for (const Expect &e : c.rows)
            want << std::make_tuple(QString::fromUtf8(e.group), e.bill, e.model, e.total);
        // Kinds 0 and 1 are compared as the table lists them, so their order is checked too. Rows
        // of kinds 2 and 3 are sorted first, which is why their expected rows must be written in
        // ascending order of group text, then bill.
        if (c.kind >= 2)
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        for (const QVTRecord &r : sum)
            EXPECT_FALSE(r.asBoolean(QStringLiteral("NoModelFlag")));
    }
    EXPECT_TRUE(calc->actionStates().currentBill);
    EXPECT_TRUE(calc->actionStates().exportQuantities);
    // A finished run has to close its model update and release the observers; the failing run in
    // the last test is held to the same.
    EXPECT_FALSE(db.model().isUpdating());
    EXPECT_FALSE(db.model().observersLocked());
}

TEST_F(BillCalculationTest, PublishedRowsCarryTheirItemsAndFloorsTexts)
{
    // Short, long, non-ASCII and NUL-holding texts, each bill item and
    // floor with texts of its own.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // The feature of bill 2 is "a", NUL, "b": three characters that any path through C strings
    // would cut down to "a". The empty feature of bill 1 cannot tell a null text from an empty
    // one, as QString compares the two as equal.
    struct BillTexts {
        quint64 bill;
        QString code, wbs, name, feature;
    } bills[] = {
        {1, "A", "0101-long-wbs-text", QString::fromUtf8("长名称的清单项"), ""},
        {2, "a-longer-code-2", QString::fromUtf8("短"), "a long plain name", nul},
    };
    // The first entry repeats the texts that building 1 and floor 1 already have, because just the
    // records with id 2 are rewritten below. Changing "B1" or "F1" here alone breaks the test.
    struct FloorTexts {
        quint64 id;
        QString building, name;
    } floors[] = {
        {1, "B1", "F1"},
        {2, QString::fromUtf8("楼栋二"), "Floor number two"},
    };
    // The record comes by value, yet the new texts are expected in the results, so the test relies
    // on a copied record writing to the same stored row.
    const auto set = [](QVTRecord r, const char *field, const QString &v) { r.setAsString(QLatin1String(field), v); };
    for (const BillTexts &b : bills) {
        const QVTRecord r = consult("bqitem").findByID64(b.bill);
        set(r, "code", b.code);
        set(r, "wbs", b.wbs);
        set(r, "name", b.name);
        set(r, "feature", b.feature);
    }
    set(main("building").findByID64(2), "name", floors[1].building);
    set(main("floor").findByID64(2), "name", floors[1].name);
    calc->calculate(&elements, nullptr);
    // Three rows in each table: bill 1 on floors 1 and 2, bill 2 on floor 2. The texts must follow
    // the ids in each row, so a text taken over from a neighbouring row shows up here.
    for (const QVTTable &t : {db.billQuantity, db.noneSegBillQty}) {
        SCOPED_TRACE(t.name().toStdString());
        ASSERT_EQ(t.recordCount(), 3);
        for (const QVTRecord &r : rows(t)) {
            const quint64 bill = r.asUInt64(QStringLiteral("BQItemID")), floor = r.asUInt64(QStringLiteral("BuildingFloorID"));
            const BillTexts &b = bills[bill == 1 ? 0 : 1];
            const FloorTexts &f = floors[floor == 1 ? 0 : 1];
            EXPECT_EQ(r.asString(QStringLiteral("Code")), b.code);
            EXPECT_EQ(r.asString(QStringLiteral("WBS")), b.wbs);
            EXPECT_EQ(r.asString(QStringLiteral("Name")), b.name);
            EXPECT_EQ(r.asString(QStringLiteral("Feature")), b.feature);
            EXPECT_EQ(r.asString(QStringLiteral("Building")), f.building);
            // The floor text joins building and floor name, so floor 2 reads "楼栋二-Floor number
            // two" and depends on both renamed records.
            EXPECT_EQ(r.asString(QStringLiteral("Floor")), f.building + QLatin1Char('-') + f.name);
        }
    }
}

// Every field of every row in table order (the key left out), nulls marked.
QList<QStringList> contents(const QVTTable &t)
{
    QList<QStringList> out;
    const int fields = t.tableSchema().fieldSchemas().count();
    for (int i = 0; i < t.recordCount(); ++i) {
        const QVTRecord r = t.records(i);
        QStringList row;
        // Field 0 is the key, which differs between two fills of the same rows, so counting starts
        // at 1. Nulls get a mark of their own because toString() would turn them into the same
        // empty text as a stored "".
        for (int f = 1; f < fields; ++f)
            row << (r.dataIsNull(f) ? QStringLiteral("<null>") : r.asVariant(f).toString());
        out << row;
    }
    return out;
}

// The calculation's rows by hand: groups of several rows whose first row
// differs in texts from the others, null keys and null sums, in an order
// that is neither the groups' nor the sort field's.
void addCalculationRows(QuantityDB &db)
{
    // Rows 1 and 2 share the keys 7, 2, 11 but are named "first" and "later", so a summary that
    // copies its texts from the wrong row is noticed. Rows 3 and 8 form a second such pair with a
    // null model quantity in one of them. Row 4 has null keys where row 6 has zeros; SQL grouping
    // keeps null and 0 apart, and the fill has to do so too.
    struct Row {
        quint64 id;
        QVariant segment, floor, bill;
        const char *specialty, *segmentText, *floorText, *building, *code, *name;
        QVariant model, total;
    } rows[] = {
        {1, 7, 2, 11, "土建", "S7", "F2", "B2", "A", "first", 1.5, 3.0},
        {2, 7, 2, 11, "土建", "S7", "F2", "B2", "A", "later", 2.25, QVariant()},
        {3, 5, 1, 11, "安装", "S5", "F1", "B1", "A", "other", QVariant(), 4.0},
        {4, QVariant(), QVariant(), 12, "", "", "", "", "B", "no place", 1.0, 1.0},
        {5, 5, 1, 12, "安装", "S5", "F1", "B1", "B", "b1", 0.1, 0.2},
        {6, 0, 0, 12, "", "S0", "F0", "B1", "B", "zero", 0.2, 0.3},
        {7, 7, 3, QVariant(), "土建", "S7", "F3", "B2", "C", "no bill", 5.0, 5.0},
        {8, 5, 1, 11, "安装", "S5", "F1", "B1", "A", "again", 0.7, 0.1},
        // texts whose order by UTF-16 units is not the locale's, and a
        // null beside an empty text
        {9, 9, 4, 13, "安装", "s9", "f4", "b3", "a", "lower", 0.5, 0.5},
        {10, 8, 5, 14, "安装", "Z8", "楼5", "Z4", nullptr, "no code", 0.5, 0.5},
    };
    // Both raw tables get the same rows, so the expectations hold for a summary drawn from either
    // of them. Clearing first drops what an earlier step of the test left.
    for (QVTTable t : {db.billQuantity, db.noneSegBillQty}) {
        t.clear();
        QVTRecordList list = QVTRecordList::create();
        for (const Row &row : rows) {
            QVTRecord r = t.newRecord();
            r.setID64(row.id);
            // An invalid QVariant stands for null. An empty text arrives as a valid variant and is
            // stored as text, so "" and null stay two different values in the table.
            const auto set = [&r](const char *field, const QVariant &v) {
                if (v.isValid())
                    r.setAsVariant(QLatin1String(field), v);
                else
                    r.setDataIsNull(QLatin1String(field));
            };
            set("SegmentID", row.segment);
            set("BuildingFloorID", row.floor);
            set("BQItemID", row.bill);
            set("Specialty", QString::fromUtf8(row.specialty));
            set("Segment", QString::fromUtf8(row.segmentText));
            set("Floor", QString::fromUtf8(row.floorText));
            set("Building", QString::fromUtf8(row.building));
            set("Code", row.code ? QVariant(QString::fromUtf8(row.code)) : QVariant());
            set("Name", QString::fromUtf8(row.name));
            set("Unit", QStringLiteral("m3"));
            set("Quantity", 10.0 + double(row.id));
            set("Price", 2.5);
            set("ModelQuantity", row.model);
            set("Total", row.total);
            list.add(r);
        }
        t.append(list);
    }
}

// Many texts of every stored form (short and long Latin-1, CJK), more
// than a few in turn, in the key, sort and copied fields.
void addRowsOfManyTexts(QuantityDB &db)
{
    // The remainder by 3 picks the form: 3 gives "楼3", 4 gives "S4" and 5 gives "S of the long
    // name 5" for the prefix "S".
    const auto text = [](const char *prefix, int n) {
        switch (n % 3) {
        case 0:
            return QString::fromUtf8("楼") + QString::number(n);
        case 1:
            return QString::fromLatin1(prefix) + QString::number(n);
        default:
            return QString::fromLatin1(prefix) + QStringLiteral(" of the long name ") + QString::number(n);
        }
    };
    for (QVTTable t : {db.billQuantity, db.noneSegBillQty}) {
        t.clear();
        QVTRecordList list = QVTRecordList::create();
        for (int i = 0; i < 400; ++i) {
            // 41 and 17 are coprime and 400 is less than 41 * 17 = 697, so no pair of place and
            // bill comes twice. Groups of several rows arise where a coarser key is used, such as
            // place % 6 for the segment with its six values.
            const int place = (i * 11) % 41, bill = (i * 7) % 17;
            QVTRecord r = t.newRecord();
            r.setID64(quint64(i + 1));
            r.setAsUInt64(QStringLiteral("SegmentID"), quint64(place % 6));
            r.setAsUInt64(QStringLiteral("BuildingFloorID"), quint64(place));
            r.setAsUInt64(QStringLiteral("BQItemID"), quint64(bill + 1));
            r.setAsString(QStringLiteral("Segment"), text("S", place % 6));
            r.setAsString(QStringLiteral("Floor"), text("F", place));
            r.setAsString(QStringLiteral("Building"), text("B", (place * 5) % 23));
            r.setAsString(QStringLiteral("Code"), text("C", bill));
            // The name follows i and not the bill, so rows of one bill carry different names and
            // it matters which row a group copies from. The code follows the bill and is the same
            // throughout a group.
            r.setAsString(QStringLiteral("Name"), text("N", i % 29));
            // Multiples of 0.25 and 0.5 add up exactly in binary, so the sums do not depend on the
            // order in which rows are added.
            r.setAsFloat(QStringLiteral("ModelQuantity"), 0.25 * (i % 9));
            r.setAsFloat(QStringLiteral("Total"), 0.5 * (i % 5));
            list.add(r);
        }
        t.append(list);
    }
}

// Each kind's summary as the grouping statement gives it, sorted by the
// kind's field: filled at once and in turns, the groups' sums in the grid,
// in part of it, or all found by key.
void expectSummariesOfTheStatements(QuantityDB &db)
{
    // Indexed by kind, so the entries have to stay in the order of kinds 0 to 3.
    const char *const sortFields[] = {"Code", "Segment", "Building", "Floor"};
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        db.billQuantitySum.clear();
        // The expected rows pass through the same table that the fills write to, so both sides are
        // read with the same schema. They must be copied out by contents() before the first fill
        // overwrites them.
        db.billQuantitySum.appendFrom(db.model().executeSQL(BillQuantityCalculation::summaryStatement(kind), false));
        db.billQuantitySum.sort(QLatin1String(sortFields[kind]));
        const QList<QStringList> expected = contents(db.billQuantitySum);
        // Keeps two empty tables from passing as equal. A failed ASSERT leaves just this helper;
        // the calling test goes on with its next step.
        ASSERT_GE(expected.size(), 3);
        for (qint64 budget : {qint64(-1), qint64(0)}) {
            for (size_t grid : {SummaryFill::kGridSlots, size_t(9), size_t(6), size_t(3), size_t(0)}) {
                // The table is not cleared between the rounds, so each fill has to replace the
                // rows of the one before. The grid size may change how sums are found but never
                // the rows or their order.
                SummaryFill fill(db, kind, grid);
                // run() returns true once the fill is complete. With the budget -1 one call is
                // meant to do it, with 0 it takes repeated calls.
                while (!fill.run(budget)) {
                }
                EXPECT_EQ(contents(db.billQuantitySum), expected) << "budget " << budget << ", grid " << grid;
            }
        }
    }
}

TEST_F(BillCalculationTest, SummaryRowsAreTheGroupingStatementsRowsInTheKindsOrder)
{
    addCalculationRows(db);
    expectSummariesOfTheStatements(db);
    // Replaces the hand-written rows in both tables, so the second comparison sees the 400
    // generated ones alone.
    addRowsOfManyTexts(db);
    expectSummariesOfTheStatements(db);
}

TEST_F(BillCalculationTest, EveryKindsBillRowsOfBillsWithNormItemsGetThoseItems)
{
    // Norm rows in the bill rows' order, each bill's items in table order;
    // bill rows of bills without items get none.
    addCalculationRows(db);
    norm(60, 11, 2.0);
    norm(61, 12, 0.5);
    norm(62, 11, 1.5);
    // Item to usage for each bill, in table order. A bill row with the model quantity 4 should
    // yield 8 for item 60 and 6 for item 62. Bills 13 and 14 have no entry, and value() then
    // returns an empty list.
    const QMap<quint64, QList<QPair<quint64, double>>> itemsOf = {{11, {{60, 2.0}, {62, 1.5}}}, {12, {{61, 0.5}}}};
    const auto field = [](const QVTRecord &r, const char *name) { return r.asUInt64(QLatin1String(name)); };
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        SummaryFill fill(db, kind);
        fill.run(-1);
        QStringList expected, got;
        // The expected texts are built from the bill rows just filled, so the test checks how norm
        // rows follow from bill rows; whether those are right is left to the test above.
        for (const QVTRecord &b : rows(db.billQuantitySum)) {
            for (const auto &item : itemsOf.value(field(b, "BQItemID")))
                expected << QStringLiteral("%1 %2 %3 %4 %5 %6")
                                .arg(item.first)
                                .arg(field(b, "BQItemID"))
                                .arg(field(b, "BQItemSumID"))
                                .arg(field(b, "SegmentID"))
                                .arg(field(b, "BuildingFloorID"))
                                .arg(b.asFloat(QStringLiteral("ModelQuantity")) * item.second);
        }
        for (const QVTRecord &n : rows(db.normItemQuantitySum))
            got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(n.id64())
                       .arg(field(n, "BQItemID"))
                       .arg(field(n, "BQItemSumID"))
                       .arg(field(n, "SegmentID"))
                       .arg(field(n, "BuildingFloorID"))
                       .arg(n.asFloat(QStringLiteral("ModelQuantity")));
        // Without this, a fill that writes neither bill nor norm rows would pass.
        EXPECT_GE(expected.size(), 3);
        EXPECT_EQ(got, expected);
    }
}

TEST_F(BillCalculationTest, ASummaryFilledInTurnsEqualsOneFilledAtOnce)
{
    calc->calculate(&elements, nullptr);
    for (int kind : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        calc->fillSummary(kind);
        const QList<QStringList> sums = contents(db.billQuantitySum), norms = contents(db.normItemQuantitySum),
                                 measures = contents(db.measureCostSum);
        // The rows of fillSummary() are removed here so that the fill under test has to write the
        // measure rows itself; stale ones would match the copy taken above.
        db.measureCostSum.clear();
        int turns = 0;
        SummaryFill fill(db, kind);
        EXPECT_EQ(fill.kind(), kind);
        // Counts the calls that came back unfinished. done() must agree with the return value of
        // run() both during the loop and after it.
        for (; !fill.run(0); ++turns) {
            // Between turns the rows are not all there yet.
            EXPECT_FALSE(fill.done());
        }
        EXPECT_TRUE(fill.done());
        EXPECT_GT(turns, 0) << "spread over several turns";
        EXPECT_EQ(contents(db.billQuantitySum), sums);
        EXPECT_EQ(contents(db.normItemQuantitySum), norms);
        EXPECT_EQ(contents(db.measureCostSum), measures);
    }
}

TEST_F(BillCalculationTest, NormRowsUnderEverySummaryRow)
{
    calc->calculate(&elements, nullptr);
    calc->fillSummary(0);
    const QList<QVTRecord> norms = rows(db.normItemQuantitySum);
    ASSERT_EQ(norms.size(), 3);
    const QVTRecord n50 = norms.at(0), n51 = norms.at(1), n52 = norms.at(2);
    EXPECT_EQ(n50.id64(), 50u);
    // Bill 1 has the model quantity 10 and item 50 uses 2 per unit: 20. Item 51 hangs below it
    // with a further factor of 3, hence 60.
    EXPECT_DOUBLE_EQ(n50.asFloat(QStringLiteral("ModelQuantity")), 20.0);
    EXPECT_DOUBLE_EQ(n50.asFloat(QStringLiteral("Total")), 40.0);
    EXPECT_TRUE(n50.dataIsNull(QStringLiteral("NormItemQuantitySumPID")));
    // Its own usage times its parent's.
    EXPECT_DOUBLE_EQ(n51.asFloat(QStringLiteral("ModelQuantity")), 60.0);
    EXPECT_EQ(n51.asUInt64(QStringLiteral("NormItemQuantitySumPID")), 50u);
    EXPECT_TRUE(n52.dataIsNull(QStringLiteral("NormItemQuantitySumPID")));

    // By building bill 1 has two rows: its norm items twice, same ids.
    calc->fillSummary(2);
    const QList<QVTRecord> twice = rows(db.normItemQuantitySum, QStringLiteral("NormItemQuantitySumID = 50"));
    ASSERT_EQ(twice.size(), 2);
    // The norm item id is not unique in this table; BQItemSumID tells which bill row a norm row
    // belongs to.
    EXPECT_NE(twice.at(0).asUInt64(QStringLiteral("BQItemSumID")), twice.at(1).asUInt64(QStringLiteral("BQItemSumID")));
    QList<double> mq = {twice.at(0).asFloat(QStringLiteral("ModelQuantity")), twice.at(1).asFloat(QStringLiteral("ModelQuantity"))};
    // The order of the two buildings is not part of this check. The values are the bill's 4 and 6
    // times the usage 2.
    std::sort(mq.begin(), mq.end());
    EXPECT_EQ(mq, (QList<double>{8.0, 12.0}));
}

TEST_F(BillCalculationTest, ZeroModelQuantityGivesZeroNormRows)
{
    quantity(elements.value(1), QStringLiteral("V"), 0);
    quantity(elements.value(2), QStringLiteral("V"), 0);
    calc->calculate(&elements, nullptr);
    calc->fillSummary(0);
    const QList<QVTRecord> norms = rows(db.normItemQuantitySum);
    // Norm rows are still written when there is nothing to measure, and they hold a plain 0. A NaN
    // from dividing by a zero total would fail the comparisons below.
    ASSERT_EQ(norms.size(), 3);
    for (const QVTRecord &n : norms) {
        EXPECT_DOUBLE_EQ(n.asFloat(QStringLiteral("ModelQuantity")), 0.0);
        EXPECT_DOUBLE_EQ(n.asFloat(QStringLiteral("Total")), 0.0);
    }
}

TEST_F(BillCalculationTest, CostBudgetUsesItsKeyAndNoTotals)
{
    // Has to be set before calculate(), because it decides which relation field names the bill.
    // Under this key just bill 2 is found.
    calc->budgetType = 1;
    EXPECT_EQ(calc->billIdField(), QStringLiteral("budget_bqitem_id"));
    calc->calculate(&elements, nullptr);
    // Read without a fillSummary() call: calculate() fills the summary itself.
    const QList<QVTRecord> sum = rows(db.billQuantitySum);
    ASSERT_EQ(sum.size(), 1);
    EXPECT_EQ(sum.at(0).asUInt64(QStringLiteral("BQItemID")), 2u);
    // Evaluated quantities as they are: 4 + 6, not shared by a total.
    EXPECT_DOUBLE_EQ(sum.at(0).asFloat(QStringLiteral("ModelQuantity")), 10.0);
    EXPECT_DOUBLE_EQ(sum.at(0).asFloat(QStringLiteral("Total")), 10.0);
}

TEST_F(BillCalculationTest, NoModelBillsMergeByTextsOnceAfterTheSummary)
{
    noModelBills();
    calc->calculate(&elements, nullptr);
    // As the window drives the page: clear the no-model rows, then the range.
    for (int round = 0; round < 2; ++round) {
        // Both calls are repeated in the second round, where the merged row must still be one with
        // 12, not a second row or 24. The two rows from model elements have to survive the
        // clearing.
        calc->clearNoModelResults();
        calc->applyDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
        const QList<QVTRecord> noModel = rows(db.billQuantitySum, QStringLiteral("NoModelFlag = true"));
        ASSERT_EQ(noModel.size(), 1) << round;
        EXPECT_DOUBLE_EQ(noModel.at(0).asFloat(QStringLiteral("ModelQuantity")), 12.0);
        // The merging happens in the summary alone; the two bills keep a row each in their own
        // table.
        EXPECT_EQ(db.noModelBQ.recordCount(), 2);
        EXPECT_EQ(rows(db.billQuantitySum, QStringLiteral("NoModelFlag = false")).size(), 2);
    }
    // An invalid date changes nothing.
    calc->applyDateRange(QDate(), QDate(2024, 3, 31));
    // The start date was the invalid one, so the range of the last valid call stays, and with it
    // the row that it produced.
    EXPECT_EQ(calc->rangeStart, QDate(2024, 3, 1));
    EXPECT_EQ(rows(db.billQuantitySum, QStringLiteral("NoModelFlag = true")).size(), 1);
}

TEST_F(BillCalculationTest, EmptyElementSetGivesNoModelRowsOnly)
{
    noModelBills();
    // Stands in for calculate() when no elements are selected: the raw rows are emptied, and the
    // date range alone then supplies the summary row.
    calc->clearResults();
    calc->clearNoModelResults();
    calc->applyDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QList<QVTRecord> sum = rows(db.billQuantitySum);
    ASSERT_EQ(sum.size(), 1);
    EXPECT_TRUE(sum.at(0).asBoolean(QStringLiteral("NoModelFlag")));
    EXPECT_EQ(db.billQuantity.recordCount(), 0);
}

TEST_F(BillCalculationTest, ResourceViewsNeedABillRow)
{
    calc->calculate(&elements, nullptr);
    calc->showBillResources(QVTRecord());
    // A norm row is a real record but not a bill row, so it is refused with the same prompt as an
    // empty record.
    calc->showBillResources(rows(db.normItemQuantitySum).value(0));
    calc->showNoModelBillResources(QVTRecord());
    EXPECT_EQ(prompts, (QStringList{"请选择清单项", "请选择清单项", "请选择清单项"}));
    EXPECT_EQ(db.usage.recordCount(), 0);
    // A bill without resources: no groups shown.
    calc->showBillResources(rows(db.billQuantitySum).value(0));
    // The two views express "nothing to show" differently: an empty list of group types here, a
    // filter that is constantly false for the no-model view below.
    EXPECT_EQ(filters.value(0), QStringLiteral("GroupType in []"));
    // A no-model view of a bill without relation shows no groups.
    calc->showNoModelBillResources(rows(db.billQuantitySum).value(0));
    EXPECT_EQ(filters.value(1), QStringLiteral("false"));
}

TEST_F(BillCalculationTest, FailureHalfwayLeavesTheModelUsable)
{
    // the raw rows of a run, their keys left out
    const auto raw = [this] {
        QList<QStringList> out;
        for (const QVTTable &t : {db.billQuantity, db.noneSegBillQty, db.resQuantity, db.noneSegResQty})
            for (const QVTRecord &r : rows(t))
                out << QStringList{t.name(), r.asString(QStringLiteral("BQItemID")), r.asString(QStringLiteral("Code")),
                                   r.asString(QStringLiteral("Quantity")), r.asString(QStringLiteral("Total"))};
        return out;
    };
    calc->calculate(&elements, nullptr);
    const QList<QStringList> firstRows = raw();
    // An empty first run would make the comparison at the end of this test meaningless.
    ASSERT_FALSE(firstRows.isEmpty());
    const int before = db.billQuantitySum.recordCount();
    // Throws at the first element, after the run has begun its model update, so the clean-up on
    // the way out is put to work.
    calc->elementHook = [](int index) {
        if (index == 0)
            throw std::runtime_error("stop");
    };
    EXPECT_THROW(calc->calculate(&elements, nullptr), std::runtime_error);
    EXPECT_FALSE(db.model().isUpdating());
    EXPECT_FALSE(db.model().observersLocked());
    EXPECT_TRUE(calc->actionStates().currentBill);
    EXPECT_TRUE(calc->actionStates().allResources);
    // Compared with the row count taken before the broken run, so a failure must not change
    // whether quantities can be exported.
    EXPECT_EQ(calc->actionStates().exportQuantities, before > 0);
    // The hook would stop the next run as well, so it goes before the model is shown to be usable
    // again.
    calc->elementHook = nullptr;
    calc->calculate(&elements, nullptr);
    const QList<QVTRecord> sum = rows(db.billQuantitySum);
    ASSERT_EQ(sum.size(), 2);
    EXPECT_DOUBLE_EQ(sum.at(0).asFloat(QStringLiteral("ModelQuantity")), 10.0);
    EXPECT_DOUBLE_EQ(sum.at(1).asFloat(QStringLiteral("ModelQuantity")), 6.0);
    // nothing of the first run or of the broken one is left in the entries
    EXPECT_EQ(raw(), firstRows);
}

} // namespace quantitytest
