// The integration-data pull of 100,000 rows over its 17 requests from a
// loopback server, next to QJsonDocument parsing the same 17 bodies plus
// in-memory SQLite inserting the same rows in one transaction. Prints both
// times and the ratio pull / floor (judged: <= 1.5) on each side's first
// run and warm (the median of the two runs after it), with met / not met.
#include "BenchProject.h"
#include "BenchTiming.h"
#include "LoopbackHttpServer.h"
#include "NetworkDataServer.h"
#include "PaintGaps.h"
#include "SyncZyvViewServer.h"

#include <Global.h>
#include <HttpRequest.h>
#include <MirelProject.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

namespace {

using testsupport::LoopbackHttpServer;

// The count for one list, shared by rows() and the attachment loop. The floor's row numbering
// relies on it staying below 1,000,000, the gap between the ids of two lists.
const int kRowsPerList = 7000; // 14 lists with rows: 98,000, plus 2,000 model points

// Builds count rows whose ids start at list * 1000000 + 1, so rows(3, 7000) runs from 3000001 to
// 3007000. No two lists overlap, which matters because the floor puts all of them into one table
// keyed by id.
QJsonArray rows(int list, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(list * 1000000 + i + 1);
        // The id is text, as the floor's toString() expects. sysCreateTime is a double because the
        // value does not fit a 32-bit int, and a double still holds whole numbers of this size
        // exactly.
        QJsonObject row{{QStringLiteral("id"), id},
                        {QStringLiteral("name"), QStringLiteral("row ") + id},
                        {QStringLiteral("targetId"), id},
                        {QStringLiteral("nodeModelFileId"), id},
                        {QStringLiteral("fileId"), id},
                        {QStringLiteral("description"), QStringLiteral("text of ") + id},
                        {QStringLiteral("status"), 1},
                        {QStringLiteral("sysCreateTime"), 1700000000000.0 + i},
                        {QStringLiteral("edoId"), QString::number(i)},
                        {QStringLiteral("edoMeta"), QJsonObject{{QStringLiteral("edoId"), QString::number(i)}}}};
        // Only the first 2,000 rows of list 1 carry a nested point. The point repeats the id of
        // its row, so whoever stores both in one table must tell them apart.
        if (list == 1 && i < 2000)
            row.insert(QStringLiteral("modelPointList"),
                       QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("pointX"), 1.5}}});
        array.append(row);
    }
    return array;
}

// Wraps data in the common reply shape. A null QJsonValue stays in the object as "data":null,
// which floorSeconds reads as an empty array.
QByteArray envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// The 17 reply bodies by route, in the order of the pull.
QList<QPair<QByteArray, QPair<QString, QByteArray>>> bodies()
{
    const QByteArray empty = envelope(QJsonValue());
    // The first of two paged shapes: the rows sit under "list", and pages = 1 marks the first page
    // as the last one.
    auto page = [](const QJsonArray &list) {
        return envelope(QJsonObject{{QStringLiteral("pageNum"), 1}, {QStringLiteral("pages"), 1}, {QStringLiteral("list"), list}});
    };
    // The second paged shape keeps its rows under "records". floorSeconds tells the two apart by
    // looking for the "list" key.
    auto records = [](const QJsonArray &list) {
        return envelope(QJsonObject{{QStringLiteral("currentPage"), 1}, {QStringLiteral("totalPage"), 1}, {QStringLiteral("records"), list}});
    };
    int n = 0;
    QJsonArray attaches;
    // Each parentId matches one row of list 14, the schemeManage/integration reply: 14000001 for i
    // = 0 up to 14007000. If that list moves to another place in the table below, the 14 here must
    // move with it.
    for (int i = 0; i < kRowsPerList; ++i)
        attaches.append(QJsonObject{{QStringLiteral("parentId"), QString::number(14 * 1000000 + i + 1)},
                                    {QStringLiteral("fileName"), QStringLiteral("a.doc")},
                                    {QStringLiteral("fileId"), QString::number(i)}});
    const QString p = QStringLiteral("/mirel/projects/{p}/");
    // The elements of a braced list are evaluated from left to right, so ++n numbers the lists 1
    // to 14 in the order written. Adding or moving an entry shifts the ids of the lists after it.
    return {{"GET", {p + "integration/quality/refresh", empty}},
            {"POST", {p + "integration/quality/list", page(rows(++n, kRowsPerList))}},
            {"GET", {p + "integration/safety/refresh", empty}},
            {"POST", {p + "integration/safety/list", page(rows(++n, kRowsPerList))}},
            {"GET", {p + "blueprintCategory/list", envelope(rows(++n, kRowsPerList))}},
            {"GET", {p + "blueprintMajor/list", envelope(rows(++n, kRowsPerList))}},
            {"POST", {p + "blueprintForm/zyv/integrate", envelope(rows(++n, kRowsPerList))}},
            {"GET", {QStringLiteral("/mirel/users/orgs/{p}/list"), envelope(rows(++n, kRowsPerList))}},
            {"GET", {p + "disclosure/category/list", envelope(rows(++n, kRowsPerList))}},
            {"POST", {p + "disclosure/integration", envelope(rows(++n, kRowsPerList))}},
            {"POST", {p + "nodeModel/integration/list", envelope(rows(++n, kRowsPerList))}},
            {"POST", {p + "zyvIntegrationMark/marks/get", records(rows(++n, kRowsPerList))}},
            {"POST", {p + "blueprintProblem/list", records(rows(++n, kRowsPerList))}},
            {"POST", {p + "integration/project/file/list", envelope(rows(++n, kRowsPerList))}},
            {"GET", {p + "schemeManage/scheme/level/list", envelope(rows(++n, kRowsPerList))}},
            {"POST", {p + "schemeManage/integration", envelope(rows(++n, kRowsPerList))}},
            {"GET", {p + "schemeManage/attaches", envelope(attaches)}}};
}

