// The schedule panel: plan switch, task rules, play hooks and filters.
#include "Sim4DFixture.h"

#include <SchedulePlan.h>
#include <ScheduleRelateTaskTableView.h>
#include <ScheduleSettingCkrDelegate.h>
#include <XNoModelBillWgt.h>
#include <BarPictures.h>
#include <PictureMatch.h>
#include <HeaderFit.h>
#include <TestPaths.h>

#include <ContextMenuTableView.h>
#include <CurrentSchedulePlan.h>
#include <InstantPopupButton.h>
#include <MirelProject.h>
#include <SyncServer.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QGroupBox>
#include <QToolBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVTCustomRowNode.h>
#include <QVTGridDataSource.h>
#include <QVTRecordList.h>
#include <QVTView.h>

#include <QImage>

// Runs a SchedulePlan panel over the fixture's tables and checks what its controls and the
// attached record handlers do. A test normally inserts rows through task(), relate() and
// appendRow(), builds the panel, then switches the type box, triggers a menu action or writes a
// field on a record. Results are read back from the tables, from the grid's filter and row nodes,
// and from signal spies created before the action they count. The panel shares the
// CurrentSchedulePlan singleton with the tests and listens to SyncServer's begin and end signals.
// Tests that look at widget visibility must show the panel first.
class SchedulePlanTest : public Sim4DFixture
{
protected:
    // The singleton keeps the plan kind and category a test selected, so it is dropped here to
    // give the next test a fresh one. This happens before the base class takes its own state down.
    void TearDown() override
    {
        CurrentSchedulePlan::destory();
        Sim4DFixture::TearDown();
    }
    // Builds a construction task (schedule_type 0) unless told otherwise. The entries of more are
    // inserted after the defaults, and inserting an existing key replaces its value, so DateRules
    // can pass schedule_type 1 and get a production task.
    QVTRecord task(const QString &name, const QVariantMap &more = {})
    {
        QVariantMap v{{"schedule_type", 0}, {"name", name}};
        for (auto it = more.begin(); it != more.end(); ++it)
            v.insert(it.key(), it.value());
        return appendRow(table(QStringLiteral("schedule")), v);
    }
    // Links one element to a task. No simulate_display_plan_id is written, so a test that reads
    // that field on the link row sees what the panel put there.
    QVTRecord relate(const QVTRecord &t, quint64 edo)
    {
        return appendRow(table(QStringLiteral("schedule_edo")),
                         {{"schedule_id", t.id64()}, {"edo_id", edo}, {"floor_id", 1}});
    }
    // Keeps the order of the list, so comparing the result checks the sequence of the records as
    // well as which ones are present.
    static QStringList names(const QVTRecordList &list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.items(i).asString(QStringLiteral("name"));
        return out;
    }
    // Runs pending events before reading the row nodes, so updates the grid has queued are applied
    // first. The names come in the order of the grid's nodes.
    QStringList shownNames(SchedulePlan &panel)
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (QVTCustomRowNode *n : panel.m_tvSchedulePlan->gridSource()->rowNodes())
            out << n->record().asString(QStringLiteral("name"));
        return out;
    }
};

TEST_F(SchedulePlanTest, TypeSwitchGivesTheFiltersAndButtonStates)
{
    // The production filter must carry the id of this row, the one with type 1.
    const QVTRecord total = appendRow(table(QStringLiteral("plan_customer_category")), {{"name", QStringLiteral("总")}, {"type", 1}});
    task(QStringLiteral("施工"));
    SchedulePlan panel;
    EXPECT_EQ(panel.gridFilter(), QStringLiteral("schedule_type= 0"));
    QSignalSpy resets(&panel, &SchedulePlan::sigPlanReset);
    struct Case { int index; QString filter; bool construction; };
    // The panel starts on index 0, so index 1 comes first: a combo box reports only a real change
    // of index. Both steps are then true switches, which is why exactly two resets are expected
    // below.
    const Case cases[] = {
        {1, QStringLiteral("((schedule_type=1) and (plan_customer_category_id=%1))").arg(total.id64()), false},
        {0, QStringLiteral("schedule_type= 0"), true},
    };
    for (const Case &c : cases) {
        panel.m_pcbScheduleType->setCurrentIndex(c.index);
        EXPECT_EQ(CurrentSchedulePlan::instance()->kind(), c.index);
        EXPECT_EQ(panel.gridFilter(), c.filter);
        // These four controls work for the construction plan only; the product plan box, checked
        // below, is the reverse and appears only for production.
        for (QWidget *w : std::initializer_list<QWidget *>{panel.m_import, panel.m_btnStatistics, panel.m_btnFilter, panel.m_btnRelateModel})
            EXPECT_EQ(w->isEnabled(), c.construction) << c.index;
        EXPECT_EQ(panel.m_tvSchedulePlan->contextMenu()->isEnabled(), c.construction);
        // A tool bar shows and hides a widget through its action, so the action is asked. Its
        // answer also holds while the panel itself has not been shown, as here.
        EXPECT_EQ(panel.toolbarAction(panel.m_pcbProductPlan)->isVisible(), !c.construction);
    }
    EXPECT_EQ(resets.count(), 2);
    // The tool row sits in the tool bar, each widget under its action.
    EXPECT_EQ(panel.m_import->property("BtToolbarAction").value<QAction *>(), panel.toolbarAction(panel.m_import));
    EXPECT_NE(panel.toolbarAction(panel.m_pckShowNoModelBill), nullptr);
}

