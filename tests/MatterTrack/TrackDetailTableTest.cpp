// The working table of the tracking details grid: procedure order, loading,
// new and removed components, write-back of edits, trackers and date checks.
#include "ProjectFixture.h"

#include <TrackDetailTable.h>
#include <TrackingData.h>

#include <Edo.h>
#include <EdoManager.h>
#include <EdoProperty.h>
#include <MirelProject.h>
#include <QvtFields.h>
#include <RelationSets.h>
#include <QVT.h>
#include <QVTFieldEventHandlers.h>
#include <QVTRecordList.h>

#include <algorithm>

namespace {

// Keeps the order of the records, so one string list checks both content and sequence.
QStringList names(const QList<QVTRecord> &records)
{
    QStringList out;
    for (const QVTRecord &r : records)
        out.append(r.asString(QStringLiteral("name")));
    return out;
}

// Builds the name of a generated working-table field: E for an expand column, P for a procedure's
// planned finish date, U for its trackers. Kind P with id 7 gives P__7.
QString field(quint64 id, const char *kind)
{
    return QStringLiteral("%1__%2").arg(QLatin1String(kind)).arg(id);
}

} // namespace

// Opens a project and leaves filling it to the tests, since some use the standard set and others
// an item of their own. The tests change project rows and look at the working table, or edit the
// working table and look at the project rows.
class TrackDetailTableTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("details"));
    }
    QVTTable table(const char *name) { return project()->table(QLatin1String(name)); }
    // Looks the plan up by id at each call, so data.planId must be filled before. Values set on
    // the returned record reach the project's row, which tests use to change the plan before a
    // reset.
    QVTRecord plan() { return table("matter_track").findByID64(data.planId); }
    // A procedure row is identified by component and procedure together. The result is a null
    // record if the pair has no row, and the tests use that to show that a row is missing.
    QVTRecord procedureRow(quint64 component, quint64 procedure)
    {
        return table("matter_track_detail_procedure")
            .locate(QStringLiteral("matter_track_detail_id;craft_procedure_id"), QVariantList{component, procedure});
    }
    testsupport::TrackingData data;
};

// The working table has its ten fixed fields in this order even without a plan, so a grid can be
// built on it. createDetail has no plan to add a component to and gives a null record.
TEST_F(TrackDetailTableTest, ANullPlanGivesTheFixedFieldsWithoutRows)
{
    data.buildStandardSet();
    TrackDetailTable t;
    t.reset(QVTRecord());
    const QStringList fixed = {"id", "matter_track_id", "code", "name", "position", "floor_id", "floor_name",
                               "segment_name", "order_no", "real_no"};
    ASSERT_EQ(t.table().tableSchema().fieldSchemas().count(), fixed.size());
    for (int i = 0; i < fixed.size(); ++i)
        EXPECT_EQ(t.table().tableSchema().fieldSchemas().items(i).fieldName(), fixed[i]);
    EXPECT_EQ(t.table().recordCount(), 0);
    EXPECT_TRUE(t.procedures().isEmpty());
    EXPECT_TRUE(t.createDetail().isNull());
}

// A head is a procedure directly under the item, or a stage. Heads are sorted by order_no and a
// stage's members take its place together. Of heads with the same order_no the one met later goes
// first, and within a stage order_no plays no part: S1b with 9 stays before S1a with 1, as it was
// added first.
TEST_F(TrackDetailTableTest, ProceduresFollowTheirHeadsAndStageMembersKeepQueryOrder)
{
    const quint64 item = data.addCraft("项", "TrackItem").id64();
    // Heads: lone A (3), stage S1 (1), stage S2 (3, met after A: comes first), lone B (2).
    data.addCraft("A", "Procedure", item, 3);
    const quint64 s1 = data.addCraft("S1", "Stage", item, 1).id64();
    data.addCraft("S1b", "Procedure", s1, 9);
    data.addCraft("B", "Procedure", item, 2);
    const quint64 s2 = data.addCraft("S2", "Stage", item, 3).id64();
    data.addCraft("S2a", "Procedure", s2, 1);
    data.addCraft("S1a", "Procedure", s1, 1);
    // Another item's procedure and a stage without procedures are not listed.
    data.addCraft("X", "Procedure", data.addCraft("其他", "TrackItem").id64(), 0);
    data.addCraft("空", "Stage", item, 0);

    const QList<QVTRecord> ordered = TrackDetailTable::orderedProcedures(item);
    // By heads: S1 at 1 gives S1b and S1a, B follows at 2, then S2 with S2a and at last A, both at
    // 3.
    EXPECT_EQ(names(ordered), (QStringList{"S1b", "S1a", "B", "S2a", "A"}));
    QStringList captions;
    for (const QVTRecord &p : ordered)
        captions.append(TrackDetailTable::procedureCaption(p));
    // The stage's name and a hyphen go before the name of its member; a procedure directly under
    // the item shows its bare name.
    EXPECT_EQ(captions, (QStringList{"S1-S1b", "S1-S1a", "B", "S2-S2a", "A"}));
}

// A reset also writes to the project: it deletes procedure rows whose procedure is not among those
// of the plan's item, and keeps the rows of the item's own procedures.
TEST_F(TrackDetailTableTest, LoadingFillsTheRowsAndDeletesRowsOfProceduresThatLeftTheItem)
{
    data.buildStandardSet();
    const quint64 c0 = data.componentIds[0];
    const quint64 foreign = data.addCraft("外", "Procedure", data.otherItemId, 5).id64();
    // A row that ties c0 to a procedure of another item, as would remain if the procedure had
    // moved there.
    const quint64 orphan = data.addProcedureRow(c0, foreign, "u1").id64();
    procedureRow(c0, data.procedureIds[1]).setAsString("plan_finish_time", "2024-05-01");
    // Trackers are stored as user ids and shown as names. The id that belongs to no member is left
    // out of the shown text, and the order of the others is kept: 李四 before 张三.
    procedureRow(c0, data.procedureIds[2]).setAsString("track_user", "u2,nobody,u1");

    TrackDetailTable t;
    t.reset(plan());
    ASSERT_EQ(t.table().recordCount(), 2);
    // A working row has the id of its component, so the component's id finds it.
    const QVTRecord row = t.table().findByID64(c0);
    ASSERT_FALSE(row.isNull());
    EXPECT_EQ(row.asString("name"), "桩1");
    EXPECT_EQ(row.asString(field(data.procedureIds[0], "U")), "张三");
    EXPECT_EQ(row.asString(field(data.procedureIds[2], "U")), "李四,张三");
    EXPECT_EQ(row.asString(field(data.procedureIds[1], "P")), "2024-05-01");
    EXPECT_EQ(row.asString(field(data.columnIds[1], "E")), "3.5");
    EXPECT_TRUE(table("matter_track_detail_procedure").findByID64(orphan).isNull());
    for (quint64 p : data.procedureIds)
        EXPECT_FALSE(procedureRow(c0, p).isNull());
}

