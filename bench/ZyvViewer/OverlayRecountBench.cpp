// Times the overlay's recount (15 filtered counts and 3 record counts) over
// integration tables of 20,000 records each, against SQLite COUNT(*) with
// the same conditions on copies of the tables (target: <= 50 ms and a ratio
// <= 3), and switching a kind of 5,000 marker places on and off (target:
// <= 100 ms a toggle, the scene work without drawing). Medians of wall time,
// ratio from the same run; each figure printed with met / not met.
//   taskset -c 0 bench_zyvviewer_recount [records]
#include "BenchTiming.h"
#include "Global.h"
#include "IntegrationTables.h"
#include "OverlayCounters.h"
#include "RecordMarkers.h"
#include "TableFixture.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vgx/CScene.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy and returns the upper middle value: the eighth of 15 rounds, the sixth of 10
// toggles. The list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double once(const std::function<void()> &step)
{
    const auto a = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

// One call may hold several statements. A failure is printed and the program goes on. The message
// is allocated by SQLite and has to be released with sqlite3_free.
void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
        sqlite3_free(error);
    }
}

} // namespace

// The same rows go into the model tables and into an in-memory database, and both are counted in
// turns. After that the mark table is exchanged for one with places and the marker switching is
// timed. Missed goals and differing counts are printed but do not change the exit code of 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const char *schemeStates[] = {"UNSTARTED", "PROCESSING", "ENDED", "REJECT"};

    tabletest::Model m;
    QVTTable qs = m.addTable("quality_safety", {{"type", qdtInteger}, {"status", qdtInteger}});
    QVTTable files = m.addTable("virtual_project_file", {{"file_name", qdtString}});
    QVTTable forms = m.addTable("virtual_zyv_integrate", {{"sign_status", qdtInteger}});
    QVTTable disc = m.addTable("virtual_disclosure_integration", {{"status", qdtInteger}});
    QVTTable nodes = m.addTable("virtual_node_model_integration", {{"file_name", qdtString}});
    QVTTable marks = m.addTable("virtual_zyv_integration_mark", {{"edo_name", qdtString}});
    QVTTable schemes = m.addTable("virtual_scheme_integration", {{"status", qdtString}});
    // Has the same name as the mark table above but other fields. Lookup goes by name, so only one
    // of the two may be in the list at a time; this one stays out until the recounts are done.
    QVTTable placed = m.addTable("virtual_zyv_integration_mark",
                                 {{"edo_id", qdtMemo}, {"floor_id", qdtMemo}, {"position", qdtMemo}});
    m.ready();
    QList<QVTTable> tables{qs, files, forms, disc, nodes, marks, schemes};
    // The list is captured by reference, so a table exchanged in it later is found without setting
    // the source again. For the same reason the source has to be cleared before main ends.
    setIntegrationTableSource([&](const QString &name) {
        for (const QVTTable &t : tables)
            if (t.name() == name)
                return t;
        return QVTTable();
    });

    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    exec(db, "CREATE TABLE quality_safety(id INTEGER PRIMARY KEY, type INTEGER, status INTEGER);"
             "CREATE TABLE virtual_project_file(id INTEGER PRIMARY KEY, file_name TEXT);"
             "CREATE TABLE virtual_zyv_integrate(id INTEGER PRIMARY KEY, sign_status INTEGER);"
             "CREATE TABLE virtual_disclosure_integration(id INTEGER PRIMARY KEY, status INTEGER);"
             "CREATE TABLE virtual_node_model_integration(id INTEGER PRIMARY KEY, file_name TEXT);"
             "CREATE TABLE virtual_zyv_integration_mark(id INTEGER PRIMARY KEY, edo_name TEXT);"
             "CREATE TABLE virtual_scheme_integration(id INTEGER PRIMARY KEY, status TEXT);");
    // One transaction around all the rows; otherwise SQLite would commit after each INSERT.
    exec(db, "BEGIN");
    quint64 id = 1;
    for (int i = 0; i < n; ++i) {
        // The values follow from the row number, so both sides hold equal data on each run. Row 5
        // gets type 1, status 5, sign 1, disclosure status 2 and scheme state PROCESSING. Type and
        // status are tied: type 0 goes with even statuses, type 1 with odd ones.
        const int type = i % 2, status = i % 8, sign = i % 4;
        m.add(qs, id, {{"type", type}, {"status", status}});
        m.add(files, id, {{"file_name", "f"}});
        m.add(forms, id, {{"sign_status", sign}});
        m.add(disc, id, {{"status", i % 3}});
        m.add(nodes, id, {{"file_name", "n"}});
        m.add(marks, id, {{"edo_name", "e"}});
        m.add(schemes, id, {{"status", schemeStates[i % 4]}});
        // Each arg call fills the lowest numbered mark left, in all its places, so the id reaches
        // all seven statements at once. The order of the calls must match the numbers.
        const QByteArray row =
            QStringLiteral("INSERT INTO quality_safety VALUES(%1,%2,%3);"
                           "INSERT INTO virtual_project_file VALUES(%1,'f');"
                           "INSERT INTO virtual_zyv_integrate VALUES(%1,%4);"
                           "INSERT INTO virtual_disclosure_integration VALUES(%1,%5);"
                           "INSERT INTO virtual_node_model_integration VALUES(%1,'n');"
                           "INSERT INTO virtual_zyv_integration_mark VALUES(%1,'e');"
                           "INSERT INTO virtual_scheme_integration VALUES(%1,'%6');")
                .arg(id).arg(type).arg(status).arg(sign).arg(i % 3).arg(QLatin1String(schemeStates[i % 4]))
                .toUtf8();
        exec(db, row.constData());
        ++id;
    }
    exec(db, "COMMIT");

    // The same conditions as the overlay's counters, as SQL.
    std::vector<sqlite3_stmt *> counts;
    // The counter's filter is used word for word as the SQL condition, and an empty one counts the
    // whole table. Statements are prepared here once, so parsing is not part of the timed recount.
    // A new counter needs its table and columns in the SQL schema above.
    for (const OverlayCounter &c : overlayCounters()) {
        QString where = c.filter;
        const QByteArray sql = (QStringLiteral("SELECT COUNT(*) FROM ") + c.table +
                                (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "bad SQL: %s\n", sql.constData());
        // A statement that failed to prepare is stored as null. The recount tests for this before
        // stepping, and SQLite accepts null for reset and finalize.
        counts.push_back(st);
    }
    long long sqlTotal = 0;
    auto sqlRecount = [&] {
        sqlTotal = 0;
        for (sqlite3_stmt *st : counts) {
            // The last round left the statement standing on its single result row; the reset makes
            // the next step count again.
            sqlite3_reset(st);
            if (st && sqlite3_step(st) == SQLITE_ROW)
                sqlTotal += sqlite3_column_int64(st, 0);
        }
    };
    long long ownTotal = 0;
    // The sums start from zero in each round, so after the loop both totals belong to the last
    // round and can be compared.
    auto ownRecount = [&] {
        ownTotal = 0;
        for (int v : recountOverlayCounters())
            ownTotal += v;
    };

    std::vector<double> own, sql;
    // Taking turns lets a change in the machine's speed touch both sides alike.
    for (int round = 0; round < 15; ++round) {
        own.push_back(once(ownRecount));
        sql.push_back(once(sqlRecount));
    }
    if (ownTotal != sqlTotal)
        std::fprintf(stderr, "counts differ: %lld against %lld\n", ownTotal, sqlTotal);
    const double ownMs = median(own), sqlMs = median(sql);
    using benchtiming::verdict;
    std::printf("recount of 18 counters over 7 tables of %d records: %.2f ms (target <= 50 ms: %s)\n", n, ownMs,
                verdict(ownMs <= 50));
    std::printf("SQLite COUNT(*) with the same conditions: %.2f ms\n", sqlMs);
    std::printf("ratio recount / SQLite: %.2f (target <= 3: %s)\n", ownMs / sqlMs, verdict(ownMs / sqlMs <= 3));

    // Comment places: 5,000 records with one point each, on two floors.
    for (int i = 0; i < 5000; ++i)
        m.add(placed, quint64(i + 1),
              {{"edo_id", QString::number(100000 + i)}, {"floor_id", QString::number(1 + i % 2)},
               {"position", QStringLiteral("{\"x\":%1,\"y\":%2,\"z\":3}").arg(i % 70).arg(i / 70)}});
    // From here on the source returns the places under the mark table's name. The exchange has to
    // follow the timed recounts, which read that table too. Place 4999 lies at x 29, y 71, and the
    // floor ids alternate between 1 and 2.
    tables.replace(tables.indexOf(marks), placed);
    // The marker pictures lie in the program folder.
    Global::instance()->appDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    vgx::CRefPtr<vgx::CScene> scene = new vgx::CScene;
    {
        RecordMarkers markers;
        markers.setScene(scene->GetRootOcttreeNode(), {});
        markers.setVisibleFloors({1, 2});
        const QString kind = QStringLiteral("批注管理");
        // The first switch-on is reported apart, so it does not enter the median of the later
        // toggles.
        const double first = once([&] { markers.rebuild(kind, true); });
        std::vector<double> toggles;
        // Starts by switching off, since the kind is on, and ends switched on at i = 9, so the
        // node count printed below includes the markers. Five times are for off and five for on;
        // the sixth smallest is the quickest switch-on if every switch-on takes longer than the
        // switch-offs.
        for (int i = 0; i < 10; ++i)
            toggles.push_back(once([&] { markers.rebuild(kind, i % 2 == 1); }));
        std::printf("markers: first switch-on with 5000 places %.2f ms; later toggles %.2f ms (target <= 100 ms: %s); "
                    "%d markers in the scene\n",
                    first, median(toggles), verdict(median(toggles) <= 100),
                    scene->GetRootOcttreeNode()->NumChildren());
    }
    // sqlite3_close refuses to close a connection that still has open statements, so these go
    // first.
    for (sqlite3_stmt *st : counts)
        sqlite3_finalize(st);
    sqlite3_close(db);
    setIntegrationTableSource({});
    return 0;
}
