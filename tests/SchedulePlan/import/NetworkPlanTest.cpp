// The network-plan import: the job reader, the writer in both modes, the
// options and the server's absence.
#include "ImportFixture.h"

#include <ChooseTimeColumnDlgEx.h>
#include <KRVException.h>
#include <OstivaImporter.h>
#include <QVTRecordList.h>

#include <QCheckBox>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

using JobRows = OstivaImporter::JobRows;

// A text without an offset is read in the local zone, so the seconds depend on the zone the tests
// run in. In Asia/Shanghai, "2024-03-01T00:00:00" is 1709222400, eight hours before midnight UTC.
quint32 local(const char *iso)
{
    return quint32(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch());
}

// The array is wrapped in an object because parseJobs() refuses a bare array at the top.
QString jobsJson(const QJsonArray &jobs, const char *member = "AllJobs")
{
    QJsonObject root;
    root.insert(QLatin1String(member), jobs);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// The default job covers two days. Its stop is the midnight after the last day, so
// 2024-03-03T00:00:00 means that 2 March is the last day worked.
QJsonObject job(int id, const QString &name, QVariantMap more = {})
{
    // QJsonValue has no constructor for unsigned integers, so the seconds go in as double, which
    // holds every quint32 exactly.
    QJsonObject o{{"id", id}, {"name", name}, {"plan_start_time", double(local("2024-03-01T00:00:00"))},
                  {"plan_stop_time", double(local("2024-03-03T00:00:00"))}};
    // Inserted last, so an entry replaces a default of the same key, for instance a
    // plan_start_time of 0.
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return o;
}

// For comparisons that must not depend on table order, since an update keeps old rows and adds new
// ones.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Predecessor texts by job id as parseJobs() leaves them, which means already turned from row
// numbers into ids.
QMap<int, QString> resolved(const JobRows &rows)
{
    QMap<int, QString> out;
    for (const auto &r : rows)
        out.insert(r.id, r.predecessors);
    return out;
}

} // namespace

// Most tests here go through writeJobs(), which hands the texts and options straight to the
// importer and so needs neither server nor dialog. Tests of the whole import register a server and
// answer the dialog instead.
class NetworkPlanTest : public ImportFixture
{
protected:
    // Runs the writer on the texts as an import of the given mode would.
    bool writeJobs(OstivaImporter &importer, const QJsonArray &jobs, bool update, int dateKind = 2, bool keepReal = true)
    {
        // The model and both tables have to be set before writeSchedule(), which works on them.
        importer.setModel(model());
        importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        importer.jobText = jobsJson(jobs);
        // Holidays are Julian day numbers whose fraction is dropped: 2460371.6 is 2024-03-01 and
        // 2460372 is 2024-03-02.
        importer.holidayText = QStringLiteral("{\"AllVaction\":[2460371.6, 2460372]}");
        importer.updateMode = update ? 1 : 0;
        importer.dateKind = dateKind;
        importer.keepRealDates = keepReal;
        return importer.writeSchedule(QStringLiteral("plan.xpet"), false);
    }
    // The links as "predecessor>successor type delay" by task name.
    QStringList links()
    {
        QStringList out;
        const QVTTable rel = table(QStringLiteral("schedule_relation"));
        const QVTTable s = table(QStringLiteral("schedule"));
        for (int i = 0; i < rel.recordCount(); ++i) {
            const QVTRecord r = rel.records(i);
            // Type and delay are joined without a space: type 1 with a delay of "+2" reads "1+2",
            // and with no delay just "1".
            out << s.findByID64(r.asUInt64(QStringLiteral("ref_work_id"))).asString(QStringLiteral("name")) + QLatin1Char('>')
                       + s.findByID64(r.asUInt64(QStringLiteral("target_work_id"))).asString(QStringLiteral("name"))
                       + QLatin1Char(' ') + r.asString(QStringLiteral("connect_type")) + r.asString(QStringLiteral("delay"));
        }
        // Sorted, so the expected lists do not depend on the order in which links were written.
        out.sort();
        return out;
    }
    QString parentName(const QString &name)
    {
        return table(QStringLiteral("schedule")).findByID64(byName(name).asUInt64(QStringLiteral("parent_id"))).asString(QStringLiteral("name"));
    }
};