// The clean-up compares procedure rows with the item's procedure list. An empty list would make
// every row a stray one, so in that case the rows are left alone.
TEST_F(TrackDetailTableTest, AnItemWithoutProceduresDeletesNoProcedureRows)
{
    data.buildStandardSet();
    const quint64 bare = data.addCraft("未同步", "TrackItem").id64();
    // Points the plan at an item without procedures, while its components still have the rows made
    // for the former item.
    plan().setAsUInt64("craft_id", bare);
    const int before = table("matter_track_detail_procedure").recordCount();
    TrackDetailTable t;
    t.reset(plan());
    EXPECT_EQ(t.table().recordCount(), 2);
    EXPECT_EQ(table("matter_track_detail_procedure").recordCount(), before);
}

// Creating a component writes the component and its procedure rows to the project and adds a
// working row with the shown texts already filled in.
TEST_F(TrackDetailTableTest, ACreatedComponentTakesTheNextOrderAndARowPerProcedure)
{
    data.buildStandardSet();
    // Order number 7 becomes the largest of the plan, so the created component has to get 8 and
    // not the count of components plus one.
    data.addComponent(data.planId, "远", 7);
    TrackDetailTable t;
    t.reset(plan());
    const QVTRecord row = t.createDetail();
    ASSERT_FALSE(row.isNull());
    const QVTRecord detail = table("matter_track_detail").findByID64(row.id64());
    ASSERT_FALSE(detail.isNull());
    EXPECT_EQ(detail.asInteger("order_no"), 8);
    EXPECT_EQ(detail.asString("type"), "None");
    EXPECT_EQ(row.asString(field(data.procedureIds[1], "U")), "张三,李四");
    EXPECT_EQ(row.asString(field(data.procedureIds[2], "U")), "");
    // The new procedure rows take over the responsible ids of their procedures. The working row
    // shows the same people by name, so u1,u2 appears there as 张三,李四.
    const QStringList responsible = {"u1", "u1,u2", ""};
    for (int i = 0; i < data.procedureIds.size(); ++i)
        EXPECT_EQ(procedureRow(row.id64(), data.procedureIds[i]).asString("track_user"), responsible[i]);
    // Two components of the standard set, the one added by hand and the created one.
    EXPECT_EQ(t.table().recordCount(), 4);
}

TEST_F(TrackDetailTableTest, RemovedRowsTakeTheirComponents)
{
    data.buildStandardSet();
    TrackDetailTable t;
    t.reset(plan());
    QVTRecordList rows = QVTRecordList::create();
    // The rows handed over come from the working table; the components to delete are found by the
    // same ids.
    rows.add(t.table().findByID64(data.componentIds[0]));
    int steps = 0;
    // The progress function is called once for the single row. Afterwards both the component and
    // its working row are gone, and the second component is untouched.
    t.removeRows(rows, [&](int, int) { ++steps; });
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(table("matter_track_detail").findByID64(data.componentIds[0]).isNull());
    EXPECT_FALSE(table("matter_track_detail").findByID64(data.componentIds[1]).isNull());
    EXPECT_EQ(t.table().recordCount(), 1);
}

// Setting a field of a working row passes the value on at once, with no separate save: code goes
// to the component, an E__ field to its expand data and a P__ field to its procedure row.
TEST_F(TrackDetailTableTest, EditsReachTheProjectRows)
{
    data.buildStandardSet();
    const quint64 c0 = data.componentIds[0];
    // Added after the components were made but before the reset, so the working table has a P__
    // field for it while c0 has no procedure row yet.
    const quint64 fresh = data.addCraft("新工序", "Procedure", data.itemId, 9).id64();
    TrackDetailTable t;
    t.reset(plan());
    QVTRecord row = t.table().findByID64(c0);

    row.setAsString("code", "KZ-1");
    EXPECT_EQ(table("matter_track_detail").findByID64(c0).asString("code"), "KZ-1");
    // Blanks at both ends are cut off before the value is stored.
    row.setAsString(field(data.columnIds[2], "E"), "  新值 ");
    const QVTRecord value = table("matter_track_detail_expand_data")
                                .locate("matter_track_detail_id;expand_column_id", QVariantList{c0, data.columnIds[2]});
    EXPECT_EQ(value.asString("value"), "新值");
    // No procedure row yet for the new procedure: the first edit makes it.
    ASSERT_TRUE(procedureRow(c0, fresh).isNull());
    row.setAsString(field(fresh, "P"), "2024-06-02");
    EXPECT_EQ(procedureRow(c0, fresh).asString("plan_finish_time"), "2024-06-02");

    // A component deleted elsewhere: its row's edits write nothing.
    QVTRecord other = t.table().findByID64(data.componentIds[1]);
    table("matter_track_detail").remove(table("matter_track_detail").findByID64(data.componentIds[1]));
    // Counted after the removal, so rows that may have gone with the component do not disturb the
    // comparison.
    const int values = table("matter_track_detail_expand_data").recordCount();
    const int procs = table("matter_track_detail_procedure").recordCount();
    other.setAsString(field(data.columnIds[2], "E"), "x");
    other.setAsString(field(fresh, "P"), "2024-06-03");
    EXPECT_EQ(table("matter_track_detail_expand_data").recordCount(), values);
    EXPECT_EQ(table("matter_track_detail_procedure").recordCount(), procs);
}

// An entry is a comma list whose parts may be user ids or member names. The ids go to the project
// row in the order entered and the names come back into the cell: "u1,李四" is stored as u1,u2 and
// shown as 张三,李四. Blank and unknown parts are dropped.
TEST_F(TrackDetailTableTest, TrackerEntriesAreMembersByIdOrByName)
{
    data.buildStandardSet();
    struct Case { const char *entered, *ids, *shown; };
    const Case cases[] = {
        {"u1,李四", "u1,u2", "张三,李四"},
        {"王五", "", ""},          // a removed member by name is dropped
        {"u3", "u3", "王五"},      // by id it stays
        {"nobody", "", ""},
        {"u2, ,u1", "u2,u1", "李四,张三"},
    };
    TrackDetailTable t;
    t.reset(plan());
    QVTRecord row = t.table().findByID64(data.componentIds[0]);
    const QString name = field(data.procedureIds[2], "U");
    for (const Case &c : cases) {
        row.setAsString(name, "u1,u2"); // a different value first, so each entry is a change
        row.setAsString(name, QString::fromUtf8(c.entered));
        EXPECT_EQ(procedureRow(data.componentIds[0], data.procedureIds[2]).asString("track_user"), QString::fromUtf8(c.ids)) << c.entered;
        EXPECT_EQ(row.asString(name), QString::fromUtf8(c.shown)) << c.entered;
    }
}

