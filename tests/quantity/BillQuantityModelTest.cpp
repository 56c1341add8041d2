// The bill-quantity model: construction, cost groups, resource keys,
// publishing of the entry sets and the table-engine statements it runs.
#include <BillQuantityCalculation.h>
#include <QuantityDB.h>

#include <gtest/gtest.h>

namespace {

// The names come from tableNames(), so a listed table that is never created fails here, and adding
// a table means changing the count of 15 as well. UsageGroup is left out of the empty check
// because construction fills it with the rows tested below.
TEST(QuantityDBTest, ConstructionLeavesOnlyTheFiveCostGroups)
{
    QuantityDB db;
    const QStringList names = QuantityDB::tableNames();
    ASSERT_EQ(names.size(), 15);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Ends the test on a missing table, before its recordCount is asked for.
        ASSERT_FALSE(db.table(name).isNull());
        if (name != QLatin1String("UsageGroup")) {
            EXPECT_EQ(db.table(name).recordCount(), 0);
        }
    }
    // The position in this list is also the GroupType that groupTypeOf hands out, for example 2
    // for 机械费 and 4 for 其他费, so the rows must keep both their order and their numbers.
    const QStringList groups = {"人工费", "材料费", "机械费", "设备费", "其他费"};
    ASSERT_EQ(db.usageGroup.recordCount(), 5);
    const QVTRecordList rows = db.usageGroup.createRecordList();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows.at(i).asString(QStringLiteral("Name")), groups.at(i));
        EXPECT_EQ(rows.at(i).asInteger(QStringLiteral("GroupType")), i);
    }
    EXPECT_EQ(db.model().mode(), 2);
}