// Follows dependencies through both steps: parseJobs() resolves them to job ids, then
// taskFromJobRow() makes the links and the text shown for the task. The same map is passed to each
// parse, and a successful one replaces its contents.
TEST_F(NetworkPlanTest, JobArraysRowNumbersAndDependsEntries)
{
    JobRows rows;
    // "tasks" serves when "AllJobs" is empty; positions give the row numbers; row 0 drops the job.
    QJsonArray tasks{job(10, "a"), job(20, "b", {{"draw_order", 0}, {"level", 1}}), job(30, "c")};
    QJsonObject root{{"AllJobs", QJsonArray()}, {"tasks", tasks}};
    ASSERT_TRUE(OstivaImporter::parseJobs(QString::fromUtf8(QJsonDocument(root).toJson()), rows));
    EXPECT_EQ(rows.keys(), (QList<int>{10, 30}));
    // Job 20 is dropped for its row number 0 but still takes up a position, so job 30 keeps row 3
    // and does not move up to 2.
    EXPECT_EQ(rows[10].row, 1);
    EXPECT_EQ(rows[30].row, 3);

    // Depends entries by row number: FS, lags with either sign; other link types dropped.
    QJsonArray jobs{job(10, "r1"), job(20, "r2"), job(30, "r3"),
                    job(40, "r4", {{"depends", "3,3fs,3FS+2,3+2,3SS,3FF+1,3FS-1,,9"}})};
    ASSERT_TRUE(OstivaImporter::parseJobs(jobsJson(jobs), rows));
    // Row 3 is job 30. Of the nine entries five remain: "3", "3fs", "3FS+2", "3+2" and "3FS-1". An
    // entry without a type counts as FS and case is ignored; SS, FF, the empty entry and row 9,
    // which does not exist, fall away. Repeated predecessors are not merged.
    EXPECT_EQ(resolved(rows)[40], QStringLiteral("30,30,30+2,30+2,30-1"));
    QVector<ImportLink> links;
    const ImportTask t = OstivaImporter::taskFromJobRow(rows[40], rows, links);
    EXPECT_EQ(t.preTask, QStringLiteral("3,3fs,3FS+2,3+2,3SS,3FF+1,3FS-1,,9")); // the text as given
    ASSERT_EQ(links.size(), 5);
    QStringList delays;
    for (const ImportLink &l : links) {
        EXPECT_EQ(l.predecessorId, 30u);
        EXPECT_EQ(l.successorId, 40u);
        // The same type for all five, since finish-to-start is the only one let through.
        EXPECT_EQ(l.connectType, 1);
        delays << l.delay;
    }
    EXPECT_EQ(delays, (QStringList{"", "", "+2", "+2", "-1"}));

    // Front jobs: ids of recorded jobs only; the task's text is their row numbers.
    QJsonArray front{job(5, "five", {{"draw_order", 7}}), job(6, "six", {{"front_jobs", QJsonArray{5, 99}}})};
    ASSERT_TRUE(OstivaImporter::parseJobs(jobsJson(front), rows));
    // Job 99 is not in the plan and is left out. The stored predecessor is the id 5, whereas the
    // task's text below shows 7, the row that draw_order gave to that job.
    EXPECT_EQ(rows[6].predecessors, QStringLiteral("5"));
    // Emptied so that the count below covers this task's links only.
    links.clear();
    EXPECT_EQ(OstivaImporter::taskFromJobRow(rows[6], rows, links).preTask, QStringLiteral("7"));
    EXPECT_EQ(links.size(), 1);

    // Broken text and a bare array are refused. An object without either job array is a valid plan
    // with no jobs, and the caller has to tell the two apart by the return value.
    EXPECT_FALSE(OstivaImporter::parseJobs(QStringLiteral("{not json"), rows));
    EXPECT_FALSE(OstivaImporter::parseJobs(QStringLiteral("[1,2]"), rows));
    EXPECT_TRUE(OstivaImporter::parseJobs(QStringLiteral("{}"), rows));
    EXPECT_TRUE(rows.isEmpty());
}