// Writing a date with a time raises the update event, and the handling writes the bare day into
// the same field. That raises the event a second time, now with a value that needs no change, so
// it ends after two passes.
TEST_F(TrackDetailTableTest, ADateWithATimeIsStoredAsItsDayAfterTwoPasses)
{
    data.buildStandardSet();
    TrackDetailTable t;
    t.reset(plan());
    QVTRecord row = t.table().findByID64(data.componentIds[0]);
    const QString name = field(data.procedureIds[1], "P");
    int passes = 0;
    // Counts the updates of this one field. It is detached again below with the same table, name
    // and handle, since the counter is a local object.
    QVTAfterUpdateFieldEventHandler counter([&](IQVTField *, bool) { ++passes; });
    attachAfterUpdateFieldEvent(t.table(), name, counter.handle(), true, true);
    row.setAsString(name, "2024-05-01T10:30:00");
    detachAfterUpdateFieldEvent(t.table(), name, counter.handle(), true);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(row.asString(name), "2024-05-01");
    EXPECT_EQ(procedureRow(data.componentIds[0], data.procedureIds[1]).asString("plan_finish_time"), "2024-05-01");
}

// The message is a notice and does not stop the edit: the entered date is stored in each case. The
// plan's range is checked first and one message is given at most. 2023-12-01 lies before the
// plan's start and before the previous procedure, but with both plan dates set it is the range
// that is reported.
TEST_F(TrackDetailTableTest, PlannedDatesAreCheckedAgainstThePlanAndTheNeighbours)
{
    data.buildStandardSet();
    const quint64 c0 = data.componentIds[0];
    // The middle procedure is the one edited. Its neighbours stand at 2024-05-01 and 2024-07-01,
    // and a date equal to either of them passes without a message.
    procedureRow(c0, data.procedureIds[0]).setAsString("plan_finish_time", "2024-05-01");
    procedureRow(c0, data.procedureIds[2]).setAsString("plan_finish_time", "2024-07-01");
    const QString range = "填写的时间不在当前跟踪计划时间内!";
    const QString earlier = "注意，当前工序的时间小于前面工序的时间!";
    const QString later = "注意，当前工序的时间大于后面工序的时间!";
    struct Case { const char *start, *finish, *entered; QString message; };
    const Case cases[] = {
        {"2024-01-01", "2024-12-31", "2023-12-01", range},
        {"2024-01-01", "2024-12-31", "2025-01-02", range},
        {"2024-01-01", "2024-12-31", "2024-04-30", earlier},
        {"2024-01-01", "2024-12-31", "2024-07-02", later},
        {"2024-01-01", "2024-12-31", "2024-05-01", QString()},
        {"2024-01-01", "2024-12-31", "2024-07-01", QString()},
        {"2024-01-01", "2024-12-31", "2024-06-01", QString()},
        {"", "2024-12-31", "2023-12-01", earlier}, // no range check without both dates
    };
    for (const Case &c : cases) {
        // The plan's dates are written before the reset, so the table is loaded with the dates of
        // this case.
        plan().setAsString("plan_start_date", c.start);
        plan().setAsString("plan_finish_date", c.finish);
        TrackDetailTable t;
        QStringList shown;
        // Collecting the messages in a list checks their number as well as their text.
        t.setNotify([&](const QString &text) { shown.append(text); });
        t.reset(plan());
        QVTRecord row = t.table().findByID64(c0);
        row.setAsString(field(data.procedureIds[1], "P"), c.entered);
        const QStringList expected = c.message.isEmpty() ? QStringList() : QStringList{c.message};
        EXPECT_EQ(shown, expected) << c.entered;
        EXPECT_EQ(procedureRow(c0, data.procedureIds[1]).asString("plan_finish_time"), c.entered) << c.entered;
        // Emptying the cell checks nothing.
        shown.clear();
        row.setAsString(field(data.procedureIds[1], "P"), "");
        EXPECT_TRUE(shown.isEmpty());
        // An empty text is stored as null, so the next case again starts with an unset date.
        EXPECT_TRUE(procedureRow(c0, data.procedureIds[1]).dataIsNull("plan_finish_time"));
    }
}

TEST_F(TrackDetailTableTest, ElementsOfOtherPlansSelectNoRows)
{
    data.buildStandardSet();
    // The second plan follows the same item, so its component differs from the shown ones by its
    // plan alone.
    const quint64 otherPlan = data.addPlan("跟踪计划2", data.itemId).id64();
    const quint64 foreign = data.addComponent(otherPlan, "外").id64();
    data.addElement(foreign, 5000);
    TrackDetailTable t;
    t.reset(plan());
    // 5000 is related to a component of the other plan; 0 and 777 have no relation here. None of
    // them may select a row.
    EXPECT_TRUE(t.rowsOfElements({5000, 0, 777}).isEmpty());
    // The elements come out of order and one of them twice; the result is sorted and free of
    // repeats all the same.
    const QList<QVTRecord> rows = t.rowsOfElements({1001, 1000, 1001});
    ASSERT_EQ(rows.size(), 2);
    // Ascending component id, each once.
    EXPECT_EQ(rows[0].id64(), std::min(data.componentIds[0], data.componentIds[1]));
    EXPECT_EQ(rows[1].id64(), std::max(data.componentIds[0], data.componentIds[1]));
}

// Floors, segments and elements the grid reads besides the tracking tables.
class TrackDetailModelTest : public TrackDetailTableTest
{
protected:
    // The place tables are added to the project that the base class has just opened, and the
    // elements go into a manager of the test's own.
    void SetUp() override
    {
        TrackDetailTableTest::SetUp();
        testsupport::TrackingData::addPlaceTables();
        // The static pointer refers to a member of this fixture during the test. The former value
        // is kept, because the pointer must not go on referring to the member once the fixture is
        // gone.
        previous = EdoManager::s_pSelf;
        EdoManager::s_pSelf = &manager;
    }
    void TearDown() override
    {
        // Put back before the base class tears down, while manager still exists.
        EdoManager::s_pSelf = previous;
        TrackDetailTableTest::TearDown();
    }
    // Fills a new record before appending it and returns its id for use as a foreign key. Fields
    // that are not listed keep what newRecord gives them.
    quint64 add(const char *tableName, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        QVTTable t = table(tableName);
        QVTRecord r = t.newRecord();
        for (const auto &v : values)
            r.setAsVariant(QLatin1String(v.first), v.second);
        t.append(r);
        return r.id64();
    }
    // Registers an element so that the working table can find it by id through the static manager.
    // A segment of 0 means none, and the default type 11 is the one whose property the batch test
    // fills from.
    Edo *element(quint64 id, quint64 floor, quint64 segment, int type = 11)
    {
        Edo *e = new Edo(id, floor);
        e->setSegmentId(segment);
        e->setTypeId(type);
        manager.addEdo(e);
        return e;
    }
    EdoManager manager;
    EdoManager *previous = nullptr;
};