// Reads the schema back by table and field name; no rows are needed. A column name does not fix
// its type: Quantity is a flagged float in BillQuantity, an unflagged float in ResQuantity and a
// decimal in Usage.
TEST(QuantityDBTest, FieldOptionsAndTreeLinks)
{
    QuantityDB db;
    struct Case {
        const char *table, *field;
        int type;
        bool flag;
    } cases[] = {
        {"BillQuantity", "Quantity", qdtFloat, true},     {"BillQuantity", "Price", qdtDecimal, true},
        {"BillQuantity", "Code", qdtString, false},       {"BillQuantity", "WBS", qdtMemo, false},
        {"BillQuantitySum", "ModelQuantity", qdtDecimal, true}, {"ResQuantity", "Quantity", qdtFloat, false},
        {"ResQuantity", "SliceQuantity", qdtFloat, true}, {"Usage", "Quantity", qdtDecimal, false},
        {"MeasureCost", "WorkDay", qdtDecimal, true},     {"NoModelBQ", "NoModelFlag", qdtBoolean, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        const QVTFieldSchema f = db.table(QLatin1String(c.table)).tableSchema().fieldSchemas().find(QLatin1String(c.field));
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(f.dataType(), c.type);
        EXPECT_EQ(f.flag(), c.flag);
    }
    for (const char *t : {"NormItemQuantitySum", "Usage", "ResQuantity", "NoneSegResQty", "NoModelResource"}) {
        const QVTTableSchema ts = db.table(QLatin1String(t)).tableSchema();
        // The link is taken by position, so a column put in front of it would break this check.
        // Its master table is the table itself, which makes the rows a tree: a parent is another
        // row of the same table.
        const QVTFieldSchema link = ts.fieldSchemas().items(1);
        EXPECT_EQ(link.fieldKind(), qfkForeignKey) << t;
        EXPECT_EQ(link.foreignKeySchema().masterTableName(), QLatin1String(t));
        EXPECT_TRUE(link.foreignKeySchema().aggregate()) << t;
    }
    // The two checks together ask for a stored false, not for a null that merely reads as false.
    QVTRecord r = db.billQuantitySum.newRecord();
    EXPECT_FALSE(r.asBoolean(QStringLiteral("NoModelFlag")));
    EXPECT_FALSE(r.dataIsNull(QStringLiteral("NoModelFlag")));
}

// Cost types 2 and 5 share group 1, and 3 and 4 share group 2. Numbers without a group of their
// own, among them 0 and -1, fall back to 4. None of the cases yields 3.
TEST(QuantityDBTest, GroupTypeOfCostTypes)
{
    const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {5, 1}, {3, 2}, {4, 2}, {0, 4}, {6, 4}, {13, 4}, {-1, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(QuantityDB::groupTypeOf(c.first), c.second) << c.first;
    QuantityDB db;
    QVTRecord withBoth = db.usage.newRecord();
    withBoth.setAsInteger(QStringLiteral("CostType"), 4);
    QuantityDB::assignGroupType(withBoth);
    EXPECT_EQ(withBoth.asInteger(QStringLiteral("GroupType")), 2);
    QVTRecord without = db.usageGroup.newRecord();
    // The 3 differs from the fallback 4, so writing the default into a record without CostType
    // would show up.
    without.setAsInteger(QStringLiteral("GroupType"), 3);
    QuantityDB::assignGroupType(without); // no CostType field: untouched
    EXPECT_EQ(without.asInteger(QStringLiteral("GroupType")), 3);
}

// sumField writes each part as its length, a colon and its text, so an empty part is "0:" and "m3"
// is "2:m3". Without the lengths, "RA" + "B" and "R" + "AB" would both read "RAB". The price loses
// its fraction: 12.30 and 12.80 both give 12, while 13.10 gives 13. Cutting towards zero also
// makes -0.5 and 0.4 equal, where rounding down would give -1 and 0.
TEST(QuantityDBTest, SumFieldKeysFollowTheWholePrice)
{
    struct Case {
        const char *name;
        QString a1, a2, b1, b2;
        double pa, pb;
        bool equal;
    } cases[] = {
        {"12.30 and 12.80", "R", "", "R", "", 12.30, 12.80, true},
        {"12.80 and 13.10", "R", "", "R", "", 12.80, 13.10, false},
        {"negative cut towards zero", "R", "", "R", "", -0.5, 0.4, true},
        {"parts shifted between fields", "RA", "B", "R", "AB", 1, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the two text parts and the price differ between the calls, so a difference in the
        // keys can come from nothing else.
        const QString a = QuantityDB::sumField(false, c.a1, 2, "t", c.a2, "s", "m", c.pa);
        const QString b = QuantityDB::sumField(false, c.b1, 2, "t", c.b2, "s", "m", c.pb);
        EXPECT_EQ(a == b, c.equal);
    }
    // The flag is part of the key, as the leading "1:1" for true shows below, so rows that differ
    // in it alone are not summed together.
    EXPECT_NE(QuantityDB::sumField(true, "R", 2, "", "", "", "", 1), QuantityDB::sumField(false, "R", 2, "", "", "", "", 1));
    // the text itself, as stored rows hold it: lengths of two digits, an
    // empty part, UTF-16 lengths
    EXPECT_EQ(QuantityDB::sumField(true, "CODE-0123456", 12, QString::fromUtf8("材料"), "", "s", "m3", 99.9),
              QString::fromUtf8("1:112:CODE-01234562:122:材料0:1:s2:m32:99"));
}

// The fixed type 4 comes back in the tests as GroupType 2 and inside the expected keys, and the
// floor without a building comes back as "-F1". Change these values together with those checks.
ResourceQuantityEntry resourceEntry(const QString &key, const QString &parentKey, const QString &code, double price)
{
    ResourceQuantityEntry e;
    e.key = key;
    e.parentKey = parentKey;
    e.code = code;
    e.type = 4;
    e.marketPrice = price;
    e.modelQuantity = 2;
    e.floorName = QStringLiteral("F1");
    return e;
}

// Gives a null record when nothing matches, so callers can assert on it, and the first row when
// several match. The code goes into the filter between single quotes and must not contain one
// itself.
QVTRecord rowOfCode(const QVTTable &t, const QString &code)
{
    const QVTRecordList l = t.createRecordList(QStringLiteral("Code = '%1'").arg(code));
    return l.isEmpty() ? QVTRecord() : l.at(0);
}

TEST(PublishResultsTest, ResourceRowsLinkWithinTheirOwnTable)
{
    QuantityDB db;
    BillQuantityCalculation calc(db);
    // Keys sort a, b, c, d: table order.
    calc.perSegment.resources[1][QStringLiteral("a")] = resourceEntry("a", "", "A", 1);
    // The entries a, b and c form a chain, each naming the one before it as parent.
    calc.perSegment.resources[1][QStringLiteral("b")] = resourceEntry("b", "a", "B", 2);
    calc.perSegment.resources[1][QStringLiteral("c")] = resourceEntry("c", "b", "C", 3);
    // No entry has the key "zz", so this row must end up without a parent instead of with a wrong
    // one.
    calc.perSegment.resources[1][QStringLiteral("d")] = resourceEntry("d", "zz", "D", 4);
    // The parent key names a row of the other table only.
    calc.whole.resources[1][QStringLiteral("e")] = resourceEntry("e", "a", "E", 5);
    // calculate() is not run: the test fills the entry sets by hand, and publishing alone turns
    // perSegment into ResQuantity rows and whole into NoneSegResQty rows.
    calc.publishResults();

    const QVTRecord a = rowOfCode(db.resQuantity, "A"), b = rowOfCode(db.resQuantity, "B"),
                    c = rowOfCode(db.resQuantity, "C"), d = rowOfCode(db.resQuantity, "D"),
                    e = rowOfCode(db.noneSegResQty, "E");
    ASSERT_FALSE(a.isNull() || b.isNull() || c.isNull() || d.isNull() || e.isNull());
    EXPECT_TRUE(a.dataIsNull(QStringLiteral("ResQuantityPID")));
    // Publishing swaps the parent's text key for the id of the parent's row.
    EXPECT_EQ(b.asUInt64(QStringLiteral("ResQuantityPID")), a.id64());
    EXPECT_EQ(c.asUInt64(QStringLiteral("ResQuantityPID")), b.id64());
    EXPECT_TRUE(d.dataIsNull(QStringLiteral("ResQuantityPID")));
    EXPECT_TRUE(e.dataIsNull(QStringLiteral("ResQuantityPID")));
    // Builds the key an entry has before its parent's key is appended. The type 4 and the empty
    // texts must match what resourceEntry sets and leaves unset.
    auto own = [](const char *code, double price) {
        return QuantityDB::sumField(false, QLatin1String(code), 4, QString(), QString(), QString(), QString(), price);
    };
    EXPECT_EQ(a.asString(QStringLiteral("SumField")), own("A", 1));
    // Chained in table order: C gets B's key that already holds A's.
    EXPECT_EQ(b.asString(QStringLiteral("SumField")), own("B", 2) + own("A", 1));
    EXPECT_EQ(c.asString(QStringLiteral("SumField")), own("C", 3) + own("B", 2) + own("A", 1));
    EXPECT_EQ(d.asString(QStringLiteral("SumField")), own("D", 4));
    EXPECT_EQ(e.asString(QStringLiteral("SumField")), own("E", 5));
    EXPECT_EQ(a.asInteger(QStringLiteral("GroupType")), 2);
    // No building: the floor text starts with "-".
    EXPECT_EQ(a.asString(QStringLiteral("Floor")), QStringLiteral("-F1"));

    // Publishing replaces the earlier rows. If it only added, the rows of the first call would
    // still be there after publishing two empty sets.
    calc.perSegment = BillEntrySet();
    calc.whole = BillEntrySet();
    calc.publishResults();
    for (const char *t : {"BillQuantity", "NoneSegBillQty", "ResQuantity", "NoneSegResQty", "MeasureCost",
                             "NoneSegMeasureCost"})
        EXPECT_EQ(db.table(QLatin1String(t)).recordCount(), 0) << t;
}

// The engine runs the statements of the resource view as written: the
// condition after GROUP BY, min over ids with nulls, columns taken from a
// row of the group, appended by field name.
TEST(QuantityDBSqlTest, ResourceViewStatementOnRawRows)
{
    QuantityDB db;
    BillQuantityCalculation calc(db);
    // Code, type and price are the same for all entries and no parent is set, so every row gets
    // the same SumField. Only bill, segment and quantity decide which rows are summed.
    auto entry = [](const char *key, const char *parent, quint64 bill, quint64 segment, double q) {
        ResourceQuantityEntry e = resourceEntry(QLatin1String(key), QLatin1String(parent), QStringLiteral("R"), 12.3);
        e.billId = bill;
        e.segmentId = segment;
        e.modelQuantity = q;
        e.amount = q * 10;
        return e;
    };
    // Entries 1 and 2 meet both conditions of the statement; 3 fails on the segment and 4 on the
    // bill. The expected sum is 1.5 + 2.0 = 3.5, with a total of 15 + 20 = 35. Letting in entry 3
    // would give 7.5, and entry 4 would give 11.5.
    calc.perSegment.resources[1][QStringLiteral("1")] = entry("m", "", 7, 1, 1.5);
    calc.perSegment.resources[1][QStringLiteral("2")] = entry("x", "", 7, 1, 2.0);
    calc.perSegment.resources[1][QStringLiteral("3")] = entry("y", "", 7, 2, 4.0);
    calc.perSegment.resources[1][QStringLiteral("4")] = entry("z", "", 8, 1, 8.0);
    calc.publishResults();
    // Standard SQL does not accept WHERE after GROUP BY. Here the condition must still pick the
    // rows before they are grouped.
    const QString sql = QStringLiteral(
        "select SegmentID, \t\t\t\t\tmin(ResQuantityID) as ResQuantityID, \t\t\t\t\tmin(ResQuantityPID) as "
        "ResQuantityPID, \t\t\t\t\tIsHasRadio, \t\t\t\t\tCode, \t\t\t\t\tCostType, \t\t\t\t\tResType, \t\t\t\t\tName, "
        "\t\t\t\t\tSpecification, \t\t\t\t\tUnit,  \t\t\t\t\tsum(Quantity) as Quantity, \t\t\t\t\tMarketPrice, "
        "\t\t\t\t\tsum(Total) as Total, \t\t\t\t\tSumField as SumField  \t\t\t\t\tFROM ResQuantity  \t\t\t\t\tgroup "
        "by SegmentID, SumField  \t\t\t\t\twhere  (BQItemID = 7) and (SegmentID=1)");
    const QVTTable result = db.model().executeSQL(sql, false);
    ASSERT_EQ(result.recordCount(), 1);
    const QVTRecord r = result.createRecordList().at(0);
    EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("Quantity")), 3.5);
    EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("Total")), 35.0);
    // All four rows have the code R and are published in key order, so the first match is entry 1,
    // which holds the smallest id of the group.
    EXPECT_EQ(r.asUInt64(QStringLiteral("ResQuantityID")), rowOfCode(db.resQuantity, "R").id64());
    // The minimum over nothing but nulls stays null; a 0 would look like a parent id.
    EXPECT_TRUE(r.dataIsNull(QStringLiteral("ResQuantityPID")));
    EXPECT_EQ(r.asString(QStringLiteral("Code")), QStringLiteral("R"));
    EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("MarketPrice")), 12.3);
    // Both conditions of a statement hold when one comes before GROUP BY too.
    const QVTTable both = db.model().executeSQL(
        QStringLiteral("select SegmentID, sum(Quantity) as Quantity from ResQuantity where BQItemID = 7 group by "
                       "SegmentID where SegmentID = 2"),
        false);
    // Bill 7 leaves the quantities 1.5, 2.0 and 4.0. Were the second WHERE ignored, there would be
    // two groups, 3.5 for segment 1 and 4.0 for segment 2.
    ASSERT_EQ(both.recordCount(), 1);
    EXPECT_DOUBLE_EQ(both.createRecordList().at(0).asFloat(QStringLiteral("Quantity")), 4.0);
    // Appended by name into a table with other columns and its own keys.
    db.noModelBQ.appendFrom(result);
    ASSERT_EQ(db.noModelBQ.recordCount(), 1);
    EXPECT_EQ(db.noModelBQ.createRecordList().at(0).asString(QStringLiteral("Code")), QStringLiteral("R"));
}

} // namespace
