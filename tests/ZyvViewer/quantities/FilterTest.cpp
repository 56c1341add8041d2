/*
 * Checks how "Meterage" rows are filtered and how the filter choices are built. Rows are written
 * by hand, a filter map marks them through bSecondFilter, and the marked rows are read back as
 * short texts. The card tests flatten the trees made from the same kind of rows and turn picked
 * keys back into filter codes. The last test checks the condition text that selects schedule tasks
 * and their ancestors for a set of elements.
 */
#include "ElementQuantityTable.h"
#include "QuantityFilter.h"
#include "QuantityModelFixture.h"
#include "ScheduleInfoFilter.h"

#include <QVTRecord.h>

#include <gtest/gtest.h>

namespace {

using quantitytest::QuantityModel;
using Q = ElementQuantityTable;

// A "Meterage" row by hand: the fields the filter reads.
void row(Q &t, quint64 specialtyId, const QString &specialty, int typeId, const QString &type, const QString &spec,
         const QString &code, const QString &quantityType = QString())
{
    // The caller must have a QuantityModel alive first, as the tests here do. An empty
    // quantityType takes the code as its text, and bSecondFilter starts true, so a row counts as
    // passing until a filter marks it otherwise.
    QVTRecord r = t.meterage().newRecord();
    r.setAsUInt64(t.fieldIndex(Q::SpecialtyID), specialtyId);
    r.setAsString(t.fieldIndex(Q::Specialty), specialty);
    r.setAsInteger(t.fieldIndex(Q::ElementTypeID), typeId);
    r.setAsString(t.fieldIndex(Q::ElementType), type);
    r.setAsString(t.fieldIndex(Q::Specifications), spec);
    r.setAsString(t.fieldIndex(Q::QuantityTypeCode), code);
    r.setAsString(t.fieldIndex(Q::QuantityType), quantityType.isEmpty() ? code : quantityType);
    r.setAsBoolean(t.fieldIndex(Q::bSecondFilter), true);
    t.meterage().append(r);
}

// Rows that pass, as "spec/code".
QStringList passing(const Q &t)
{
    QStringList out;
    for (int i = 0; i < t.meterage().recordCount(); ++i) {
        const QVTRecord r = t.meterage().records(i);
        if (r.asBoolean(t.fieldIndex(Q::bSecondFilter)))
            out << r.asString(t.fieldIndex(Q::Specifications)) + "/" + r.asString(t.fieldIndex(Q::QuantityTypeCode));
    }
    return out;
}

// One set of choices for the three cards, with the rows expected to remain in table order. An
// empty member means that its card is absent from the filter map, not that it lets nothing
// through.
struct FilterCase {
    const char *name;
    QSet<QString> specs;
    ElementTypeCodes codes;
    RebarFilterEntries bars;
    QStringList expected;
};

class QuantityFilterRows : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(QuantityFilterRows, MarksTheRowsThatPass)
{
    const FilterCase &c = GetParam();
    QuantityModel m;
    Q t;
    row(t, 1, "土建", 1001, "墙", "C30", "TJ");
    row(t, 1, "土建", 1001, "墙", "C30", "MJ");
    row(t, 1, "土建", 1002, "柱", "C30", "TJ");
    row(t, 3, "安装", 3005, "管道", "DN100", "CD");
    row(t, 2, "钢筋", 1001, "墙", "普通钢筋;直筋;HRB400;12;绑扎", "ZL");
    row(t, 2, "钢筋", 1001, "墙", "冷轧带肋;箍筋;HPB300;8;单面焊", "ZL");
    // This row has specialty id 1, like the civil rows, but a five-part rebar text. The rebar
    // cases expect it to be judged by its parts while the C30 rows of the same id drop out.
    row(t, 1, "钢筋", 1002, "柱", "冷轧扭;直筋;HRB400;10;绑扎", "ZL");
    // The filter map stores addresses, so these copies have to live until applyQuantityFilter has
    // returned.
    QSet<QString> specs = c.specs;
    ElementTypeCodes codes = c.codes;
    RebarFilterEntries bars = c.bars;
    QuantityFilterMap filter;
    if (!specs.isEmpty())
        filter.insert("Specifications", &specs);
    if (!codes.isEmpty())
        filter.insert("ElementTypeQuantityCode", &codes);
    if (!bars.isEmpty())
        filter.insert("BarCode", &bars);
    applyQuantityFilter(t.meterage(), filter);
    EXPECT_EQ(passing(t).join(", ").toStdString(), c.expected.join(", ").toStdString());
    // Clearing must bring back the rows the filter had marked out, so the passing count has to
    // equal the record count again.
    clearQuantityFilter(t.meterage());
    EXPECT_EQ(passing(t).size(), t.meterage().recordCount());
}

// A key may be given more than once: type 0 and type 2 together are expected to let rows of either
// type through.
RebarFilterEntries bars(std::initializer_list<std::pair<QString, QString>> entries)
{
    RebarFilterEntries out;
    for (const auto &e : entries)
        out.insert(e.first, e.second);
    return out;
}

// Values under one rebar key are alternatives, while different keys must all match. Diameters 12
// and 10 fit two rows, but adding joint 气压焊 leaves no rebar row. The DN100 row survives rebar
// filters because its text has no rebar parts. Specification keys read
// specialty-type-specification, so "土建-1001-C30" keeps both TJ and MJ. In CardsCombine that key
// meets the code MJ for type 1001, and only the MJ row of that type is left.
const FilterCase kFilterCases[] = {
    {"EmptyFilterKeepsAll", {}, {}, {},
     {"C30/TJ", "C30/MJ", "C30/TJ", "DN100/CD", "普通钢筋;直筋;HRB400;12;绑扎/ZL", "冷轧带肋;箍筋;HPB300;8;单面焊/ZL",
      "冷轧扭;直筋;HRB400;10;绑扎/ZL"}},
    {"RebarFilterDropsCivilRowsKeepsOtherSpecialties", {}, {}, bars({{"level_name", "HRB400"}}),
     {"DN100/CD", "普通钢筋;直筋;HRB400;12;绑扎/ZL", "冷轧扭;直筋;HRB400;10;绑扎/ZL"}},
    {"EveryChosenTypeCounts", {}, {}, bars({{"type", "0"}, {"type", "2"}}),
     {"DN100/CD", "普通钢筋;直筋;HRB400;12;绑扎/ZL", "冷轧扭;直筋;HRB400;10;绑扎/ZL"}},
    {"RebarPartsTogether", {}, {}, bars({{"bar_lb", "箍筋"}, {"joint_type", "单面焊"}, {"bar_diam", "8"}}),
     {"DN100/CD", "冷轧带肋;箍筋;HPB300;8;单面焊/ZL"}},
    {"RebarPartThatNoRowHas", {}, {}, bars({{"bar_diam", "12"}, {"bar_diam", "10"}, {"joint_type", "气压焊"}}),
     {"DN100/CD"}},
    {"Specifications", {"土建-1001-C30", "安装-3005-DN100"}, {}, {}, {"C30/TJ", "C30/MJ", "DN100/CD"}},
    {"QuantityKinds", {}, {{1001, "TJ"}, {1002, "TJ"}}, {}, {"C30/TJ", "C30/TJ"}},
    {"CardsCombine", {"土建-1001-C30", "土建-1002-C30"}, {{1001, "MJ"}, {1002, "TJ"}}, {}, {"C30/MJ", "C30/TJ"}},
    // Other specialties' rows whose texts are not rebar texts stay in
    // whatever the other cards say.
    {"RebarAndSpecificationBothApply", {"钢筋-1001-普通钢筋;直筋;HRB400;12;绑扎"}, {}, bars({{"level_name", "HRB400"}}),
     {"DN100/CD", "普通钢筋;直筋;HRB400;12;绑扎/ZL"}},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, QuantityFilterRows, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase> &i) { return std::string(i.param.name); });

