// The schedule schema, the current plan, the schedule helpers and the
// bills-without-model task list, in a project made from the template.
#include "Sim4DFixture.h"

#include <CommonServices.h>
#include <CurrentSchedulePlan.h>
#include <MirelProject.h>
#include <NoModelBillTasks.h>
#include <ProjectUpgrade.h>
#include <ScheduleHelpers.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QVTFilterText.h>
#include <QVT.h>
#include <QVTField.h>
#include <QVTRecordList.h>

#include <algorithm>
#include <vector>

namespace {

// QSet has no defined iteration order, so the ids are put in ascending order before being compared
// with literal lists.
QList<quint64> sorted(const QSet<quint64> &ids)
{
    QList<quint64> list = ids.values();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Each test appends rows straight into the project's tables and then calls the schedule helpers,
// which find those rows themselves. The chosen plan is shared state behind
// CurrentSchedulePlan::instance(), so tests that need a particular plan set it and the tear-down
// drops it.
class ScheduleDataTest : public Sim4DFixture
{
protected:
    void TearDown() override
    {
        // The singleton would otherwise carry the kind and category chosen by one test into the
        // next one.
        CurrentSchedulePlan::destory();
        Sim4DFixture::TearDown();
    }

    // Category 0 and empty dates are left out of the row, so those fields stay unset instead of
    // being written as 0 or empty text. The filter test relies on an unset category still matching
    // plan_customer_category_id=0.
    QVTRecord task(int type, quint64 category, const QString &start = QString(), const QString &end = QString())
    {
        QVariantMap values{{QStringLiteral("schedule_type"), type}};
        if (category)
            values.insert(QStringLiteral("plan_customer_category_id"), category);
        if (!start.isEmpty())
            values.insert(QStringLiteral("start_date_plan"), start);
        if (!end.isEmpty())
            values.insert(QStringLiteral("end_date_plan"), end);
        return appendRow(table(QStringLiteral("schedule")), values);
    }
    // Ties an element to the task by id alone; no element with that id has to exist here. This row
    // is what makes a task count as related in the date range test.
    void relate(const QVTRecord &t, quint64 edo)
    {
        appendRow(table(QStringLiteral("schedule_edo")),
                  {{QStringLiteral("schedule_id"), t.id64()}, {QStringLiteral("edo_id"), edo}, {QStringLiteral("floor_id"), 1}});
    }
    // List order and repeated ids are kept, so comparing two of these texts also checks the order
    // and how often a task occurs.
    static QString ids(const QVTRecordList &list)
    {
        QStringList out;
        for (const QVTRecord &r : list)
            out << QString::number(r.id64());
        return out.join(QLatin1Char(','));
    }
    // Expected records pass through the same formatting as the actual ones, so a case can name its
    // tasks without knowing their ids.
    static QString ids(std::initializer_list<QVTRecord> list)
    {
        QVTRecordList l = QVTRecordList::create();
        for (const QVTRecord &r : list)
            l.add(r);
        return ids(l);
    }
};

TEST_F(ScheduleDataTest, NewProjectsHoldTheWholeScheduleSchema)
{
    struct Case
    {
        const char *table;
        QStringList fields;
    };
    const std::vector<Case> cases{
        {"schedule",
         {"pre_task", "start_date_expect", "end_date_expect", "duration_plan", "duration_expect", "duration_real",
          "duration_unit", "is_milestone", "is_critical_path", "schedule_status_dict_id", "is_new", "simulation_color",
          "plan_customer_category_id", "relate_state", "relate_segment_info", "no_model_realte_number", "amount",
          "project_stakeholders_id"}},
        {"schedule_edo", {"schedule_id", "edo_id", "floor_id", "simulate_display_plan_id", "element_type_id", "edo_name", "edo_type"}},
        {"schedule_relation", {"ref_work_id", "target_work_id", "connect_type", "delay"}},
        {"plan_customer_category", {"name", "type"}},
        {"schedule_status_dict", {"name", "color"}},
        {"schedule_option", {"schedule_file_name", "import_date_type", "grand_start_time", "grand_end_time"}},
        {"schedule_filter",
         {"is_filter", "time_type", "is_filter_by_time_line", "start_date", "end_date", "work_state", "critical_path",
          "implement_unit", "segment_ids"}},
        {"schedule_calendar",
         {"one_day_rest", "one_day_work", "weekly_work", "weekly_rest", "week_rest_base", "day_start_time", "day_end_time"}},
        {"plan_segment_relation", {"schedule_id", "segment_id"}},
        {"no_model_bill", {"schedule_id", "bqitem_id", "current_quantity", "price"}},
    };
    for (const Case &c : cases) {
        const QVTTable t = table(QLatin1String(c.table));
        // A fatal check, because the next step asks this table for a record.
        ASSERT_FALSE(t.isNull()) << c.table;
        // The record only serves to look up fields by name. It must not become a row of the table,
        // since the one-record tables are expected to count exactly 1 further down.
        const QVTRecord probe = t.newRecord();
        for (const QString &f : c.fields)
            EXPECT_FALSE(probe.fieldByName(f).isNull()) << c.table << "." << f.toStdString();
    }
    // The one-record tables come with their record.
    for (const char *name : {"schedule_option", "schedule_filter", "schedule_calendar"}) {
        // The count is asserted first so that records(0) is read only when there is a row.
        ASSERT_EQ(count(QLatin1String(name)), 1) << name;
        EXPECT_NE(table(QLatin1String(name)).records(0).id64(), 0u) << name;
    }
    const QVTTable states = table(QStringLiteral("schedule_status_dict"));
    const QStringList names{QStringLiteral("未开始"), QStringLiteral("正常开始"), QStringLiteral("延迟开始"),
                            QStringLiteral("可能延迟"), QStringLiteral("正常完成"), QStringLiteral("延迟完成")};
    ASSERT_EQ(states.recordCount(), 6);
    QSet<int> colours;
    // The states have fixed ids from 1 to 6, and the name list starts at 0, so id 2 is compared
    // with names.at(1). Other code can refer to a state by its id only while this order holds.
    for (quint64 id = 1; id <= 6; ++id) {
        const QVTRecord r = states.findByID64(id);
        ASSERT_FALSE(r.isNull()) << id;
        EXPECT_EQ(r.asString(QStringLiteral("name")), names.at(int(id - 1)));
        colours.insert(r.asInteger(QStringLiteral("color")));
    }
    // Equal colours collapse in the set, so a size of 6 means that no two states share one.
    EXPECT_EQ(colours.size(), 6);
}

TEST_F(ScheduleDataTest, SavedScheduleTablesReadBackThroughSqlite)
{
    const QVTRecord t = task(0, 0, QStringLiteral("2020-03-01"), QStringLiteral("2020-03-10"));
    // The copy refers to the same row as t: values set through it are later found in the table
    // under t's id.
    QVTRecord writable = t;
    writable.setAsString(QStringLiteral("pre_task"), QStringLiteral("3FS+2 days"));
    writable.setAsInteger(QStringLiteral("simulation_color"), 0x123456);
    // The task is linked to itself, which is enough here because only the storing of the row is
    // tested.
    appendRow(table(QStringLiteral("schedule_relation")),
              {{QStringLiteral("ref_work_id"), t.id64()}, {QStringLiteral("target_work_id"), t.id64()},
               {QStringLiteral("connect_type"), 3}, {QStringLiteral("delay"), QStringLiteral("+2 days")}});
    appendRow(table(QStringLiteral("plan_segment_relation")),
              {{QStringLiteral("schedule_id"), t.id64()}, {QStringLiteral("segment_id"), 77}});
    appendRow(table(QStringLiteral("no_model_bill")), {{QStringLiteral("schedule_id"), t.id64()}, {QStringLiteral("price"), 2.5}});
    const QString descriptor = project()->filePath();
    // The sqlite3 tool reads the file on disk, so the rows have to be saved before the queries
    // run.
    ASSERT_TRUE(project()->save());

    const QString file = QFileInfo(descriptor).absolutePath() + QStringLiteral("/MirelProjectTemplate.qvt");
    // Runs the sqlite3 command-line program, which must be found on the path. A failed start or a
    // timeout is reported but does not stop the test; trimming removes the line end that follows
    // the result.
    auto sqlite = [&](const QString &statement) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {file, statement});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // A table's rows are stored under its number, not its name. The number is looked up in
    // qvt_table first, so a table numbered 12 would be counted in t12.
    auto rows = [&](const char *tableName) {
        const QString no = sqlite(QStringLiteral("select table_no from qvt_table where name = '%1'").arg(QLatin1String(tableName)));
        EXPECT_FALSE(no.isEmpty()) << tableName;
        return sqlite(QStringLiteral("select count(*) from t%1").arg(no));
    };
    struct Case
    {
        const char *table;
        const char *count;
    };
    // The first four tables hold the one row appended above, the status table its six states and
    // the option, filter and calendar tables their single record. No category was added, hence 0.
    for (const Case &c : {Case{"schedule", "1"}, Case{"schedule_relation", "1"}, Case{"plan_segment_relation", "1"},
                          Case{"no_model_bill", "1"}, Case{"schedule_status_dict", "6"}, Case{"schedule_option", "1"},
                          Case{"schedule_filter", "1"}, Case{"schedule_calendar", "1"}, Case{"plan_customer_category", "0"}})
        EXPECT_EQ(rows(c.table), QLatin1String(c.count)) << c.table;

    // Closing and reopening makes the following values come from the saved file instead of from
    // the records still in memory.
    ASSERT_TRUE(project()->close());
    ASSERT_TRUE(MirelProject::openLocal(descriptor)) << MirelProject::lastError().toStdString();
    const QVTRecord back = table(QStringLiteral("schedule")).findByID64(t.id64());
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.asString(QStringLiteral("pre_task")), QStringLiteral("3FS+2 days"));
    EXPECT_EQ(back.asInteger(QStringLiteral("simulation_color")), 0x123456);
    EXPECT_EQ(table(QStringLiteral("schedule_relation")).records(0).asString(QStringLiteral("delay")), QStringLiteral("+2 days"));
}

