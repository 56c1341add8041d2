// The schedule panel on 10,000 tasks in 5 levels: the first screen after
// the tables load against a QTreeView on a QStandardItemModel of the same
// tasks (goal: at most 200 ms and 2x); filterTasksAtDate against plain
// SQLite running the same WHERE on the same rows (goal: at most 16 ms and
// 2x); the task-state count against a plain SQLite GROUP BY (goal: 1.5x)
// and the pie against Qt Charts drawing the same series directly (goal:
// 1.1x). Each side runs several times, alternating, and is judged on its
// first call and warm (the median of the calls after it), with met / not
// met; SQLite has the indexes these statements want.
#include <BenchTiming.h>
#include <Chart.h>
#include <ContextMenuTableView.h>
#include <CurrentSchedulePlan.h>
#include <FileHelpers.h>
#include <Global.h>
#include <MirelProject.h>
#include <SchedulePlan.h>
#include <TaskStatus.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QPieSeries>
#include <QPieSlice>
#include <QLegend>
#include <QLegendMarker>
#include <QVTRecord.h>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVT.h>
#include <QVTGridDataSource.h>
#include <QVTRecordList.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kTasks = 10000;
const int kLevels = 5;
const int kRounds = 3;
// The count and the pie take a few milliseconds: more rounds, so that their
// median is not one that another process interrupted.
const int kShortRounds = 40;

using benchtiming::Rounds;
using benchtiming::roundsOf;
using benchtiming::timed;

// One generated task, the common source for the project's table, the plain SQLite table and the
// QTreeView model. A parent of 0 means a top task, and the dates are ISO text, so comparing them
// as strings orders them by time.
struct Task {
    quint64 id, parent;
    QString name, start, end;
    int state;
};

// Builds the tree level by level, so a parent stands before its children in the vector; the
// QTreeView side relies on that order. The levels hold 10, 60, 360, 2,160 and 7,410 tasks.
std::vector<Task> makeTasks()
{
    // 5 levels: 10 tops, each summary with children until 10,000 tasks.
    std::vector<Task> tasks;
    tasks.reserve(kTasks);
    // The single 0 acts as the parent of the top level. Real ids start at 1, so it can't be
    // mistaken for a task.
    std::vector<quint64> level{0};
    quint64 next = 1;
    for (int depth = 0; depth < kLevels && int(tasks.size()) < kTasks; ++depth) {
        std::vector<quint64> below;
        // The last level has no limit per parent other than the total. Its first parent, task 431,
        // therefore takes all 7,410 remaining tasks, which gives one very wide branch below a
        // regular tree.
        const int per = depth == 0 ? 10 : (depth == kLevels - 1 ? kTasks : 6);
        for (quint64 parent : level) {
            for (int k = 0; k < per && int(tasks.size()) < kTasks; ++k) {
                const quint64 id = next++;
                // Dates and state follow from the id alone, so every run has the same data. Task 1
                // starts on 2024-01-02, ends six days later on 2024-01-08 and has state 2. The
                // states go from 1 to 6, the ids plainDb puts into its status table.
                const QDate start = QDate(2024, 1, 1).addDays(int(id % 300));
                tasks.push_back({id, parent, QStringLiteral("任务%1").arg(id), start.toString(Qt::ISODate),
                                 start.addDays(int(5 + id % 20)).toString(Qt::ISODate), int(1 + id % 6)});
                below.push_back(id);
            }
        }
        level = below;
    }
    return tasks;
}