// Leaves of a card tree as "specialty/type/leaf text=key".
QStringList leaves(const QVector<TreeNodeData> &nodes)
{
    // Walks exactly three levels: specialty, element type, leaf. A specialty or type without
    // leaves adds nothing to the list.
    QStringList out;
    for (const TreeNodeData &s : nodes)
        for (const TreeNodeData &t : s.children)
            for (const TreeNodeData &l : t.children)
                out << QStringLiteral("%1:%2/%3:%4/%5=%6").arg(s.id).arg(s.text).arg(t.id).arg(t.text, l.text, l.key);
    return out;
}

TEST(FilterCards, SpecificationLeavesMergeDuplicatesAndSkipEmptyTexts)
{
    QuantityModel m;
    Q t;
    row(t, 1, "土建", 1001, "墙", "C30", "TJ");
    // The same type id with another type name must not open a second branch: the leaf merges into
    // the first row's, under the name 墙. The later row with an empty specification must give no
    // leaf.
    row(t, 1, "土建", 1001, "墙体", "C30", "MJ");
    row(t, 1, "土建", 1002, "柱", "C30", "TJ");
    row(t, 1, "土建", 1002, "柱", "", "TJ");
    row(t, 3, "安装", 3005, "管道", "DN100", "CD");
    EXPECT_EQ(leaves(specificationNodes(t.meterage())).join('\n').toStdString(),
              QStringList({"1:土建/1001:墙/C30=土建-1001-C30", "1:土建/1002:柱/C30=土建-1002-C30",
                           "3:安装/3005:管道/DN100=安装-3005-DN100"})
                  .join('\n')
                  .toStdString());
}