// The parent is the latest earlier job one level up. In the second case job 1 has level 2 with
// nothing above it and gets none, job 3 goes under job 2, and jobs 4 and 5 both go under job 3.
TEST_F(NetworkPlanTest, ParentsFromLevels)
{
    struct Case { QList<int> levels; QList<int> parents; };
    const Case cases[] = {
        {{1, 2, 3, 2}, {0, 1, 2, 1}},
        {{2, 1, 2, 3, 3}, {0, 0, 2, 3, 3}}, // the first job of a lower level has none
        {{1, -1, 2}, {0, 0, 1}},            // level -1 takes no part
    };
    for (const Case &c : cases) {
        QJsonArray jobs;
        // Ids run from 1 in list order, so the map, which is walked by id, returns the parents in
        // the order of the levels.
        for (int i = 0; i < c.levels.size(); ++i)
            jobs.append(job(i + 1, QStringLiteral("j%1").arg(i + 1), {{"level", c.levels[i]}}));
        JobRows rows;
        ASSERT_TRUE(OstivaImporter::parseJobs(jobsJson(jobs), rows));
        QList<int> parents;
        for (const auto &r : rows)
            parents << (r.hasParent ? r.parentId : 0);
        EXPECT_EQ(parents, c.parents) << c.levels.size();
    }
}

// Covers one job with every date and flag, one without dates and one with computed dates, each
// read by taskFromJobRow().
TEST_F(NetworkPlanTest, DatesDurationsAndFlags)
{
    // The job type is accepted as the number 3 and as the text "3". The third job keeps the
    // default plan dates in March, so the April dates can only come from the computed ones.
    const QJsonArray jobs{
        job(1, "", {{"job_type", 3}, {"is_keywork", 1}, {"real_start_time", double(local("2024-03-01T00:00:00"))},
                    {"real_stop_time", double(local("2024-03-03T00:00:00"))}}),
        QJsonObject{{"id", 2}, {"name", "no dates"}, {"job_type", "3"}},
        job(3, "compute wins", {{"compute_start_time", double(local("2024-04-01T00:00:00"))},
                                {"compute_stop_time", double(local("2024-04-02T00:00:00"))}}),
    };
    JobRows rows;
    ASSERT_TRUE(OstivaImporter::parseJobs(jobsJson(jobs), rows));
    QVector<ImportLink> links;
    const ImportTask a = OstivaImporter::taskFromJobRow(rows[1], rows, links);
    EXPECT_EQ(a.name, QStringLiteral("未命名"));
    EXPECT_TRUE(a.isMilestone);
    EXPECT_TRUE(a.isCritical);
    EXPECT_EQ(a.planStart, QStringLiteral("2024-03-01T00:00:00"));
    // The plan stops at 2024-03-03T00:00:00, the first moment no longer worked, so the end shown
    // is the day before. 1 and 2 March then count as two days.
    EXPECT_EQ(a.planEnd, QStringLiteral("2024-03-02T00:00:00"));
    EXPECT_EQ(a.planDuration, QStringLiteral("2")); // plan start to plan end, both days counted
    EXPECT_EQ(a.realStart, QStringLiteral("2024-03-01T00:00:00"));
    EXPECT_EQ(a.realEnd, QStringLiteral("2024-03-02T00:00:00"));
    EXPECT_EQ(a.realDuration, QStringLiteral("2"));
    // The real end falls on the planned end, which is status 5.
    EXPECT_EQ(a.statusId, 5);
    EXPECT_EQ(a.durationUnit, QStringLiteral("d"));
    const ImportTask b = OstivaImporter::taskFromJobRow(rows[2], rows, links);
    EXPECT_TRUE(b.isMilestone);
    EXPECT_EQ(b.planStart, QStringLiteral("1970-01-01T08:00:00")); // seconds 0 in Asia/Shanghai
    // Missing dates are handled differently: a plan date falls back to second 0, a real date stays
    // empty and so gives no duration. Reading a missing real date as 0 would make the task look
    // started.
    EXPECT_TRUE(b.realStart.isEmpty());
    EXPECT_TRUE(b.realDuration.isEmpty());
    EXPECT_EQ(b.statusId, 1);
    const ImportTask c = OstivaImporter::taskFromJobRow(rows[3], rows, links);
    EXPECT_EQ(c.planStart, QStringLiteral("2024-04-01T00:00:00"));
    // From 1 April to the midnight of 2 April is a single day.
    EXPECT_EQ(c.planDuration, QStringLiteral("1"));

    // The fraction is cut and not rounded: 2460371.9 is still 1 March.
    EXPECT_EQ(OstivaImporter::readHolidays(QStringLiteral("{\"AllVaction\":[2460371.9, 2460372]}")),
              QStringLiteral("2024-03-01;2024-03-02"));
    // An empty or broken holiday text gives no holidays and is not reported as an error here.
    EXPECT_TRUE(OstivaImporter::readHolidays(QString()).isEmpty());
    EXPECT_TRUE(OstivaImporter::readHolidays(QStringLiteral("{oops")).isEmpty());
}