void fillProject(const std::vector<Task> &tasks)
{
    QVTTable schedule = MirelProject::instance()->table(QStringLiteral("schedule"));
    // The records are collected and appended in one call, not one by one. Filling the project is
    // not part of any measurement.
    QVTRecordList rows = QVTRecordList::create();
    int row = 0;
    for (const Task &t : tasks) {
        QVTRecord r = schedule.newRecord();
        // Sets the generated id, so that parent_id values point to the right rows and the project
        // holds the same ids as the plain database. For a top task parent_id is left unset.
        r.setID64(t.id);
        if (t.parent)
            r.setAsUInt64(QStringLiteral("parent_id"), t.parent);
        r.setAsString(QStringLiteral("name"), t.name);
        r.setAsInteger(QStringLiteral("schedule_type"), 0);
        r.setAsInteger(QStringLiteral("gantt_row"), ++row);
        r.setAsString(QStringLiteral("start_date_plan"), t.start);
        r.setAsString(QStringLiteral("end_date_plan"), t.end);
        // Matches the literal 1 in plainDb; the plain date query skips rows where relate_state is
        // null.
        r.setAsInteger(QStringLiteral("relate_state"), 1);
        r.setAsUInt64(QStringLiteral("schedule_status_dict_id"), quint64(t.state));
        rows.add(r);
    }
    schedule.append(rows);
}

// Makes the SQLite side of the comparisons, in memory and with the indexes created before the
// rows. The caller owns the returned handle and has to close it.
sqlite3 *plainDb(const std::vector<Task> &tasks)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "create table schedule(id integer primary key, parent_id integer, name text, schedule_type integer, "
                 "start_date_plan text, end_date_plan text, start_date_real text, end_date_real text, relate_state "
                 "integer, schedule_status_dict_id integer);"
                 "create table schedule_status_dict(id integer primary key, name text, color integer);"
                 "create index schedule_parent on schedule(parent_id);"
                 "create index schedule_type_status on schedule(schedule_type, schedule_status_dict_id);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "insert into schedule values(?,?,?,0,?,?,null,null,1,?)", -1, &ins, nullptr);
    for (const Task &t : tasks) {
        sqlite3_bind_int64(ins, 1, qint64(t.id));
        // NULL has to be bound explicitly, because sqlite3_reset keeps the earlier bindings and a
        // top task would otherwise take over the parent of the row before.
        if (t.parent)
            sqlite3_bind_int64(ins, 2, qint64(t.parent));
        else
            sqlite3_bind_null(ins, 2);
        const QByteArray n = t.name.toUtf8(), s = t.start.toUtf8(), e = t.end.toUtf8();
        sqlite3_bind_text(ins, 3, n.constData(), n.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, s.constData(), s.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, e.constData(), e.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 6, t.state);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // Adds one status row for each state that makeTasks gives out. Both %1 places take the number,
    // so state 2 becomes (2, 's2', 2000).
    for (int s = 1; s <= 6; ++s)
        sqlite3_exec(db, QStringLiteral("insert into schedule_status_dict values(%1,'s%1',%2)").arg(s).arg(s * 1000).toUtf8(),
                     nullptr, nullptr, nullptr);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    return db;
}

// Steps through the full result without reading a column, so SQLite has to produce every row.
// Preparing and finalizing the statement belong to the measured time. An empty result gives 0.
int countRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(st);
    return n;
}

void benchFirstScreen(const std::vector<Task> &tasks)
{
    std::vector<double> panel, plain;
    for (int round = 0; round < kRounds; ++round) {
        // Each round builds a new panel and shows it; processEvents handles the pending layout and
        // paint events and grab() renders the widget. The tree view goes through the same steps at
        // the same size.
        panel.push_back(timed([&] {
            SchedulePlan p;
            p.resize(1223, 601);
            p.show();
            QCoreApplication::processEvents();
            p.grab();
            // Runs while p still exists. The panel's destructor follows at the end of the lambda,
            // so both are part of the measured time, as the teardown of model and view is on the
            // other side.
            CurrentSchedulePlan::destory();
        }));
        plain.push_back(timed([&] {
            QStandardItemModel model;
            // Maps a task id to the item in its first column, the one that can take child rows.
            // Parents come first in the list, so the lookup finds them; id 0 is not in the map and
            // gives null, which sends the task to the top level.
            QHash<quint64, QStandardItem *> items;
            for (const Task &t : tasks) {
                QList<QStandardItem *> row{new QStandardItem(t.name), new QStandardItem(t.start), new QStandardItem(t.end)};
                items.insert(t.id, row.first());
                if (QStandardItem *parent = items.value(t.parent))
                    parent->appendRow(row);
                else
                    model.appendRow(row);
            }
            // Declared after the model and so destroyed before it, which keeps the view from
            // outliving the data it shows.
            QTreeView view;
            view.setModel(&model);
            view.expandAll();
            view.resize(1223, 601);
            view.show();
            QCoreApplication::processEvents();
            view.grab();
        }));
    }
    benchtiming::printGoal("first screen, first call", roundsOf(panel).first, 200);
    benchtiming::printGoal("first screen, warm", roundsOf(panel).warm(), 200);
    benchtiming::printRatio("first screen", "panel", roundsOf(panel), "QTreeView", roundsOf(plain), 2);
}