TEST_F(ScheduleDataTest, UpgradeGivesOlderProjectsTheScheduleTablesAndSixStates)
{
    const QString descriptor = project()->filePath();
    {
        // The project as the previous version left it.
        QVTModel m = model();
        // The stored version has to be lowered, since the upgrade is to treat the project as an
        // older one after reopening.
        m.findTable(QStringLiteral("DB"), QStringLiteral("mirel_project")).records(0).setAsString(QStringLiteral("version"), QStringLiteral("1045"));
        QVTTable states = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule_status_dict"));
        // The rows are collected first and removed in one go. Removing them inside the index loop
        // would move later rows into places already passed.
        QVTRecordList extra = QVTRecordList::create();
        for (int i = 0; i < states.recordCount(); ++i) {
            // States 4 to 6 go and 1 to 3 stay, so the upgrade has both rows to add and rows to
            // keep.
            if (states.records(i).id64() > 3)
                extra.add(states.records(i));
        }
        m.batchRemoveRecord(extra);
        // A kept state gets another name, which shows whether the upgrade also rewrites existing
        // rows and not just adds the missing ones.
        states.findByID64(2).setAsString(QStringLiteral("name"), QStringLiteral("进行中"));
        // The tables are taken out between the two mode switches, and the mode is back at 2 before
        // the project is saved.
        m.setMode(0);
        QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
        for (const char *name : {"schedule_relation", "schedule_filter", "no_model_bill"})
            tables.remove(tables.find(QLatin1String(name)));
        m.setMode(2);
        ASSERT_TRUE(project()->save());
        // The block ends with the close, so the model, table and record handles taken from this
        // project are gone before it is opened again.
        ASSERT_TRUE(project()->close());
    }
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    ASSERT_TRUE(ProjectUpgrade::instance()->upgrade()) << ProjectUpgrade::instance()->errorText().toStdString();
    for (const char *name : {"schedule_relation", "schedule_filter", "no_model_bill"})
        EXPECT_FALSE(table(QLatin1String(name)).isNull()) << name;
    // The recreated table must come with its single record, as in a new project.
    EXPECT_EQ(count(QStringLiteral("schedule_filter")), 1);
    // Three states were kept and three added. A count of 9 would mean that all six had been
    // appended to the ones already there.
    EXPECT_EQ(count(QStringLiteral("schedule_status_dict")), 6);
    EXPECT_EQ(table(QStringLiteral("schedule_status_dict")).findByID64(2).asString(QStringLiteral("name")),
              QStringLiteral("正常开始"));
}