TEST_F(NetworkPlanTest, OverwriteWritesTasksLinksTreeAndCalendar)
{
    // A task of another schedule type in the same table; an overwrite may clear only type 0.
    const QVTRecord other = appendRow(table(QStringLiteral("schedule")), {{"schedule_type", 1}, {"name", "production"}});
    task(QStringLiteral("old"));
    OstivaImporter importer;
    const QJsonArray jobs{job(1, "floor", {{"level", 1}}), job(2, "slab", {{"level", 2}}),
                          job(3, "walls", {{"level", 2}, {"front_jobs", QJsonArray{2}}}),
                          job(-4, "no id"), job(3, "walls again", {{"level", 2}, {"front_jobs", QJsonArray{2}}})};
    ASSERT_TRUE(writeJobs(importer, jobs, false));
    // Rows come from the position in the list. The job with id -4 is skipped but still counted,
    // and the second job with id 3 replaces the first, so its name and its position 5 are the ones
    // written.
    EXPECT_EQ(column(QStringLiteral("gantt_row")), (QStringList{"floor=1", "slab=2", "walls again=5"}));
    EXPECT_EQ(parentName(QStringLiteral("slab")), QStringLiteral("floor"));
    EXPECT_EQ(parentName(QStringLiteral("walls again")), QStringLiteral("floor"));
    EXPECT_EQ(links(), (QStringList{"slab>walls again 1"}));
    EXPECT_EQ(column(QStringLiteral("unique_id")), (QStringList{"floor=1", "slab=2", "walls again=3"}));
    // The mark stays empty after an overwrite, where every task is new and marking them would tell
    // the user nothing.
    EXPECT_EQ(column(QStringLiteral("is_new")), (QStringList{"floor=", "slab=", "walls again="}));
    EXPECT_FALSE(byName(QStringLiteral("production")).isNull()); // other schedule types stay
    EXPECT_EQ(other.asString(QStringLiteral("name")), QStringLiteral("production"));
    const QVTRecord calendar = table(QStringLiteral("schedule_calendar")).records(0);
    EXPECT_EQ(calendar.asString(QStringLiteral("one_day_rest")), QStringLiteral("2024-03-01;2024-03-02"));
    // Times of day are stored as fractions of a day: 8:00 is 8/24 and 17:00 is 17/24. They are
    // compared with a tolerance because neither has an exact binary form.
    EXPECT_NEAR(calendar.asFloat(QStringLiteral("day_start_time")), 8.0 / 24.0, 1e-9);
    EXPECT_NEAR(calendar.asFloat(QStringLiteral("day_end_time")), 17.0 / 24.0, 1e-9);
}

