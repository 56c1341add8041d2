// A project update bringing 100,000 rows of 10 tables as "JSONFILE"
// archives from the loopback cloud, next to curl fetching the same archives,
// 7z unpacking them, JsonCpp parsing their files and in-memory SQLite
// upserting the rows in one transaction. Prints both times and the ratio
// update / floor (judged: <= 1.5) on each side's first pass and warm (the
// median of the passes after it), with met / not met.
#include "BenchProject.h"
#include "BenchTiming.h"
#include "CloudTestServer.h"
#include "NetworkDataServer.h"
#include "PaintGaps.h"
#include "SyncServer.h"

#include <ChangeLogSuspender.h>
#include <Global.h>
#include <MirelProject.h>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <json/reader.h>
#include <sqlite3.h>

namespace {

using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

const QStringList kTables{"craft_library",         "feature_animation",     "matter_track",
                          "matter_track_expand_column", "node_model_catalog", "simulate_display_config",
                          "simulate_display_plan", "simulate_viewer",       "simulation",
                          "user_animation"};
const int kRowsPerTable = 10000;

// Revisions 0 for the tables, and none of their rows: everything comes new.
void resetProject()
{
    MirelProject *project = MirelProject::instance();
    ChangeLogSuspender suspended;
    QVTTable revisions = project->table(QStringLiteral("table_revision"));
    revisions.clear();
    quint64 id = 1;
    for (const QString &name : kTables) {
        project->table(name).clear();
        QVTRecord r = revisions.newRecord();
        r.setID64(id++);
        r.setAsString(QStringLiteral("table_name"), name);
        r.setAsInt64(QStringLiteral("current_revision"), 0);
        r.setAsInt64(QStringLiteral("max_record_revision"), 0);
        revisions.append(r);
    }
    project->table(QStringLiteral("change_log")).clear();
}

bool run(const QString &program, const QStringList &arguments)
{
    // The loopback cloud answers from this thread's event loop.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return false;
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(1))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Less the time the loopback cloud spends in its handlers (it runs in this
// process and answers from this thread).
double floorSeconds(const QStringList &urls, const QString &folder, const LoopbackHttpServer &http, int *rowsDone)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t (tbl TEXT, id INTEGER, name TEXT, order_no INTEGER, PRIMARY KEY (tbl, id))", nullptr,
                 nullptr, nullptr);
    const qint64 served = http.handlerNsecs();
    QElapsedTimer clock;
    clock.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES (?, ?, ?, ?)", -1, &put, nullptr);
    *rowsDone = 0;
    int n = 0;
    for (const QString &url : urls) {
        const QString archive = folder + QStringLiteral("/a%1.zip").arg(n);
        const QString out = folder + QStringLiteral("/a%1").arg(n++);
        QDir(out).removeRecursively();
        if (!run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-H"), QStringLiteral("Authorization: Bearer bench"),
                                           QStringLiteral("-o"), archive, url})
            || !run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + out, archive})) {
            std::fprintf(stderr, "floor: cannot fetch or unpack %s\n", qPrintable(url));
            continue;
        }
        for (const QFileInfo &file : QDir(out).entryInfoList(QDir::Files)) {
            QFile f(file.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            Json::Value root;
            std::string errors;
            reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &root, &errors);
            const std::string table = file.completeBaseName().section(QLatin1Char('-'), 0, 0).toStdString();
            for (const char *stream : {"addData", "updateData"}) {
                for (const Json::Value &row : root[stream]) {
                    sqlite3_bind_text(put, 1, table.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(put, 2, std::stoll(row["id"].asString()));
                    const std::string name = row["name"].asString();
                    sqlite3_bind_text(put, 3, name.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int(put, 4, row["orderNo"].asInt());
                    sqlite3_step(put);
                    sqlite3_reset(put);
                    ++*rowsDone;
                }
            }
        }
    }
    sqlite3_finalize(put);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = (clock.nsecsElapsed() - (http.handlerNsecs() - served)) / 1e9;
    sqlite3_close(db);
    return s;
}

// The cloud's rows: kRowsPerTable in each table, every download an archive.
void fillCloud(CloudTestServer &cloud)
{
    cloud.setCredentials(QStringLiteral("Bearer bench"), QStringLiteral("7"));
    cloud.setArchiveThreshold(0);
    cloud.setPendingPolls(0);
    for (int t = 0; t < kTables.size(); ++t) {
        for (int i = 1; i <= kRowsPerTable; ++i) {
            Json::Value row(Json::objectValue);
            row["id"] = std::to_string(t * 1000000 + i);
            row["name"] = "row " + std::to_string(i);
            row["orderNo"] = i;
            cloud.putRow(0, kTables.at(t), row);
        }
    }
}