void benchDateFilter(sqlite3 *db)
{
    // One panel serves all rounds and is built and shown outside the timing, so only the filter
    // and the events it leaves pending are measured.
    SchedulePlan panel;
    panel.resize(1223, 601);
    panel.show();
    QCoreApplication::processEvents();
    std::vector<double> ours, plain;
    int shown = 0, rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(timed([&] {
            // Switches between 1 and 2 May so that no call repeats the date before it. With three
            // rounds the last one asks for 1 May again, so the printed number of rows shown is for
            // the same day as the SQL query.
            panel.filterTasksAtDate(QDate(2024, 5, 1).addDays(round % 2));
            QCoreApplication::processEvents();
            shown = int(panel.m_tvSchedulePlan->gridSource()->rowNodes().size());
        }));
        plain.push_back(timed([&] {
            // Selects tasks whose plan or real period touches 1 May, with the end day included.
            // Task 120, from 30 April to 5 May, is selected; task 101, from 11 to 17 April, is
            // not. The real dates are null in this data, so only the planned period can match.
            rows = countRows(db, "select id from schedule where (relate_state is not null) and "
                                 "(((start_date_plan < '2024-05-02') and (end_date_plan >= '2024-05-01')) or "
                                 "((start_date_real < '2024-05-02') and (end_date_real >= '2024-05-01'))) and (schedule_type = 0)");
        }));
    }
    std::printf("filterTasksAtDate: %d rows shown, %d selected\n", shown, rows);
    benchtiming::printGoal("filterTasksAtDate, first call", roundsOf(ours).first, 16);
    benchtiming::printGoal("filterTasksAtDate, warm", roundsOf(ours).warm(), 16);
    benchtiming::printRatio("filterTasksAtDate", "ours", roundsOf(ours), "plain SQLite", roundsOf(plain), 2);
    CurrentSchedulePlan::destory();
}