// Four imports run over the same tables, each starting from what the one before left behind. A new
// importer is used each time, so whatever carries over must come from the tables.
TEST_F(NetworkPlanTest, UpdateKeepsMatchedTasksAndMarksNewOnes)
{
    OstivaImporter first;
    const QJsonArray jobs{job(1, "floor", {{"level", 1}}), job(2, "slab", {{"level", 2}}),
                          job(3, "walls", {{"level", 2}, {"front_jobs", QJsonArray{2}}}), job(4, "roof", {{"level", 1}})};
    ASSERT_TRUE(writeJobs(first, jobs, false));
    QVTRecord slab = byName(QStringLiteral("slab"));
    // The record id is kept because other tables refer to a task by it; an update that made a new
    // row would cut those references.
    const quint64 slabId = slab.id64();
    const int slabColour = slab.asInteger(QStringLiteral("simulation_color"));
    // One attached row for a task that stays and, below, one for a task that disappears: the first
    // has to survive the update, the second has to go with its task.
    appendRow(table(QStringLiteral("schedule_edo")), {{"schedule_id", slabId}, {"edo_id", 77}, {"floor_id", 1}});
    const QVTRecord roof = byName(QStringLiteral("roof"));
    appendRow(table(QStringLiteral("schedule_edo")), {{"schedule_id", roof.id64()}, {"edo_id", 78}, {"floor_id", 1}});
    appendRow(table(QStringLiteral("no_model_bill")), {{"schedule_id", roof.id64()}});
    // Set by hand and absent from the plan, so it shows whether an import touches the real dates.
    slab.setAsString(QStringLiteral("start_date_real"), QStringLiteral("2024-03-01T00:00:00"));

    // Renamed slab, walls under a new parent, roof gone, a new column job under floor.
    const QJsonArray again{job(1, "floor", {{"level", 1}}), job(2, "slab 2", {{"level", 2}, {"plan_start_time", 0}}),
                           job(5, "column", {{"level", 2}, {"front_jobs", QJsonArray{2}}}),
                           job(3, "walls", {{"level", 3}, {"front_jobs", QJsonArray{5}}})};
    OstivaImporter second;
    ASSERT_TRUE(writeJobs(second, again, true, /*dateKind*/ 0, /*keepReal*/ false));
    const QVTRecord slab2 = byName(QStringLiteral("slab 2"));
    // The row is matched by the job id stored in unique_id, not by name, so the renamed task keeps
    // its record and its colour.
    EXPECT_EQ(slab2.id64(), slabId);
    EXPECT_EQ(slab2.asInteger(QStringLiteral("simulation_color")), slabColour);
    EXPECT_EQ(slab2.asString(QStringLiteral("start_date_plan")), QStringLiteral("2024-03-01T00:00:00")); // kind 0: dates stay
    EXPECT_EQ(slab2.asString(QStringLiteral("start_date_real")), QStringLiteral("2024-03-01T00:00:00"));
    // Only the task that had no counterpart is marked; matched tasks stay unmarked even when
    // renamed or moved.
    EXPECT_EQ(sorted(column(QStringLiteral("is_new"))), (QStringList{"column=1", "floor=", "slab 2=", "walls="}));
    EXPECT_EQ(parentName(QStringLiteral("column")), QStringLiteral("floor"));
    EXPECT_EQ(parentName(QStringLiteral("walls")), QStringLiteral("column"));
    EXPECT_TRUE(byName(QStringLiteral("roof")).isNull());
    // Links are taken from the new plan: the old one from slab to walls is gone, although both
    // tasks are still there.
    EXPECT_EQ(links(), (QStringList{"column>walls 1", "slab 2>column 1"}));
    // Rows outside the schedule table are keyed by their own record id, which is why the expected
    // text is built from the row that is left.
    EXPECT_EQ(column(QStringLiteral("edo_id"), QStringLiteral("schedule_edo"), QString()),
              (QStringList{QStringLiteral("%1=77").arg(table(QStringLiteral("schedule_edo")).records(0).id64())}));
    EXPECT_EQ(count(QStringLiteral("no_model_bill")), 0);

    // Plan dates taken with kind 2; real dates with keep-real.
    OstivaImporter third;
    ASSERT_TRUE(writeJobs(third, again, true, 2, true));
    EXPECT_EQ(byName(QStringLiteral("slab 2")).asString(QStringLiteral("start_date_plan")), QStringLiteral("1970-01-01T08:00:00"));
    // With keepReal set, the real dates come from the plan. It has none for this job, so the value
    // set by hand is cleared; with false above, it was left alone.
    EXPECT_TRUE(byName(QStringLiteral("slab 2")).asString(QStringLiteral("start_date_real")).isEmpty());
    EXPECT_EQ(byName(QStringLiteral("slab 2")).id64(), slabId);

    // Overwrite after an update: every task new again, none marked.
    OstivaImporter fourth;
    ASSERT_TRUE(writeJobs(fourth, again, false));
    // An overwrite does not match by job id: the same job gets a new record, and the rows attached
    // to the old one are removed.
    EXPECT_NE(byName(QStringLiteral("slab 2")).id64(), slabId);
    EXPECT_EQ(sorted(column(QStringLiteral("is_new"))), (QStringList{"column=", "floor=", "slab 2=", "walls="}));
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 0);
}

