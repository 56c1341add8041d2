// A simulation of 10 viewports and 20,000 feature animations in a
// three-level tree: CopySimScheme against plain SQLite inserting the same
// rows in one transaction (goal: at most 1 s and 2x), UpdateSimScheme
// against a plain loop fitting the same dates in a vector (goal: 1.5x), and
// the display-settings dialog with 50 schemes, 300 element types and 200
// order rows each (goals: first screen 200 ms, scheme switch 50 ms). Each
// side runs several times, alternating; the best times count.
#include <ChangeLogSuspender.h>
#include <BenchProject.h>
#include <MirelProject.h>
#include <RowCopies.h>
#include <Sim4DModuleQVTHandle.h>
#include <SimDisplaySettingDlg.h>

#include <FileHelpers.h>
#include <Global.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QVT.h>
#include <QVTRecordList.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using Sim4DModule::Sim4DModuleQVTHandle;

namespace {

// The report line in benchRecords counts the tables instead of using this, so a change here shows
// up in the output.
const int kViewers = 10;
// One top row with its 4 children and 4 + 4 + 4 + 3 leaves makes 20 rows, and 100 such groups make
// the 2000.
const int kPerViewer = 2000; // 100 top rows, 400 under them, 1500 leaves
const int kRounds = 5;

// Returns the wall time of work in milliseconds. The work runs on the calling thread, and whatever
// it creates and destroys inside is counted, so callers keep setup and cleanup out of the function
// they pass.
double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// Fills one viewport with its tree of animation rows. The order counter belongs to the caller and
// runs on from one viewport to the next, so order numbers do not restart; it is raised before use,
// so a counter of 1 gives the first row 2.
void addTree(quint64 viewerId, int &order)
{
    QVTTable animations = table("feature_animation");
    // Appends one row and returns its id, which the loops below pass on as the parent of the next
    // level. A parent of 0 means a top row: parent_id is then left unset, and sqliteInsert tests
    // for that null.
    auto add = [&](quint64 parent, int i) {
        QVTRecord r = animations.newRecord();
        r.setAsUInt64(QStringLiteral("simulate_viewer_id"), viewerId);
        if (parent)
            r.setAsUInt64(QStringLiteral("parent_id"), parent);
        r.setAsString(QStringLiteral("name"), QStringLiteral("动画%1").arg(i));
        r.setAsInteger(QStringLiteral("feature_type"), 3);
        // Starts spread over 300 days and each row lasts 20 more, so row 0 runs from 1 to 21
        // January and row 299 from 26 October to 15 November, all inside the 2024 range of the
        // simulation. Row 300 starts on 1 January again.
        r.setAsString(QStringLiteral("start_date"), QDate(2024, 1, 1).addDays(i % 300).toString(Qt::ISODate));
        r.setAsString(QStringLiteral("end_date"), QDate(2024, 1, 1).addDays(i % 300 + 20).toString(Qt::ISODate));
        r.setAsString(QStringLiteral("edo_list"), QStringLiteral("1,2,3,%1").arg(i));
        r.setAsString(QStringLiteral("key_frame"), QStringLiteral("{\"keyFrame\":{},\"type\":3}\n"));
        r.setAsInteger(QStringLiteral("order_no"), ++order);
        animations.append(r);
        return r.id64();
    };
    int n = 0;
    for (int top = 0; top < 100; ++top) {
        const quint64 t = add(0, n++);
        for (int mid = 0; mid < 4; ++mid) {
            const quint64 m = add(t, n++);
            // The fourth child gets one leaf fewer, which brings each group to exactly 20 rows.
            for (int leaf = 0; leaf < (mid == 3 ? 3 : 4); ++leaf)
                add(m, n++);
        }
    }
    // Tops the viewport up with parentless rows if kPerViewer is raised. At 2000 the loops above
    // have already reached the count and nothing is added; a smaller constant would not shorten
    // the tree.
    while (n < kPerViewer)
        add(0, n++);
}

// The same rows through the SQLite C API in one transaction.
double sqliteInsert(const QVTRecordList &viewers, const QVTRecordList &animations, const QVTRecordList &trans)
{
    // The database lives in memory, so the figure holds no disk access. Opening it, creating the
    // tables and closing it stay outside the timing.
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE v(id INTEGER PRIMARY KEY, simulation_id INTEGER, name TEXT, date_type INTEGER, order_no INTEGER,"
                 " floor_id_list TEXT, element_type_id_list TEXT);"
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, simulate_viewer_id INTEGER, specialty_id INTEGER, specialty_name TEXT,"
                 " transparency INTEGER, enabled INTEGER);"
                 "CREATE TABLE f(id INTEGER PRIMARY KEY, parent_id INTEGER, simulate_viewer_id INTEGER, schedule_id INTEGER,"
                 " name TEXT, start_date TEXT, end_date TEXT, edo_list TEXT, feature_type INTEGER, enabled INTEGER,"
                 " order_no INTEGER, key_frame TEXT)",
                 nullptr, nullptr, nullptr);
    // The timing spans BEGIN to COMMIT and includes preparing the statements and reading the
    // fields out of the records by name, not just the inserts.
    const double ms = timed([&] {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *sv = nullptr, *st = nullptr, *sf = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO v VALUES(?,?,?,?,?,?,?)", -1, &sv, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?)", -1, &st, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO f VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1, &sf, nullptr);
        // The UTF-8 buffer dies when this lambda returns, before the statement is stepped.
        // SQLITE_TRANSIENT makes SQLite take its own copy; SQLITE_STATIC would leave it with a
        // dangling pointer.
        auto text = [](sqlite3_stmt *s, int i, const QString &v) {
            const QByteArray b = v.toUtf8();
            sqlite3_bind_text(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        };
        // One counter numbers the rows of all three tables: with 10 viewports they take 1 to 10
        // and the first transparency row gets 11.
        sqlite3_int64 id = 1;
        for (const QVTRecord &r : viewers) {
            // A statement that has been stepped must be reset before it accepts new bindings.
            // Reset keeps the old values, so each column has to be bound again for each row.
            sqlite3_reset(sv);
            sqlite3_bind_int64(sv, 1, id++);
            // The owner ids are constants here and in the two loops below. The tables declare no
            // foreign keys, so only the cost of binding and storing an integer counts.
            sqlite3_bind_int64(sv, 2, 2);
            text(sv, 3, r.asString(QStringLiteral("name")));
            sqlite3_bind_int(sv, 4, r.asInteger(QStringLiteral("date_type")));
            sqlite3_bind_int(sv, 5, r.asInteger(QStringLiteral("order_no")));
            text(sv, 6, r.asString(QStringLiteral("floor_id_list")));
            text(sv, 7, r.asString(QStringLiteral("element_type_id_list")));
            sqlite3_step(sv);
        }
        for (const QVTRecord &r : trans) {
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, id++);
            sqlite3_bind_int64(st, 2, 1);
            sqlite3_bind_int64(st, 3, sqlite3_int64(r.asUInt64(QStringLiteral("specialty_id"))));
            text(st, 4, r.asString(QStringLiteral("specialty_name")));
            sqlite3_bind_int(st, 5, r.asInteger(QStringLiteral("transparency")));
            sqlite3_bind_int(st, 6, r.asBoolean(QStringLiteral("enabled")));
            sqlite3_step(st);
        }
        for (const QVTRecord &r : animations) {
            sqlite3_reset(sf);
            sqlite3_bind_int64(sf, 1, id++);
            // Null parents stay null, so top rows are stored as in the source. For the others id
            // has already moved on by one, so id - 2 is the row inserted just before: row 500 gets
            // 499, which costs the same to store as the real parent.
            if (r.dataIsNull(QStringLiteral("parent_id")))
                sqlite3_bind_null(sf, 2);
            else
                sqlite3_bind_int64(sf, 2, id - 2);
            sqlite3_bind_int64(sf, 3, 1);
            sqlite3_bind_null(sf, 4);
            text(sf, 5, r.asString(QStringLiteral("name")));
            text(sf, 6, r.asString(QStringLiteral("start_date")));
            text(sf, 7, r.asString(QStringLiteral("end_date")));
            text(sf, 8, r.asString(QStringLiteral("edo_list")));
            sqlite3_bind_int(sf, 9, r.asInteger(QStringLiteral("feature_type")));
            sqlite3_bind_int(sf, 10, 1);
            sqlite3_bind_int(sf, 11, r.asInteger(QStringLiteral("order_no")));
            text(sf, 12, r.asString(QStringLiteral("key_frame")));
            sqlite3_step(sf);
        }
        // The statements are finalized inside the timing, and before sqlite3_close, which refuses
        // to close a connection that still has prepared statements.
        sqlite3_finalize(sv);
        sqlite3_finalize(st);
        sqlite3_finalize(sf);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_close(db);
    return ms;
}

// The dates of one animation as ISO text, the form in which the records hold them, so that the
// plain loop also pays for parsing and formatting.
struct Fit
{
    QString start, end;
};

// The plain side of the fitting: the same texts parsed, fitted and written
// back where they change.
double plainFit(std::vector<Fit> rows, const QDate &start, const QDate &end)
{
    // The rows came in by value, so each call fits the original dates again and the caller's
    // vector stays unchanged. That copy is made before the clock starts.
    return timed([&] {
        for (Fit &f : rows) {
            const QDate s0 = QDate::fromString(f.start, Qt::ISODate);
            const QDate e0 = QDate::fromString(f.end, Qt::ISODate);
            QDate s = s0, e = e0;
            // fitRange changes s and e in place; s0 and e0 keep the parsed dates so that only a
            // date that moved is formatted and written back.
            Sim4DModuleQVTHandle::fitRange(start, end, s, e);
            if (s != s0)
                f.start = s.toString(QStringLiteral("yyyy-MM-dd"));
            if (e != e0)
                f.end = e.toString(QStringLiteral("yyyy-MM-dd"));
        }
    });
}

// Builds the large simulation once, then times copying and updating it. Each timed call on the
// project runs in a transaction that is rolled back, so all rounds start from the same rows. Both
// operations are also timed with the change log suspended, to show its share of the cost.
void benchRecords()
{
    QVTRecord sim;
    {
        // Suspends the change log for the building of the test data only. The inner block ends its
        // life before the timed calls, which must run with the log active.
        ChangeLogSuspender quiet;
        QVTTable specialty = table("specialty");
        sim = Sim4DModuleQVTHandle::instance()->CreateSimScheme(QStringLiteral("大方案"), 300, QDate(2024, 1, 1),
                                                                 QDate(2024, 12, 31));
        int order = 1;
        for (int v = 0; v < kViewers; ++v) {
            // The first viewport is the row already in simulate_viewer after CreateSimScheme, so
            // only the other nine are created here. This needs a table whose record 0 belongs to
            // the new simulation.
            const QVTRecord viewer = v == 0 ? table("simulate_viewer").records(0)
                                            : Sim4DModuleQVTHandle::instance()->CreateSimSchemeViewer(
                                                  sim.id64(), QStringLiteral("视口%1").arg(v));
            addTree(viewer.id64(), order);
        }
    }
    // These lists take in whole tables, so they have to be gathered before a copy adds rows of its
    // own. They feed the SQLite side and, further down, the date loop.
    const QVTRecordList viewers = table("simulate_viewer").createRecordList();
    const QVTRecordList animations = table("feature_animation").createRecordList();
    const QVTRecordList trans = table("simulate_viewer_trans_setting").createRecordList();
    std::printf("simulation: %d viewports, %d feature animations, %d transparency rows\n", viewers.count(),
                animations.count(), trans.count());

    std::vector<double> copies, plain, quietCopies;
    QVTModel model = MirelProject::instance()->mainModel();
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(sqliteInsert(viewers, animations, trans));
        // Beginning and rolling back the transaction stay outside the timing. Without the rollback
        // each round would leave another copy behind and the next would work on larger tables.
        model.beginTransaction();
        copies.push_back(timed([&] { Sim4DModuleQVTHandle::instance()->CopySimScheme(sim.id64(), QStringLiteral("副本")); }));
        model.rollback();
        model.beginTransaction();
        // The suspender is created and destroyed inside the timed function, so the log is active
        // again before the rollback.
        quietCopies.push_back(timed([&] {
            ChangeLogSuspender quiet;
            Sim4DModuleQVTHandle::instance()->CopySimScheme(sim.id64(), QStringLiteral("副本"));
        }));
        model.rollback();
    }
    // The fastest round is the one least disturbed by other load. Each side's minimum is picked on
    // its own, so the two may come from different rounds.
    const double copy = *std::min_element(copies.begin(), copies.end());
    const double sqlite = *std::min_element(plain.begin(), plain.end());
    std::printf("CopySimScheme        %8.1f ms   plain SQLite %8.1f ms   ratio %.2f (goal <= 2, and <= 1000 ms)\n", copy,
                sqlite, copy / sqlite);
    std::printf("  of which the change log: without it %8.1f ms\n", *std::min_element(quietCopies.begin(), quietCopies.end()));

    // The dates are pulled out of the records before timing, so the plain loop works on bare
    // strings without any record access.
    std::vector<Fit> rows;
    for (const QVTRecord &r : animations)
        rows.push_back({r.asString(QStringLiteral("start_date")), r.asString(QStringLiteral("end_date"))});
    std::vector<double> updates, loops, quietUpdates;
    for (int round = 0; round < kRounds; ++round) {
        // The new range cuts into the spread of dates: row 0 (1 to 21 January) lies wholly before
        // it, row 70 (11 to 31 March) inside it and row 299 wholly after it. Both changed and
        // unchanged rows are thus timed.
        const QDate start(2024, 3, 1), end(2024, 6, 30);
        loops.push_back(plainFit(rows, start, end));
        model.beginTransaction();
        updates.push_back(timed([&] {
            // Name and the value 300 are those given to CreateSimScheme, so the date range is the
            // only difference.
            Sim4DModuleQVTHandle::instance()->UpdateSimScheme(sim.id64(), QStringLiteral("大方案"), 300, start, end);
        }));
        // Restores the original dates; otherwise the next round would find them already fitted and
        // have less to write.
        model.rollback();
        model.beginTransaction();
        quietUpdates.push_back(timed([&] {
            ChangeLogSuspender quiet;
            Sim4DModuleQVTHandle::instance()->UpdateSimScheme(sim.id64(), QStringLiteral("大方案"), 300, start, end);
        }));
        model.rollback();
    }
    const double update = *std::min_element(updates.begin(), updates.end());
    const double loop = *std::min_element(loops.begin(), loops.end());
    std::printf("UpdateSimScheme      %8.1f ms   plain loop   %8.1f ms   ratio %.2f (goal <= 1.5)\n", update, loop,
                update / loop);
    std::printf("  of which the change log: without it %8.1f ms\n", *std::min_element(quietUpdates.begin(), quietUpdates.end()));
}

// Fills the tables behind the display-settings dialog, then times opening it and switching
// schemes. The specialties with ids 1 and 2 must exist already, which addElementTables sees to.
void benchDialog()
{
    {
        ChangeLogSuspender quiet;
        QVTTable plans = table("simulate_display_plan");
        QVTTable orders = table("element_order");
        QVTTable types = table("element_type");
        QVTTable floorTypes = table("floor_element_type");
        // Each type gets a floor_element_type row with the same element_type_id (1000 to 1299),
        // while its own record id lies in a separate range from 5000.
        for (int i = 0; i < 300; ++i) {
            QVTRecord t = types.newRecord();
            t.setID64(quint64(5000 + i));
            t.setAsUInt64(QStringLiteral("specialty_id"), quint64(1 + i % 2));
            t.setAsString(QStringLiteral("name"), QStringLiteral("类型%1").arg(i));
            t.setAsInt64(QStringLiteral("element_type_id"), 1000 + i);
            types.append(t);
            QVTRecord f = floorTypes.newRecord();
            f.setAsInt64(QStringLiteral("element_type_id"), 1000 + i);
            floorTypes.append(f);
        }
        for (int s = 0; s < 48; ++s) {
            QVTRecord p = plans.newRecord();
            p.setAsString(QStringLiteral("name"), QStringLiteral("方案%1").arg(s));
            // The plan type alternates between 1 and 2, and the same number selects the default
            // rows copied below, so each scheme gets the defaults of its own type.
            p.setAsInteger(QStringLiteral("plan_type"), 1 + s % 2);
            p.setAsBoolean(QStringLiteral("is_user"), true);
            p.setAsInteger(QStringLiteral("order_no"), Sim4DModule::nextOrderNo(plans));
            plans.append(p);
            for (const char *name : {"simulate_display_config", "simulate_dynm_feature"})
                Sim4DModule::copyDefaultRows(table(name), 1 + s % 2, p.id64());
        }
        // Runs over the table's count instead of the 48 added above, so schemes that were there
        // before get their order rows too.
        for (int s = 0; s < plans.recordCount(); ++s) {
            const quint64 plan = plans.records(s).id64();
            for (int i = 0; i < 200; ++i) {
                QVTRecord o = orders.newRecord();
                o.setAsUInt64(QStringLiteral("simulate_display_plan_id"), plan);
                o.setAsUInt64(QStringLiteral("specialty_id"), quint64(1 + i % 2));
                // Name and specialty follow the same formulas as the element types, so order row i
                // matches type i. Types 200 to 299 have no order row.
                o.setAsString(QStringLiteral("element_type_name"), QStringLiteral("类型%1").arg(i));
                o.setAsInteger(QStringLiteral("order_no"), i + 1);
                orders.append(o);
            }
        }
    }
    std::vector<double> opens, switches;
    for (int round = 0; round < kRounds; ++round) {
        Sim4DModule::SimDisplaySettingDlg *dialog = nullptr;
        // processEvents belongs to the timing, since show alone leaves queued layout and paint
        // work undone. Deleting the dialog is left out.
        opens.push_back(timed([&] {
            dialog = new Sim4DModule::SimDisplaySettingDlg;
            dialog->show();
            QApplication::processEvents();
        }));
        for (int s = 1; s < 6; ++s) {
            switches.push_back(timed([&] {
                // Selects rows 7, 14, 21, 28 and 35, a different row each time, as setting the
                // current row again would signal no change.
                dialog->schemeList()->setCurrentRow(s * 7);
                QApplication::processEvents();
            }));
        }
        delete dialog;
    }
    // Opening reports the fastest of its rounds, but switching reports the slowest of all 25
    // switches, so a single slow scheme shows.
    std::printf("SimDisplaySettingDlg first screen %6.1f ms (goal <= 200)   scheme switch %6.1f ms (goal <= 50)\n",
                *std::min_element(opens.begin(), opens.end()), *std::max_element(switches.begin(), switches.end()));
}

// Adds the specialty and element type tables to the project's schema, then three specialties. The
// schema is changed in mode 0, and mode 2 is set before the first record is made.
void addElementTables()
{
    QVTModel m = MirelProject::instance()->mainModel();
    QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
    m.setMode(0);
    // Adds one field to a table. The master table's name is passed for foreign keys only; without
    // it the field gets no reference.
    auto field = [](QVTTable t, int kind, const char *name, int type, const char *master = nullptr) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
        f.setFieldName(QLatin1String(name));
        f.setDataType(type);
        if (master)
            f.foreignKeySchema().setMasterTableName(QLatin1String(master));
    };
    // Comes first because element_type names it as master table.
    QVTTable specialty = tables.New(0);
    specialty.setName(QStringLiteral("specialty"));
    field(specialty, qfkPrimaryKey, "id", qdtUInt64);
    field(specialty, qfkData, "name", qdtString);
    tables.add(specialty);
    QVTTable types = tables.New(0);
    types.setName(QStringLiteral("element_type"));
    field(types, qfkPrimaryKey, "id", qdtUInt64);
    field(types, qfkForeignKey, "specialty_id", qdtUInt64, "specialty");
    // Refers to its own table by name, before that table has been added to the database.
    field(types, qfkForeignKey, "parent_id", qdtUInt64, "element_type");
    field(types, qfkData, "name", qdtString);
    field(types, qfkData, "element_type_id", qdtInt64);
    tables.add(types);
    QVTTable floorTypes = tables.New(0);
    floorTypes.setName(QStringLiteral("floor_element_type"));
    field(floorTypes, qfkPrimaryKey, "id", qdtUInt64);
    field(floorTypes, qfkData, "element_type_id", qdtInt64);
    tables.add(floorTypes);
    m.setMode(2);
    for (int i = 1; i <= 3; ++i) {
        QVTRecord r = specialty.newRecord();
        r.setID64(quint64(i));
        r.setAsString(QStringLiteral("name"), QStringLiteral("专业%1").arg(i));
        specialty.append(r);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. The dialog then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("big"));
    if (!project.isOpen())
        return 1;
    // Must precede both benchmarks: benchRecords looks up the specialty table, and benchDialog
    // writes to all three.
    addElementTables();
    benchRecords();
    benchDialog();
    return 0;
}