// A cloud that answers from a thread of its own, as a remote one would:
// made, used and dropped there.
class ThreadedCloud
{
public:
    ThreadedCloud()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        inThread([this] {
            m_cloud = std::make_unique<CloudTestServer>();
            fillCloud(*m_cloud);
            m_mirel = m_cloud->mirelBase();
            m_collaboration = m_cloud->collaborationBase();
        });
    }
    ~ThreadedCloud()
    {
        inThread([this] { m_cloud.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    QString mirelBase() const { return m_mirel; }
    QString collaborationBase() const { return m_collaboration; }

private:
    template <typename F>
    void inThread(F f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<CloudTestServer> m_cloud;
    QString m_mirel, m_collaboration;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!openBenchProject(dir))
        return 1;
    CloudTestServer cloud;
    fillCloud(cloud);
    NetworkDataServer::setServiceBases(cloud.mirelBase(), cloud.collaborationBase());
    NetworkDataServer::setPollIntervalMs(20);
    Singleton<Global>::instance()->collaborationService = cloud.collaborationBase();
    SyncServer *sync = SyncServer::instance();
    // The update's time leaves out the loopback cloud's own work (building
    // the archives from its store), which runs in this thread while the
    // update waits for it.
    benchtiming::Rounds update, floor, served;
    int rows = 0, floorRows = 0;
    for (int pass = 0; pass < 3; ++pass) {
        resetProject();
        const int first = cloud.http().requests().size();
        sync->setLastError(nullptr);
        const qint64 servedBefore = cloud.http().handlerNsecs();
        QElapsedTimer clock;
        clock.start();
        if (!sync->update() || sync->lastError()) {
            std::fprintf(stderr, "update failed: %s\n", sync->lastError() ? qPrintable(sync->lastError()->message()) : "");
            return 1;
        }
        const qint64 wall = clock.nsecsElapsed();
        const qint64 server = cloud.http().handlerNsecs() - servedBefore;
        update.add((wall - server) / 1e6);
        served.add(server / 1e6);
        rows = 0;
        for (const QString &name : kTables) {
            const int n = MirelProject::instance()->table(name).recordCount();
            if (n != kRowsPerTable)
                std::fprintf(stderr, "%s: %d rows\n", qPrintable(name), n);
            rows += n;
        }
        // The archives the update fetched, fetched again by curl.
        QStringList urls;
        for (const LoopbackHttpServer::Request &r : cloud.http().requests().mid(first))
            if (r.method == "GET" && r.path().startsWith(QLatin1String("/doc/")))
                urls << cloud.baseUrl() + QString::fromUtf8(r.rawTarget.mid(1));
        floor.add(floorSeconds(urls, dir.path(), cloud.http(), &floorRows) * 1e3);
    }
    // One more update with the progress window shown, not timed, against a
    // cloud answering from its own thread: how long the window goes
    // without a paint while the update itself works.
    double gap = 0;
    int paints = 0;
    {
        ThreadedCloud remote;
        NetworkDataServer::setServiceBases(remote.mirelBase(), remote.collaborationBase());
        Singleton<Global>::instance()->collaborationService = remote.collaborationBase();
        PaintGaps window;
        resetProject();
        sync->setLastError(nullptr);
        window.start();
        if (!sync->update() || sync->lastError()) {
            std::fprintf(stderr, "update failed: %s\n", sync->lastError() ? qPrintable(sync->lastError()->message()) : "");
            return 1;
        }
        gap = window.stop();
        paints = window.paints();
    }
    std::printf("update of %d rows in %d archive tables (the loopback cloud's own work left out: first %.1f ms, warm "
                "%.1f ms); floor curl + 7z + JsonCpp + SQLite, %d rows:\n",
                rows, int(kTables.size()), served.first, served.warm(), floorRows);
    benchtiming::printRatio("  update / floor", "update", update, "floor", floor, 1.5);
    std::printf("progress window during the update: %d paints, largest gap %.0f ms (goal <= 200 ms: %s)\n", paints, gap,
                benchtiming::verdict(gap <= 200));
    MirelProject::instance()->close();
    return 0;
}