TEST_F(ScheduleDataTest, FilterTextFollowsTheChosenPlanAndSelectsItsTasks)
{
    // One task for each selection: a type 0 task, two type 1 tasks with different categories and
    // one type 1 task without a category.
    const QVTRecord construction = task(0, 0);
    const QVTRecord plan123 = task(1, 123);
    const QVTRecord plan5 = task(1, 5);
    const QVTRecord planNone = task(1, 0);
    struct Case
    {
        int kind;
        quint64 category;
        QString text;
        QString selected;
    };
    // Kind -1 selects everything and kind 0 ignores the category, even when it is 123. Kind 1
    // always includes the category, so 0 selects only tasks without one and not all type 1 tasks.
    // The texts are compared character by character, including the uneven spacing in
    // "schedule_type= 0".
    const std::vector<Case> cases{
        {-1, 0, QStringLiteral("true"), ids({construction, plan123, plan5, planNone})},
        {0, 123, QStringLiteral("schedule_type= 0"), ids({construction})},
        {1, 0, QStringLiteral("((schedule_type=1) and (plan_customer_category_id=0))"), ids({planNone})},
        {1, 123, QStringLiteral("((schedule_type=1) and (plan_customer_category_id=123))"), ids({plan123})},
    };
    EXPECT_EQ(CurrentSchedulePlan::instance()->kind(), -1);
    for (const Case &c : cases) {
        CurrentSchedulePlan *plan = CurrentSchedulePlan::instance();
        plan->setKind(c.kind);
        plan->setCategoryId(c.category);
        EXPECT_EQ(plan->filterText(), c.text);
        EXPECT_EQ(CommonServices::planFilterText(), c.text);
        // The text is also run as a filter, which proves that the table understands it and that it
        // picks the intended rows.
        EXPECT_EQ(ids(table(QStringLiteral("schedule")).createRecordList(plan->filterText())), c.selected) << c.text.toStdString();
    }
    // The last case left kind 1 and category 123 behind. After the instance is destroyed, the next
    // instance() call starts without a choice and so filters with "true".
    CurrentSchedulePlan::destory();
    EXPECT_EQ(CurrentSchedulePlan::instance()->filterText(), QStringLiteral("true"));
}