TEST_F(TrackDetailModelTest, FloorAndSegmentTextsOfTheComponents)
{
    const quint64 one = add("segment", {{"name", "一段"}});
    const quint64 two = add("segment", {{"name", "二段"}});
    const quint64 building = add("building", {{"name", "1#楼"}});
    const quint64 floor = add("floor", {{"building_id", building}, {"name", "F1"}});
    const quint64 loose = add("floor", {{"name", "F2"}});
    // No reset is needed, as the name is read from the project tables. Building and floor are
    // joined by a hyphen, which stays when the floor has no building; an unknown floor gives an
    // empty text.
    EXPECT_EQ(TrackDetailTable().floorName(floor), "1#楼-F1");
    EXPECT_EQ(TrackDetailTable().floorName(loose), "-F2");
    EXPECT_EQ(TrackDetailTable().floorName(999), "");

    element(1, floor, one);
    element(2, floor, two);
    element(3, floor, one);
    // A whole element of slices: their segments in slice order, each once; a slice without one is passed over.
    Edo *whole = element(4, floor, 0);
    // Traced in slice order: 二段, none, 一段, 二段 again and an id without a record. That leaves 二段,一段,
    // in the order first met and not by id.
    const quint64 sliceSegments[] = {two, 0, one, two, 12345};
    for (int i = 0; i < 5; ++i) {
        Edo *slice = element(100 + quint64(i), floor, sliceSegments[i]);
        whole->addSliceEdo(slice);
    }
    EXPECT_EQ(TrackDetailTable().segmentNames(floor, 4), "二段,一段");
    // A floor id of 0 still finds element 1, while an element the manager does not know gives an
    // empty text.
    EXPECT_EQ(TrackDetailTable().segmentNames(0, 1), "一段");
    EXPECT_EQ(TrackDetailTable().segmentNames(floor, 77), "");

    const quint64 item = data.addCraft("项", "TrackItem").id64();
    data.addCraft("工", "Procedure", item);
    const quint64 planId = data.addPlan("计划", item).id64();
    struct Case { const char *type; QList<quint64> edos; const char *segment; };
    // Elements 1 and 3 lie in the same segment, so a component of both shows it. 1 and 2 lie in
    // different ones, and the text stays empty for Multi and Single alike. Without elements there
    // is no segment to show.
    const Case cases[] = {{"Single", {1}, "一段"}, {"Multi", {1, 2}, ""}, {"Multi", {1, 3}, "一段"},
                          {"Single", {1, 2}, ""}, {"None", {}, ""}};
    QList<quint64> components;
    for (const Case &c : cases) {
        const quint64 component = data.addComponent(planId, c.type, 1, c.type).id64();
        // The floor text comes from the component's own floor_id, so the component without
        // elements shows the floor too.
        table("matter_track_detail").findByID64(component).setAsUInt64("floor_id", floor);
        for (quint64 e : c.edos)
            data.addElement(component, e);
        components.append(component);
    }
    TrackDetailTable t;
    t.reset(table("matter_track").findByID64(planId));
    for (int i = 0; i < components.size(); ++i) {
        const QVTRecord row = t.table().findByID64(components[i]);
        EXPECT_EQ(row.asString("segment_name"), QString::fromUtf8(cases[i].segment)) << i;
        EXPECT_EQ(row.asString("floor_name"), "1#楼-F1");
    }
}

// Batch filling copies a property of the element behind a component into one field. Of the five
// components the first alone qualifies: element 1 has the type the property belongs to and its
// flag is on. Element 2 is of another type, element 3 has the flag off, and the last two
// components are not Single.
TEST_F(TrackDetailModelTest, BatchFillingWritesMatchingSingleComponentsOnly)
{
    const quint64 item = data.addCraft("项", "TrackItem").id64();
    const quint64 column = data.addExpandColumn(item, "名称1", 1).id64();
    const quint64 planId = data.addPlan("计划", item).id64();
    // The map is keyed by the property's code. It has to match the code given to the element
    // type's property below, as that is the link between the two.
    auto prop = [](const char *value, bool flag) {
        EdoProperty p;
        p.code = "Length";
        p.value = value;
        p.flag = flag;
        return QMap<QString, EdoProperty>{{"Length", p}};
    };
    element(1, 0, 0, 11)->setProperty(prop("12.5", true));
    element(2, 0, 0, 12)->setProperty(prop("9", true));  // another element type
    element(3, 0, 0, 11)->setProperty(prop("7", false)); // flag off
    const quint64 length = data.addElementTypeProperty(11, "Length", "长度").id64();
    struct Component { const char *type; quint64 edo; };
    const Component parts[] = {{"Single", 1}, {"Single", 2}, {"Single", 3}, {"Multi", 1}, {"None", 0}};
    QList<quint64> ids;
    for (const Component &p : parts) {
        const quint64 c = data.addComponent(planId, p.type, 1, p.type).id64();
        if (p.edo)
            data.addElement(c, p.edo);
        ids.append(c);
    }
    const QString expand = QStringLiteral("E__%1").arg(column);
    struct Case { QString field; QList<quint64> properties; bool complete; };
    // The id 0 in the list is passed over. The id 424242 has no property record, so batchWrite
    // returns false and writes nothing, although a usable property stands beside it.
    const Case cases[] = {{"code", {0, length}, true}, {expand, {length}, true}, {"code", {424242, length}, false}};
    for (const Case &c : cases) {
        TrackDetailTable t;
        t.reset(table("matter_track").findByID64(planId));
        QVTRecordList rows = QVTRecordList::create();
        for (quint64 id : ids)
            rows.add(t.table().findByID64(id));
        // Starts as the opposite of the expected answer, so a flag that was left untouched would
        // be noticed.
        bool single = false;
        // Three of the five rows are Single components with an element; the Multi and None rows
        // add nothing.
        EXPECT_EQ(t.batchElements(rows, &single).size(), 3);
        EXPECT_TRUE(single);
        EXPECT_EQ(t.batchWrite(rows, c.field, c.properties), c.complete);
        for (int i = 0; i < ids.size(); ++i) {
            // Just the first component is filled, and none if the property list was not complete.
            const bool filled = c.complete && i == 0;
            const QVTRecord value = table("matter_track_detail_expand_data")
                                        .locate("matter_track_detail_id;expand_column_id", QVariantList{ids[i], column});
            // The value has to arrive in two places: in the project, which is the component's code
            // or its expand data, and in the working row checked below.
            const QString stored = c.field == "code" ? table("matter_track_detail").findByID64(ids[i]).asString("code")
                                                     : value.asString("value");
            EXPECT_EQ(stored, filled ? "12.5" : "") << c.field.toStdString() << " " << i;
            EXPECT_EQ(t.table().findByID64(ids[i]).asString(c.field), filled ? "12.5" : "") << i;
        }
        // The code is emptied in the project, so that the next case on the same field does not
        // find the value of this one.
        if (c.field == "code")
            for (quint64 id : ids)
                table("matter_track_detail").findByID64(id).setAsString("code", "");
    }

    // Multi and None alone: nothing to fill from.
    TrackDetailTable t;
    t.reset(table("matter_track").findByID64(planId));
    QVTRecordList rows = QVTRecordList::create();
    rows.add(t.table().findByID64(ids[3]));
    rows.add(t.table().findByID64(ids[4]));
    bool single = true;
    EXPECT_TRUE(t.batchElements(rows, &single).isEmpty());
    EXPECT_FALSE(single);
}

