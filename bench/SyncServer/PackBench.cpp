// Packing 100,000 change-log rows of five tables into the commit's 101
// request bodies, next to JsonCpp's styled writer writing the same rows
// from a hand loop over the same records. Prints both times and the ratio
// packing / hand loop (judged: <= 1.3, and the packing <= 2 s) on each
// side's first run and warm (the median of the runs after it), with met /
// not met.
#include "BenchTiming.h"
#include "SyncServer.h"
#include "UploadSyncERPTable.h"

#include <ChangeLogSuspender.h>
#include <Global.h>
#include <MirelProject.h>
#include <QVTField.h>
#include <QVTModel.h>
#include <QVTTable.h>
#include <QVTTypes.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <json/writer.h>

namespace {

// The number of change-log rows, not of records per table: each of the five tables gets 20,000
// records.
const int kRows = 100000;
// fill() divides kRows by a literal 5, so this list must keep five names. A sixth would give
// 120,000 log rows while main still prints kRows.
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
    // Lives until the function returns, so appending records does not log them as well. The change
    // log then holds just the rows written by hand below.
    ChangeLogSuspender suspended;
    QVTTable log = project->table(QStringLiteral("change_log"));
    log.clear();
    for (const char *name : kTables) {
        QVTTable t = project->table(QString::fromLatin1(name));
        t.clear();
        for (int i = 1; i <= kRows / 5; ++i) {
            QVTRecord r = t.newRecord();
            r.setID64(quint64(i));
            // The text holds a backslash followed by the letter n, two characters and not a line
            // break. It gives the escaping step in handSeconds something to replace in each row.
            r.setAsString(QStringLiteral("name"), QStringLiteral("row %1 with a\\nbreak").arg(i));
            // Not every table has to have this field, so it is looked up before it is set.
            if (r.findField(QStringLiteral("order_no")).isValid())
                r.setAsInteger(QStringLiteral("order_no"), i);
            t.append(r);
        }
    }
    // The record number is the outer loop, so the log runs through all five tables for record 1,
    // then for record 2. Any 1,000 rows in sequence therefore hold 200 of each table.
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

// Lets the project's model sort the five schemas and keeps their names. Both sides write their
// tables in this one order.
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

// Times the split into batches and the writing of every body. Each body is dropped once its size
// is added, and the byte total goes to stderr, where it can be held against that of the hand loop.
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

// The same rows written by hand: member names spelt out per table once,
// values read by the types the tables have, the same ids around them.
double handSeconds(const QList<QVTRecord> &rows, const QStringList &order)
{
    // The clock starts before the member lists are built, so that set-up counts as part of the
    // hand loop's time.
    QElapsedTimer clock;
    clock.start();
    MirelProject *project = MirelProject::instance();
    const Global *g = Singleton<Global>::instance();
    struct Member
    {
        int index;
        int type;
        std::string name;
    };
    QHash<QString, QVector<Member>> members;
    for (const QString &name : order) {
        const QVTFieldSchemas fields = project->table(name).tableSchema().fieldSchemas();
        // Field 0 is left out because the id is written separately from id64() further down. Blob
        // and wide text fields are skipped too.
        for (int f = 1; f < fields.count(); ++f) {
            const QVTFieldSchema fs = fields.items(f);
            if (fs.dataType() == qdtBlob || fs.dataType() == qdtWideString || fs.dataType() == qdtWideMemo)
                continue;
            // The name is converted once per field here, not once for each of the 20,000 records
            // of a table.
            members[name].append({f, fs.dataType(), snakeToCamel(fs.fieldName()).toStdString()});
        }
    }
    qint64 bytes = 0;
    // Starting at -1 makes the first batch one row short: 0 to 998, then 999 to 1998, and so on.
    // The last start is 99999 and covers a single row, which gives 999 + 99 * 1000 + 1 = 100,000
    // rows in 101 bodies.
    for (int start = -1; start < rows.size(); start += 1000) {
        // Groups the batch by table name. A table without rows in it still gets an entry with an
        // empty array, as four of the five do in the last body.
        QMap<QString, QList<QVTRecord>> batch;
        for (int i = qMax(0, start); i < qMin(rows.size(), start + 1000); ++i)
            batch[rows.at(i).asString(QStringLiteral("name"))].append(rows.at(i));
        Json::Value tables(Json::arrayValue);
        for (const QString &name : order) {
            const QVTTable t = project->table(name);
            const QVector<Member> &list = members[name];
            Json::Value out(Json::arrayValue);
            for (const QVTRecord &log : batch.value(name)) {
                const QVTRecord r = t.findByID64(log.asUInt64(QStringLiteral("record_id")));
                Json::Value row(Json::objectValue);
                for (const Member &m : list) {
                    // The reference creates the member as null, and the branches fill it in. Text
                    // is tested before null, so a text field is written as whatever asString
                    // returns and not as JSON null. Floating values pass through float first, so
                    // 0.1 would come out as about 0.100000001.
                    Json::Value &v = row[m.name];
                    if (m.type == qdtString || m.type == qdtMemo)
                        v = r.asString(m.index).replace(QLatin1String("\\n"), QLatin1String("\\\\n")).toStdString();
                    else if (r.dataIsNull(m.index))
                        v = Json::Value();
                    else if (m.type == qdtUInt64)
                        v = Json::UInt64(r.asUInt64(m.index));
                    else if (m.type == qdtInt64)
                        v = Json::Int64(r.asInt64(m.index));
                    else if (m.type == qdtFloat || m.type == qdtDecimal)
                        v = double(float(r.asFloat(m.index)));
                    else
                        v = Json::Int(r.asInteger(m.index));
                }
                // Set after the field loop, so these five replace any field that has the same
                // member name.
                row["id"] = Json::UInt64(r.id64());
                row["action"] = "update";
                row["tenantId"] = Json::UInt64(g->tenantID.toULongLong());
                row["orgId"] = Json::UInt64(g->orgId);
                row["projectId"] = Json::UInt64(g->projectId);
                out.append(row);
            }
            Json::Value object(Json::objectValue);
            object["tableName"] = name.toStdString();
            // Assigning copies the array, so each level is filled completely before it is put into
            // the next one.
            object["data"] = out;
            tables.append(object);
        }
        Json::Value packet(Json::objectValue);
        packet["dataType"] = "JSON";
        packet["data"] = tables;
        Json::Value body(Json::arrayValue);
        body.append(packet);
        // Writes indented text, so the line breaks and spaces count in the bytes as well as in the
        // time.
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
    // Records and order are prepared once, outside both clocks, and every round of both sides
    // reads the same list.
    const QList<QVTRecord> rows = fill();
    const QStringList order = tableOrder();
    benchtiming::Rounds pack, hand;
    // Overwritten by each packing round, so the number printed is that of the last one.
    int bodies = 0;
    for (int run = 0; run < 3; ++run) {
        pack.add(packSeconds(rows, order, &bodies) * 1e3);
        hand.add(handSeconds(rows, order) * 1e3);
    }
    std::printf("packing %d rows into %d bodies:\n", kRows, bodies);
    benchtiming::printGoal("  packing, first call", pack.first, 2000);
    benchtiming::printRatio("  against the hand loop", "packing", pack, "hand loop", hand, 1.3);
    // Closed while dir still exists, because the project's files are inside it.
    MirelProject::instance()->close();
    return 0;
}