TEST_F(ScheduleDataTest, IdSetsAndPointsAsText)
{
    // The viewer row is only a carrier: the id list is read from a text field of a record.
    QVTRecord viewer = appendRow(table(QStringLiteral("simulate_viewer")), {});
    struct IdCase
    {
        QString text;
        QList<quint64> ids;
    };
    // The text is split at commas and a piece that is no number counts as 0, so "12,,7" gives 0, 7
    // and 12. Empty text is one empty piece and therefore gives {0}, not an empty set. The last
    // case holds the largest unsigned 64-bit value, which a signed conversion would lose.
    for (const IdCase &c : {IdCase{QString(), {0}}, IdCase{QStringLiteral("12,,7"), {0, 7, 12}},
                            IdCase{QStringLiteral("5"), {5}}, IdCase{QStringLiteral("3,x,18446744073709551615"), {0, 3, 18446744073709551615ull}}}) {
        viewer.setAsString(QStringLiteral("floor_id_list"), c.text);
        EXPECT_EQ(sorted(idSetFromField(viewer, QStringLiteral("floor_id_list"))), c.ids) << c.text.toStdString();
    }
    // An empty set is written as empty text, which reads back as {0}; the round trip below
    // therefore uses a set with members.
    EXPECT_EQ(idSetToText({}), QString());
    EXPECT_EQ(idSetToText({42}), QStringLiteral("42"));
    const QSet<quint64> many{1, 20, 300};
    // The order of ids in the text follows the set and is not fixed, so the result is compared as
    // a set.
    viewer.setAsString(QStringLiteral("floor_id_list"), idSetToText(many));
    EXPECT_EQ(idSetFromField(viewer, QStringLiteral("floor_id_list")), many);

    // Coordinates keep six significant digits: 123.456789 becomes 123.457.
    EXPECT_EQ(pointToText(QPointF(123.456789, 2)), QStringLiteral("123.457,2"));
    EXPECT_EQ(pointToText(QPointF(1.5, 20)), QStringLiteral("1.5,20"));
    struct PointCase
    {
        QString text;
        QPointF point;
    };
    // The text must have exactly two parts, otherwise the point is (0, 0), as for "7" and "3,4,5".
    // With two parts each is converted on its own, so "a,2" loses only its x.
    for (const PointCase &c : {PointCase{QStringLiteral("1.5,20"), {1.5, 20}}, PointCase{QStringLiteral("3,4,5"), {0, 0}},
                               PointCase{QStringLiteral("7"), {0, 0}}, PointCase{QStringLiteral(","), {0, 0}},
                               PointCase{QStringLiteral("a,2"), {0, 2}}})
        EXPECT_EQ(pointFromText(c.text), c.point) << c.text.toStdString();
}