// Two answers are taken from one selection. The field name is given if the cells share a single
// field and that is code or an expand field; the same field twice is still one. The range filling
// is 0 as soon as a cell lies in position, real_no, floor_name or segment_name, the columns that
// are read-only in the grid, and 2 otherwise. Names are compared with regard to case, so Code is
// not code.
TEST(TrackDetailBatch, TheSelectionDecidesTheFieldAndTheRangeFilling)
{
    using Cell = TrackDetailTable::Cell;
    struct Case { QList<Cell> cells; const char *field; int range; };
    const Case cases[] = {
        {{}, "", 2},
        {{{1, "code"}, {1, "code"}}, "code", 2},
        {{{7, "E__5"}}, "E__5", 2},
        {{{1, "code"}, {7, "E__5"}}, "", 2},
        {{{2, "name"}}, "", 2},
        {{{10, "P__3"}}, "", 2},
        {{{3, "position"}}, "", 0},
        {{{1, "code"}, {4, "real_no"}}, "", 0},
        {{{5, "floor_name"}}, "", 0},
        {{{6, "segment_name"}}, "", 0},
        {{{1, "Code"}}, "", 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TrackDetailTable::batchFieldOf(c.cells), QString::fromUtf8(c.field)) << c.field;
        EXPECT_EQ(TrackDetailTable::rangeFillingStyle(c.cells), c.range) << c.field;
    }
}

// The name is split if something stands before the bracket: "<x" stays whole as the base name and
// has no position. In each case the two parts put together give the name again, as with a and
// <b<c.
TEST(TrackDetailNames, ElementNamesSplitAtTheirFirstAngleBracket)
{
    struct Case { const char *name, *base, *position; };
    for (const Case &c : {Case{"KZ-1<1-A>", "KZ-1", "<1-A>"}, Case{"<x", "<x", ""}, Case{"KZ-1", "KZ-1", ""},
                          Case{"a<b<c", "a", "<b<c"}, Case{"", "", ""}}) {
        EXPECT_EQ(TrackDetailTable::edoBaseName(QString::fromUtf8(c.name)), QString::fromUtf8(c.base)) << c.name;
        EXPECT_EQ(TrackDetailTable::edoPositionText(QString::fromUtf8(c.name)), QString::fromUtf8(c.position)) << c.name;
    }
}

// Adds a segment, two floors and known elements to the standard set. A test describes a change as
// RelationSets, with new, taken over and removed elements, passes it to applyRelations and then
// compares plan, components, relations and working rows.
class TrackRelateTest : public TrackDetailModelTest
{
protected:
    void SetUp() override
    {
        TrackDetailModelTest::SetUp();
        data.buildStandardSet();
        segment = add("segment", {{"name", "一段"}});
        floor = add("floor", {{"building_id", add("building", {{"name", "1#楼"}})}, {"name", "F1"}});
        // This floor has no building; it serves as the second floor of a group.
        floor2 = add("floor", {{"name", "F2"}});
        // The standard set's components hold elements 1000 and 1001.
        for (quint64 id : {1000, 1001})
            named(id, floor, "桩");
    }
    // Like element(), with the fixture's segment, a name and a key made from the id: 1001 gets
    // key-1001. A test that needs another key sets it afterwards.
    Edo *named(quint64 id, quint64 onFloor, const char *name)
    {
        Edo *e = element(id, onFloor, segment);
        e->setName(QString::fromUtf8(name));
        e->setUniqueKey(QStringLiteral("key-%1").arg(id));
        return e;
    }
    // Goes through the relations of all plans, so a relation that stayed with or moved to another
    // plan is found as well. An unrelated element gives an empty list.
    QVTRecordList relationsOf(quint64 edo)
    {
        QVTRecordList out = QVTRecordList::create();
        const QVTTable t = table("matter_track_detail_edo");
        for (int i = 0; i < t.recordCount(); ++i)
            if (t.records(i).asUInt64("edo_id") == edo)
                out.add(t.records(i));
        return out;
    }
    // A new working row holds its component's value (or null) in every
    // field of the same name.
    static void expectSharedFieldsEqual(const QVTRecord &row, const QVTRecord &component)
    {
        // Counts the fields compared, because a loop that found no common name would otherwise
        // pass unnoticed.
        int shared = 0;
        for (int i = 0; i < row.fieldCount(); ++i) {
            const QString name = row.field(i).name();
            // Fields of the working table alone, such as the generated P__ and U__ ones, have
            // nothing to be compared with.
            if (component.findField(name).isNull())
                continue;
            ++shared;
            EXPECT_EQ(row.asString(i), component.asString(name)) << name.toStdString();
            // Null and empty text can read alike as strings, so the null state is compared as
            // well.
            EXPECT_EQ(row.dataIsNull(i), component.dataIsNull(name)) << name.toStdString();
        }
        EXPECT_GE(shared, 8); // id, plan, code, name, position, floor, order and real numbers
    }
    // Follows the element's first relation to its component. A null record means that the element
    // is not related.
    QVTRecord detailOf(quint64 edo)
    {
        const QVTRecordList r = relationsOf(edo);
        return r.isEmpty() ? QVTRecord() : table("matter_track_detail").findByID64(r.records(0).asUInt64("matter_track_detail_id"));
    }
    quint64 segment = 0, floor = 0, floor2 = 0;
};