TEST_F(SchedulePlanTest, PlanBoxKeepsItsCategoryAcrossARebuild)
{
    QVTTable categories = table(QStringLiteral("plan_customer_category"));
    // The type 1 row is deliberately inserted between the two type 2 rows. The box must still put
    // it first, giving the order total, a, b instead of the order of insertion.
    const QVTRecord a = appendRow(categories, {{"name", QStringLiteral("钢筋")}, {"type", 2}});
    const QVTRecord total = appendRow(categories, {{"name", QStringLiteral("总")}, {"type", 1}});
    const QVTRecord b = appendRow(categories, {{"name", QStringLiteral("模板")}, {"type", 2}});
    SchedulePlan panel;
    QComboBox *box = panel.m_pcbProductPlan;
    ASSERT_EQ(box->count(), 3);
    // The first entry has a caption of its own and does not repeat the row's name, which is only
    // 总.
    EXPECT_EQ(box->itemText(0), QStringLiteral("总计划"));
    EXPECT_EQ(box->itemData(0).toULongLong(), total.id64());
    EXPECT_EQ(box->itemData(1).toULongLong(), a.id64());
    panel.m_pcbScheduleType->setCurrentIndex(1);
    // Index 2 is b. Choosing it in the production plan must carry its id into the singleton that
    // the rest of the code reads.
    box->setCurrentIndex(2);
    EXPECT_EQ(CurrentSchedulePlan::instance()->categoryId(), b.id64());
    // The box learns of the new row from the end-of-sync signal. The rebuild must end with b's id
    // selected again, not fall back to the first entry.
    appendRow(categories, {{"name", QStringLiteral("混凝土")}, {"type", 2}});
    emit SyncServer::instance()->sigEndUpdate();
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(box->currentData().toULongLong(), b.id64());
    QVTRecord gone = b;
    table(QStringLiteral("plan_customer_category")).remove(gone);
    // With the selected category removed, the rebuild has nothing to return to. It falls back to
    // index 0, and the singleton must follow to the total plan so that it never keeps the id of a
    // deleted row.
    panel.slotUpdateScheduleType();
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(CurrentSchedulePlan::instance()->categoryId(), total.id64());
}

// Rows written during a sync must arrive as they are, with no date rule changing them and no
// signal. The handler is therefore detached between the begin and end signals.
TEST_F(SchedulePlanTest, HandlerDetachedDuringASync)
{
    QVTRecord t = task(QStringLiteral("t"), {{"start_date_plan", QStringLiteral("2026-03-01")}, {"end_date_plan", QStringLiteral("2026-03-05")}});
    SchedulePlan panel;
    QSignalSpy dates(&panel, &SchedulePlan::sigPlanDateChanged);
    emit SyncServer::instance()->sigBeginUpdate();
    EXPECT_FALSE(panel.scheduleHandlerAttached());
    // The new start lies after the end of 2026-03-05, which would normally pull the end along. The
    // untouched end shows that no rule ran.
    t.setAsString(QStringLiteral("start_date_plan"), QStringLiteral("2026-03-09"));
    EXPECT_EQ(t.asString(QStringLiteral("end_date_plan")), QStringLiteral("2026-03-05"));
    EXPECT_EQ(dates.count(), 0);
    emit SyncServer::instance()->sigEndUpdate();
    EXPECT_TRUE(panel.scheduleHandlerAttached());
    // A date different from the one written during the sync makes this a real change. The
    // reattached handler now moves the end from 2026-03-05 to 2026-03-10 and reports once.
    t.setAsString(QStringLiteral("start_date_plan"), QStringLiteral("2026-03-10"));
    EXPECT_EQ(t.asString(QStringLiteral("end_date_plan")), QStringLiteral("2026-03-10"));
    EXPECT_EQ(dates.count(), 1);
}