// The text has to be parsed before the first deletion. Otherwise a damaged plan would cost the
// user the existing tasks, links and calendar.
TEST_F(NetworkPlanTest, UnreadableJobTextWritesNothing)
{
    task(QStringLiteral("kept"));
    const QVTRecord a = task(QStringLiteral("a"));
    const QVTRecord b = task(QStringLiteral("b"));
    // Gives the relation table a row, so that the count after the failed import has something to
    // lose.
    appendRow(table(QStringLiteral("schedule_relation")), {{"ref_work_id", a.id64()}, {"target_work_id", b.id64()}, {"connect_type", 1}});
    QVTRecord calendar = table(QStringLiteral("schedule_calendar")).records(0);
    calendar.setAsString(QStringLiteral("one_day_rest"), QStringLiteral("2024-01-01"));
    OstivaImporter importer;
    importer.setModel(model());
    importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
    importer.jobText = QStringLiteral("{\"AllJobs\": [");
    // This text is readable by itself, so an unchanged calendar proves that the broken job text
    // stops the holidays from being written as well.
    importer.holidayText = QStringLiteral("{\"AllVaction\":[2460371]}");
    ModalAnswers answers;
    EXPECT_FALSE(importer.writeSchedule(QStringLiteral("p.xpet"), false));
    EXPECT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(column(QStringLiteral("name")), (QStringList{"kept=kept", "a=a", "b=b"}));
    EXPECT_EQ(count(QStringLiteral("schedule_relation")), 1);
    EXPECT_EQ(calendar.asString(QStringLiteral("one_day_rest")), QStringLiteral("2024-01-01"));
    // A text that parses and holds no job empties the construction schedule.
    importer.jobText = QStringLiteral("{\"AllJobs\": []}");
    EXPECT_TRUE(importer.writeSchedule(QStringLiteral("p.xpet"), false));
    // An empty plan is a valid one, and an overwrite with it removes the old tasks together with
    // their links.
    EXPECT_EQ(count(QStringLiteral("schedule"), QStringLiteral("schedule_type=0")), 0);
    EXPECT_EQ(count(QStringLiteral("schedule_relation")), 0);
}

// No server is registered here, and TearDown() has withdrawn that of any earlier test.
TEST_F(NetworkPlanTest, WithoutTheServerTheInstallPromptShows)
{
    task(QStringLiteral("kept"));
    OstivaImporter importer;
    importer.setModel(model());
    importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
    ModalAnswers answers;
    EXPECT_FALSE(importer.import(QStringLiteral("plan.xpet")));
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("请检测是否安装了Tessik·Ravuno网络计划，或关闭杀毒软件以管理员身份尝试重新安装!")});
    EXPECT_FALSE(importer.syncWithSource());
    EXPECT_FALSE(importer.writeBackRealDates());
    // One prompt from each of the three entry points: import, synchronising and writing back.
    EXPECT_EQ(answers.texts.size(), 3);
    EXPECT_EQ(column(QStringLiteral("name")), QStringList{"kept=kept"});
    // The file name is recorded only for a plan that was imported, so a failed attempt leaves it
    // empty.
    EXPECT_TRUE(storedFileName().isEmpty());
}