TEST_F(TrackRelateTest, SingleModeMakesOneNumberedComponentPerElement)
{
    // Gives the second component plan_no 4 and order_no 6, so that the new components have to
    // count on from there: numbers 5, 6 and 7, orders 7, 8 and 9. Element 3 is passed over and
    // uses up no number.
    QVTRecord last = table("matter_track_detail").findByID64(data.componentIds[1]);
    last.setAsInteger("plan_no", 4);
    last.setAsInteger("order_no", 6);
    TrackDetailTable t;
    t.reset(plan());
    RelationSets sets;
    sets.m_newEdos.insert(1, named(1, floor, "KZ-1<1-A>"));
    sets.m_newEdos.insert(2, named(2, floor, "KZ-2"));
    sets.m_newEdos.insert(3, named(3, 4242, "无楼层")); // no floor record: passed over
    // Texts of other characters than ASCII are stored as they are too.
    sets.m_newEdos.insert(4, named(4, floor, "柱-3<二-B>"));
    sets.m_newEdos[4]->setUniqueKey(QStringLiteral("键-4"));
    int steps = 0;
    // The 2 is stored as the plan's relate_type; false asks for a component per element instead of
    // one group. The maximum told to the progress function must be the same at each step.
    const QList<QVTRecord> rows = t.applyRelations(sets, 2, false, [&](int, int maximum) { ++steps; EXPECT_EQ(maximum, 10); });
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(plan().asInteger("relate_type"), 2);
    ASSERT_EQ(rows.size(), 3);
    // The component's name ends at the first bracket and its position takes the rest, while the
    // relation keeps the whole element name and the key.
    struct Expect { quint64 edo; const char *name, *position; int number, order; const char *whole, *key; };
    for (const Expect &e : {Expect{1, "KZ-1", "<1-A>", 5, 7, "KZ-1<1-A>", "key-1"}, Expect{2, "KZ-2", "", 6, 8, "KZ-2", "key-2"},
                            Expect{4, "柱-3", "<二-B>", 7, 9, "柱-3<二-B>", "键-4"}}) {
        const QVTRecord d = detailOf(e.edo);
        ASSERT_FALSE(d.isNull()) << e.edo;
        EXPECT_EQ(d.asString("name"), QString::fromUtf8(e.name));
        EXPECT_EQ(d.asString("position"), QString::fromUtf8(e.position));
        EXPECT_EQ(d.asString("type"), "Single");
        EXPECT_EQ(d.asInteger("real_no"), e.number);
        EXPECT_EQ(d.asInteger("plan_no"), e.number);
        EXPECT_EQ(d.asInteger("order_no"), e.order);
        EXPECT_EQ(d.asUInt64("floor_id"), floor);
        const QVTRecord rel = relationsOf(e.edo).records(0);
        EXPECT_EQ(rel.asUInt64("floor_id"), floor);
        EXPECT_EQ(rel.asString("pxm_key"), QString::fromUtf8(e.key));
        EXPECT_EQ(rel.asString("edo_name"), QString::fromUtf8(e.whole));
        // Looked up in the same table without another reset, so the new components must have
        // joined it with their floor, segment and tracker texts filled in.
        const QVTRecord row = t.table().findByID64(d.id64());
        ASSERT_FALSE(row.isNull()) << e.edo;
        EXPECT_EQ(row.asString("floor_name"), "1#楼-F1");
        EXPECT_EQ(row.asString("segment_name"), "一段");
        EXPECT_EQ(row.asString(field(data.procedureIds[1], "U")), "张三,李四");
        expectSharedFieldsEqual(row, d);
        const QVTRecordList procs = d.detailRecords("matter_track_detail_procedure");
        EXPECT_EQ(procs.count(), data.procedureIds.size());
        for (const QVTRecord &pr : procs) {
            // Trackers are copied from the procedure's responsible ids. A null there has to stay
            // null and not turn into an empty text.
            const QVTRecord procedure = table("craft_library").findByID64(pr.asUInt64("craft_procedure_id"));
            EXPECT_EQ(pr.asString("track_user"), procedure.asString("responsible_ids")) << e.edo;
            EXPECT_EQ(pr.dataIsNull("track_user"), procedure.dataIsNull("responsible_ids")) << e.edo;
        }
    }
    EXPECT_TRUE(relationsOf(3).isEmpty());
    // The plan's components are in order_no order again.
    const QVTTable details = table("matter_track_detail");
    for (int i = 1; i < details.recordCount(); ++i)
        EXPECT_LE(details.records(i - 1).asInteger("order_no"), details.records(i).asInteger("order_no"));
}

TEST_F(TrackRelateTest, GroupModeNamesTheGroupAndSetsFloorOnlyForOneFloor)
{
    // The numbers 1 and 3 are taken, so the first new group gets the free 2. With 1 to 3 in use
    // the next one becomes 图元组合4.
    data.addComponent(data.planId, "图元组合1", 3, "Multi");
    data.addComponent(data.planId, "图元组合3", 4, "Multi");
    struct Case { quint64 secondFloor; bool oneFloor; const char *name; };
    for (const Case &c : {Case{floor2, false, "图元组合2"}, Case{floor, true, "图元组合4"}}) {
        TrackDetailTable t;
        t.reset(plan());
        RelationSets sets;
        // Each case uses ids of its own, 21 and 22 and then 11 and 12, as the relations made by
        // the first case are still in the table during the second.
        const quint64 a = c.oneFloor ? 11 : 21, b = a + 1;
        sets.m_newEdos.insert(a, named(a, floor, "A"));
        sets.m_newEdos.insert(b, named(b, c.secondFloor, "B"));
        const QList<QVTRecord> rows = t.applyRelations(sets, 1, true);
        ASSERT_EQ(rows.size(), 1);
        const QVTRecord d = detailOf(a);
        ASSERT_FALSE(d.isNull());
        // Both elements lead to the same component.
        EXPECT_EQ(detailOf(b), d);
        EXPECT_EQ(d.asString("name"), QString::fromUtf8(c.name));
        EXPECT_EQ(d.asString("type"), "Multi");
        // Elements on different floors leave the group without floor, floor text and plan number.
        // On a common floor it takes that floor and the next plan_no; the first group used none
        // up, so this is 5.
        EXPECT_EQ(d.asUInt64("floor_id"), c.oneFloor ? floor : 0);
        EXPECT_EQ(d.asInteger("plan_no"), c.oneFloor ? 5 : 0); // the plan's largest plan_no is 4
        EXPECT_EQ(rows[0].asString("floor_name"), c.oneFloor ? "1#楼-F1" : "");
        EXPECT_EQ(rows[0].asString("position"), "");
        expectSharedFieldsEqual(rows[0], d);
        EXPECT_EQ(plan().asInteger("relate_type"), 1);
    }
}

// Component 0 loses its one element and goes, in the project as in the working table. The group
// loses one of two elements and stays with the other.
TEST_F(TrackRelateTest, CancelledRelationsGoAndEmptyComponentsWithThem)
{
    const quint64 multi = data.addComponent(data.planId, "组", 3, "Multi").id64();
    const QVTRecord keep = data.addElement(multi, 2001);
    const QVTRecord drop = data.addElement(multi, 2002);
    TrackDetailTable t;
    t.reset(plan());
    RelationSets sets;
    // A removed relation is handed over as its stored record, under the id of its element.
    sets.m_removedRelates.insert(1000, relationsOf(1000).records(0));
    sets.m_removedRelates.insert(2002, drop);
    // The result lists the rows of components made by the call, and a removal makes none.
    EXPECT_TRUE(t.applyRelations(sets, 1, false).isEmpty());
    EXPECT_TRUE(table("matter_track_detail").findByID64(data.componentIds[0]).isNull());
    EXPECT_TRUE(t.table().findByID64(data.componentIds[0]).isNull());
    EXPECT_FALSE(t.table().findByID64(multi).isNull());
    // The records fetched earlier tell by isInTable whether their rows are still there.
    EXPECT_TRUE(keep.isInTable());
    EXPECT_FALSE(drop.isInTable());
}