TEST_F(SchedulePlanTest, DateRules)
{
    SchedulePlan panel;
    struct Case { int type; const char *field; const char *value; const char *start; const char *end; };
    // Start and end of the pair the field belongs to, after the edit.
    const Case cases[] = {
        {0, "start_date_plan", "2026-03-09", "2026-03-09", "2026-03-09"},
        {0, "start_date_plan", "2026-02-20", "2026-02-20", "2026-03-05"},
        {0, "end_date_plan", "2026-02-25", "2026-02-25", "2026-02-25"},
        {0, "end_date_plan", "", "2026-03-01", ""},
        {0, "start_date_real", "2026-03-09", "2026-03-09", "2026-03-09"},
        {0, "end_date_real", "2026-02-25", "2026-02-25", "2026-02-25"},
        {1, "start_date_plan", "2026-03-09", "2026-03-09", "2026-03-05"},
    };
    for (const Case &c : cases) {
        // The suffix of the field picks the pair, planned or real. The two pairs follow the same
        // rule but are independent of each other.
        const bool plan = QByteArray(c.field).endsWith("_plan");
        const QString start = plan ? QStringLiteral("start_date_plan") : QStringLiteral("start_date_real");
        const QString end = plan ? QStringLiteral("end_date_plan") : QStringLiteral("end_date_real");
        // Each case gets its own row, starting from 03-01 to 03-05, so an earlier edit cannot
        // influence a later case although they share one panel.
        QVTRecord t = task(QStringLiteral("t"), {{"schedule_type", c.type}, {start, QStringLiteral("2026-03-01")}, {end, QStringLiteral("2026-03-05")}});
        // Created after the row is inserted, so only the edit below is counted.
        QSignalSpy dates(&panel, &SchedulePlan::sigPlanDateChanged);
        t.setAsString(QLatin1String(c.field), QString::fromLatin1(c.value));
        EXPECT_EQ(t.asString(start), QString::fromLatin1(c.start)) << c.field << " " << c.value;
        EXPECT_EQ(t.asString(end), QString::fromLatin1(c.end)) << c.field << " " << c.value;
        // The signal also covers the real dates, despite its name: one emission for each
        // construction edit, none for production.
        EXPECT_EQ(dates.count(), c.type == 1 ? 0 : 1) << c.field << " " << c.value;
    }
}

TEST_F(SchedulePlanTest, DateChangeListsTheTaskAndItsAncestors)
{
    const QVTRecord top = task(QStringLiteral("主体"));
    const QVTRecord mid = task(QStringLiteral("三层"), {{"parent_id", top.id64()}});
    QVTRecord leaf = task(QStringLiteral("柱"), {{"parent_id", mid.id64()}});
    SchedulePlan panel;
    QSignalSpy dates(&panel, &SchedulePlan::sigPlanDateChanged);
    leaf.setAsString(QStringLiteral("start_date_plan"), QStringLiteral("2026-04-01"));
    // The roll-up also writes dates to the two ancestors, but those writes must not be reported as
    // edits of their own. One user edit gives one signal.
    ASSERT_EQ(dates.count(), 1);
    // The first argument of the only emission runs from the edited task upwards: leaf, middle,
    // top.
    EXPECT_EQ(names(dates.at(0).at(0).value<QVTRecordList>()), (QStringList{QStringLiteral("柱"), QStringLiteral("三层"), QStringLiteral("主体")}));
    // The roll-up gave the summary tasks the date.
    EXPECT_EQ(top.asString(QStringLiteral("start_date_plan")), QStringLiteral("2026-04-01"));
    // The handler must be in place again once the roll-up has finished, or later edits would go
    // unnoticed.
    EXPECT_TRUE(panel.scheduleHandlerAttached());
}