// Update needs both existing tasks and a stored network plan to compare with. With tasks from
// another kind of file, a question comes first. Overwrite is preselected in each case, even where
// update is possible.
TEST_F(NetworkPlanTest, OptionsFollowTheSourceAndTheSchedule)
{
    auto server = registerServer();
    server->jobs = jobsJson(QJsonArray{job(1, "floor")});
    struct Case { const char *stored; bool hasTasks; bool updatePossible; bool asked; };
    const Case cases[] = {
        {"", false, false, false},
        {"", true, false, false},
        {"old.xpet", true, true, false},
        {"old.xpet", false, false, false},
        {"old.mpp", true, false, true},
    };
    for (const Case &c : cases) {
        table(QStringLiteral("schedule")).clear();
        if (c.hasTasks)
            task(QStringLiteral("existing"));
        setStoredFileName(QString::fromLatin1(c.stored));
        OstivaImporter importer;
        importer.setModel(model());
        importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        ModalAnswers answers;
        // Answers are used in the order they are queued, and the question appears before the
        // options dialog, so this one has to be queued first.
        if (c.asked)
            answers.yes();
        bool seen = false;
        // An ASSERT in here leaves only the lambda, not the test; seen is therefore checked
        // outside to make sure the dialog really came up.
        answers.push([&](QWidget *w) {
            auto *dlg = qobject_cast<ChooseTimeColumnDlgEx *>(w);
            ASSERT_NE(dlg, nullptr);
            seen = true;
            EXPECT_TRUE(dlg->m_overwrite->isChecked()) << c.stored;
            EXPECT_EQ(dlg->m_update->isEnabled(), c.updatePossible) << c.stored << c.hasTasks;
            // The date boxes are locked because overwrite is selected.
            EXPECT_FALSE(dlg->m_planTime->isEnabled());
            dlg->reject();
        });
        EXPECT_FALSE(importer.import(QStringLiteral("new.xpet")));
        EXPECT_TRUE(seen);
        // Only message texts are recorded, so the options dialog does not add to the count.
        EXPECT_EQ(answers.texts.size(), c.asked ? 1 : 0);
    }
    // No to the question: nothing read.
    setStoredFileName(QStringLiteral("old.mpp"));
    OstivaImporter importer;
    importer.setModel(model());
    importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
    ModalAnswers answers;
    answers.no();
    EXPECT_FALSE(importer.import(QStringLiteral("new.xpet")));
    // The state is shared by all the servers of this test, so the empty list also covers the cases
    // above: rejecting the options dialog opens no plan either.
    EXPECT_TRUE(server->opened.isEmpty());
}

// The refresh signal is expected once per update, whatever the outcome, whereas the stored name
// and date kind change only on success.
TEST_F(NetworkPlanTest, UpdateSignalsARefreshEvenWhenTheFileDoesNotOpen)
{
    auto server = registerServer();
    server->jobs = jobsJson(QJsonArray{job(1, "floor")});
    task(QStringLiteral("existing"));
    setStoredFileName(QStringLiteral("old.xpet"));
    table(QStringLiteral("schedule_option")).records(0).setAsInteger(QStringLiteral("import_date_type"), 1);
    // The failure (any result but 0) runs first, while the old name and date type are still
    // stored; the success then replaces them. In the opposite order, the old values could no
    // longer be checked.
    for (long openResult : {1L, 0L}) {
        server->openResult = openResult;
        OstivaImporter importer;
        importer.setModel(model());
        importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        QSignalSpy refresh(&importer, &OstivaImporter::signalRefreshSchedule);
        ModalAnswers answers;
        answers.push([](QWidget *w) {
            auto *dlg = qobject_cast<ChooseTimeColumnDlgEx *>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->m_update->setChecked(true);
            // Plan dates are checked by default, so the kind becomes 2 + 1 = 3, which is stored as
            // 4.
            dlg->m_expectTime->setChecked(true);
            dlg->accept();
        });
        EXPECT_EQ(importer.import(QStringLiteral("/plans/new.xpet")), openResult == 0);
        EXPECT_EQ(refresh.count(), 1);
        // The import gets a full path but stores the bare name, the only form scheduleFilePath()
        // accepts.
        EXPECT_EQ(storedFileName(), openResult == 0 ? QStringLiteral("new.xpet") : QStringLiteral("old.xpet"));
        EXPECT_EQ(table(QStringLiteral("schedule_option")).records(0).asInteger(QStringLiteral("import_date_type")),
                  openResult == 0 ? 4 : 1);
    }
    // Counted over both rounds: the server is told about the successful import only.
    EXPECT_EQ(server->afterImportCalls, 1);
    // The existing task has no job id that matches job 1, so the update removes it and adds floor
    // as new.
    EXPECT_EQ(column(QStringLiteral("is_new")), QStringList{"floor=1"});
}

