/*
 * Checks the rows that ElementQuantityTable computes from elements, and what is left after a
 * computation fails. The table-driven cases build elements in a QuantityModel, fill the table with
 * optional segment filters and compare the rows as sorted texts. The failure tests use an element
 * hook that throws partway through, then look at the model's mode and the remaining records. The
 * last test covers the code-to-text functions for rebar, whose texts also appear in the expected
 * rebar rows.
 */
#include "ElementQuantityTable.h"
#include "QuantityModelFixture.h"
#include "RebarCodes.h"

#include <QVTRecord.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using quantitytest::QuantityModel;
using Q = ElementQuantityTable;

// One "Meterage" row as a comparable text.
QString rowText(const Q &t, const QVTRecord &r)
{
    auto f = [&](Q::Field field) { return t.fieldIndex(field); };
    // A null segment and segment 0 are told apart on purpose: rebar outside a segment is expected
    // as null, other quantities outside one as 0.
    const QString segment = r.dataIsNull(t.meterage().tableSchema().fieldSchemas().items(f(Q::SegmentID)).fieldName())
                                ? QStringLiteral("null")
                                : QString::number(r.asUInt64(f(Q::SegmentID)));
    // Six significant digits hide single precision noise, so 10 times 0.3f reads as 3. A trailing
    // "sliced" or "out" shows that the matching flag is set.
    return QStringLiteral("%1|%2|seg=%3 %4|%5|%6|%7|q=%8 s=%9 p=%10%11%12")
        .arg(r.asUInt64(f(Q::SpecialtyID)))
        .arg(r.asString(f(Q::Specialty)))
        .arg(segment, r.asString(f(Q::Segment)))
        .arg(r.asString(f(Q::Specifications)))
        .arg(r.asString(f(Q::QuantityTypeCode)))
        .arg(r.asString(f(Q::Unit)))
        .arg(QString::number(r.asFloat(f(Q::Quantity)), 'g', 6))
        .arg(QString::number(r.asFloat(f(Q::SlicedQuantity)), 'g', 6))
        .arg(QString::number(r.asFloat(f(Q::Precent)), 'g', 6))
        .arg(r.asBoolean(f(Q::QuantityTypeNeedSliced)) ? QStringLiteral(" sliced") : QString())
        .arg(r.asBoolean(f(Q::SegmentFilteredOut)) ? QStringLiteral(" out") : QString());
}

QStringList rowTexts(const Q &t)
{
    QStringList out;
    for (int i = 0; i < t.meterage().recordCount(); ++i)
        out << rowText(t, t.meterage().records(i));
    // Sorting leaves the row order out of the comparison;
    // ManyElementsKeepTheirOrderAndAFailureLeavesNoRowBehind checks the order.
    out.sort();
    return out;
}

struct RowCase {
    const char *name;
    // Builds the elements to compute (and the filter's lists when needed).
    std::function<QVector<Edo *>(QuantityModel &)> build;
    QStringList expected;
    // The use flags tell an empty list apart from no list at all: with useSelected set, even an
    // empty list is put into the filter map.
    QList<quint64> selected = {};
    bool useSelected = false;
    GlobalUtils::EdoSegmentMap schedule = {};
    bool useSchedule = false;
};

class QuantityRows : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(QuantityRows, RowsOfTheElements)
{
    const RowCase &c = GetParam();
    QuantityModel m;
    m.building(1, "A栋");
    m.floor(11, 1, "1F");
    m.specialty(1, "土建");
    m.elementType(1001, "墙");
    // Only TJ of type 1001 is registered as summable. That is why TJ rows are expected with the
    // "sliced" mark and MJ rows without it.
    m.summable(1001, "TJ");
    Q table;
    const QVector<Edo *> elements = c.build(m);
    // The filter map keeps pointers to these copies, so they must stay alive through
    // fillFromElements.
    QList<quint64> selected = c.selected;
    GlobalUtils::EdoSegmentMap schedule = c.schedule;
    GlobalUtils::SegmentFilterMap filter;
    if (c.useSelected)
        filter.insert("SelectedSegment", &selected);
    if (c.useSchedule)
        filter.insert("ScheduleSegment", &schedule);
    table.fillFromElements(elements, &filter);
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(rowTexts(table).join('\n').toStdString(), expected.join('\n').toStdString());
    // The fill must leave the model in mode 2, here and after the failures further down.
    EXPECT_EQ(table.model().mode(), 2);
}