// The argument of addTask chooses the place: true adds beside the current task, false adds a child
// below it.
TEST_F(SchedulePlanTest, AddTaskRenumbersAndWritesTheDefaults)
{
    const QVTRecord a = task(QStringLiteral("a"), {{"gantt_row", 1}});
    const QVTRecord a1 = task(QStringLiteral("a1"), {{"gantt_row", 2}, {"parent_id", a.id64()}});
    const QVTRecord b = task(QStringLiteral("b"), {{"gantt_row", 3}});
    SchedulePlan panel;
    panel.show();
    QCoreApplication::processEvents();
    // Without a current task: a top-level task at row 1, nothing renumbered;
    // a child needs a current task.
    panel.m_tvSchedulePlan->setCurrentRecord(QVTRecord());
    panel.addTask(false);
    EXPECT_EQ(table(QStringLiteral("schedule")).recordCount(), 3);
    panel.addTask(true);
    // A new task is found by its default name. It is renamed after its checks, and so is the next
    // one, so that each later lookup can only find the task added last.
    const QVTRecord first = table(QStringLiteral("schedule")).locate(QStringLiteral("name"), QStringLiteral("新任务"));
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first.dataIsNull(QStringLiteral("parent_id")));
    EXPECT_EQ(first.asInteger(QStringLiteral("gantt_row")), 1);
    // The new task shares row 1 with a: without a current task there is no position to make room
    // for, so b stays at 3.
    EXPECT_EQ(b.asInteger(QStringLiteral("gantt_row")), 3);
    EXPECT_EQ(first.asInteger(QStringLiteral("schedule_type")), 0);
    EXPECT_EQ(first.asInteger(QStringLiteral("is_new")), 1);
    EXPECT_EQ(first.asString(QStringLiteral("duration_unit")), QStringLiteral("d"));
    // The colour is kept as an integer with alpha in the top byte. The cast to 32 bits drops any
    // sign extension before the shift, and a default colour must be fully opaque.
    EXPECT_EQ(quint32(first.asInt64(QStringLiteral("simulation_color"))) >> 24, 0xFFu);
    EXPECT_TRUE(first.dataIsNull(QStringLiteral("schedule_status_dict_id")));
    QVTRecord(first).setAsString(QStringLiteral("name"), QStringLiteral("x"));

    // A child of a1 at a1's row + 1; the rows after a1 move down.
    QCoreApplication::processEvents();
    panel.m_tvSchedulePlan->setCurrentRecord(a1);
    panel.addTask(false);
    const QVTRecord child = table(QStringLiteral("schedule")).locate(QStringLiteral("name"), QStringLiteral("新任务"));
    ASSERT_FALSE(child.isNull());
    EXPECT_EQ(child.asUInt64(QStringLiteral("parent_id")), a1.id64());
    // a1 is on row 2, so the child takes row 3 and b moves from 3 to 4. Row 1 lies before the
    // insertion point and stays.
    EXPECT_EQ(child.asInteger(QStringLiteral("gantt_row")), 3);
    EXPECT_EQ(b.asInteger(QStringLiteral("gantt_row")), 4);
    EXPECT_EQ(a.asInteger(QStringLiteral("gantt_row")), 1);
    QVTRecord(child).setAsString(QStringLiteral("name"), QStringLiteral("y"));
    // Same level beside a top-level task: top level.
    panel.m_tvSchedulePlan->setCurrentRecord(b);
    panel.addTask(true);
    const QVTRecord beside = table(QStringLiteral("schedule")).locate(QStringLiteral("name"), QStringLiteral("新任务"));
    // A top-level task has a null parent_id, not a zero, so the new neighbour must have null as
    // well.
    EXPECT_TRUE(beside.dataIsNull(QStringLiteral("parent_id")));
}