// Writing back reverses the reading: the server expects whole days, with the stop at the midnight
// after the last one.
TEST_F(NetworkPlanTest, RealDatesGoBackByUniqueId)
{
    auto server = registerServer();
    task(QStringLiteral("both"), {{"unique_id", 7}, {"start_date_real", "2024-03-01T10:00:00"}, {"end_date_real", "2024-03-02T15:00:00"}});
    task(QStringLiteral("start only"), {{"unique_id", 8}, {"start_date_real", "2024-03-05T10:00:00"}});
    OstivaImporter importer;
    importer.setModel(model());
    importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
    ASSERT_TRUE(importer.writeBackRealDates());
    // The start at 10:00 goes back to midnight of its day, and the end at 15:00 on 2 March goes
    // forward to midnight of 3 March. Reading that stop again gives 2 March as the last day.
    EXPECT_EQ(server->realDates.value(7), qMakePair(local("2024-03-01T00:00:00"), local("2024-03-03T00:00:00")));
    // A task without a real end leaves 0 in the finish half.
    EXPECT_EQ(server->realDates.value(8), qMakePair(local("2024-03-05T00:00:00"), 0u));
    // One commit for the whole run, not one per task.
    EXPECT_EQ(server->commits, 1);
}

// An engine exception has to leave readPlan() as it is; turned into a plain false, it would look
// like a plan that could not be read.
TEST_F(NetworkPlanTest, EngineErrorsOfTheServerPassOn)
{
    auto server = registerServer();
    server->throwEngineError = true;
    OstivaImporter importer;
    importer.setModel(model());
    importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
    EXPECT_THROW(importer.readPlan(QStringLiteral("p.xpet"), false), KRVException);
}

// Parents come from levels, so a cycle can arise only when an id is repeated. A repeat on the same
// level is accepted, as the overwrite test shows.
TEST_F(NetworkPlanTest, AJobThatIsItsOwnAncestorIsRefusedNamingIt)
{
    task(QStringLiteral("kept"));
    struct Case { const char *name; QJsonArray jobs; const char *task; };
    // In the first case the second job 5 finds the first one as its parent and then replaces it,
    // so 5 lies under 5. In the second, the later job 1 goes under 2, which already lies under 1.
    // The message names the later job, since it took the place of the earlier one.
    const Case cases[] = {
        {"one id at two levels", QJsonArray{job(5, "甲", {{"level", 1}}), job(5, "乙", {{"level", 2}})}, "乙"},
        {"two ids under each other",
         QJsonArray{job(1, "甲", {{"level", 1}}), job(2, "乙", {{"level", 2}}), job(1, "丙", {{"level", 3}})}, "丙"},
    };
    for (const Case &c : cases) {
        OstivaImporter importer;
        ModalAnswers answers;
        EXPECT_FALSE(writeJobs(importer, c.jobs, false)) << c.name;
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("任务“%1”是它自己的上级任务（计划的层级有循环），计划未导入！")
                                                 .arg(QString::fromUtf8(c.task))})
            << c.name;
        // The writer runs in overwrite mode, so the surviving task shows that the cycle is found
        // before anything is deleted.
        EXPECT_EQ(column(QStringLiteral("name")), QStringList{"kept=kept"}) << c.name;
    }
}