// Runs the prepared insert once per row and once more per nested point. rowsDone is added to, not
// reset, so one counter can run across all bodies.
void insertRows(sqlite3_stmt *put, const QJsonArray &array, int &rowsDone)
{
    for (const QJsonValue &value : array) {
        const QJsonObject row = value.toObject();
        sqlite3_bind_int64(put, 1, row.value(QStringLiteral("id")).toString().toLongLong());
        const QByteArray name = row.value(QStringLiteral("name")).toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy. The bound value outlives sqlite3_reset,
        // while the byte array ends with this pass of the loop.
        sqlite3_bind_text(put, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
        const QByteArray text = row.value(QStringLiteral("description")).toString().toUtf8();
        sqlite3_bind_text(put, 3, text.constData(), text.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(put, 4, row.value(QStringLiteral("status")).toInt());
        sqlite3_bind_double(put, 5, row.value(QStringLiteral("sysCreateTime")).toDouble());
        const QByteArray edo = row.value(QStringLiteral("edoId")).toString().toUtf8();
        sqlite3_bind_text(put, 6, edo.constData(), edo.size(), SQLITE_TRANSIENT);
        sqlite3_step(put);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(put);
        ++rowsDone;
        for (const QJsonValue &point : row.value(QStringLiteral("modelPointList")).toArray()) {
            // Only the id is bound again. A reset keeps the other five values, so the point is
            // stored with the texts and numbers of its parent. The offset turns 1000001 into
            // 501000001, far above the highest list id of 14007000, so a point does not replace
            // its parent.
            sqlite3_bind_int64(put, 1, point.toObject().value(QStringLiteral("id")).toString().toLongLong() + 500000000);
            sqlite3_step(put);
            sqlite3_reset(put);
            ++rowsDone;
        }
    }
}

// Returns seconds for parsing and inserting all bodies. Each call opens a fresh in-memory
// database, so a later run does not meet the rows of an earlier one.
double floorSeconds(const QList<QByteArray> &replies, int *rowsDone)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, description TEXT, status INTEGER, created REAL, edo TEXT)",
                 nullptr, nullptr, nullptr);
    QElapsedTimer clock;
    // Opening the database and creating the table stay outside the time; preparing the statement,
    // parsing, inserting and committing are inside.
    clock.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &put, nullptr);
    *rowsDone = 0;
    for (const QByteArray &body : replies) {
        const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
        QJsonArray array = data.toArray();
        // Data comes as a bare array, as an object holding "list" or "records", or as null. Null
        // leaves the array empty and inserts nothing.
        if (data.isObject())
            array = data.toObject().value(data.toObject().contains(QStringLiteral("list")) ? QStringLiteral("list")
                                                                                           : QStringLiteral("records"))
                        .toArray();
        insertRows(put, array, *rowsDone);
    }
    // The statement has to be finalized before sqlite3_close, which refuses to close a connection
    // that still has one.
    sqlite3_finalize(put);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = clock.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return s;
}

} // namespace