TEST_F(SchedulePlanTest, RemovalAsksAndLeavesNoOrphans)
{
    const QVTRecord top = task(QStringLiteral("主体"), {{"gantt_row", 1}});
    const QVTRecord child = task(QStringLiteral("柱"), {{"parent_id", top.id64()}, {"gantt_row", 2}});
    const QVTRecord keep = task(QStringLiteral("装修"), {{"gantt_row", 3}});
    // One link belongs to the child that will go and one to the task that stays, so the count
    // afterwards shows that only the orphan was removed.
    relate(child, 11);
    relate(keep, 12);
    // These two relations name a removed task on opposite sides: the child as ref_work_id, then
    // the parent as target_work_id. Both have to go although the other end of each survives.
    appendRow(table(QStringLiteral("schedule_relation")), {{"ref_work_id", child.id64()}, {"target_work_id", keep.id64()}});
    appendRow(table(QStringLiteral("schedule_relation")), {{"ref_work_id", keep.id64()}, {"target_work_id", top.id64()}});
    appendRow(table(QStringLiteral("no_model_bill")), {{"schedule_id", child.id64()}, {"bqitem_id", 5}});
    SchedulePlan panel;
    panel.show();
    QCoreApplication::processEvents();
    // Only the parent is selected. Its child has to be removed with it, as it would otherwise
    // point at a missing parent_id.
    panel.m_tvSchedulePlan->selectionModel()->select(panel.m_tvSchedulePlan->treeIndex(top), QItemSelectionModel::Select);
    QSignalSpy resets(&panel, &SchedulePlan::sigPlanReset);
    {
        // The block ends the first set of answers before the second is created. Answering no must
        // leave all three tasks and send no reset.
        ModalAnswers answers;
        answers.no();
        panel.m_tvSchedulePlan->menuAction(QStringLiteral("删除任务"))->trigger();
        EXPECT_EQ(answers.texts.size(), 1);
    }
    EXPECT_EQ(table(QStringLiteral("schedule")).recordCount(), 3);
    EXPECT_EQ(resets.count(), 0);
    ModalAnswers answers;
    answers.yes();
    panel.m_tvSchedulePlan->menuAction(QStringLiteral("删除任务"))->trigger();
    // The remaining ids are compared, not just their number, to be sure that the unrelated task is
    // the survivor.
    EXPECT_EQ(ids(QStringLiteral("schedule"), QString()), QString::number(keep.id64()));
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 1);
    EXPECT_EQ(count(QStringLiteral("schedule_relation")), 0);
    EXPECT_EQ(count(QStringLiteral("no_model_bill")), 0);
    // The whole removal, with child and dependent rows, is announced as one reset.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(panel.scheduleHandlerAttached());
}

// An element may be linked only once within a display scheme. Moving a task to another scheme
// therefore drops those of its links whose element a task of that scheme already holds.
TEST_F(SchedulePlanTest, SchemeChangeDropsDuplicateRelationsWithOneMessage)
{
    QVTRecord edited = task(QStringLiteral("改"));
    const QVTRecord holder = task(QStringLiteral("持"), {{"simulate_display_plan_id", 2}});
    const QVTRecord other = task(QStringLiteral("他"), {{"simulate_display_plan_id", 1}});
    // The edited task holds elements 1, 2 and 3. In scheme 2, holder has 1 and 2, so those are
    // duplicates after the change. Element 3 is held by other in scheme 1, which does not clash.
    relate(edited, 1);
    relate(edited, 2);
    relate(edited, 3);
    relate(holder, 1);
    relate(holder, 2);
    relate(other, 3);
    SchedulePlan panel;
    QSignalSpy changed(&panel, &SchedulePlan::sigRelateChanged);
    ModalAnswers answers;
    answers.yes();
    edited.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 2);
    // Two links are dropped, yet the user is asked only once.
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("更改显示方案将自动去除重复关联的图元!")});
    ASSERT_EQ(changed.count(), 1);
    // The task that already held the elements is reported too, ahead of the edited one.
    EXPECT_EQ(names(changed.at(0).at(0).value<QVTRecordList>()), (QStringList{QStringLiteral("持"), QStringLiteral("改")}));
    const QVTRecordList left = edited.detailRecords(QStringLiteral("schedule_edo"));
    ASSERT_EQ(left.count(), 1);
    EXPECT_EQ(left.items(0).asUInt64(QStringLiteral("edo_id")), 3u);
    // The surviving link row carries the scheme of its task, so a scheme change has to be written
    // to the links as well.
    EXPECT_EQ(left.items(0).asUInt64(QStringLiteral("simulate_display_plan_id")), 2u);
    // Six links were made and two dropped. The other tasks keep theirs.
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 4);
}