// An element held by another plan moves if a component can be made for it here. The first is known
// and on an existing floor; the second is unknown to the manager and the third lies on a floor
// without a record, so those two keep their old relation and component.
TEST_F(TrackRelateTest, TakenOverRelationsMoveOnlyWhenTheElementFindsItsNewComponent)
{
    const quint64 other = data.addPlan("跟踪计划2", data.itemId).id64();
    struct Held { quint64 edo; quint64 floorId; bool known; bool moves; };
    // A floorId of 0 stands for the fixture's floor; 4242 has no floor record.
    const Held held[] = {{3001, 0, true, true}, {3002, 0, false, false}, {3003, 4242, true, false}};
    RelationSets sets;
    QList<quint64> components;
    for (const Held &h : held) {
        const quint64 c = data.addComponent(other, "他", 1).id64();
        components.append(c);
        const QVTRecord rel = data.addElement(c, h.edo);
        if (h.known)
            named(h.edo, h.floorId ? h.floorId : floor, "他构件");
        sets.m_takenRelates.insert(h.edo, rel);
    }
    // A second grid, loaded with the other plan before the change is made.
    TrackDetailTable otherGrid;
    otherGrid.reset(table("matter_track").findByID64(other));
    TrackDetailTable t;
    t.reset(plan());
    EXPECT_EQ(t.applyRelations(sets, 2, false).size(), 1);
    for (int i = 0; i < 3; ++i) {
        const QVTRecordList rels = relationsOf(held[i].edo);
        // One relation per element: a relation is moved, not copied.
        ASSERT_EQ(rels.count(), 1) << held[i].edo;
        const QVTRecord d = table("matter_track_detail").findByID64(rels.records(0).asUInt64("matter_track_detail_id"));
        EXPECT_EQ(d.asUInt64("matter_track_id"), held[i].moves ? data.planId : other) << held[i].edo;
        // A component left without its element by the move is deleted, though it belongs to the
        // other plan.
        EXPECT_EQ(table("matter_track_detail").findByID64(components[i]).isNull(), held[i].moves) << held[i].edo;
    }
    // The other plan's working rows are not this grid's business.
    EXPECT_EQ(otherGrid.table().recordCount(), 3);
}

TEST_F(TrackRelateTest, AcceptingWithoutChangesStillStoresTheRelationType)
{
    TrackDetailTable t;
    t.reset(plan());
    const int details = table("matter_track_detail").recordCount();
    // Grouping is asked for, but without elements no empty group may come about, so the number of
    // components stays the same.
    EXPECT_TRUE(t.applyRelations(RelationSets(), 2, true).isEmpty());
    EXPECT_EQ(plan().asInteger("relate_type"), 2);
    EXPECT_EQ(table("matter_track_detail").recordCount(), details);
    // Without a plan nothing can be related: the result is empty and no relation is written, even
    // though the set holds an element.
    TrackDetailTable none;
    none.reset(QVTRecord());
    RelationSets sets;
    sets.m_newEdos.insert(1, named(1, floor, "X"));
    EXPECT_TRUE(none.applyRelations(sets, 1, false).isEmpty());
    EXPECT_TRUE(relationsOf(1).isEmpty());
}

namespace {

// Every field of a record by name: its text, or null.
QStringList cellsOf(const QVTRecord &r)
{
    // Null gets a text of its own, so a null cell and an empty one do not compare as equal.
    QStringList out;
    for (int i = 0; i < r.fieldCount(); ++i)
        out.append(r.field(i).name() + QLatin1Char('=') + (r.dataIsNull(i) ? QStringLiteral("<null>") : r.asString(i)));
    return out;
}

// A record as the table's newRecord makes it (the key left out), with the
// values by field name written over it.
QStringList madeCells(const QVTTable &table, const QVariantMap &values)
{
    // The record is not appended; it supplies the defaults, so the comparison also covers fields
    // that the test does not name.
    QVTRecord r = table.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        r.setAsVariant(it.key(), it.value());
    QStringList out = cellsOf(r);
    // cellsOf goes by field index, so the key's place in the schema is its place in the list. It
    // is taken out because the id of a stored row cannot be foreseen.
    out.removeAt(table.tableSchema().fieldSchemas().indexOf(QStringLiteral("id")));
    return out;
}

// The counterpart of madeCells for a stored row. Both drop the same entry, so the two lists can be
// compared directly.
QStringList cellsWithoutKey(const QVTRecord &r)
{
    QStringList out = cellsOf(r);
    out.removeAt(r.table().tableSchema().fieldSchemas().indexOf(QStringLiteral("id")));
    return out;
}

// The parts of a log row that the test compares: table name, id of the changed record, action and
// field list.
struct LogRow {
    QString name;
    quint64 record;
    int action;
    QString fields;
    // Lets EXPECT_EQ compare whole lists of log rows.
    bool operator==(const LogRow &o) const
    {
        return name == o.name && record == o.record && action == o.action && fields == o.fields;
    }
};

// Found by GoogleTest through the argument's namespace, so that a failed comparison prints the
// rows as text and not as bytes.
void PrintTo(const LogRow &r, std::ostream *os)
{
    *os << r.name.toStdString() << ' ' << r.record << ' ' << r.action << " '" << r.fields.toStdString() << '\'';
}

QList<LogRow> logRows(const QVTTable &log)
{
    QList<LogRow> out;
    for (int i = 0; i < log.recordCount(); ++i) {
        const QVTRecord r = log.records(i);
        out.append({r.asString("name"), r.asUInt64("record_id"), r.asInteger("action"), r.asString("feild_list")});
    }
    return out;
}

// The ids come in table order, so two snapshots that are equal also agree in their order.
QList<quint64> idsOf(const QVTTable &t)
{
    QList<quint64> out;
    for (int i = 0; i < t.recordCount(); ++i)
        out.append(t.records(i).id64());
    return out;
}

} // namespace

