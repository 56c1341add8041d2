// Packing 100,000 change-log rows of five tables into the commit's 101
// request bodies, next to JsonCpp's styled writer writing the same rows
// from a hand loop over the same records. Prints both times and the ratio
// packing / hand loop (judged: <= 1.3, and the packing <= 2 s).
#include "SyncServer.h"

#include <ChangeLogSuspender.h>
#include <Global.h>
#include <MirelProject.h>
#include <QVTField.h>
#include <QVTModel.h>
#include <QVTTable.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <json/writer.h>

namespace {

const int kRows = 100000;
const char *const kTables[] = {"quillon", "matter_track", "matter_track_detail", "schedule", "max3d_file"};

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

// kRows / 5 records per table, one change-log update row each, interleaved.
QList<QVTRecord> fill()
{
    MirelProject *project = MirelProject::instance();
    ChangeLogSuspender suspended;
    QVTTable log = project->table(QStringLiteral("change_log"));
    log.clear();
    for (const char *name : kTables) {
        QVTTable t = project->table(QString::fromLatin1(name));
        t.clear();
        for (int i = 1; i <= kRows / 5; ++i) {
            QVTRecord r = t.newRecord();
            r.setID64(quint64(i));
            r.setAsString(QStringLiteral("name"), QStringLiteral("row %1 with a\\nbreak").arg(i));
            if (r.findField(QStringLiteral("order_no")).isValid())
                r.setAsInteger(QStringLiteral("order_no"), i);
            t.append(r);
        }
    }
    for (int i = 1; i <= kRows / 5; ++i) {
        for (const char *name : kTables) {
            QVTRecord r = log.newRecord();
            r.setAsString(QStringLiteral("name"), QString::fromLatin1(name));
            r.setAsUInt64(QStringLiteral("record_id"), quint64(i));
            r.setAsInteger(QStringLiteral("action"), 2);
            log.append(r);
        }
    }
    QList<QVTRecord> rows;
    for (int i = 0; i < log.recordCount(); ++i)
        rows.append(log.records(i));
    return rows;
}

QStringList tableOrder()
{
    QList<QVTTableSchema> schemas;
    for (const char *name : kTables)
        schemas.append(MirelProject::instance()->table(QString::fromLatin1(name)).tableSchema());
    QStringList order;
    for (const QVTTableSchema &s : MirelProject::instance()->mainModel().sortTableSchemas(schemas))
        order.append(s.name());
    return order;
}

double packSeconds(const QList<QVTRecord> &rows, const QStringList &order, int *bodies)
{
    QElapsedTimer clock;
    clock.start();
    const QList<UploadBatch> batches = SyncServer::makeBatches(rows, true);
    qint64 bytes = 0;
    for (const UploadBatch &batch : batches)
        bytes += SyncServer::batchBody(batch, order).size();
    *bodies = batches.size();
    const double s = clock.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "%lld bytes\n", static_cast<long long>(bytes));
    return s;
}

// The same members written by hand: fields by name, no type dispatch.
double handSeconds(const QList<QVTRecord> &rows, const QStringList &order)
{
    QElapsedTimer clock;
    clock.start();
    MirelProject *project = MirelProject::instance();
    qint64 bytes = 0;
    for (int start = 0; start < rows.size(); start += 1000) {
        QMap<QString, QList<QVTRecord>> batch;
        for (int i = start; i < qMin(rows.size(), start + 1000); ++i)
            batch[rows.at(i).asString(QStringLiteral("name"))].append(rows.at(i));
        Json::Value tables(Json::arrayValue);
        for (const QString &name : order) {
            const QVTTable t = project->table(name);
            Json::Value list(Json::arrayValue);
            for (const QVTRecord &log : batch.value(name)) {
                const QVTRecord r = t.findByID64(log.asUInt64(QStringLiteral("record_id")));
                Json::Value row(Json::objectValue);
                for (int f = 1; f < r.fieldCount(); ++f) {
                    const QVTField field = r.field(f);
                    row[field.name().toStdString()] = field.asString().toStdString();
                }
                row["id"] = Json::UInt64(r.id64());
                row["action"] = "update";
                list.append(row);
            }
            Json::Value object(Json::objectValue);
            object["tableName"] = name.toStdString();
            object["data"] = list;
            tables.append(object);
        }
        Json::Value packet(Json::objectValue);
        packet["dataType"] = "JSON";
        packet["data"] = tables;
        Json::Value body(Json::arrayValue);
        body.append(packet);
        Json::StyledWriter writer;
        bytes += qint64(writer.write(body).size());
    }
    const double s = clock.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "%lld bytes by hand\n", static_cast<long long>(bytes));
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!openProject(dir))
        return 1;
    const QList<QVTRecord> rows = fill();
    const QStringList order = tableOrder();
    double pack = 1e9, hand = 1e9;
    int bodies = 0;
    for (int run = 0; run < 3; ++run) {
        pack = std::min(pack, packSeconds(rows, order, &bodies));
        hand = std::min(hand, handSeconds(rows, order));
    }
    std::printf("packing %d rows into %d bodies %.3f s (limit 2 s), hand loop %.3f s, ratio %.2f (limit 1.3)\n", kRows,
                bodies, pack, hand, pack / hand);
    MirelProject::instance()->close();
    return 0;
}