TEST_F(ScheduleDataTest, TaskColoursStayInRangeAndVary)
{
    QSet<int> reds, greens, blues;
    // If a component were drawn evenly from 256 values, 400 draws would give about 200 different
    // ones, so the limit of 100 below leaves ample room for chance.
    for (int i = 0; i < 400; ++i) {
        // The top byte is set, which makes the colour negative as an int. The unsigned cast keeps
        // the shift by 24 from filling in sign bits.
        const quint32 c = quint32(randomTaskColor());
        EXPECT_EQ(c >> 24, 0xFFu);
        reds.insert(int((c >> 16) & 0xFF));
        greens.insert(int((c >> 8) & 0xFF));
        blues.insert(int(c & 0xFF));
    }
    // Each component spreads over its range (a fixed or clipped component
    // would not).
    for (const QSet<int> *s : {&reds, &greens, &blues}) {
        EXPECT_GT(s->size(), 100);
        EXPECT_GT(*std::max_element(s->begin(), s->end()), 200);
        EXPECT_LT(*std::min_element(s->begin(), s->end()), 55);
    }
}

TEST_F(ScheduleDataTest, PasteRgbBlockWritesOnlyRowsInsideTheImage)
{
    struct Case
    {
        int x, y, w, h;
        // Image rows and the first column the block lands on; -1 none.
        QList<int> rows;
        int column;
    };
    // The y position counts from the bottom: in an image 10 high, y = 3 puts the first block row
    // on image row 10 - 3 = 7. A block that starts inside but reaches too far is moved to 10 - 2 -
    // 1 = 7, which gives column 7 for x = 9 and rows 3 and 4 for y = 9.
    const std::vector<Case> cases{
        {2, 3, 2, 2, {7, 8}, 2},
        {2, 2, 2, 2, {8, 9}, 2},
        {2, 1, 2, 2, {9}, 2},       // one row would be past the image
        {2, 0, 2, 2, {}, 2},        // both would be
        {9, 3, 2, 2, {7, 8}, 7},    // shifted left to fit
        {10, 3, 2, 2, {}, -1},      // beyond the width
        {2, 10, 2, 2, {}, -1},      // beyond the height
        {2, 9, 2, 2, {3, 4}, 2},    // shifted down to fit
        {0, 0, 11, 2, {}, -1},      // wider than the image
    };
    for (const Case &c : cases) {
        QImage image(10, 10, QImage::Format_RGB888);
        image.fill(Qt::black);
        // The block is tightly packed at w * 3 bytes a row, while QImage pads its rows to a
        // multiple of four bytes: 30 bytes of pixels take 32. The two layouts cannot be copied as
        // one run.
        std::vector<uchar> block(size_t(c.w * c.h * 3));
        for (int r = 0; r < c.h; ++r)
            for (int i = 0; i < c.w * 3; ++i)
                block[size_t(r * c.w * 3 + i)] = uchar(10 + r);
        pasteRgbBlock(image, block.data(), c.x, c.y, c.w, c.h);
        QList<int> painted;
        int column = -1;
        for (int row = 0; row < 10; ++row) {
            for (int col = 0; col < 10; ++col) {
                if (image.pixelColor(col, row) != QColor(Qt::black)) {
                    if (!painted.contains(row))
                        painted << row;
                    if (column < 0 || col < column)
                        column = col;
                }
            }
        }
        EXPECT_EQ(painted, c.rows) << c.x << "," << c.y;
        // A case may name a column and still paint nothing, as with y = 0, so the column is
        // compared only when rows are expected.
        if (!c.rows.isEmpty()) {
            EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        }
    }
}