TEST_F(SchedulePlanTest, ColourRoundTrip)
{
    const QVTRecord t = task(QStringLiteral("t"));
    SchedulePlan panel;
    QVTGridDataSource *source = panel.m_tvSchedulePlan->gridSource();
    QVariant edited = QColor(12, 200, 34);
    const QVTField field = t.findField(QStringLiteral("simulation_color"));
    // Plays the end of a cell edit by calling the grid's handlers directly. The value is both
    // input and output: a QColor goes in and the integer to be stored comes out.
    for (QVTQueryEditHideEvent *e : source->queryEditHideEventList())
        e->onQueryEditHide(nullptr, 17, field, t, edited);
    QVTRecord(t).setAsInt64(QStringLiteral("simulation_color"), edited.toLongLong());
    // A colour picked in the grid is stored with a zero top byte, unlike the default from addTask,
    // which has 0xFF there.
    EXPECT_EQ(quint32(t.asInt64(QStringLiteral("simulation_color"))) >> 24, 0u);
    QVariant shown;
    for (QVTQueryCellValueEvent *e : source->queryCellValueEventList())
        e->onQueryCellValue(nullptr, 17, t.findField(QStringLiteral("simulation_color")), t, Qt::DisplayRole, shown);
    // QColor compares alpha too, so the displayed colour must come back opaque although the stored
    // top byte is zero.
    EXPECT_EQ(shown.value<QColor>(), QColor(12, 200, 34));
    EXPECT_EQ(panel.colorDelegate()->m_column, 16);
}

TEST_F(SchedulePlanTest, PlayHooksAndFold)
{
    task(QStringLiteral("今天结束"), {{"relate_state", 1}, {"start_date_plan", QStringLiteral("2026-03-01")}, {"end_date_plan", QStringLiteral("2026-03-05")}});
    task(QStringLiteral("明天开始"), {{"relate_state", 1}, {"start_date_plan", QStringLiteral("2026-03-06")}, {"end_date_plan", QStringLiteral("2026-03-09")}});
    task(QStringLiteral("实际进行"), {{"relate_state", 1}, {"start_date_real", QStringLiteral("2026-03-05")}, {"end_date_real", QStringLiteral("2026-03-05")}});
    task(QStringLiteral("无关联"), {{"start_date_plan", QStringLiteral("2026-03-01")}, {"end_date_plan", QStringLiteral("2026-03-05")}});
    SchedulePlan panel;
    // A child widget only counts as visible once its window is shown, so the tool bar checks below
    // depend on this call.
    panel.show();
    // The start is compared with the following day and the end with the day itself, so a task
    // counts on its first and its last day. Either date pair may match, and the filter passed in
    // stays as the final condition.
    EXPECT_EQ(SchedulePlan::dateFilterText(QDate(2026, 3, 5), QStringLiteral("schedule_type= 0")),
              QStringLiteral("(isNull(relate_state) = false) and (((start_date_plan < \"2026-03-06\") and (end_date_plan >= \"2026-03-05\"))"
                             " or ((start_date_real < \"2026-03-06\") and (end_date_real >= \"2026-03-05\"))) and (schedule_type= 0)"));
    // Has to come before the date filter replaces the grid's filter; restoreTaskFilter() below
    // brings this one back.
    panel.saveTaskFilter();
    panel.setSimulating(true);
    EXPECT_FALSE(panel.m_toolBar->isVisible());
    panel.filterTasksAtDate(QDate(2026, 3, 5));
    // On 5 March the first task matches on its last planned day and the third through its real
    // dates. The second fails because 03-06 is not before 03-06, and the fourth because its
    // relate_state is null.
    EXPECT_EQ(shownNames(panel), (QStringList{QStringLiteral("今天结束"), QStringLiteral("实际进行")}));

    struct Case { int index; int level; };
    // The menu position and the grid's expand level are different numbers: entry 2 means level 1,
    // entry 0 means -1. The level is read after the filter is restored, so the restore has to
    // apply the chosen fold.
    for (const Case &c : {Case{2, 1}, Case{0, -1}}) {
        panel.m_btnFoldLevel->menuActions().at(c.index)->trigger();
        EXPECT_EQ(panel.foldLevel(), c.index);
        panel.restoreTaskFilter();
        EXPECT_EQ(panel.m_tvSchedulePlan->gridSource()->expandLevel(), c.level);
    }
    EXPECT_EQ(panel.gridFilter(), QStringLiteral("schedule_type= 0"));
    panel.setSimulating(false);
    EXPECT_TRUE(panel.m_toolBar->isVisible());

    // Remembers the visibility at the start, because cost source 3 must leave it as it was,
    // whereas 2 hides the box and 1 shows it.
    const bool billShown = panel.toolbarAction(panel.m_pckShowNoModelBill)->isVisible();
    panel.setCostSource(3);
    EXPECT_EQ(panel.costSource(), 3);
    EXPECT_EQ(panel.toolbarAction(panel.m_pckShowNoModelBill)->isVisible(), billShown);
    panel.setCostSource(2);
    EXPECT_FALSE(panel.toolbarAction(panel.m_pckShowNoModelBill)->isVisible());
    panel.setCostSource(1);
    EXPECT_TRUE(panel.toolbarAction(panel.m_pckShowNoModelBill)->isVisible());
}