// The base for most cases: specification C30, TJ 10 (summable) and MJ 4 (not summable). Cases that
// set MJ to 0 do so to get rid of its rows.
Edo *wall(QuantityModel &m, EDOID id = 1)
{
    Edo *e = m.element(id, 11, 1001, 1, "墙", "土建");
    e->setSpecification("C30");
    QuantityModel::quantity(e, "TJ", "体积", "m3", 10.0);
    QuantityModel::quantity(e, "MJ", "面积", "m2", 4.0);
    return e;
}

// A sliced kind has its quantity itself divided among the segments. Other kinds repeat the full
// quantity in q and put the segment's share in s.
const RowCase kRowCases[] = {
    {"WholeElementWithoutSegment", [](QuantityModel &m) { return QVector<Edo *>{wall(m)}; },
     {"1|土建|seg=0 |C30|TJ|m3|q=10 s=10 p=1 sliced", "1|土建|seg=0 |C30|MJ|m2|q=4 s=4 p=1"}},
    {"TwoSlicesAndTheRest",
     [](QuantityModel &m) {
         // The slices take 0.3 and 0.5, which leaves 0.2 for a row under segment 0. TJ 10 becomes
         // 3, 5 and 2; MJ keeps q=4 in all three rows, with shares of 1.2, 2 and 0.8.
         Edo *e = wall(m);
         m.slice(e, 2, 7, 0.3f);
         m.slice(e, 3, 8, 0.5f);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=7 |C30|TJ|m3|q=3 s=3 p=1 sliced", "1|土建|seg=8 |C30|TJ|m3|q=5 s=5 p=1 sliced",
      "1|土建|seg=0 |C30|TJ|m3|q=2 s=2 p=1 sliced", "1|土建|seg=7 |C30|MJ|m2|q=4 s=1.2 p=1",
      "1|土建|seg=8 |C30|MJ|m2|q=4 s=2 p=1", "1|土建|seg=0 |C30|MJ|m2|q=4 s=0.8 p=1"}},
    {"SlicesOverAWholeLeaveNoRest",
     [](QuantityModel &m) {
         // The shares add up to 1.2, so no rest row may appear, not even a negative one. The
         // slices are not scaled down either: both give 6.
         Edo *e = wall(m);
         m.slice(e, 2, 7, 0.6f);
         m.slice(e, 3, 8, 0.6f);
         QuantityModel::quantity(e, "MJ", "面积", "m2", 0.0);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=7 |C30|TJ|m3|q=6 s=6 p=1 sliced", "1|土建|seg=8 |C30|TJ|m3|q=6 s=6 p=1 sliced"}},
    {"ASliceTakesTheWholeElementsQuantitiesAndSpecification",
     [](QuantityModel &m) {
         // Here the slice itself is passed in, without its whole. It has no quantities, so those
         // of the whole are used: TJ 10 times 0.25 is 2.5, with p=0.25, while MJ keeps 4 with a
         // share of 1 and p=1.
         Edo *e = wall(m);
         Edo *s = m.slice(e, 2, 7, 0.25f);
         return QVector<Edo *>{s};
     },
     {"1|土建|seg=7 |C30|TJ|m3|q=2.5 s=2.5 p=0.25 sliced", "1|土建|seg=7 |C30|MJ|m2|q=4 s=1 p=1"}},
    {"ValuesWithinTheSinglePrecisionThreshold",
     [](QuantityModel &m) {
         // Values up to 0.00001 in size, the limit itself included, give no row on either side of
         // zero. Both 0.00002 and -0.00002 do.
         Edo *e = m.element(1, 11, 1001, 1, "墙", "土建");
         QuantityModel::quantity(e, "A", "a", "u", 0.000005);
         QuantityModel::quantity(e, "B", "b", "u", -0.00001);
         QuantityModel::quantity(e, "C", "c", "u", 0.00001);
         QuantityModel::quantity(e, "D", "d", "u", 0.00002);
         QuantityModel::quantity(e, "E", "e", "u", -0.00002);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=0 ||D|u|q=2e-05 s=2e-05 p=1", "1|土建|seg=0 ||E|u|q=-2e-05 s=-2e-05 p=1"}},
    {"SpecialtyNamesFromTheProjectWhenTheElementHasNone",
     [](QuantityModel &m) {
         // The element has no specialty name, so 土建 must come from the project's record for
         // specialty 1.
         Edo *e = m.element(1, 11, 1001, 1);
         QuantityModel::quantity(e, "MJ", "面积", "m2", 1.0);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=0 ||MJ|m2|q=1 s=1 p=1"}},
    {"RebarWeightAndJointRows",
     [](QuantityModel &m) {
         // Weight gives a ZL row for both bars. Joint code 0 (绑扎) gives no DJSL row even though 4
         // bars times 2.0 is 8; joint code 5 gives one with 3 times 2.0, so 6.
         Edo *e = m.element(1, 11, 1001, 1, "墙", "土建");
         QuantityModel::bar(e, 0, 1, "HRB400", 12.0, 0, 4, 2.0, 8.0);
         QuantityModel::bar(e, 1, 0, "HPB300", 4.5, 5, 3, 2.0, 6.0);
         return QVector<Edo *>{e};
     },
     {"2|钢筋|seg=null |普通钢筋;箍筋;HRB400;12;绑扎|ZL|kg|q=8 s=8 p=1 sliced",
      "2|钢筋|seg=null |冷轧带肋;直筋;HPB300;4.5;直螺纹连接|ZL|kg|q=6 s=6 p=1 sliced",
      "2|钢筋|seg=null |冷轧带肋;直筋;HPB300;4.5;直螺纹连接|DJSL|GS|q=6 s=6 p=1 sliced"}},
    {"RebarOverSegmentsOfAWholeElementAndOfASlice",
     [](QuantityModel &m) {
         // The element's own percent of 0.5 counts as well as the slice's share. Segment 7 gets 10
         // * 0.5 * 0.4 = 2 kg and the rest 10 * 0.5 * 0.6 = 3 kg. The 2 * 3.0 = 6 joints divide
         // the same way into 1.2 and 1.8.
         Edo *e = m.element(1, 11, 1001, 1, "墙", "土建");
         e->setPercent(0.5f);
         QuantityModel::bar(e, 0, 0, "HRB400", 10.0, 1, 2, 3.0, 10.0);
         m.slice(e, 2, 7, 0.4f);
         Edo *s = m.element(5, 11, 1001, 1, "墙", "土建");
         Edo *piece = m.slice(s, 6, 9, 0.5f);
         // Bars set on the slice itself are taken whole: its share of 0.5 is not applied, so 10 kg
         // and 6 joints remain with p=1.
         QuantityModel::bar(piece, 0, 0, "HRB400", 10.0, 1, 2, 3.0, 10.0);
         return QVector<Edo *>{e, piece};
     },
     {"2|钢筋|seg=7 |普通钢筋;直筋;HRB400;10;单面焊|ZL|kg|q=2 s=2 p=0.5 sliced",
      "2|钢筋|seg=7 |普通钢筋;直筋;HRB400;10;单面焊|DJSL|GS|q=1.2 s=1.2 p=0.5 sliced",
      "2|钢筋|seg=null |普通钢筋;直筋;HRB400;10;单面焊|ZL|kg|q=3 s=3 p=0.5 sliced",
      "2|钢筋|seg=null |普通钢筋;直筋;HRB400;10;单面焊|DJSL|GS|q=1.8 s=1.8 p=0.5 sliced",
      "2|钢筋|seg=9 |普通钢筋;直筋;HRB400;10;单面焊|ZL|kg|q=10 s=10 p=1 sliced",
      "2|钢筋|seg=9 |普通钢筋;直筋;HRB400;10;单面焊|DJSL|GS|q=6 s=6 p=1 sliced"}},
    {"ChildrenRebarOnlyUnderAParentWithRebar",
     [](QuantityModel &m) {
         // Both children of the barred parent give rows, with weights 2 and 3 beside the parent's
         // 1. The child weighing 4 gives none, as its parent has no bars.
         Edo *withBar = m.element(1, 11, 1001, 1, "墙", "土建");
         QuantityModel::bar(withBar, 0, 0, "HRB400", 8.0, 0, 1, 1.0, 1.0);
         Edo *plain = m.child(withBar, 2, 3005, 3);
         plain->setTypeName("梁");
         QuantityModel::bar(plain, 0, 0, "HRB335", 8.0, 0, 1, 1.0, 2.0);
         Edo *barred = m.child(withBar, 3, 4007, 4);
         barred->setTypeName("柱");
         QuantityModel::bar(barred, 0, 0, "HRB500", 8.0, 0, 1, 1.0, 3.0);
         Edo *noBar = m.element(4, 11, 1001, 1, "墙", "土建");
         Edo *orphan = m.child(noBar, 5, 3005, 3);
         QuantityModel::bar(orphan, 0, 0, "HRB335", 8.0, 0, 1, 1.0, 4.0);
         return QVector<Edo *>{withBar, noBar};
     },
     {"2|钢筋|seg=null |普通钢筋;直筋;HRB400;8;绑扎|ZL|kg|q=1 s=1 p=1 sliced",
      "2|钢筋|seg=null |普通钢筋;直筋;HRB335;8;绑扎|ZL|kg|q=2 s=2 p=1 sliced",
      "2|钢筋|seg=null |普通钢筋;直筋;HRB500;8;绑扎|ZL|kg|q=3 s=3 p=1 sliced"}},
    {"SkippedElements",
     [](QuantityModel &m) {
         // A site element, a null pointer and an element of specialty 111 must all be passed over
         // without a row, although both walls have quantities.
         Edo *site = wall(m, 1);
         site->setSite(true);
         Edo *placed = wall(m, 2);
         placed->setSpecialtyId(111);
         return QVector<Edo *>{site, nullptr, placed};
     },
     {}},
    {"EmptySelectedSegmentListPassesAll",
     [](QuantityModel &m) {
         // An empty selection must not mark segment 7 as out. The slice covers the whole element,
         // so there is no rest row.
         Edo *e = wall(m);
         m.slice(e, 2, 7, 1.0f);
         QuantityModel::quantity(e, "MJ", "面积", "m2", 0.0);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=7 |C30|TJ|m3|q=10 s=10 p=1 sliced"}, {}, true},
    {"SelectedSegmentListLeavesOthersOut",
     [](QuantityModel &m) {
         // Segment 8 is not selected, yet its row stays in the table and is just marked as
         // filtered out.
         Edo *e = wall(m);
         m.slice(e, 2, 7, 0.5f);
         m.slice(e, 3, 8, 0.5f);
         QuantityModel::quantity(e, "MJ", "面积", "m2", 0.0);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=7 |C30|TJ|m3|q=5 s=5 p=1 sliced", "1|土建|seg=8 |C30|TJ|m3|q=5 s=5 p=1 sliced out"}, {7}, true},
    {"ScheduleSegmentWithoutTheElementPassesAll",
     [](QuantityModel &m) {
         // The schedule map names element 99 only. Element 1 has no entry there, so its segment 7
         // is not marked out.
         Edo *e = wall(m);
         m.slice(e, 2, 7, 1.0f);
         QuantityModel::quantity(e, "MJ", "面积", "m2", 0.0);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=7 |C30|TJ|m3|q=10 s=10 p=1 sliced"}, {}, false, {{99, 8}}, true},
    {"ScheduleSegmentOfTheElement",
     [](QuantityModel &m) {
         // The map pairs element 1 with segment 8, so the row of segment 7 is the one marked out.
         Edo *e = wall(m);
         m.slice(e, 2, 7, 0.5f);
         m.slice(e, 3, 8, 0.5f);
         QuantityModel::quantity(e, "MJ", "面积", "m2", 0.0);
         return QVector<Edo *>{e};
     },
     {"1|土建|seg=7 |C30|TJ|m3|q=5 s=5 p=1 sliced out", "1|土建|seg=8 |C30|TJ|m3|q=5 s=5 p=1 sliced"}, {}, false,
     {{1, 8}}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuantityRows, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase> &i) { return std::string(i.param.name); });

TEST(QuantityRowsFailure, AThrowingElementLeavesModeTwoAndTheFillOrClearReportsIt)
{
    QuantityModel m;
    m.building(1, "A");
    m.floor(11, 1, "1F");
    Q table;
    QVector<Edo *> elements{wall(m, 1), wall(m, 2)};
    // A good fill and a summary come first, so that the empty summary at the end can only come
    // from the failed fillOrClear.
    table.fillFromElements(elements, nullptr);
    table.fillSummary(Q::ByElementType, "ElementType");
    ASSERT_GT(table.summary().recordCount(), 0);
    // The hook lets element 1 through and throws at element 2, so the failure comes after the
    // computation has begun.
    table.setElementHook([](const Edo *e) {
        if (e->edoID() == 2)
            throw std::runtime_error("broken element");
    });
    // fillFromElements passes the exception on to its caller, whereas fillOrClear turns it into
    // false and empties the summary. Both must leave the model in mode 2.
    EXPECT_THROW(table.fillFromElements(elements, nullptr), std::runtime_error);
    EXPECT_EQ(table.model().mode(), 2);
    EXPECT_FALSE(table.fillOrClear(elements, nullptr));
    EXPECT_EQ(table.model().mode(), 2);
    EXPECT_EQ(table.summary().recordCount(), 0);
}

TEST(QuantityRowsFailure, ManyElementsKeepTheirOrderAndAFailureLeavesNoRowBehind)
{
    QuantityModel m;
    m.building(1, "A");
    m.floor(11, 1, "1F");
    Q table;
    // Two rows per element, far more rows than one part of the fill.
    const int count = 6000;
    QVector<Edo *> elements;
    // Both quantities of element i are i + 1, so the value shows which element a row came from.
    for (int i = 0; i < count; ++i) {
        Edo *e = m.element(EDOID(i + 1), 11, 1001, 1, "墙", "土建");
        QuantityModel::quantity(e, "TJ", "体积", "m3", double(i + 1));
        QuantityModel::quantity(e, "MJ", "面积", "m2", double(i + 1));
        elements << e;
    }
    table.fillFromElements(elements, nullptr);
    const QVTTable rows = table.meterage();
    ASSERT_EQ(rows.recordCount(), 2 * count);
    int unordered = 0;
    // Rows 2i and 2i + 1 belong to element i: rows 0 and 1 must hold 1, rows 2 and 3 must hold 2.
    // Which of the two kinds comes first is not checked. Each mismatch adds 1 to the count.
    for (int k = 0; k < rows.recordCount(); ++k)
        unordered += rows.records(k).asFloat(table.fieldIndex(Q::Quantity)) != double(k / 2 + 1);
    EXPECT_EQ(unordered, 0) << "rows in the order of their elements";

    // Element 5000 lies far into the list, so many rows may have been computed by then. Neither
    // those nor the rows of the earlier fill may remain.
    table.setElementHook([](const Edo *e) {
        if (e->edoID() == 5000)
            throw std::runtime_error("broken element");
    });
    EXPECT_THROW(table.fillFromElements(elements, nullptr), std::runtime_error);
    EXPECT_EQ(table.meterage().recordCount(), 0);
    EXPECT_EQ(table.model().mode(), 2);
}

// Codes just past the end of a table, and a negative bar type, must give an empty text rather than
// read outside it. Diameters are written with six significant digits, so 12.0 loses its decimals
// and 1234567 turns into exponent form.
TEST(RebarCodes, TablesAndTexts)
{
    EXPECT_EQ(barTypeText(2), "冷轧扭");
    EXPECT_EQ(barTypeText(4), "预应力钢丝");
    EXPECT_EQ(barTypeText(5), "");
    EXPECT_EQ(barTypeText(-1), "");
    EXPECT_EQ(barClassificationText(3), "梁垫铁");
    EXPECT_EQ(barClassificationText(4), "");
    EXPECT_EQ(jointTypeText(8), "锥螺纹(可调型)");
    EXPECT_EQ(jointTypeText(10), "");
    EXPECT_EQ(rebarDiameterText(12.0), "12");
    EXPECT_EQ(rebarDiameterText(4.5), "4.5");
    EXPECT_EQ(rebarDiameterText(1234567.0), "1.23457e+06");
    EXPECT_EQ(rebarGradeGroups().size(), 2);
    EXPECT_EQ(rebarGradeGroups()[0].grades.size() + rebarGradeGroups()[1].grades.size(), 20);
    EXPECT_EQ(rebarDiameters().size(), 31);
    EXPECT_EQ(rebarDiameters().first(), "3");
    EXPECT_EQ(rebarDiameters().last(), "50");
}

} // namespace
