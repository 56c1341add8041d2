// Merging one packet into a 100,000-row table with 10,000 pending local
// edits: 50,000 updates, 30,000 inserts and 20,000 deletes. The floor is
// JsonCpp parsing the same text plus in-memory SQLite doing the same
// INSERT OR REPLACE and DELETE in one transaction. Prints both times and
// the ratio merge / floor (judged: <= 2, and the merge <= 3 s) on each
// side's first run and warm (the median of the runs after it), then the
// time of a self-linked chain of 10,000 orphans (judged: <= 1 s), each with
// met / not met.
#include "BenchTiming.h"
#include "MergeTable.h"
#include "SyncServer.h"
#include "TablePacket.h"

#include <ChangeLogSuspender.h>
#include <Global.h>
#include <MirelProject.h>
#include <QVTTable.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>
#include <sqlite3.h>

namespace {

// The id ranges follow from these counts: updates hit 1 to 50000, deletes 50001 to 70000, and
// inserts take 100001 to 130000. The ranges do not overlap, and the floor ends with 110,000 rows.
const int kRows = 100000;
// The edits fall on every fifth id, 5 to 50000, so each one meets an update from the packet and
// none meets a delete. Raising this above kUpdates / 5 would change that mix.
const int kPending = 10000;
const int kUpdates = 50000;
const int kInserts = 30000;
const int kDeletes = 20000;

Json::Value row(quint64 id, int order)
{
    Json::Value r(Json::objectValue);
    r["id"] = std::to_string(id);
    r["name"] = "row " + std::to_string(id);
    r["orderNo"] = order;
    r["groupingName"] = "group";
    return r;
}

// Builds the packet once as text, so both sides start from the same bytes and pay for parsing
// them.
std::string packetText()
{
    Json::Value datas(Json::objectValue);
    // The three references stay valid while further keys are added, because JsonCpp keeps object
    // members in a map.
    Json::Value &updates = datas["updateData"] = Json::Value(Json::arrayValue);
    Json::Value &adds = datas["addData"] = Json::Value(Json::arrayValue);
    Json::Value &deletes = datas["deleteData"] = Json::Value(Json::arrayValue);
    for (int i = 1; i <= kUpdates; ++i)
        updates.append(row(quint64(i), i));
    for (int i = 0; i < kInserts; ++i)
        adds.append(row(quint64(kRows + 1 + i), kRows + 1 + i));
    // A delete is a bare id string, "50001" to "70000", not an object like the rows of the other
    // two streams.
    for (int i = 0; i < kDeletes; ++i)
        deletes.append(std::to_string(kUpdates + 1 + i));
    Json::Value root(Json::objectValue);
    root["type"] = "JSON";
    // This copies the whole tree, so the three arrays must be full by now; later appends through
    // the references would not reach root.
    root["datas"] = datas;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

// Used by the floor and by both merge timings, so the cost of parsing is the same on each side.
Json::Value parse(const std::string &text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

// Fills a fresh database with 100,000 old rows first, then times only the parse and the merge into
// them.
double floorSeconds(const std::string &text)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE quillon (id INTEGER PRIMARY KEY, name TEXT, order_no INTEGER, grouping_name TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *fill = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO quillon VALUES (?, ?, ?, ?)", -1, &fill, nullptr);
    for (int i = 1; i <= kRows; ++i) {
        sqlite3_bind_int64(fill, 1, i);
        // SQLITE_STATIC is enough for a literal, which lives as long as the program. The names
        // bound in the timed part are locals and need SQLITE_TRANSIENT.
        sqlite3_bind_text(fill, 2, "old", -1, SQLITE_STATIC);
        sqlite3_bind_int(fill, 3, i);
        sqlite3_bind_text(fill, 4, "g", -1, SQLITE_STATIC);
        sqlite3_step(fill);
        sqlite3_reset(fill);
    }
    sqlite3_finalize(fill);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    QElapsedTimer clock;
    clock.start();
    const Json::Value root = parse(text);
    // A reference into root, not a copy of the packet, so root must stay alive until the last loop
    // is done.
    const Json::Value &datas = root["datas"];
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *put = nullptr;
    sqlite3_stmt *drop = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO quillon VALUES (?, ?, ?, ?)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM quillon WHERE id = ?", -1, &drop, nullptr);
    // One statement serves both streams: for ids 1 to 50000 it replaces a row, for 100001 and up
    // it adds one.
    for (const char *stream : {"updateData", "addData"}) {
        for (const Json::Value &r : datas[stream]) {
            sqlite3_bind_int64(put, 1, std::stoll(r["id"].asString()));
            const std::string name = r["name"].asString();
            sqlite3_bind_text(put, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(put, 3, r["orderNo"].asInt());
            const std::string group = r["groupingName"].asString();
            sqlite3_bind_text(put, 4, group.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
    }
    for (const Json::Value &id : datas["deleteData"]) {
        sqlite3_bind_int64(drop, 1, std::stoll(id.asString()));
        sqlite3_step(drop);
        sqlite3_reset(drop);
    }
    // Both statements go before sqlite3_close, which would otherwise refuse to close the database.
    sqlite3_finalize(put);
    sqlite3_finalize(drop);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = clock.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return s;
}

// Needs the QApplication to exist, because applicationDirPath() depends on it. An empty descriptor
// means the project was not created, and openLocal is then skipped.
bool openProject(const QTemporaryDir &dir)
{
    Global *g = Singleton<Global>::instance();
    g->appDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    const QString descriptor = MirelProject::createLocal(dir.path(), QStringLiteral("bench"));
    if (descriptor.isEmpty() || !MirelProject::openLocal(descriptor)) {
        std::fprintf(stderr, "cannot open a project: %s\n", qPrintable(MirelProject::lastError()));
        return false;
    }
    return true;
}

// Puts the table back to its starting state, since a merge changes it. It is called before each
// timed merge and stays outside the clock.
void fillTable()
{
    MirelProject *project = MirelProject::instance();
    QVTTable table = project->table(QStringLiteral("quillon"));
    {
        // The suspender covers only this block. The 100,000 bulk rows are written while it lives,
        // and it must be gone before the loop below, whose edits are meant to be logged.
        ChangeLogSuspender suspended;
        table.clear();
        for (int i = 1; i <= kRows; ++i) {
            QVTRecord r = table.newRecord();
            r.setID64(quint64(i));
            r.setAsString(QStringLiteral("name"), QStringLiteral("old"));
            r.setAsInteger(QStringLiteral("order_no"), i);
            table.append(r);
        }
    }
    // Pending local edits, recorded by the change log.
    for (int i = 1; i <= kPending; ++i)
        table.findByID64(quint64(i * 5)).setAsString(QStringLiteral("grouping_name"), QStringLiteral("mine"));
}

// Times the parse and the merge together, as the floor does. The merger gets a pointer to the
// local packet, which therefore has to outlive the call. A failed merge is reported on stderr, but
// its time is still returned.
double mergeSeconds(const std::string &text)
{
    QElapsedTimer clock;
    clock.start();
    TablePacket packet;
    packet.data = parse(text);
    SyncUpdateMerge::MergeTable merger(QStringLiteral("quillon"));
    QSet<quint64> deleted;
    if (!merger.merge(QList<TablePacket *>{&packet}, deleted))
        std::fprintf(stderr, "merge failed\n");
    return clock.nsecsElapsed() / 1e9;
}

// The sync engine's merge of the same packet (its own step order).
double engineMergeSeconds(const std::string &text)
{
    QElapsedTimer clock;
    clock.start();
    // mergeTable takes shared pointers, unlike MergeTable::merge with its plain ones.
    auto packet = std::make_shared<TablePacket>();
    packet->data = parse(text);
    if (!SyncServer::instance()->mergeTable(QStringLiteral("quillon"), {packet}))
        std::fprintf(stderr, "engine merge failed\n");
    return clock.nsecsElapsed() / 1e9;
}

// Builds ids 1000 to 10999 where each row names the next as its parent: 1000 points to 1001, and
// 10999 points to 7, an id the packet does not hold. Every parent in the packet thus comes after
// its child.
double orphanChainSeconds()
{
    Json::Value adds(Json::arrayValue);
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        Json::Value r(Json::objectValue);
        r["id"] = std::to_string(1000 + i);
        r["parentId"] = std::to_string(i + 1 < n ? 1001 + i : 7); // the last points nowhere
        adds.append(r);
    }
    TablePacket packet;
    packet.data["type"] = "JSON";
    packet.data["datas"]["addData"] = adds;
    // The packet is built directly and before the clock starts, so no parsing is counted here,
    // unlike in mergeSeconds.
    QElapsedTimer clock;
    clock.start();
    SyncUpdateMerge::MergeTable merger(QStringLiteral("node_model_catalog"));
    QSet<quint64> deleted;
    merger.merge(QList<TablePacket *>{&packet}, deleted);
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!openProject(dir))
        return 1;
    const std::string text = packetText();
    benchtiming::Rounds merge, floor;
    for (int run = 0; run < 3; ++run) {
        const double f = floorSeconds(text);
        floor.add(f * 1e3);
        // The refill sits between the two timings and belongs to neither.
        fillTable();
        const double s = mergeSeconds(text);
        merge.add(s * 1e3);
        std::printf("run %d: merge %.3f s, floor %.3f s\n", run + 1, s, f);
    }
    benchtiming::printGoal("merge, first call", merge.first, 3000);
    benchtiming::printRatio("merge / floor", "merge", merge, "floor", floor, 2);
    // The engine is compared with the floor rounds of the loop above; the floor is not run again.
    benchtiming::Rounds engine;
    for (int run = 0; run < 3; ++run) {
        fillTable();
        engine.add(engineMergeSeconds(text) * 1e3);
    }
    benchtiming::printRatio("engine mergeTable / floor", "mergeTable", engine, "floor", floor, 2);
    // The chain is run once, with no warm rounds, and its seconds become milliseconds to match the
    // limit of 1000.
    benchtiming::printGoal("self-linked orphan chain of 10000", orphanChainSeconds() * 1e3, 1000);
    // The project lives in the temporary directory, so it is closed before dir is destroyed and
    // removes its files.
    MirelProject::instance()->close();
    return 0;
}