TEST_F(SchedulePlanTest, LinkedTablesFollowTheCurrentTaskAndReloadOnAReset)
{
    const QVTRecord a = task(QStringLiteral("a"), {{"gantt_row", 1}});
    const QVTRecord b = task(QStringLiteral("b"), {{"gantt_row", 2}});
    // In a relation ref_work_id is the predecessor and target_work_id the successor, so a should
    // appear in b's table of preceding tasks.
    appendRow(table(QStringLiteral("schedule_relation")), {{"ref_work_id", a.id64()}, {"target_work_id", b.id64()}, {"connect_type", 1}});
    SchedulePlan panel;
    panel.show();
    QCoreApplication::processEvents();
    panel.m_pckPreSuc->setChecked(true);
    EXPECT_TRUE(panel.m_boxPreTask->isVisible());
    EXPECT_TRUE(panel.m_tvPreTask->isLoaded());
    panel.m_tvSchedulePlan->setCurrentRecord(b);
    QCoreApplication::processEvents();
    // The table's rows are filtered by their visible field, so counting those set gives the tasks
    // shown for b: just a.
    EXPECT_EQ(panel.m_tvPreTask->taskTable().createRecordList(QStringLiteral("visible")).count(), 1);
    // A task added later shows after a reset of the plan.
    const QVTRecord c = task(QStringLiteral("c"), {{"gantt_row", 3}});
    appendRow(table(QStringLiteral("schedule_relation")), {{"ref_work_id", c.id64()}, {"target_work_id", b.id64()}, {"connect_type", 2}});
    // Switching to production and back resets the plan twice and ends on the original type, which
    // makes the linked table pick up task c.
    panel.m_pcbScheduleType->setCurrentIndex(1);
    panel.m_pcbScheduleType->setCurrentIndex(0);
    panel.m_tvPreTask->showRelatedTasks(b);
    // Both a and c now precede b. A table still holding its old rows would give 1.
    EXPECT_EQ(panel.m_tvPreTask->taskTable().createRecordList(QStringLiteral("visible")).count(), 2);
    panel.m_pckPreSuc->setChecked(false);
    EXPECT_FALSE(panel.m_boxPreTask->isVisible());
}

// The pictures are for viewing. The test itself checks only the number of rows and that both files
// could be saved.
TEST_F(SchedulePlanTest, Screenshots)
{
    appendRow(table(QStringLiteral("plan_customer_category")), {{"name", QStringLiteral("总")}, {"type", 1}});
    const QVTRecord top = task(QStringLiteral("主体结构"), {{"gantt_row", 1}});
    task(QStringLiteral("一层柱"), {{"gantt_row", 2}, {"parent_id", top.id64()}, {"start_date_plan", QStringLiteral("2026-03-01")},
                                 {"end_date_plan", QStringLiteral("2026-03-05")}, {"schedule_status_dict_id", 1}, {"is_new", 1},
                                 {"simulation_color", 0xFF3388CC}});
    task(QStringLiteral("一层梁"), {{"gantt_row", 3}, {"parent_id", top.id64()}, {"start_date_plan", QStringLiteral("2026-03-06")},
                                 {"end_date_plan", QStringLiteral("2026-03-09")}, {"schedule_status_dict_id", 5}});
    SchedulePlan panel;
    panel.resize(1223, 601);
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNames(panel).size(), 3);
    EXPECT_TRUE(panel.grab().save(testsupport::artifactPath(QStringLiteral("schedule-plan-construction.png"))));
    // All three tasks have schedule_type 0, so the production picture shows an empty grid. The
    // events are processed before the grab so that the switch is applied.
    panel.m_pcbScheduleType->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.grab().save(testsupport::artifactPath(QStringLiteral("schedule-plan-production.png"))));
}