void benchStatus(sqlite3 *db)
{
    std::vector<double> ours, plain;
    for (int round = 0; round < kShortRounds; ++round) {
        ours.push_back(timed([&] { MirelProject::instance()->mainModel().executeSQL(Sim4DModule::TaskStatus::countStatement()); }));
        // Counts leaf tasks only: the NOT EXISTS drops each task that is some other task's parent,
        // looked up through the index on parent_id. Of the 10,000 tasks 9,569 remain, grouped into
        // six states.
        plain.push_back(timed([&] {
            countRows(db, "select d.name, d.color, count(*) from schedule s left join schedule_status_dict d on "
                          "d.id = s.schedule_status_dict_id where s.schedule_type = 0 and not exists (select 1 from "
                          "schedule c where c.parent_id = s.id) group by s.schedule_status_dict_id order by "
                          "s.schedule_status_dict_id");
        }));
    }
    benchtiming::printRatio("task-state count", "ours", roundsOf(ours), "SQLite", roundsOf(plain), 1.5);

    Sim4DModule::TaskStatus dlg;
    dlg.resize(800, 600);
    dlg.show();
    QCoreApplication::processEvents();
    // The same slices, labels, legend texts and colours, drawn as the
    // dialog's chart draws them (antialiased).
    auto *direct = new QtCharts::QChart; // the view owns it
    auto *series = new QtCharts::QPieSeries;
    // From 45 to 405 degrees is one full turn that starts an eighth of a circle past the top.
    series->setPieStartAngle(45);
    series->setPieEndAngle(405);
    // The numbers come from the dialog's own table, so both charts draw the same slices in the
    // same order.
    const QVTTable counted = dlg.statusTable();
    for (int i = 0; i < counted.recordCount(); ++i) {
        const QVTRecord r = counted.records(i);
        const QString name = r.asString(QStringLiteral("schedule_status_dict_id"));
        const qint64 number = r.asInt64(QStringLiteral("number"));
        // The label is the state name, two spaces and the count, while the slice's size comes from
        // the count alone.
        QtCharts::QPieSlice *slice = series->append(name + QStringLiteral("  ") + QString::number(number), double(number));
        slice->setLabelVisible(true);
        slice->setColor(QColor::fromRgb(QRgb(r.asInteger(QStringLiteral("color")))));
    }
    direct->addSeries(series);
    // The markers exist only once the series is in the chart, so this has to follow addSeries.
    // They start with the slice labels, which include the count, and the loop replaces them by the
    // bare state name; marker i belongs to slice i and so to record i.
    const auto markers = direct->legend()->markers(series);
    for (int i = 0; i < markers.size(); ++i)
        markers.at(i)->setLabel(counted.records(i).asString(QStringLiteral("schedule_status_dict_id")));
    direct->setTitleFont(dlg.font());
    QtCharts::QChartView view(direct);
    view.setRenderHint(QPainter::Antialiasing);
    // Takes the size of the dialog's chart, since the time for a picture depends on the number of
    // pixels.
    view.resize(dlg.chart()->size());
    view.show();
    QCoreApplication::processEvents();
    // A picture takes under a millisecond: each round takes several, so that
    // a short interruption weighs less in the round; the side that goes
    // first changes every round.
    const int kPictures = 5;
    std::vector<double> pie, charts;
    // Returns the milliseconds for one picture: the time of the whole batch divided by kPictures.
    const auto pictures = [&](QWidget *w) {
        return timed([&] {
            for (int i = 0; i < kPictures; ++i)
                w->grab();
        }) / kPictures;
    };
    for (int round = 0; round < kShortRounds; ++round) {
        if (round % 2) {
            charts.push_back(pictures(&view));
            pie.push_back(pictures(dlg.chart()));
        } else {
            pie.push_back(pictures(dlg.chart()));
            charts.push_back(pictures(&view));
        }
    }
    benchtiming::printRatio("task-state pie", "ours", roundsOf(pie), "Qt Charts", roundsOf(charts), 1.1);
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString programDir = dir.path() + QStringLiteral("/bin/");
    const QString templates = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Template"));
    QDir().mkpath(programDir);
    // The bench works on a copy of the templates in the temporary folder. Without them it stops
    // here, before a project is created.
    if (!GlobalUtils::copyDirectory(templates, programDir + QStringLiteral("Template"), true)) {
        std::fprintf(stderr, "no templates at %s\n", qPrintable(templates));
        return 1;
    }
    // Set before createLocal, so that whatever looks below appDir from then on finds the temporary
    // copy.
    Singleton<Global>::instance()->appDir = programDir;
    const QString descriptor = MirelProject::createLocal(dir.path() + QStringLiteral("/WorkSpace"), QStringLiteral("big"));
    if (descriptor.isEmpty() || !MirelProject::openLocal(descriptor))
        return 1;
    // The same vector fills the project and the plain database, which is what makes the two sides
    // comparable.
    const std::vector<Task> tasks = makeTasks();
    fillProject(tasks);
    sqlite3 *db = plainDb(tasks);
    benchFirstScreen(tasks);
    benchDateFilter(db);
    benchStatus(db);
    sqlite3_close(db);
    // The project is closed before dir goes out of scope and removes the folder that holds its
    // files.
    MirelProject::instance()->close();
    return 0;
}