TEST_F(ScheduleDataTest, RelatedDateRangeAndBillTasks)
{
    // With kind 0 the type 1 task below lies outside the current plan.
    CurrentSchedulePlan::instance()->setKind(0);
    const QVTRecord a = task(0, 0, QStringLiteral("2020-03-05"), QStringLiteral("2020-03-10"));
    // The start has a time of day, yet midnight is expected in the result. The real end on 12
    // March must win over the planned end on 8 March.
    QVTRecord b = task(0, 0, QStringLiteral("2020-03-02T08:00:00"), QStringLiteral("2020-03-08"));
    b.setAsString(QStringLiteral("end_date_real"), QStringLiteral("2020-03-12"));
    // Related but without dates, so it must not affect the range.
    const QVTRecord empty = task(0, 0);
    // Its dates are wider than all the others, but it has neither a relation nor a bill, so any
    // use of it would show at once.
    const QVTRecord unrelated = task(0, 0, QStringLiteral("2019-01-01"), QStringLiteral("2021-01-01"));
    const QVTRecord otherPlan = task(1, 9, QStringLiteral("2020-02-20"), QStringLiteral("2020-03-01"));
    relate(a, 1);
    relate(b, 2);
    relate(empty, 3);

    QVTTable bills = table(QStringLiteral("no_model_bill"));
    appendRow(bills, {{QStringLiteral("schedule_id"), otherPlan.id64()}});
    // No task has this id, so the bill is expected to add nothing to the list.
    appendRow(bills, {{QStringLiteral("schedule_id"), 999999}});
    // A second bill of the same task: the list has one entry per bill, so the task appears twice.
    appendRow(bills, {{QStringLiteral("schedule_id"), otherPlan.id64()}});
    QVTRecordList billTasks = QVTRecordList::create();
    EXPECT_EQ(ids(noModelBillTasks(billTasks)), ids({otherPlan, otherPlan}));

    struct Case
    {
        int flag;
        QDateTime start, end;
        QDateTime wantStart, wantEnd;
    };
    const QDateTime nil;
    const auto day = [](int m, int d) { return QDateTime(QDate(2020, m, d), QTime(0, 0)); };
    // Flag 1 also takes in tasks that have bills, even from another plan, which moves the start to
    // 20 February. The third case passes a range that may only grow: the start goes back from 4 to
    // 2 March, while the end stays at 20 March because 12 March is earlier.
    const std::vector<Case> cases{
        {0, nil, nil, day(3, 2), day(3, 12)},
        {1, nil, nil, day(2, 20), day(3, 12)},
        {0, day(3, 4), day(3, 20), day(3, 2), day(3, 20)},
    };
    for (const Case &c : cases) {
        // Both dates are passed in and changed in place, so each case works on copies.
        QDateTime start = c.start, end = c.end;
        relatedScheduleDateRange(start, end, c.flag);
        EXPECT_EQ(start, c.wantStart) << c.flag;
        EXPECT_EQ(end, c.wantEnd) << c.flag;
    }
    // Nothing qualifies: both stay as passed.
    CurrentSchedulePlan::instance()->setKind(1);
    // No task has category 4, and with flag 0 the task with bills does not count either.
    CurrentSchedulePlan::instance()->setCategoryId(4);
    QDateTime start, end;
    relatedScheduleDateRange(start, end, 0);
    EXPECT_TRUE(start.isNull());
    EXPECT_TRUE(end.isNull());
}
