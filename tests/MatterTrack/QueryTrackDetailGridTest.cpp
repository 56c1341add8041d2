// The query table, its grid layout, its rows and the row buttons of the
// tracking-detail query.
#include "QueryGridFixture.h"

#include <Edo.h>
#include <EdoManager.h>
#include <KRVCellFormat.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <QVTDataSourceModel.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTGridSetting.h>
#include <QVTTableSchema.h>
#include <QVTTableView.h>
#include <QVTTypes.h>
#include <QVTView.h>
#include <QueryTrackDetailActions.h>
#include <QueryTrackDetailDataMgr.h>
#include <QvtFields.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>

namespace {

// Gives the name of a procedure's field in the temporary table: id 7 with "tracker" becomes
// _7_tracker. The suffix is read as Latin-1, so it has to be plain ASCII like the names used here.
QString field(quint64 id, const char *suffix)
{
    return QStringLiteral("_%1_%2").arg(id).arg(QLatin1String(suffix));
}

using testsupport::fieldNames;

} // namespace

// Adds nothing to its base; it gives these tests a suite name of their own and is the base of the
// button tests further down.
class QueryTrackDetailGridTest : public QueryGridFixture
{
};

TEST_F(QueryTrackDetailGridTest, TheTableFollowsTheCraftTreeOfTheFirstPlan)
{
    QueryTrackDetailDataMgr mgr;
    // Before any schema is built the manager already has a table, with TempID as its single field,
    // so a caller can show it without a null check.
    EXPECT_EQ(fieldNames(mgr.tempTable()), QStringList{QStringLiteral("TempID")});

    mgr.buildTableSchema(plans({data.planId}));
    ASSERT_FALSE(mgr.currentItem().isNull());
    EXPECT_EQ(mgr.currentItem().id64(), data.itemId);
    // The lists are compared in order: first the fixed fields, then one field for each expand
    // column, then three for each procedure. Matching the names as a set would miss a procedure
    // filed in the wrong place.
    QStringList expected = {"id", "matter_track_id", "edo_id", "code", "name", "position", "floor_id",
                            "floor", "segment_id", "segment", "real_no"};
    for (quint64 c : data.columnIds)
        expected.append(QStringLiteral("_%1").arg(c));
    // walking order: the procedure under the item, then the stage's two
    for (quint64 p : data.procedureIds)
        expected << field(p, "tracker") << field(p, "plan_end_date") << field(p, "real_end_date");
    EXPECT_EQ(fieldNames(mgr.tempTable()), expected);

    const QVTFieldSchemas fields = mgr.tempTable().tableSchema().fieldSchemas();
    struct Case
    {
        QString name;
        int type;
        QString display;
    };
    // Index 1 is a procedure inside the stage, so its fields also show that the walk went below
    // the item's direct children.
    const quint64 p = data.procedureIds[1];
    // An empty display text means that the display name is not checked for that field. Expand
    // columns are memo fields because their values are free text, and the dates keep their time
    // part even though the cell shows only the day.
    const QList<Case> cases = {
        {"id", qdtUInt64, ""},
        {"code", qdtString, "跟踪编号"},
        {"real_no", qdtInteger, "位置编号"},
        {"floor", qdtString, "楼层"},
        {QStringLiteral("_%1").arg(data.columnIds[2]), qdtMemo, "备注"},
        {field(p, "tracker"), qdtString, "跟踪人"},
        {field(p, "plan_end_date"), qdtDateTime, "计划完成时间"},
        {field(p, "real_end_date"), qdtDateTime, "实际完成时间"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QVTFieldSchema f = fields.find(c.name);
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(f.dataType(), c.type);
        if (!c.display.isEmpty()) {
            EXPECT_EQ(f.displayName(), c.display);
        }
    }
    EXPECT_EQ(fields.find(QStringLiteral("id")).kind(), qfkPrimaryKey);

    // an empty list: a table without fields, no item, the grid left as it was
    mgr.buildGridSetting(plans({data.planId}));
    // The address is remembered so that the comparison at the end can tell a layout left alone
    // from one that was rebuilt.
    QVTGridSetting *grid = mgr.gridSetting();
    mgr.buildTableSchema(QVTRecordList::create());
    mgr.buildGridSetting(QVTRecordList::create());
    // By now the table has no fields at all, so filling has to stop at the empty list before it
    // touches a column.
    mgr.fillRows(QVTRecordList::create());
    EXPECT_TRUE(mgr.currentItem().isNull());
    EXPECT_TRUE(fieldNames(mgr.tempTable()).isEmpty());
    EXPECT_EQ(mgr.gridSetting(), grid);
}

TEST_F(QueryTrackDetailGridTest, GridColumnsCaptionsAndExpressions)
{
    QueryTrackDetailDataMgr mgr;
    // Switched off before the build, so the expressions written by the build itself have to follow
    // the flags. The expected text comes from the same manager; its exact wording is checked in
    // the data manager's own tests.
    mgr.showRealFinish = false;
    build(mgr, plans({data.planId}));
    QVTGridSetting *grid = mgr.gridSetting();
    ASSERT_NE(grid, nullptr);
    // 9 + 3 expand columns + 3 procedures = 15, so the columns run from 0 to 14.
    const int count = 9 + data.columnIds.size() + data.procedureIds.size();
    ASSERT_EQ(grid->colCount(), count);
    // craftColumnCount gives 6 + 3 + 3 = 12. The other three are the row number, the detail button
    // and the QR button, which do not come from the craft tree.
    EXPECT_EQ(QueryTrackDetailDataMgr::craftColumnCount(mgr.currentItem()) + 3, count);
    KRVTableSetting *ts = grid->tableSettings(0);
    EXPECT_EQ(ts->refTableName(), "matter_track_detail");
    EXPECT_EQ(ts->refDatabaseName(), "DB");
    EXPECT_EQ(ts->defRowHeight(), 30);
    // The row number column has no caption and is narrower than the least caption width of 80,
    // which is why the width check below leaves out column 0.
    EXPECT_EQ(grid->colSettings(0)->displayWidth(), 30);

    const QVTRecord stageProcedure = record("craft_library", data.procedureIds[1]);
    struct Case
    {
        int column;
        QString caption, expr;
    };
    // A procedure in a stage carries the stage name in front, as in 施工-钻孔, while one directly
    // under the item has its own name alone. Columns 7 and 14 have no expression because buttons
    // are placed in them.
    const QList<Case> cases = {
        {0, "", "=@RowNo"},
        {1, "跟踪编号", "=code"},
        {4, "位置编号", "=real_no"},
        {6, "流水段", "=segment"},
        {7, "详情", ""},
        {8, "名称1", QStringLiteral("=_%1").arg(data.columnIds[0])},
        {11, "放样", QLatin1Char('=') + mgr.procedureDisplayExpr(record("craft_library", data.procedureIds[0]))},
        {12, "施工-钻孔", QLatin1Char('=') + mgr.procedureDisplayExpr(stageProcedure)},
        {14, "二维码", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(grid->titleRows(0)->cells(c.column)->caption(), c.caption);
        EXPECT_EQ(ts->fieldSettings(c.column)->displayExpr(), c.expr);
        if (c.column > 0) {
            EXPECT_GE(grid->colSettings(c.column)->displayWidth(), 80);
        }
    }
    ASSERT_NE(ts->fieldSettings(4)->cellFormat(), nullptr);
    EXPECT_EQ(ts->fieldSettings(4)->cellFormat()->horzAlignment(), 1);
    EXPECT_EQ(mgr.detailColumn(), 7);
    EXPECT_EQ(mgr.qrColumn(), count - 1);
    // The map leads from a grid column to its craft record. Three expand columns follow the detail
    // column at 7, so they take 8 to 10 and the procedures start at 11.
    EXPECT_EQ(mgr.procedureColumns().keys(), (QList<int>{11, 12, 13}));
    EXPECT_EQ(mgr.procedureColumns().value(13).id64(), data.procedureIds[2]);

    // the flags change every procedure column and nothing else
    mgr.showPlanFinish = mgr.showRealFinish = mgr.showTracker = false;
    // The expressions are rewritten inside the existing layout, so `ts`, fetched before the
    // change, sees the new texts. Each cell gets '=' followed by the literal ''.
    mgr.refreshProcedureExpressions();
    for (int c = 11; c <= 13; ++c)
        EXPECT_EQ(ts->fieldSettings(c)->displayExpr(), "=''");
    EXPECT_EQ(ts->fieldSettings(1)->displayExpr(), "=code");

    // once handed over the layout is the grid's
    std::unique_ptr<QVTGridSetting> taken(mgr.takeGridSetting());
    // The very object built before is handed out, not a copy. The caller now owns it, and the
    // unique_ptr deletes it here, so the manager must have let go of it or it would be deleted
    // twice.
    EXPECT_EQ(taken.get(), grid);
}

TEST_F(QueryTrackDetailGridTest, CaptionWidthHasAFloor)
{
    // The cases sit around the turning point: 55 + 25 = 80 is the last value equal to the least
    // width, and 56 + 25 = 81 is the first above it.
    const QList<QPair<int, int>> cases = {{0, 80}, {30, 80}, {55, 80}, {56, 81}, {200, 225}};
    for (const auto &c : cases)
        EXPECT_EQ(QueryTrackDetailDataMgr::captionWidth(c.first), c.second) << c.first;
}

TEST_F(QueryTrackDetailGridTest, RowsOfPlansOfTwoItems)
{
    const quint64 seg = add("segment", {{"name", "一段"}});
    const quint64 building = add("building", {{"name", "1#楼"}});
    const quint64 floor = add("floor", {{"building_id", building}, {"name", "F1"}});
    // The segment of a detail is not stored in its own row; it is reached through the element,
    // whose segment id leads to the name 一段.
    Edo *e = new Edo(1000, floor);
    e->setSegmentId(seg);
    manager.addEdo(e);

    const quint64 p0 = data.procedureIds[0], p1 = data.procedureIds[1];
    const quint64 first = data.componentIds[0], second = data.componentIds[1];
    QVTRecord d = record("matter_track_detail", first);
    // The record is a handle on the stored row, so setting a field changes the project at once and
    // the build below reads the new value.
    d.setAsString(QStringLiteral("code"), QStringLiteral("ZJ-1"));
    d.setAsUInt64(QStringLiteral("floor_id"), floor);
    d.setAsInteger(QStringLiteral("real_no"), 4);
    QVTTable procs = project()->table(QStringLiteral("matter_track_detail_procedure"));
    // Finds the one row of a detail for a procedure. The two field names are separated by a
    // semicolon, and the values must come in the same order.
    const auto procedureRow = [&](quint64 detail, quint64 procedure) {
        return procs.locate(QStringLiteral("matter_track_detail_id;craft_procedure_id"),
                            QVariantList{QVariant(detail), QVariant(procedure)});
    };
    QVTRecord planned = procedureRow(first, p0);
    planned.setAsVariant(QStringLiteral("plan_finish_time"), QDateTime(QDate(2020, 3, 1), QTime(8, 0)));
    // The empty part between the commas must not show up as an empty name: the cell reads 张三,李四.
    planned.setAsString(QStringLiteral("track_user"), QStringLiteral("u1,,u2"));
    QVTRecord done = procedureRow(first, p1);
    done.setAsVariant(QStringLiteral("real_finish_time"), QDateTime(QDate(2020, 3, 9), QTime(17, 0)));
    done.setAsString(QStringLiteral("real_track_user"), QStringLiteral("u2"));
    // a procedure row whose procedure left the item is removed; a second element gives no segment
    const quint64 gone = data.addCraft(QStringLiteral("旧工序"), QStringLiteral("Procedure")).id64();
    // This procedure was added outside the item, so no column of the table belongs to it. Filling
    // the rows deletes the procedure row from the project itself, not just from the view.
    const quint64 orphan = data.addProcedureRow(second, gone, QStringLiteral("u1")).id64();
    data.addElement(second, 1001);

    // a second plan of the other item: common fields filled, its own procedures kept in the project
    const QVTRecord otherProcedure =
        project()->table(QStringLiteral("craft_library")).createRecordList(QStringLiteral("name = '验收'")).records(0);
    const quint64 otherPlan = data.addPlan(QStringLiteral("跟踪计划2"), data.otherItemId, 2).id64();
    const quint64 otherDetail = data.addComponent(otherPlan, QStringLiteral("钢1")).id64();
    // Its procedure is missing from the table as well, because the columns follow the first plan.
    // It does belong to its own plan's item, though, so the cleanup has to compare with that item
    // and must keep this row.
    const quint64 otherRow = data.addProcedureRow(otherDetail, otherProcedure.id64(), QStringLiteral("u1")).id64();

    QueryTrackDetailDataMgr mgr;
    build(mgr, plans({data.planId, otherPlan}));
    // Two details of the first plan and one of the second.
    ASSERT_EQ(mgr.tempTable().recordCount(), 3);
    // plan order, then order_no
    EXPECT_EQ(mgr.tempTable().records(0).id64(), first);
    EXPECT_EQ(mgr.tempTable().records(2).id64(), otherDetail);

    const QVTRecord r = row(mgr, first);
    EXPECT_EQ(r.asUInt64(QStringLiteral("matter_track_id")), data.planId);
    EXPECT_EQ(r.asString(QStringLiteral("code")), "ZJ-1");
    EXPECT_EQ(r.asInteger(QStringLiteral("real_no")), 4);
    EXPECT_EQ(r.asString(QStringLiteral("floor")), "F1");
    EXPECT_EQ(r.asUInt64(QStringLiteral("floor_id")), floor);
    EXPECT_EQ(r.asString(QStringLiteral("segment")), "一段");
    // The temporary table gives its dates as floating-point numbers, so they are converted back
    // before they are compared.
    EXPECT_EQ(doubleToDateTime(r.asFloat(field(p0, "plan_end_date"))), QDateTime(QDate(2020, 3, 1), QTime(8, 0)));
    EXPECT_TRUE(r.dataIsNull(field(p0, "real_end_date")));
    EXPECT_EQ(r.asString(field(p0, "tracker")), "张三,李四");
    // a real finish shows the real trackers
    EXPECT_EQ(doubleToDateTime(r.asFloat(field(p1, "real_end_date"))), QDateTime(QDate(2020, 3, 9), QTime(17, 0)));
    EXPECT_EQ(r.asString(field(p1, "tracker")), "李四");
    EXPECT_EQ(r.asString(QStringLiteral("_%1").arg(data.columnIds[2])), "abc");

    const QVTRecord s = row(mgr, second);
    EXPECT_EQ(s.asString(QStringLiteral("segment")), "");
    // A detail without a floor leaves the field null instead of writing 0, which would look like a
    // floor id.
    EXPECT_TRUE(s.dataIsNull(QStringLiteral("floor_id")));
    EXPECT_TRUE(procs.findByID64(orphan).isNull());

    const QVTRecord o = row(mgr, otherDetail);
    EXPECT_EQ(o.asString(QStringLiteral("name")), "钢1");
    // Reading a plan of another item must not cost the project its procedure rows.
    EXPECT_FALSE(procs.findByID64(otherRow).isNull());

    // the engine evaluates the cell expression on the filled row
    EXPECT_EQ(mgr.tempTable().createRecordList(QStringLiteral("%1 = '李四'").arg(field(p1, "tracker"))).count(), 1);
}

// Every procedure cell of every row has its own value, so a cell written to
// another procedure's column or another row's names shows.
TEST_F(QueryTrackDetailGridTest, EachProcedureCellGetsItsOwnRowsValues)
{
    QVTTable procs = project()->table(QStringLiteral("matter_track_detail_procedure"));
    // The rows already exist for every component and procedure pair used here; the test only
    // changes them.
    const auto procedureRow = [&](quint64 detail, quint64 procedure) {
        return procs.locate(QStringLiteral("matter_track_detail_id;craft_procedure_id"),
                            QVariantList{QVariant(detail), QVariant(procedure)});
    };
    // One procedure cell of one detail. A null `real` leaves the procedure unfinished, `day` is
    // the day in January for the plan and in February for the finish, and `tracker` is the text
    // the cell should show.
    struct Cell {
        int component, procedure;
        const char *planned, *real; // user texts; a real text means finished
        int day;
        const char *tracker;
    };
    // The same texts come back in other cells and rows; "u9" has no member.
    const Cell cells[] = {
        {0, 0, "u1,u2", nullptr, 1, "张三,李四"},
        {0, 1, "u2", nullptr, 2, "李四"},
        {0, 2, "u1", "u2,u1", 3, "李四,张三"},
        {1, 0, "u2,u1", nullptr, 4, "李四,张三"},
        {1, 1, "u1,u2", "u9,u2", 5, "李四"},
        {1, 2, "u2", nullptr, 6, "李四"},
    };
    for (const Cell &c : cells) {
        QVTRecord q = procedureRow(data.componentIds[c.component], data.procedureIds[c.procedure]);
        ASSERT_FALSE(q.isNull());
        q.setAsString(QStringLiteral("track_user"), QLatin1String(c.planned));
        // Each cell has a day of its own, from 1 to 6, so a value that lands in another cell gives
        // a wrong date even where the names happen to agree.
        q.setAsVariant(QStringLiteral("plan_finish_time"), QDateTime(QDate(2021, 1, c.day), QTime(8, 0)));
        if (c.real) {
            q.setAsString(QStringLiteral("real_track_user"), QLatin1String(c.real));
            q.setAsVariant(QStringLiteral("real_finish_time"), QDateTime(QDate(2021, 2, c.day), QTime(9, 0)));
        }
    }
    // `renamed` replaces 张三 in the expected names, so the same table of cells also serves after
    // the member has got a new name.
    const auto expectCells = [&](QueryTrackDetailDataMgr &mgr, const QString &renamed) {
        for (const Cell &c : cells) {
            // The trace number holds both indexes: 12 is component 1, procedure 2.
            SCOPED_TRACE(c.component * 10 + c.procedure);
            const QVTRecord r = row(mgr, data.componentIds[c.component]);
            const quint64 p = data.procedureIds[c.procedure];
            QString tracker = QString::fromUtf8(c.tracker);
            tracker.replace(QStringLiteral("张三"), renamed);
            EXPECT_EQ(r.asString(field(p, "tracker")), tracker);
            EXPECT_EQ(doubleToDateTime(r.asFloat(field(p, "plan_end_date"))), QDateTime(QDate(2021, 1, c.day), QTime(8, 0)));
            if (c.real) {
                EXPECT_EQ(doubleToDateTime(r.asFloat(field(p, "real_end_date"))), QDateTime(QDate(2021, 2, c.day), QTime(9, 0)));
            } else {
                EXPECT_TRUE(r.dataIsNull(field(p, "real_end_date")));
            }
        }
    };
    {
        QueryTrackDetailDataMgr mgr;
        build(mgr, plans({data.planId}));
        ASSERT_EQ(mgr.tempTable().recordCount(), 2);
        expectCells(mgr, QStringLiteral("张三"));
    }
    // names are read again by the next build
    QVTRecord member = project()->table(QStringLiteral("project_member")).createRecordList(QStringLiteral("name = '张三'")).records(0);
    ASSERT_FALSE(member.isNull());
    // Only the name changes and the user id stays u1, so the procedure rows still point to this
    // member. A name kept from the first build would show here as the old one.
    member.setAsString(QStringLiteral("name"), QStringLiteral("张三丰"));
    QueryTrackDetailDataMgr mgr;
    build(mgr, plans({data.planId}));
    expectCells(mgr, QStringLiteral("张三丰"));
    // The same manager builds a second time, so rows and names left over from its own first run
    // must not disturb the result.
    build(mgr, plans({data.planId}));
    expectCells(mgr, QStringLiteral("张三丰"));
}

TEST_F(QueryTrackDetailGridTest, AnItemWithoutProceduresDeletesNoProcedureRows)
{
    // An item without anything under it, so its list of procedures is empty.
    const quint64 bare = data.addCraft(QStringLiteral("空跟踪"), QStringLiteral("TrackItem")).id64();
    const quint64 plan = data.addPlan(QStringLiteral("计划3"), bare, 3).id64();
    const quint64 detail = data.addComponent(plan, QStringLiteral("柱1")).id64();
    // The row points to a procedure of another item, just like the one that is removed in the test
    // with two items. With an empty list, though, every row would count as left over, so a cleanup
    // that compared with it would wipe them all.
    const quint64 kept = data.addProcedureRow(detail, data.procedureIds[0], QStringLiteral("u1")).id64();
    QueryTrackDetailDataMgr mgr;
    build(mgr, plans({plan}));
    EXPECT_EQ(mgr.tempTable().recordCount(), 1);
    EXPECT_FALSE(project()->table(QStringLiteral("matter_track_detail_procedure")).findByID64(kept).isNull());
}

TEST_F(QueryTrackDetailGridTest, SegmentTextOfElements)
{
    const quint64 one = add("segment", {{"name", "一段"}});
    const quint64 two = add("segment", {{"name", "二段"}});
    Edo *plain = new Edo(1, 0);
    plain->setSegmentId(two);
    manager.addEdo(plain);
    // This element has no segment of its own and gets its text from its slices.
    Edo *whole = new Edo(2, 0);
    manager.addEdo(whole);
    // The slices get the ids 10 to 13. The 0 is passed over, and the second 一段 is not repeated, so
    // the four give "一段,二段" in slice order.
    const quint64 slices[] = {one, 0, two, one};
    for (int i = 0; i < 4; ++i) {
        Edo *slice = new Edo(10 + quint64(i), 0);
        slice->setSegmentId(slices[i]);
        manager.addEdo(slice);
        whole->addSliceEdo(slice);
    }
    Edo *unknownSegment = new Edo(3, 0);
    unknownSegment->setSegmentId(9999);
    manager.addEdo(unknownSegment);
    // Element 3 names a segment that has no row, and 77 is no element at all; both give an empty
    // text and no error.
    const QList<QPair<quint64, QString>> cases = {{1, "二段"}, {2, "一段,二段"}, {3, ""}, {77, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(QueryTrackDetailDataMgr::segmentText(c.first), c.second) << c.first;
}

// The query grid with enough rows to scroll.
class QueryTrackDetailButtonsTest : public QueryTrackDetailGridTest
{
protected:
    // The order matters. The details are added before the build, which copies them into the
    // temporary table. Source and model are wired up before the source is activated, and the
    // buttons come last, because the rows in view are known only once the view is shown and its
    // events have been handled.
    void SetUp() override
    {
        QueryTrackDetailGridTest::SetUp();
        for (int i = 0; i < 60; ++i) {
            // The number is padded to two digits, 墩00 to 墩59, so that sorting by name as text
            // agrees with sorting by number. The first character differs from the 桩 of the
            // fixture's own details, which lets a filter tell them apart.
            const quint64 c = data.addComponent(data.planId, QStringLiteral("墩%1").arg(i, 2, 10, QLatin1Char('0')), 10 + i).id64();
            for (quint64 p : data.procedureIds)
                data.addProcedureRow(c, p, QStringLiteral("u2"));
        }
        build(mgr, plans({data.planId}));
        source = new QVTGridDataSource(&view);
        // The source gets the layout from the manager, which gives it up here; the column numbers
        // asked of the manager later remain valid.
        source->setGridSetting(mgr.takeGridSetting());
        source->setViews({mgr.tempTable().createView()});
        model = new QVTGridDataSourceModel(&view);
        model->setDataSource(source);
        view.setModel(model);
        source->setActive(true);
        view.resize(900, 300);
        view.show();
        QApplication::processEvents();
        // Placing is an explicit call. The tests repeat it after each scroll, sort, filter or
        // resize, once the pending events have been handled.
        actions.placeRowButtons(model, &view);
        QApplication::processEvents();
    }
    // Row -> id of the button in that column, for the rows that have one.
    QMap<int, quint64> buttons(int column) const
    {
        QMap<int, quint64> out;
        for (int r = 0; r < model->rowCount(); ++r)
            if (QWidget *w = view.indexWidget(model->index(r, column)))
                out.insert(r, w->property("ID").toULongLong());
        return out;
    }
    // Goes through the model's row node and not the table, so it follows the present sorting and
    // filter.
    quint64 rowId(int r) const
    {
        return model->rowNode(model->index(r, 0))->record().id64();
    }
    // Every button found must carry the id of the row it sits in. There must also be fewer buttons
    // than rows, so this suits only a list too long for the view; the filtered case below is
    // checked separately.
    void expectButtonsMatchRows()
    {
        for (int column : {mgr.detailColumn(), mgr.qrColumn()}) {
            const QMap<int, quint64> b = buttons(column);
            // An ASSERT leaves this helper only, and the calling test goes on.
            ASSERT_FALSE(b.isEmpty());
            EXPECT_LT(b.size(), model->rowCount());
            for (auto it = b.cbegin(); it != b.cend(); ++it)
                EXPECT_EQ(it.value(), rowId(it.key())) << it.key();
        }
    }
    // Declared before `actions`, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the manager also outlives the view and the actions.
    QueryTrackDetailDataMgr mgr;
    QueryTrackDetailActions actions{mgr};
    QVTTableView view;
    QVTGridDataSource *source = nullptr;
    QVTGridDataSourceModel *model = nullptr;
};

TEST_F(QueryTrackDetailButtonsTest, ButtonsOnlyForRowsInViewAndPlacedAgain)
{
    // The 60 added here and the two of the fixture.
    ASSERT_EQ(model->rowCount(), 62);
    EXPECT_EQ(model->headerData(mgr.detailColumn(), Qt::Horizontal).toString(), "详情");
    EXPECT_EQ(model->headerData(mgr.qrColumn(), Qt::Horizontal).toString(), "二维码");
    expectButtonsMatchRows();
    EXPECT_TRUE(buttons(mgr.detailColumn()).contains(0));
    auto *b = qobject_cast<QPushButton *>(view.indexWidget(model->index(0, mgr.detailColumn())));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), "详情");
    EXPECT_EQ(qobject_cast<QPushButton *>(view.indexWidget(model->index(0, mgr.qrColumn())))->text(), "打印");

    // scrolled to the end: the last rows get theirs, the first give theirs back
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    // Rows that have scrolled out lose their buttons in the same call that serves the new ones, so
    // the number of widgets follows the height of the view and not the length of the list.
    actions.placeRowButtons(model, &view);
    expectButtonsMatchRows();
    EXPECT_TRUE(buttons(mgr.qrColumn()).contains(model->rowCount() - 1));
    EXPECT_FALSE(buttons(mgr.qrColumn()).contains(0));

    // sorted the other way: each button carries the id of its row again
    view.verticalScrollBar()->setValue(0);
    // Sorting moves the records under the buttons, and row 0 now shows another detail. A button
    // left from before would still carry the old id and open the wrong one.
    source->sortByField(QStringLiteral("name"), false);
    QApplication::processEvents();
    actions.placeRowButtons(model, &view);
    expectButtonsMatchRows();
    EXPECT_EQ(buttons(mgr.detailColumn()).value(0), rowId(0));

    // filtered to two rows: both have buttons
    source->setViews({mgr.tempTable().createView(QStringLiteral("name like '桩%'"))});
    // The pattern matches the fixture's two 桩 details and none of the 60 added ones. Both rows fit
    // the view, so this time each row has to have its buttons.
    QApplication::processEvents();
    actions.placeRowButtons(model, &view);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(buttons(mgr.detailColumn()).keys(), (QList<int>{0, 1}));
    EXPECT_EQ(buttons(mgr.qrColumn()).value(1), rowId(1));
}

TEST_F(QueryTrackDetailButtonsTest, Screenshot)
{
    view.resize(1500, 320);
    QApplication::processEvents();
    // The resize changes which cells are in view, so the buttons are placed again before the
    // picture is taken.
    actions.placeRowButtons(model, &view);
    QApplication::processEvents();
    const QImage picture = view.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The picture is not compared with anything; the test asks only that the view can be drawn and
    // the file written, and leaves the look to the reader.
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-query-grid.png"))));
}
