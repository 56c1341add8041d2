/*
 * Checks the grouped quantity summaries against an independent calculation. A generated project
 * fills the quantity table, the table computes a summary of each kind, and SQLite runs its own
 * statement over a copy of the same rows; both results are reduced to text keys with sums and
 * compared. Two small tests then pin down groups that are easily merged by mistake: equal floor
 * names in two buildings, and null against zero segments. The rows and their filter flags must be
 * final before either side calculates.
 */
#include "ElementQuantityTable.h"
#include "MeterageSqlite.h"
#include "QuantityModelFixture.h"

#include <QVTRecord.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <algorithm>

namespace {

using quantitytest::QuantityModel;
using Q = ElementQuantityTable;

// A model of two buildings with a shared floor name, slices, rebar and
// children; varied enough that every summary has several groups.
QVector<Edo *> buildProject(QuantityModel &m)
{
    m.building(1, "A栋");
    m.building(2, "B栋");
    m.floor(11, 1, "1F");
    m.floor(12, 1, "2F");
    m.floor(21, 2, "1F");
    m.specialty(1, "土建");
    m.specialty(3, "安装");
    m.elementType(1001, "墙");
    m.elementType(1002, "柱");
    m.elementType(3005, "管道");
    m.summable(1001, "TJ");
    m.summable(1002, "TJ");
    QVector<Edo *> out;
    const quint64 floors[] = {11, 12, 21};
    for (int i = 0; i < 60; ++i) {
        // Every third element is a pipe, the rest are walls for odd and columns for even indices:
        // 0, 1, 2 give 3005, 1001, 1002. The floor also follows i % 3, so the pipes all stand on
        // floor 11.
        const int type = i % 3 == 0 ? 3005 : (i % 2 ? 1001 : 1002);
        // The thousands of the type number give the specialty: 3005 / 1000 is 3 and 1001 / 1000 is
        // 1, matching the two specialties registered above.
        const int specialty = type / 1000;
        Edo *e = m.element(EDOID(100 + i), floors[i % 3], type, specialty, type == 3005 ? "管道" : (type == 1001 ? "墙" : "柱"),
                           specialty == 1 ? "土建" : "安装");
        e->setSpecification(QStringLiteral("C%1").arg(20 + 5 * (i % 4)));
        QuantityModel::quantity(e, "TJ", "体积", "m3", 1.5 + i);
        QuantityModel::quantity(e, "MJ", "面积", "m2", 0.25 * (i % 7) + 1.0);
        // The segment cases rotate by five: two slices with 7 and 8, then one element with segment
        // 9 set on itself, then three with none set.
        if (i % 5 == 0) {
            m.slice(e, EDOID(1000 + i), 7, 0.3f);
            m.slice(e, EDOID(2000 + i), 8, 0.5f);
        } else if (i % 5 == 1) {
            e->setSegmentId(9);
        }
        if (i % 4 == 0)
            QuantityModel::bar(e, i % 3, i % 4, i % 2 ? "HRB400" : "HPB300", 8.0 + (i % 3) * 2, i % 3, 2 + i % 3, 1.5,
                               3.0 + i);
        if (i % 8 == 0) {
            Edo *c = m.child(e, EDOID(5000 + i), 1002, 1);
            c->setTypeName("柱");
            c->setSpecialtyName("土建");
            QuantityModel::quantity(c, "TJ", "体积", "m3", 0.5);
            QuantityModel::bar(c, 0, 0, "HRB400", 12.0, 1, 2, 2.0, 1.25);
        }
        out << e;
        // The first slice is also handed over beside its element, giving 60 + 12 = 72 entries.
        if (i % 5 == 0)
            out << e->getSliced().first();
    }
    return out;
}

// Result rows by their text columns (ids and the sum left out), and those
// columns' names.
std::vector<std::pair<std::string, double>> sqliteGroups(sqlite3 *db, Q::SummaryKind kind, QStringList &columns)
{
    std::vector<std::pair<std::string, double>> out;
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, quantitytest::sqliteSummaryStatement(kind).c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string key;
        for (int c = 0; c < n; ++c) {
            const std::string name = sqlite3_column_name(st, c);
            // Columns ending in ID are left out, so two groups that differ in ids alone get equal
            // keys.
            if (name == "Quantity" || (name.size() > 2 && name.compare(name.size() - 2, 2, "ID") == 0))
                continue;
            if (!columns.contains(QString::fromStdString(name)))
                columns << QString::fromStdString(name);
            const unsigned char *t = sqlite3_column_text(st, c);
            key += name + "=" + (t ? reinterpret_cast<const char *>(t) : "<null>") + ";";
        }
        // The sum is read by position: the statement must return it as its last column.
        out.emplace_back(key, sqlite3_column_double(st, n - 1));
    }
    sqlite3_finalize(st);
    return out;
}

// The enumerator serves as index, so this list must follow the enum's order and grow with it.
std::string kindName(const ::testing::TestParamInfo<Q::SummaryKind> &i)
{
    const char *names[] = {"ByElementType", "BySegment", "ByFloor", "BySpecification", "ByBuilding"};
    return names[i.param];
}

class Summaries : public ::testing::TestWithParam<Q::SummaryKind>
{
};