TEST(FilterCards, QuantityTypeLeavesListEveryKindAndKeepCodesWithSeparators)
{
    QuantityModel m;
    Q t;
    // Two specifications with the same code give one leaf, since the key is made of type id and
    // code. "A;B" has the key's own separator inside the code, and the last row, with neither code
    // nor name, still gets a leaf with the key "1001;".
    row(t, 1, "土建", 1001, "墙", "C30", "TJ", "体积");
    row(t, 1, "土建", 1001, "墙", "C35", "TJ", "体积");
    row(t, 1, "土建", 1001, "墙", "C30", "A;B", "组合");
    row(t, 1, "土建", 1001, "墙", "", "", "");
    EXPECT_EQ(leaves(quantityTypeNodes(t.meterage())).join('\n').toStdString(),
              QStringList({"1:土建/1001:墙/体积=1001;TJ", "1:土建/1001:墙/组合=1001;A;B", "1:土建/1001:墙/=1001;"})
                  .join('\n')
                  .toStdString());
    // A key is cut at its first ";", so "1001;A;B" gives type 1001 and code "A;B". The type part
    // "x" is no number and is filed under 0.
    const ElementTypeCodes codes = elementTypeCodesFromKeys({"1001;TJ", "1001;A;B", "1002;MJ", "x;C"});
    QStringList of1001 = codes.values(1001);
    // Sorted so that the check does not depend on the order in which values() returns the codes of
    // one type.
    of1001.sort();
    EXPECT_EQ(of1001, QStringList({"A;B", "TJ"}));
    EXPECT_EQ(codes.values(1002), QStringList({"MJ"}));
    EXPECT_EQ(codes.values(0), QStringList({"C"}));

    // The code holding ";" passes the filter it was picked in.
    ElementTypeCodes picked = elementTypeCodesFromKeys({"1001;A;B"});
    QuantityFilterMap filter{{"ElementTypeQuantityCode", &picked}};
    applyQuantityFilter(t.meterage(), filter);
    EXPECT_EQ(passing(t), QStringList({"C30/A;B"}));
}

TEST(ScheduleInformation, TasksWithTheirAncestors)
{
    QuantityModel m;
    // Tasks 3 and 4 share the ancestors 2 and 1, and 5 is a separate root. Tasks 6 and 7 are each
    // other's parent, so a climb without a check for tasks already met would not end.
    m.task(1, 0, "root");
    m.task(2, 1, "phase");
    m.task(3, 2, "a");
    m.task(4, 2, "b");
    m.task(5, 0, "other");
    m.task(6, 7, "cycle x");
    m.task(7, 6, "cycle y");
    m.taskEdo(3, 100);
    m.taskEdo(4, 200);
    m.taskEdo(99, 300); // a task that is gone
    m.taskEdo(6, 400);
    // The filter texts are compared exactly, spaces included. Each task comes before its ancestors
    // and appears once: elements 100 and 200 give 3, 2, 1 and then just 4, because 2 and 1 are
    // already listed. No elements, an unlinked element, or a link to a task without a record give
    // "(false)".
    struct Case {
        QList<quint64> edos;
        QString filter;
    } cases[] = {
        {{}, "(false)"},
        {{500}, "(false)"},
        {{300}, "(false)"},
        {{100}, " (id = 3) or (id = 2) or (id = 1) "},
        {{100, 200}, " (id = 3) or (id = 2) or (id = 1) or (id = 4) "},
        {{400}, " (id = 6) or (id = 7) "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scheduleInfoFilter(m.scheduleEdo, m.schedule, c.edos), c.filter) << c.filter.toStdString();
}

} // namespace
