/*
 * Turns the generic table sync into a version gate. On update, applyData() compares the server's
 * version with the first local row and fails only when the server is ahead; a project without a
 * row gets one. On commit, collectUploadRows() builds one body from that row and the global ids,
 * and hands over the change-log rows that upload() removes after success.
 */
#include "SyncMirelProjectERP.h"

#include "SyncErrorLog.h"

#include <Global.h>
#include <MirelProject.h>
#include <QVTFilterText.h>
#include <QVTTable.h>

namespace {

// Accepts the version as text or number: " 12 " gives 12 and 3.7 is cut to 3, while unreadable
// text, null or another type gives 0.
qint64 versionNumber(const Json::Value &value)
{
    if (value.isString())
        return QString::fromStdString(value.asString()).trimmed().toLongLong();
    return value.isIntegral() ? value.asInt64() : qint64(value.isDouble() ? value.asDouble() : 0);
}

} // namespace

SyncMirelProjectERP::SyncMirelProjectERP(QObject *parent) : SyncProcessERP(QStringLiteral("mirel_project"), parent) {}

QString SyncMirelProjectERP::downloadUrl() const
{
    return serviceAddress(QStringLiteral("%1orgs/%2/pcDbVersion"));
}

QString SyncMirelProjectERP::uploadUrl() const
{
    return serviceAddress(QStringLiteral("%1orgs/%2/pcDbVersion"));
}

// Local 5 against server 7 fails; 7 against 7 or 5 passes, and the stored version is left alone.
// The old error is not reset here: update() calls download() first, which clears it.
bool SyncMirelProjectERP::applyData(const Json::Value &data)
{
    if (!data.isObject() || !data.isMember("version"))
        return true;
    const qint64 server = versionNumber(data["version"]);
    QVTTable table = MirelProject::instance()->table(tableName());
    if (table.isNull())
        return true;
    if (table.recordCount() > 0) {
        const qint64 local = table.records(0).asString(QStringLiteral("version")).trimmed().toLongLong();
        if (local < server) {
            setLastError(SyncErrorLog::instance()->addQVTError(
                QStringLiteral("服务端数据版本大于本地版本,请重新打开此工程,否则将有可能出现崩溃现象!"),
                QStringLiteral("SyncServer\\Enterprise\\SyncMirelProjectERP"), 43));
            return false;
        }
        return true;
    }
    QVTRecord row = table.newRecord();
    row.setID64(Singleton<Global>::instance()->projectId);
    row.setAsString(QStringLiteral("version"), QString::number(server));
    table.append(row);
    return true;
}

// Without a row nothing is appended, so commit() succeeds without a request. The body is allocated
// here but deleted by commit().
void SyncMirelProjectERP::collectUploadRows(QList<Json::Value *> &rows)
{
    MirelProject *project = MirelProject::instance();
    const QVTTable table = project->table(tableName());
    if (table.isNull() || table.recordCount() == 0)
        return;
    const Global *g = Singleton<Global>::instance();
    auto *body = new Json::Value(Json::objectValue);
    (*body)["id"] = Json::UInt64(g->projectId);
    (*body)["orgId"] = Json::UInt64(g->projectId);
    (*body)["tenantId"] = Json::UInt64(g->tenantID.toULongLong());
    (*body)["version"] = Json::Int64(table.records(0).asString(QStringLiteral("version")).trimmed().toLongLong());
    rows.append(body);
    // The project row goes up whole: its change-log rows are done with it.
    const QVTTable changeLog = project->table(QStringLiteral("change_log"));
    if (!changeLog.isNull())
        setPackedLogRows(changeLog.createRecordList(QStringLiteral("(name=%1)").arg(QVTFilterText::quote(tableName()))));
}