TEST_P(Summaries, AgreeWithSqliteOnTheSameRows)
{
    const Q::SummaryKind kind = GetParam();
    QuantityModel m;
    Q table;
    const QVector<Edo *> elements = buildProject(m);
    // The filter keeps a pointer to this list, so the list has to outlive the fill.
    QList<quint64> selected{7, 9, 0};
    GlobalUtils::SegmentFilterMap filter{{"SelectedSegment", &selected}};
    table.fillFromElements(elements, &filter);
    // Some rows out of the user's filter as well.
    for (int i = 0; i < table.meterage().recordCount(); i += 7)
        table.meterage().records(i).setAsBoolean(table.fieldIndex(Q::bSecondFilter), false);

    table.fillSummary(kind, Q::summarySortField(kind));
    sqlite3 *db = quantitytest::meterageToSqlite(table);
    QStringList columns;
    std::vector<std::pair<std::string, double>> expected = sqliteGroups(db, kind, columns);
    sqlite3_close(db);
    // Guards against two empty or trivial results agreeing with each other.
    ASSERT_GT(expected.size(), 3u);

    std::vector<std::pair<std::string, double>> actual;
    const QVTTable s = table.summary();
    for (int i = 0; i < s.recordCount(); ++i) {
        const QVTRecord r = s.records(i);
        std::string key;
        for (const QString &c : columns)
            key += c.toStdString() + "=" +
                   (r.dataIsNull(c) ? std::string("<null>") : r.asString(c).toStdString()) + ";";
        actual.emplace_back(key, r.asFloat("Quantity"));
    }
    // Pairs sort by key and then by sum, so groups with equal keys still line up.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(actual.size(), expected.size());
    auto a = actual.begin();
    for (auto e = expected.begin(); e != expected.end(); ++e, ++a) {
        EXPECT_EQ(a->first, e->first);
        // The tolerance is relative, but not below 1e-9: a sum of 2000 may differ by 2e-6, a sum
        // of 0.5 by 1e-9.
        EXPECT_NEAR(a->second, e->second, 1e-9 * std::max(1.0, std::fabs(e->second))) << e->first;
    }
    // Sorted by the summary's field.
    const QString sortField = Q::summarySortField(kind);
    // Neighbours may be equal, since several groups can share one value of the sort field.
    for (int i = 1; i < s.recordCount(); ++i)
        EXPECT_LE(s.records(i - 1).asString(sortField).compare(s.records(i).asString(sortField)), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Summaries,
                         ::testing::Values(Q::ByElementType, Q::BySegment, Q::ByFloor, Q::BySpecification, Q::ByBuilding),
                         kindName);

TEST(SummaryGroups, EqualFloorNamesOfTwoBuildingsStayApart)
{
    QuantityModel m;
    m.building(1, "A");
    m.building(2, "B");
    m.floor(11, 1, "1F");
    m.floor(21, 2, "1F");
    Q table;
    Edo *a = m.element(1, 11, 1001, 1, "墙", "土建");
    Edo *b = m.element(2, 21, 1001, 1, "墙", "土建");
    QuantityModel::quantity(a, "MJ", "面积", "m2", 2.0);
    QuantityModel::quantity(b, "MJ", "面积", "m2", 3.0);
    table.fillFromElements({a, b}, nullptr);
    table.fillSummary(Q::ByFloor, "Floor");
    ASSERT_EQ(table.summary().recordCount(), 2);
    // The building name is put before the floor name, and sorting by that text fixes which record
    // comes first.
    EXPECT_EQ(table.summary().records(0).asString("Floor"), "A-1F");
    EXPECT_DOUBLE_EQ(table.summary().records(0).asFloat("Quantity"), 2.0);
    EXPECT_EQ(table.summary().records(1).asString("Floor"), "B-1F");
    EXPECT_DOUBLE_EQ(table.summary().records(1).asFloat("Quantity"), 3.0);
}

TEST(SummaryGroups, NullAndZeroSegmentsGroupApart)
{
    QuantityModel m;
    m.building(1, "A");
    m.floor(11, 1, "1F");
    Q table;
    Edo *a = m.element(1, 11, 1001, 1, "墙", "土建");
    QuantityModel::quantity(a, "ZL", "ZL", "kg", 2.0);
    // The bar yields a second row under 钢筋 with 5, beside the element's own quantity of 2.
    QuantityModel::bar(a, 0, 0, "HRB400", 8.0, 0, 1, 1.0, 5.0);
    // One element type and quantity code in both: only the segment differs.
    table.fillFromElements({a}, nullptr);
    table.fillSummary(Q::BySegment, "Segment");
    QStringList groups;
    for (int i = 0; i < table.summary().recordCount(); ++i)
        groups << table.summary().records(i).asString("Specialty") + ":" +
                      QString::number(table.summary().records(i).asFloat("Quantity"));
    groups.sort();
    EXPECT_EQ(groups.join(','), "土建:2,钢筋:5");

    QVTTable result = table.model().executeSQL(
        "select SegmentID, Sum(Quantity) as Quantity from Meterage group by SegmentID");
    ASSERT_EQ(result.recordCount(), 2);
    // Exactly one of the two groups must be null; which comes first is left open.
    EXPECT_NE(result.records(0).dataIsNull("SegmentID"), result.records(1).dataIsNull("SegmentID"));
}

} // namespace
