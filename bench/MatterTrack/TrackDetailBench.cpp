// The tracking details grid's working table for a plan of 10^4 components,
// 30 procedures (3*10^5 procedure rows) and 10 expand columns, next to plain
// SQLite building the same rows with one join into a temporary table in one
// transaction (goals: 1.5 s and 2x); one cell edit on that plan, trackers
// and a date with its two passes (goal: 16 ms); relating 5,000 new elements
// as single components next to SQLite inserting the same rows in one
// transaction (goals: 1 s and 2x). Each side runs several times,
// alternating, and is judged on its first call and warm (the median of the
// calls after it); SQLite has the indexes its queries want. The argument
// "relate" runs only the last part.
#include "TrackBenchHelpers.h"

#include <BenchProject.h>
#include <BenchTiming.h>
#include <ChangeLogSuspender.h>
#include <Edo.h>
#include <EdoManager.h>
#include <MirelProject.h>
#include <RelationSets.h>
#include <TrackDetailTable.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVT.h>
#include <QVTRecordList.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <cstdio>

namespace {

constexpr int kComponents = 10000;
// Six stages of five procedures give the 30 procedures of the plan, so 10,000 components get
// 300,000 procedure rows.
constexpr int kStages = 6;
constexpr int kPerStage = 5;
constexpr int kColumns = 10;
constexpr int kNewElements = 5000;
// With three runs the first stands alone and the warm figure is the median of the two after it.
constexpr int kRuns = 3;

using trackbench::add;
using trackbench::exec;
using trackbench::table;

// Ids of the rows made by build(), passed to each bench so that it can find the plan again and
// name the columns of its procedures and expand columns.
struct Set {
    quint64 item = 0, plan = 0, floor = 0;
    QList<quint64> procedures, columns;
};

// Fills the open project with the craft item, its stages and procedures, the members, the expand
// columns and one plan. Ids are taken from each parent row before its children are made, since the
// children store them.
Set build()
{
    Set s;
    s.item = add("craft_library", {{"name", "项"}, {"craft_type", "TrackItem"}}).id64();
    for (int st = 0; st < kStages; ++st) {
        const quint64 stage = add("craft_library", {{"name", QStringLiteral("段%1").arg(st)}, {"craft_type", "Stage"},
                                                    {"parent_id", s.item}, {"order_no", st}}).id64();
        for (int p = 0; p < kPerStage; ++p)
            s.procedures.append(add("craft_library", {{"name", QStringLiteral("工%1").arg(p)}, {"craft_type", "Procedure"},
                                                      {"parent_id", stage}, {"order_no", p}, {"responsible_ids", "u1"}}).id64());
    }
    // The cloud ids run from u0 to u19, the same range as the i % 20 used for track_user below, so
    // every tracker written there has a member whose name the SQLite join can find.
    for (int m = 0; m < 20; ++m)
        add("project_member", {{"name", QStringLiteral("人%1").arg(m)}, {"user_cloud_id", QStringLiteral("u%1").arg(m)}});
    for (int c = 0; c < kColumns; ++c)
        s.columns.append(add("matter_track_expand_column", {{"craft_id", s.item}, {"name", QStringLiteral("名称%1").arg(c)},
                                                            {"type", 1}, {"order_no", c}}).id64());
    s.plan = add("matter_track", {{"name", "计划"}, {"craft_id", s.item}, {"plan_start_date", "2024-01-01"},
                                  {"plan_finish_date", "2024-12-31"}}).id64();
    QVTTable details = table("matter_track_detail"), procs = table("matter_track_detail_procedure"),
             values = table("matter_track_detail_expand_data");
    // Rows are gathered in lists and appended with one call per table, instead of one append for
    // each of the 10,000 components, 300,000 procedure rows and 100,000 expand values.
    QVTRecordList d = QVTRecordList::create(), p = QVTRecordList::create(), v = QVTRecordList::create();
    for (int i = 0; i < kComponents; ++i) {
        QVTRecord r = details.newRecord();
        r.setAsUInt64("matter_track_id", s.plan);
        r.setAsString("name", QStringLiteral("桩%1").arg(i));
        r.setAsString("type", "Single");
        r.setAsInteger("order_no", i + 1);
        r.setAsInteger("real_no", i + 1);
        d.add(r);
        for (quint64 proc : s.procedures) {
            QVTRecord pr = procs.newRecord();
            // The component's id is read here although its row is appended only after the loop, so
            // this relies on newRecord() having given the id already.
            pr.setAsUInt64("matter_track_detail_id", r.id64());
            pr.setAsUInt64("craft_procedure_id", proc);
            pr.setAsString("track_user", QStringLiteral("u%1").arg(i % 20));
            pr.setAsString("plan_finish_time", "2024-05-01");
            p.add(pr);
        }
        for (quint64 col : s.columns) {
            QVTRecord vr = values.newRecord();
            vr.setAsUInt64("matter_track_detail_id", r.id64());
            vr.setAsUInt64("expand_column_id", col);
            vr.setAsString("value", QStringLiteral("v%1").arg(i));
            v.add(vr);
        }
    }
    // Components go in before the procedure rows and values that refer to them.
    details.append(d);
    procs.append(p);
    values.append(v);
    return s;
}

// The project's rows copied into SQLite tables (not timed).
sqlite3 *copyToSqlite(const Set &s)
{
    // The database lives in memory and belongs to the caller, who must close it with
    // sqlite3_close.
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // proc and expand are indexed by component because the timed query joins and groups on that
    // column. The index on (plan, order_no) matches its WHERE and ORDER BY.
    exec(db, "CREATE TABLE detail(id INTEGER PRIMARY KEY, plan INTEGER, code TEXT, name TEXT, position TEXT, floor_id INTEGER,"
             " order_no INTEGER, real_no INTEGER);"
             "CREATE INDEX detail_plan ON detail(plan, order_no);"
             "CREATE TABLE proc(detail INTEGER, proc INTEGER, track_user TEXT, plan_finish TEXT);"
             "CREATE INDEX proc_detail ON proc(detail);"
             "CREATE TABLE expand(detail INTEGER, col INTEGER, value TEXT);"
             "CREATE INDEX expand_detail ON expand(detail);"
             "CREATE TABLE member(cloud_id TEXT PRIMARY KEY, name TEXT);");
    // One transaction spans all the inserts below. Without it SQLite would commit after each row.
    exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO detail VALUES(?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    const QVTTable details = table("matter_track_detail");
    for (int i = 0; i < details.recordCount(); ++i) {
        const QVTRecord r = details.records(i);
        // SQLite integers are signed 64-bit, so the unsigned ids are halved to fit. Every id
        // stored here and every id written into the query of sqliteWorkingRows() must be shifted
        // the same way, or the joins and CASE tests would match nothing.
        sqlite3_bind_int64(st, 1, qint64(r.id64() >> 1));
        sqlite3_bind_int64(st, 2, qint64(r.asUInt64("matter_track_id") >> 1));
        // Parameters 3, 4 and 5 take code, name and position. For f = 1 the field "name" is bound
        // to parameter 4.
        for (int f = 0; f < 3; ++f) {
            const QByteArray t = r.asString(QLatin1String(f == 0 ? "code" : f == 1 ? "name" : "position")).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text at once. That is needed because t is
            // gone at the end of this inner loop, before sqlite3_step reads the bound values.
            sqlite3_bind_text(st, 3 + f, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(st, 6, 0);
        sqlite3_bind_int(st, 7, r.asInteger("order_no"));
        sqlite3_bind_int(st, 8, r.asInteger("real_no"));
        sqlite3_step(st);
        // A reset makes the statement ready for the next row and keeps its bindings, so each pass
        // must bind every parameter that changes.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO proc VALUES(?,?,?,?)", -1, &st, nullptr);
    const QVTTable procs = table("matter_track_detail_procedure");
    for (int i = 0; i < procs.recordCount(); ++i) {
        const QVTRecord r = procs.records(i);
        sqlite3_bind_int64(st, 1, qint64(r.asUInt64("matter_track_detail_id") >> 1));
        sqlite3_bind_int64(st, 2, qint64(r.asUInt64("craft_procedure_id") >> 1));
        const QByteArray u = r.asString("track_user").toUtf8(), f = r.asString("plan_finish_time").toUtf8();
        sqlite3_bind_text(st, 3, u.constData(), u.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, f.constData(), f.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO expand VALUES(?,?,?)", -1, &st, nullptr);
    const QVTTable values = table("matter_track_detail_expand_data");
    for (int i = 0; i < values.recordCount(); ++i) {
        const QVTRecord r = values.records(i);
        sqlite3_bind_int64(st, 1, qint64(r.asUInt64("matter_track_detail_id") >> 1));
        sqlite3_bind_int64(st, 2, qint64(r.asUInt64("expand_column_id") >> 1));
        const QByteArray t = r.asString("value").toUtf8();
        sqlite3_bind_text(st, 3, t.constData(), t.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const QVTTable members = table("project_member");
    for (int i = 0; i < members.recordCount(); ++i)
        exec(db, QStringLiteral("INSERT INTO member VALUES('%1','%2')")
                     .arg(members.records(i).asString("user_cloud_id"), members.records(i).asString("name")));
    exec(db, "COMMIT");
    (void)s;
    return db;
}

// One temporary table with a column per procedure tracker and date and per
// expand column, made by one join in one transaction.
double sqliteWorkingRows(sqlite3 *db, const Set &s)
{
    // Each procedure yields two columns, the tracker's name and the planned finish. MAX over a
    // CASE turns the component's 30 joined rows into one: only the matching procedure gives a
    // value, the others give NULL, which MAX ignores. 30 procedures make 60 columns.
    QStringList cols;
    for (quint64 p : s.procedures) {
        const qint64 id = qint64(p >> 1);
        cols << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN m.name END) AS u_%1").arg(id)
             << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN p.plan_finish END) AS p_%1").arg(id);
    }
    QStringList ecols;
    for (quint64 c : s.columns)
        ecols << QStringLiteral("MAX(CASE WHEN col = %1 THEN value END) AS e_%1").arg(qint64(c >> 1));
    // The expand values are grouped to one row per component inside the subquery before they are
    // joined. Joined directly, 30 procedure rows and 10 values would make 300 rows for each
    // component. The two-argument arg() fills %1 and %2 together, then the last one fills %3.
    const QString sql =
        QStringLiteral("BEGIN; DROP TABLE IF EXISTS temp.work;"
                       "CREATE TEMP TABLE work AS SELECT d.id, d.plan, d.code, d.name, d.position, d.floor_id, '' AS floor_name,"
                       " '' AS segment_name, d.order_no, d.real_no, %1, x.* FROM detail d"
                       " LEFT JOIN proc p ON p.detail = d.id LEFT JOIN member m ON m.cloud_id = p.track_user"
                       " LEFT JOIN (SELECT detail AS xd, %2 FROM expand GROUP BY detail) x ON x.xd = d.id"
                       " WHERE d.plan = %3 GROUP BY d.id ORDER BY d.order_no; COMMIT;")
            .arg(cols.join(QStringLiteral(", ")), ecols.join(QStringLiteral(", ")))
            .arg(qint64(s.plan >> 1));
    // The clock starts after the SQL text is built, so only SQLite's own work is measured,
    // including dropping the previous run's table. The result is in seconds.
    QElapsedTimer t;
    t.start();
    exec(db, sql);
    return t.nsecsElapsed() / 1e9;
}

// Times TrackDetailTable::reset() and the SQLite query in turn within each run, so a slow spell of
// the machine is less likely to fall on one side only.
void benchReset(const Set &s)
{
    sqlite3 *db = copyToSqlite(s);
    benchtiming::Rounds ours, sql;
    int steps = 0;
    qint64 longestGap = 0;
    const QVTRecord plan = table("matter_track").findByID64(s.plan);
    for (int run = 0; run < kRuns; ++run) {
        // A new object for each run, so nothing it holds itself is carried from one reset to the
        // next.
        TrackDetailTable details;
        QElapsedTimer gap;
        gap.start();
        // restart() returns the milliseconds since the previous step and starts the next interval,
        // so longestGap ends up as the longest silence over all the runs.
        details.setProgress([&](int, int) {
            ++steps;
            longestGap = std::max(longestGap, gap.restart());
        });
        QElapsedTimer t;
        t.start();
        details.reset(plan);
        // The last step to the end: the rows appended in one call and sorted.
        longestGap = std::max(longestGap, gap.elapsed());
        ours.add(t.nsecsElapsed() / 1e6);
        if (details.table().recordCount() != kComponents)
            std::printf("mismatch: %d rows\n", details.table().recordCount());
        // Seconds become milliseconds here, the unit of the other side's rounds.
        sql.add(sqliteWorkingRows(db, s) * 1e3);
    }
    sqlite3_close(db);
    std::printf("working table of %d components, %d procedures (%d procedure rows), %d expand columns:\n", kComponents,
                int(s.procedures.size()), kComponents * int(s.procedures.size()), kColumns);
    benchtiming::printGoal("  first call", ours.first, 1500);
    benchtiming::printRatio("  against plain SQLite", "ours", ours, "SQLite", sql, 2);
    std::printf("  longest time between progress steps (and from the last to the end): %lld ms (goal <= 200 ms: %s)\n",
                longestGap, benchtiming::verdict(longestGap <= 200));
}

// Measures single writes to the working table and keeps the slowest of 50, because one slow edit
// is what a user would notice. Only the time spent inside setAsString counts.
void benchCellEdit(const Set &s)
{
    TrackDetailTable details;
    details.reset(table("matter_track").findByID64(s.plan));
    const QVTTable rows = details.table();
    double worstTrackers = 0, worstDate = 0;
    for (int i = 0; i < 50; ++i) {
        // Steps of 97 spread the edits over the table: rows 0, 97, 194 and so on up to 4753 for i
        // = 49, with no row hit twice among the 10,000.
        QVTRecord row = rows.records(i * 97 % rows.recordCount());
        const quint64 proc = s.procedures[i % s.procedures.size()];
        QElapsedTimer t;
        t.start();
        // The column name carries the full procedure id, not the halved one of the SQLite copy.
        // The text mixes a cloud id with a member name, for example "u0,人3" for i = 0.
        row.setAsString(QStringLiteral("U__%1").arg(proc), QStringLiteral("u%1,人%2").arg(i % 20).arg((i + 3) % 20));
        worstTrackers = std::max(worstTrackers, t.nsecsElapsed() / 1e9);
        t.restart();
        // The day is padded to two digits and stays between 01 and 28, so the date is valid: i = 5
        // gives 2024-06-06 and i = 28 starts again at 01.
        row.setAsString(QStringLiteral("P__%1").arg(proc), QStringLiteral("2024-06-%1T10:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        worstDate = std::max(worstDate, t.nsecsElapsed() / 1e9);
    }
    std::printf("one cell edit on that plan, worst of 50: trackers %.2f ms, date with its two passes %.2f ms (goal <= 16 ms: "
                "%s), ratio to goal %.2f\n", worstTrackers * 1e3, worstDate * 1e3,
                benchtiming::verdict(std::max(worstTrackers, worstDate) <= 0.016), std::max(worstTrackers, worstDate) / 0.016);
}

// Times applyRelations() for 5,000 new elements on a plan without components, against prepared
// SQLite inserts of as many component, element and procedure rows.
void benchRelate(const Set &s)
{
    QVTModel m = MirelProject::instance()->mainModel();
    // The floor table's fields are defined and the table added between setMode(0) and setMode(2).
    // It has to be in place before the floor row is appended below.
    m.setMode(0);
    QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
    QVTTable floors = tables.New(0);
    floors.setName(QStringLiteral("floor"));
    for (auto f : {std::make_pair("id", qdtUInt64), std::make_pair("building_id", qdtUInt64), std::make_pair("name", qdtString)}) {
        // Only "id" becomes the primary key; the other two are plain data fields.
        QVTFieldSchema fs = floors.tableSchema().fieldSchemas().add(QLatin1String(f.first) == QLatin1String("id") ? qfkPrimaryKey : qfkData);
        fs.setFieldName(QLatin1String(f.first));
        fs.setDataType(f.second);
    }
    tables.add(floors);
    m.setMode(2);
    const quint64 floor = add("floor", {{"name", "F1"}}).id64();
    EdoManager manager;
    // The global pointer refers to a local object, so it must be cleared before this function
    // returns.
    EdoManager::s_pSelf = &manager;
    // The counter is not reset between runs. Run 0 uses ids 1 to 5000 and run 1 goes on from 5001,
    // so no element id is used twice in the manager.
    quint64 nextId = 1;
    benchtiming::Rounds ours, sql, unloggedRounds;
    // Six runs: 0, 2 and 4 are judged, while 1, 3 and 5 have the change log suspended.
    for (int run = 0; run < 2 * kRuns; ++run) {
        // Odd runs with the change log suspended: where the time goes.
        const bool unlogged = run % 2 == 1;
        // The suspender lives until the end of this pass, so it also covers the making of the
        // plan. In even runs the pointer is null and nothing is suspended.
        std::unique_ptr<ChangeLogSuspender> suspend(unlogged ? new ChangeLogSuspender(true) : nullptr);
        // A plan of its own for each run, so every call starts with no components and has to make
        // all 5,000.
        const quint64 plan = add("matter_track", {{"name", QStringLiteral("关联%1").arg(run)}, {"craft_id", s.item}}).id64();
        RelationSets sets;
        for (int i = 0; i < kNewElements; ++i) {
            Edo *e = new Edo(nextId++, floor);
            e->setName(QStringLiteral("KZ-%1<1-A>").arg(i));
            manager.addEdo(e);
            sets.m_newEdos.insert(e->id(), e);
        }
        TrackDetailTable details;
        details.reset(table("matter_track").findByID64(plan));
        QElapsedTimer t;
        t.start();
        const int made = details.applyRelations(sets, 2, false).size();
        (unlogged ? unloggedRounds : ours).add(t.nsecsElapsed() / 1e6);
        if (made != kNewElements)
            std::printf("mismatch: %d components\n", made);

        // A new empty database for each run. Opening it and creating its tables stay outside the
        // timing, which restarts just before BEGIN.
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        exec(db, "CREATE TABLE detail(id INTEGER PRIMARY KEY, plan INTEGER, name TEXT, type TEXT, position TEXT, real_no INTEGER,"
                 " plan_no INTEGER, floor_id INTEGER, order_no INTEGER);"
                 "CREATE TABLE edo(id INTEGER PRIMARY KEY, detail INTEGER, edo_id INTEGER, floor_id INTEGER, edo_name TEXT, pxm_key TEXT);"
                 "CREATE TABLE proc(id INTEGER PRIMARY KEY, detail INTEGER, proc INTEGER, track_user TEXT);");
        t.restart();
        exec(db, "BEGIN");
        sqlite3_stmt *d = nullptr, *e = nullptr, *p = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO detail VALUES(?,?,?,'Single',?,?,?,?,?)", -1, &d, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO edo VALUES(NULL,?,?,?,?,'')", -1, &e, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO proc VALUES(NULL,?,?,'u1')", -1, &p, nullptr);
        for (int i = 0; i < kNewElements; ++i) {
            const QString name = QStringLiteral("KZ-%1<1-A>").arg(i);
            // Splitting the name with TrackDetailTable's own functions falls within the timed
            // part, so its cost counts on the SQLite side.
            const QByteArray base = TrackDetailTable::edoBaseName(name).toUtf8(), pos = TrackDetailTable::edoPositionText(name).toUtf8(),
                             whole = name.toUtf8();
            sqlite3_bind_int64(d, 1, i + 1);
            sqlite3_bind_int64(d, 2, 1);
            sqlite3_bind_text(d, 3, base.constData(), base.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(d, 4, pos.constData(), pos.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int(d, 5, i + 1);
            sqlite3_bind_int(d, 6, i + 1);
            sqlite3_bind_int64(d, 7, 1);
            sqlite3_bind_int(d, 8, i + 1);
            sqlite3_step(d);
            sqlite3_reset(d);
            sqlite3_bind_int64(e, 1, i + 1);
            sqlite3_bind_int64(e, 2, i + 1);
            sqlite3_bind_int64(e, 3, 1);
            sqlite3_bind_text(e, 4, whole.constData(), whole.size(), SQLITE_TRANSIENT);
            sqlite3_step(e);
            sqlite3_reset(e);
            // One row per procedure, numbered from 1, which makes 150,000 rows for the 5,000
            // components.
            for (int q = 0; q < s.procedures.size(); ++q) {
                sqlite3_bind_int64(p, 1, i + 1);
                sqlite3_bind_int64(p, 2, q + 1);
                sqlite3_step(p);
                sqlite3_reset(p);
            }
        }
        // The statements are finalized before the commit, and both are part of the measured time.
        sqlite3_finalize(d);
        sqlite3_finalize(e);
        sqlite3_finalize(p);
        exec(db, "COMMIT");
        // The SQLite side also runs in the suspended runs, but only the even ones are kept, so
        // both judged sides have three values.
        if (!unlogged)
            sql.add(t.nsecsElapsed() / 1e6);
        sqlite3_close(db);
    }
    EdoManager::s_pSelf = nullptr;
    std::printf("relating %d new elements as single components (%d procedure rows):\n", kNewElements,
                kNewElements * int(s.procedures.size()));
    benchtiming::printGoal("  first call", ours.first, 1000);
    benchtiming::printRatio("  against plain SQLite", "ours", ours, "SQLite", sql, 2);
    std::printf("  with the change log suspended (where the time goes, not judged): first call %.1f ms, warm %.1f ms\n",
                unloggedRounds.first, unloggedRounds.warm());
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is constructed, so it must be set first.
    // It lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("details"));
    if (!project.isOpen())
        return 1;
    // Built even for "relate", because benchRelate() needs the craft item and its procedures.
    const Set s = build();
    if (argc < 2 || QByteArray(argv[1]) != "relate") {
        benchReset(s);
        benchCellEdit(s);
    }
    // Runs last because it adds plans and components. copyToSqlite() copies whole tables, so
    // running this earlier would enlarge the data that benchReset() measures.
    benchRelate(s);
    return 0;
}