// The exit code is 1 when the project cannot be opened or a checked pull fails. A missed goal is
// only printed and still ends with 0.
int main(int argc, char **argv)
{
    // Has to come before the QApplication constructor, which loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!openBenchProject(dir))
        return 1;
    LoopbackHttpServer server;
    QList<QByteArray> replies;
    for (const auto &entry : bodies()) {
        // The handler captures this copy by value because it is called long after the loop
        // variable is gone. The floor parses the same bytes through replies.
        const QByteArray body = entry.second.second;
        replies.append(body);
        server.route(entry.first, entry.second.first,
                     [body](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::json(body); });
    }
    // The bases need the port of the running server, so they are set after it exists and before
    // the first pull.
    NetworkDataServer::setServiceBases(server.baseUrl() + QStringLiteral("mirel/"), server.baseUrl() + QStringLiteral("collab/"));
    benchtiming::Rounds pull, floor;
    int floorRows = 0, tableRows = 0;
    // Floor and pull take turns, so both sides have three rounds. Nothing in the loop clears the
    // project's tables between runs.
    for (int run = 0; run < 3; ++run) {
        floor.add(floorSeconds(replies, &floorRows) * 1e3);
        SyncZYVViewSpace::SyncZyvViewServer puller;
        QElapsedTimer clock;
        clock.start();
        if (!puller.run(nullptr)) {
            std::fprintf(stderr, "pull failed: %s\n", qPrintable(puller.errorText()));
            return 1;
        }
        // Nanoseconds / 1e6 gives milliseconds, the unit the floor gets from * 1e3. The row count
        // below comes after the clock is read.
        pull.add(clock.nsecsElapsed() / 1e6);
        // Starting from zero each time leaves the count of the last run, not the sum of three.
        tableRows = 0;
        for (const QString &name : SyncZYVViewSpace::SyncZyvViewServer::tableNames())
            tableRows += MirelProject::instance()->zyvViewTable(name).recordCount();
    }
    // For the reading: the 17 transfers alone, through the same client.
    benchtiming::Rounds transfers;
    for (int run = 0; run < 3; ++run) {
        const int first = server.requests().size();
        SyncZYVViewSpace::SyncZyvViewServer puller;
        puller.run(nullptr);
        // The untimed pull above serves to record its requests. mid(first) takes only those, and
        // the list is cut before the replay adds more to the server's log.
        const QList<LoopbackHttpServer::Request> sent = server.requests().mid(first);
        QElapsedTimer clock;
        clock.start();
        for (const LoopbackHttpServer::Request &r : sent) {
            // rawTarget starts with a slash and baseUrl() already ends with one, so mid(1) drops
            // the first. Method and body are then copied from the recorded request.
            HttpCall call = SyncZYVViewSpace::SyncZyvViewServer::buildRequest(server.baseUrl() + QString::fromUtf8(r.rawTarget.mid(1)));
            call.method = r.method;
            call.body = r.body;
            HttpRequest::send(call);
        }
        transfers.add(clock.nsecsElapsed() / 1e6);
    }
    // One more pull with the progress window shown, not timed: how long the
    // window goes without a paint.
    double gap = 0;
    int paints = 0;
    {
        PaintGaps window;
        SyncZYVViewSpace::SyncZyvViewServer puller;
        window.start();
        if (!puller.run(window.bar())) {
            std::fprintf(stderr, "pull failed: %s\n", qPrintable(puller.errorText()));
            return 1;
        }
        // The gap is read once the pull has returned, and paints() after stop(), while the window
        // still exists.
        gap = window.stop();
        paints = window.paints();
    }
    std::printf("the 17 transfers alone: first %.1f ms, warm %.1f ms\n", transfers.first, transfers.warm());
    std::printf("integration pull of %d rows; floor QJsonDocument + SQLite, %d rows:\n", tableRows, floorRows);
    benchtiming::printRatio("  pull / floor", "pull", pull, "floor", floor, 1.5);
    std::printf("progress window during the pull: %d paints, largest gap %.0f ms (goal <= 200 ms: %s)\n", paints, gap,
                benchtiming::verdict(gap <= 200));
    MirelProject::instance()->close();
    return 0;
}
