// executeSQL: selects with aliases, aggregates, grouping, ordering, unions, updates.
#include "QVTTestFixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace qvttest;

namespace {

// Flattens a table to one string so that a whole result can be compared in a single check: cells
// in schema order joined by commas, records in table order joined by bars. Nothing is escaped, so
// test data must hold neither sign. A cell without text leaves its place empty: a count of 0
// beside an empty maximum reads "0,", and a table without records gives an empty string.
QString dump(const QVTTable &t)
{
    QStringList rows;
    const QVTFieldSchemas fs = t.tableSchema().fieldSchemas();
    for (int i = 0; i < t.recordCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < fs.count(); ++c)
            cells << t.records(i).asString(c);
        rows << cells.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|'));
}

// Walks the field schemas in the same index order as dump, so the nth name here belongs to the nth
// cell of each row there.
QString header(const QVTTable &t)
{
    QStringList names;
    const QVTFieldSchemas fs = t.tableSchema().fieldSchemas();
    for (int c = 0; c < fs.count(); ++c)
        names << fs.items(c).fieldName();
    return names.join(QLatin1Char(','));
}

// Adds two tables of plain data to the fixture's schedule tree. The expected strings in the tests
// are worked out by hand from these rows, so changing a row, or adding one, means working out the
// results again.
struct SqlModel : Fixture {
    QVTTable info;
    QVTTable meter;
    SqlModel() : Fixture(false)
    {
        // The tree is Root over A and B, and A over A1; Other stands apart as the one task of type
        // 1. The numbers 1 to 5 after the names are what order_no reads, so descending order gives
        // Other first and Root last.
        addTask(1, 0, QStringLiteral("Root"), 1, QString(), 0);
        addTask(2, 1, QStringLiteral("A"), 2, QString(), 0);
        addTask(3, 1, QStringLiteral("B"), 3, QString(), 0);
        addTask(4, 2, QStringLiteral("A1"), 4, QString(), 0);
        addTask(5, 0, QStringLiteral("Other"), 5, QString(), 1);
        // Tables and fields are defined in design mode; the model goes back to normal mode before
        // the first record is made.
        model.setMode(qmDesign);
        QVTTables tables = model.databases(0).tables();
        info = tables.New(0);
        info.setName(QStringLiteral("ScheduleInfo"));
        addField(info, qfkPrimaryKey, QStringLiteral("ScheduleInfoID"), qdtUInt64);
        addField(info, qfkData, QStringLiteral("PYear"), qdtInteger);
        addField(info, qfkData, QStringLiteral("PMonth"), qdtInteger);
        addField(info, qfkData, QStringLiteral("PAmount"), qdtDecimal);
        addField(info, qfkData, QStringLiteral("IsHasPlanDate"), qdtBoolean);
        addField(info, qfkData, QStringLiteral("PDate"), qdtDateTime);
        tables.add(info);
        meter = tables.New(0);
        meter.setName(QStringLiteral("Meterage"));
        addField(meter, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(meter, qfkData, QStringLiteral("Specialty"), qdtString);
        addField(meter, qfkData, QStringLiteral("Building"), qdtString);
        addField(meter, qfkData, QStringLiteral("Floor"), qdtString);
        addField(meter, qfkData, QStringLiteral("SlicedQuantity"), qdtFloat);
        tables.add(meter);
        model.setMode(qmNormal);
        // The last two rows are there to be filtered out: March lacks the flag, and December 2023
        // lies before the date range. What remains is 5 for January and 10 + 2.5 = 12.5 for
        // February. February comes first here, so ascending output shows that the ordering took
        // place.
        const struct {
            int y, m;
            double amount;
            bool has;
            const char *date;
        } infos[] = {{2024, 2, 10, true, "2024-02-03"}, {2024, 1, 5, true, "2024-01-10"}, {2024, 2, 2.5, true, "2024-02-20"},
                     {2024, 3, 7, false, "2024-03-01"}, {2023, 12, 1, true, "2023-12-31"}};
        for (const auto &i : infos) {
            QVTRecord r = info.newRecord();
            r.setAsInteger(QStringLiteral("PYear"), i.y);
            r.setAsInteger(QStringLiteral("PMonth"), i.m);
            r.setAsFloat(QStringLiteral("PAmount"), i.amount);
            r.setAsBoolean(QStringLiteral("IsHasPlanDate"), i.has);
            r.setAsString(QStringLiteral("PDate"), QLatin1String(i.date));
            info.append(r);
        }
        // The first and last rows share all three texts and are not neighbours, so grouping has to
        // bring them together: 1 + 8 = 9 for S1, B1-F1. The other two rows stay groups of their
        // own, with 2 and 4.
        const struct {
            const char *spec, *building, *floor;
            double q;
        } meters[] = {{"S1", "B1", "F1", 1}, {"S1", "B1", "F2", 2}, {"S2", "B1", "F1", 4}, {"S1", "B1", "F1", 8}};
        for (const auto &m : meters) {
            QVTRecord r = meter.newRecord();
            r.setAsString(QStringLiteral("Specialty"), QLatin1String(m.spec));
            r.setAsString(QStringLiteral("Building"), QLatin1String(m.building));
            r.setAsString(QStringLiteral("Floor"), QLatin1String(m.floor));
            r.setAsFloat(QStringLiteral("SlicedQuantity"), m.q);
            meter.append(r);
        }
    }
};

} // namespace

TEST(QVTSql, SelectsGiveFullTables)
{
    SqlModel m;
    // Each case gives a statement, the field names its result must have, and its rows as dump
    // writes them. In the second, only B and A1 are tasks of type 0 without children, so Root and
    // A count one each. In the union, the names come from the first select, the middle one adds no
    // rows, and the quantities above 3 are 4 and 8. Aggregates over no rows still give one record.
    const struct {
        const char *sql;
        const char *header;
        const char *rows;
    } cases[] = {
        {"Select id, parent_id, Name, '' as FloorIDs, false as CanSelect From schedule "
         "Where (GetRecordLevel(getRecord(schedule.parent_id))<=0) and (schedule_type = 0)",
         "id,parent_id,Name,FloorIDs,CanSelect", "1,,Root,,false|2,1,A,,false|3,1,B,,false"},
        {"select ~parent_id.name as parent, count(*) as n from schedule where ((schedule_type =0) and "
         "( not schedule.id[parent_id=?id].exist ))  group by parent order by parent ",
         "parent,n", "A,1|Root,1"},
        {"select PMonth, PYear, AsString(PYear)+'-'+ AsString(PMonth) + 'M' as NodeText, Sum(PAmount) as value, "
         "(PYear *100 + PMonth) as order\tfrom ScheduleInfo where IsHasPlanDate and (PDate>\"2024-01-01\")and(PDate<\"2025-01-01\") "
         "group by PYear, PMonth order by order",
         "PMonth,PYear,NodeText,value,order", "1,2024,2024-1M,5,202401|2,2024,2024-2M,12.5,202402"},
        {"select Specialty, Building+'-'+Floor as Floor, Sum(SlicedQuantity) as Quantity from Meterage group by Specialty, Floor",
         "Specialty,Floor,Quantity", "S1,B1-F1,9|S1,B1-F2,2|S2,B1-F1,4"},
        {"SELECT name, 0.0 as PValue FROM schedule WHERE schedule_type = 1 UNION ALL select Specialty, SlicedQuantity from Meterage where false "
         "union all select Floor, SlicedQuantity From Meterage Where SlicedQuantity > 3",
         "name,PValue", "Other,0|F1,4|F1,8"},
        {"select count(*) as n, Max(order_no) as top from schedule where false", "n,top", "0,"},
        {"select name from schedule order by order_no desc", "name", "Other|A1|B|A|Root"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // A statement that throws is reported with the engine's message and the loop goes on, so
        // one broken case does not hide the others.
        try {
            QVTTable t = m.model.executeSQL(QLatin1String(c.sql), false);
            EXPECT_EQ(header(t), QLatin1String(c.header));
            EXPECT_EQ(dump(t), QString::fromUtf8(c.rows));
        } catch (const KRVException &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// The result of a select keeps what an ordinary table offers: lookup by key, links to a parent,
// filters, field events and appends, without writing back to its source.
TEST(QVTSql, ResultTableWorksLikeAnyTable)
{
    SqlModel m;
    QVTTable t = m.model.executeSQL(QStringLiteral("select id, parent_id, name, false as Selected from schedule"), false);
    EXPECT_EQ(t.name(), QStringLiteral("schedule"));
    // The field has no source column; its type comes from the literal false alone.
    EXPECT_EQ(t.tableSchema().fieldSchemas().find(QStringLiteral("Selected")).dataType(), int(qdtBoolean));
    EXPECT_EQ(t.findByID64(4).asString(QStringLiteral("name")), QStringLiteral("A1"));
    // Record 4 has parent 2, so following the link from the result table must arrive at A.
    EXPECT_EQ(t.findByID64(4).evalExpr(QStringLiteral("~parent_id.name")).asString(), QStringLiteral("A"));
    EXPECT_EQ(t.createRecordList(QStringLiteral("parent_id = 1")).count(), 2);
    // The handler writes to this counter by reference, so the counter is declared first and
    // outlives it.
    int changes = 0;
    QVTAfterUpdateFieldEventHandler h([&](IQVTField *, bool) { ++changes; });
    attachAfterUpdateFieldEvent(t, QStringLiteral("Selected"), h.handle(), true, true);
    t.records(0).setAsBoolean(QStringLiteral("Selected"), true);
    EXPECT_EQ(changes, 1);
    QVTRecord r = t.newRecord();
    r.setAsString(QStringLiteral("name"), QStringLiteral("new"));
    t.append(r);
    // Five selected rows and the appended one.
    EXPECT_EQ(t.recordCount(), 6);
    EXPECT_EQ(m.schedule.recordCount(), 5); // the source is untouched
}

// An update changes the source table itself, and its writes raise the same field events as writes
// made by hand.
TEST(QVTSql, UpdateWritesMatchingRowsThroughEvents)
{
    SqlModel m;
    int changes = 0;
    QVTAfterUpdateFieldEventHandler h([&](IQVTField *, bool) { ++changes; });
    // The star subscribes to all fields, so changes of name and of parent_id land in the same
    // counter.
    attachAfterUpdateFieldEvent(m.schedule, QStringLiteral("*"), h.handle(), true, true);
    // The condition picks records 4 and 5. The table is spelled with a capital here and without
    // one in the selects, and both must reach the same table.
    m.model.executeSQL(QStringLiteral("update Schedule set name = name + '!', parent_id = NullString where order_no >= 4"), false);
    EXPECT_EQ(m.schedule.findByID64(4).asString(QStringLiteral("name")), QStringLiteral("A1!"));
    EXPECT_TRUE(m.schedule.findByID64(4).dataIsNull(QStringLiteral("parent_id")));
    // Record 3 has order_no 3, just below the bound, and must keep its name.
    EXPECT_EQ(m.schedule.findByID64(3).asString(QStringLiteral("name")), QStringLiteral("B"));
    EXPECT_EQ(changes, 3); // two names, one link (5 had no parent)
}

TEST(QVTSql, BadStatementsThrow)
{
    SqlModel m;
    // In order: an unknown table, an unknown field, a select without from, an unknown field to
    // write, a union without all, a delete, and a union whose parts differ in their number of
    // columns.
    const char *bad[] = {"select name from nosuch", "select nosuch from schedule", "select name schedule", "update schedule set nosuch = 1",
                         "select name from schedule union select name from schedule", "delete from schedule",
                         "select name, id from schedule union all select name from schedule"};
    for (const char *sql : bad) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(m.model.executeSQL(QLatin1String(sql), false), KRVException);
    }
}

// A compiled filter keeps the table its link led to; it follows a master
// table that was replaced under the same name, and one renamed away.
TEST(QVTSql, LinkedFieldsFollowAReplacedMasterTable)
{
    QVTModel model = qvtEngine().createModel(false);
    model.setMode(qmDesign);
    model.add(model.New(QStringLiteral("DB")));
    model.setMode(qmNormal);
    // Makes a table of the given name with a single record, always with key 1. The detail row
    // stores only that key, so it fits whichever table currently bears the name, and the text
    // tells which one was reached.
    auto master = [&](const char *name, const char *text) {
        QVTTable t = testsupport::addTable(model, QString::fromLatin1(name), [](QVTTable t) {
            addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            addField(t, qfkData, QStringLiteral("Name"), qdtString);
        });
        QVTRecord r = t.newRecord();
        r.setID64(1);
        r.setAsString(QStringLiteral("Name"), QString::fromLatin1(text));
        t.append(r);
        return t;
    };
    QVTTable first = master("Master", "a");
    QVTTable detail = testsupport::addTable(model, QStringLiteral("Detail"), [](QVTTable t) {
        addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        // The link names its master table by text, which is why it can lead to another table later
        // without the detail row changing.
        addField(t, qfkForeignKey, QStringLiteral("MasterID"), qdtUInt64, QStringLiteral("Master"));
    });
    QVTRecord d = detail.newRecord();
    d.setAsUInt64(QStringLiteral("MasterID"), 1);
    detail.append(d);
    const QString filter = QStringLiteral("~MasterID.Name = 'a'");
    EXPECT_EQ(detail.createRecordList(filter).count(), 1);
    EXPECT_EQ(detail.createRecordList(filter).count(), 1); // the compiled filter again

    model.setMode(qmDesign);
    model.databases(0).tables().remove(first);
    model.setMode(qmNormal);
    QVTTable second = master("Master", "b");
    // The handle first still refers to the removed table with its "a" record, so a filter that
    // stayed with that table would go on finding 1 here.
    EXPECT_EQ(detail.createRecordList(filter).count(), 0);
    EXPECT_EQ(detail.createRecordList(QStringLiteral("~MasterID.Name = 'b'")).count(), 1);

    // Renamed away: the link reaches no table.
    model.setMode(qmDesign);
    second.setName(QStringLiteral("Other"));
    model.setMode(qmNormal);
    // The same filter text found 1 just before the renaming, so a result of 0 shows that the
    // earlier target was dropped.
    EXPECT_EQ(detail.createRecordList(QStringLiteral("~MasterID.Name = 'b'")).count(), 0);

    // The link itself pointed elsewhere, directly or by copying the definition
    // of another field; each change follows a use of the link as it was.
    QVTTable spare = testsupport::addTable(model, QStringLiteral("Spare"), [](QVTTable t) {
        // The field has the same name and type as the detail's link but names a master table that
        // does not exist, so copying its definition later changes where the link leads.
        addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(t, qfkForeignKey, QStringLiteral("MasterID"), qdtUInt64, QStringLiteral("Nowhere"));
    });
    QVTFieldSchema link = detail.tableSchema().fieldSchemas().find(QStringLiteral("MasterID"));
    const QVTFieldSchema nowhere = spare.tableSchema().fieldSchemas().find(QStringLiteral("MasterID"));
    // The order matters: the count before the first change is 0, and the expected counts then
    // alternate 1, 0, 1, 0. Each step therefore differs from the one before it, and a filter still
    // using the previous link fails at once. Other is the renamed second table, whose record 1
    // holds "b".
    const struct {
        const char *change;
        std::function<void()> apply;
        int found;
    } changes[] = {
        {"led to Other", [&] { link.foreignKeySchema().setMasterTableName(QStringLiteral("Other")); }, 1},
        {"led to no table", [&] { link.foreignKeySchema().setMasterTableName(QStringLiteral("Nowhere")); }, 0},
        {"led back to Other", [&] { link.foreignKeySchema().setMasterTableName(QStringLiteral("Other")); }, 1},
        {"copied from a field leading nowhere", [&] { link.assign(nowhere); }, 0},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        // The link is changed in design mode, and the filter runs only after the return to normal
        // mode.
        model.setMode(qmDesign);
        c.apply();
        model.setMode(qmNormal);
        EXPECT_EQ(detail.createRecordList(QStringLiteral("~MasterID.Name = 'b'")).count(), c.found);
    }
}