TEST_F(SchedulePlanTest, ToolRowTypeBoxAndLinkedTaskMenusShowTheirPictures)
{
    SchedulePlan panel;
    // An icon's pixmap comes back from Qt's premultiplied form a unit or two
    // off in its semi-transparent pixels: each channel may move 3 units, no
    // pixel further.
    const int channel = 3, beyond = 0;
    const auto shows = [&](const QIcon &icon, int size, const QString &path) {
        return testsupport::iconShows(icon, QSize(size, size), path, channel, beyond);
    };
    const QString folder = QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/");

    QWidget *bar = panel.m_import->parentWidget();
    const testsupport::BarPictures pictures = testsupport::barPictures(bar);
    // Comparing with an empty list instead of a count makes a failure print the entries without a
    // picture.
    EXPECT_EQ(pictures.missing, QStringList());
    struct Case { QToolButton *button; const char *picture; };
    const Case buttons[] = {
        {panel.m_btnFoldLevel, "展开至.png"},   {panel.m_import, "导入进度计划.png"},
        {panel.m_btnStatistics, "任务统计.png"}, {panel.m_btnFilter, "过滤.png"},
        {panel.m_btnRelateModel, "关联模型.png"}, {panel.m_btnClearRelate, "清除关联.png"},
    };
    for (const Case &c : buttons) {
        // The picture names contain Chinese characters, so they are decoded as UTF-8; the Latin-1
        // conversion used for the two ASCII names below would garble them.
        const QString path = folder + QString::fromUtf8(c.picture);
        EXPECT_EQ(c.button->parentWidget(), bar) << c.picture;
        EXPECT_TRUE(shows(c.button->icon(), 24, path)) << c.picture;
    }

    // The construction and production entries of the type box.
    const char *kinds[] = {"MirelSchedule.png", "ProductSchedule.png"};
    for (int i = 0; i < 2; ++i) {
        const QString path = folder + QString::fromLatin1(kinds[i]);
        EXPECT_TRUE(shows(panel.m_pcbScheduleType->itemIcon(i), 22, path)) << kinds[i];
    }

    // The linked-task tables' locate entry and fold menu.
    for (Sim4DModule::ScheduleRelateTaskTableView *view : {panel.m_tvPreTask, panel.m_tvAfterTask}) {
        QAction *locate = view->menuAction(QStringLiteral("定位到任务"));
        ASSERT_NE(locate, nullptr);
        EXPECT_TRUE(shows(locate->icon(), 16, QStringLiteral(":/Res/Pic/Redo.png")));
        QAction *fold = nullptr;
        // The fold entry is recognised by its submenu together with its text, so a plain action
        // with the same caption would not be accepted.
        for (QAction *a : view->contextMenu()->actions())
            if (a->menu() && a->text() == QStringLiteral("展开至:"))
                fold = a;
        ASSERT_NE(fold, nullptr);
        EXPECT_TRUE(shows(fold->icon(), 16, QStringLiteral(":/Res/Pic/ExpandAll.png")));
    }
}

TEST_F(SchedulePlanTest, HeadersAndDatesFitTheirColumns)
{
    task(QStringLiteral("主体结构"), {{"start_date_plan", QStringLiteral("2024-03-04")},
                                   {"end_date_plan", QStringLiteral("2024-12-28")}});
    SchedulePlan panel;
    panel.resize(1920, 800);
    panel.show();
    QCoreApplication::processEvents();
    ContextMenuTableView *view = panel.m_tvSchedulePlan;
    EXPECT_EQ(testsupport::cutCaptions(*view->header()), QStringList());
    // The needed width is measured with the view's own font, so the check still holds when the
    // font differs between machines.
    const int dateWidth =
        view->fontMetrics().horizontalAdvance(QStringLiteral("2024-12-28")) + testsupport::kTextMargins;
    QAbstractItemModel *model = view->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        // Date columns are recognised by the end of their caption, 开始 or 完成, so the check does not
        // depend on column numbers.
        const bool date = caption.endsWith(QStringLiteral("开始")) || caption.endsWith(QStringLiteral("完成"));
        // Qt reports a width of 0 for a hidden column, which would fail the comparison without
        // meaning anything.
        if (date && !view->isColumnHidden(c)) {
            EXPECT_GE(view->columnWidth(c), dateWidth) << caption.toStdString();
        }
    }
}