// The rows one relate adds, field by field and in order, and the change
// log's rows: those of the records it removed go, then one "inserted" row
// per new record, the components first, then the relations, then the
// procedure rows. Rolled back, every table is as before.
TEST_F(TrackRelateTest, ARelateAddsItsRowsAndTheirLogRowsInOrder)
{
    // Trackers of every stored form: empty (and first), short and long ASCII, other characters, none.
    data.procedureIds.append(data.addCraft("测量", "Procedure", data.itemId, 0, QStringLiteral("")).id64());
    // The last argument becomes the procedure's responsible_ids, which a relate copies to
    // track_user.
    data.procedureIds.append(data.addCraft("回填", "Procedure", data.itemId, 3, "u1,u2,u3,u4").id64());
    data.procedureIds.append(data.addCraft("验槽", "Procedure", data.itemId, 4, "成员甲").id64());
    const quint64 other = data.addPlan("跟踪计划2", data.itemId).id64();
    // The component of another plan loses its one element below, so the same call also has to
    // remove a component outside the plan.
    const quint64 moved = data.addComponent(other, "他", 1).id64();
    const QVTRecord takenOver = data.addElement(moved, 3001);
    named(3001, floor, "他构件");

    const QVTTable details = table("matter_track_detail"), edos = table("matter_track_detail_edo"),
                   procs = table("matter_track_detail_procedure"), log = table("change_log");
    TrackDetailTable t;
    t.reset(plan());
    RelationSets sets;
    struct Element { quint64 id; const char *name, *key; };
    // Ids out of order: elements go by ascending id. 5 has no floor record.
    // Keys of every stored form too: long and short ASCII, empty, other characters, none.
    const Element elements[] = {{4, "COLUMN-0017<B-12>", "a-long-ascii-key"}, {1, "KZ-1<1-A>", ""},
                                {5, "无楼层", "k5"}, {3, "柱-3<二-B>", "键-3"}, {2, "KZ-2", nullptr}};
    for (const Element &e : elements) {
        Edo *edo = named(e.id, e.id == 5 ? 4242 : floor, e.name);
        // A null pointer becomes a null QString and "" an empty one that is not null, so both
        // forms are stored once.
        edo->setUniqueKey(!e.key ? QString() : *e.key ? QString::fromUtf8(e.key) : QStringLiteral(""));
        sets.m_newEdos.insert(e.id, edo);
    }
    sets.m_takenRelates.insert(3001, takenOver);
    // Cancelling this relation empties the first component. It goes in the same call, and the log
    // rows of the removed records go too.
    sets.m_removedRelates.insert(1000, relationsOf(1000).records(0));

    QVTModel model = project()->mainModel();
    // The rolled-back pass goes first. The kept pass uses the same sets, so the relation records
    // held in them have to be back in place as well.
    for (bool rolledBack : {true, false}) {
        SCOPED_TRACE(rolledBack ? "rolled back" : "kept");
        // Taken before the transaction starts, as the state the rollback must bring back.
        const QList<quint64> detailsBefore = idsOf(details), edosBefore = idsOf(edos), procsBefore = idsOf(procs);
        const QList<LogRow> logBefore = logRows(log);
        if (rolledBack)
            model.beginTransaction();
        const QList<QVTRecord> rows = t.applyRelations(sets, 2, false);
        ASSERT_EQ(rows.size(), 5); // four elements and the one taken over
        if (rolledBack) {
            model.rollback();
            EXPECT_EQ(idsOf(details), detailsBefore);
            EXPECT_EQ(idsOf(edos), edosBefore);
            EXPECT_EQ(idsOf(procs), procsBefore);
            EXPECT_EQ(logRows(log), logBefore);
            // The working table still holds the rows of the undone relate, so it is loaded again
            // from the restored project.
            t.reset(plan());
            continue;
        }

        // The relations are the last rows of their table, one per element by id.
        const quint64 placed[] = {1, 2, 3, 4, 3001};
        // New relations are appended, so the five at the end are those of this call. The assertion
        // below keeps the index from going negative.
        const int firstRelation = edos.recordCount() - 5;
        ASSERT_GE(firstRelation, 0);
        QList<quint64> newDetails;
        for (int k = 0; k < 5; ++k) {
            const Edo *edo = EdoManager::instance()->getEdo(placed[k]);
            const QVTRecord rel = edos.records(firstRelation + k);
            const QVTRecord d = details.findByID64(rel.asUInt64("matter_track_detail_id"));
            ASSERT_FALSE(d.isNull()) << k;
            newDetails.append(d.id64());
            EXPECT_EQ(cellsWithoutKey(rel),
                      madeCells(edos, {{"matter_track_detail_id", d.id64()}, {"edo_id", placed[k]}, {"floor_id", floor},
                                       {"edo_name", edo->name()}, {"pxm_key", edo->uniqueKey()}}))
                << k;
            // The three numbers run together from 3 for k = 0 to 7 for k = 4. Fields that are not
            // listed must hold what newRecord gives them.
            EXPECT_EQ(cellsWithoutKey(d),
                      madeCells(details, {{"matter_track_id", data.planId}, {"order_no", 3 + k}, {"name", TrackDetailTable::edoBaseName(edo->name())},
                                          {"type", "Single"}, {"position", TrackDetailTable::edoPositionText(edo->name())},
                                          {"real_no", 3 + k}, {"plan_no", 3 + k}, {"floor_id", floor}}))
                << k;
            EXPECT_EQ(rows[k].id64(), d.id64()) << k;
        }
        // Then a row per component and procedure, in the grid's procedure order.
        const int firstProc = procs.recordCount() - 5 * t.procedures().size();
        ASSERT_GE(firstProc, 0);
        int at = firstProc;
        for (quint64 d : newDetails) {
            for (const QVTRecord &p : t.procedures()) {
                QVariantMap values{{"matter_track_detail_id", d}, {"craft_procedure_id", p.id64()}};
                // A null stays out of the values, so the cell is expected as newRecord leaves it;
                // an empty text is written as an empty text.
                if (!p.dataIsNull("responsible_ids"))
                    values.insert("track_user", p.asString("responsible_ids"));
                EXPECT_EQ(cellsWithoutKey(procs.records(at)), madeCells(procs, values)) << at;
                ++at;
            }
        }

        // The expected log starts with the former rows in their old order, without those whose
        // record no longer exists in the table they name.
        QList<LogRow> expected;
        for (const LogRow &r : logBefore)
            if (!table(r.name.toLatin1().constData()).findByID64(r.record).isNull())
                expected.append(r);
        // The new rows follow table by table and not component by component; inserted rows have
        // action 1 and an empty field list.
        for (quint64 d : newDetails)
            expected.append({"matter_track_detail", d, 1, QString()});
        for (int k = 0; k < 5; ++k)
            expected.append({"matter_track_detail_edo", edos.records(firstRelation + k).id64(), 1, QString()});
        for (int i = firstProc; i < procs.recordCount(); ++i)
            expected.append({"matter_track_detail_procedure", procs.records(i).id64(), 1, QString()});
        // Comparing the whole list catches an extra or missing row as well as a changed order.
        EXPECT_EQ(logRows(log), expected);
    }
}
