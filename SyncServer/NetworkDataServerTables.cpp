// Table revisions and downloads of the collaboration service, and the files
// that table records name.
#include "ClientHelpers.h"
#include "CloudNames.h"
#include "DownloadTableDataTask.h"
#include "DownloadTableFileTask.h"
#include "NetworkDataServer.h"
#include "ReplyEnvelope.h"

#include <Global.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <SafePaths.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {


const Global *context()
{
    return Singleton<Global>::instance();
}

// Revisions are read from JSON strings only. A number, a missing value or text that does not
// convert counts as 0.
qint64 revisionText(const QJsonValue &value)
{
    bool ok = false;
    const qint64 revision = value.isString() ? value.toString().toLongLong(&ok, 10) : 0;
    return ok ? revision : 0;
}

// The workspace comes from the open project, so one project's records cannot be fetched by this
// address while another is open.
QString docFileAddress(const QString &docUrl, const QString &fileId)
{
    return ClientHelpers::withQuery(QStringLiteral("%0/v3/doc/%1/file/data").arg(docUrl, MirelProject::instance()->workspaceId()),
                                    {{QStringLiteral("fileId"), fileId}});
}

// <project>/<table>/<key>/<key><extension>, or "" when a part is not plain.
QString recordFilePath(const QString &table, const QString &key, const QString &extension)
{
    // Table "craft_report", key "42" and extension ".jkq" give "craft_report/42/42.jkq" below the
    // project folder. Callers must test for the empty result before they queue a download.
    if (!CloudNames::isPlainId(table) || !CloudNames::isPlainId(key))
        return QString();
    return context()->projectAppDir + table + QLatin1Char('/') + key + QLatin1Char('/') + key + extension;
}

} // namespace

// Adds to the caller's list without clearing it, and leaves it untouched when the request fails.
// Data that is not an array adds nothing and still counts as success.
bool NetworkDataServer::tableRevisions(QList<TableRevision> &revisions)
{
    const QString url = QStringLiteral("%0orgs/%1/datas/tables/revision/getfull")
                            .arg(collaborationServiceUrl(), QString::number(context()->orgId));
    QJsonValue data;
    if (!getEnvelope(url, &data, true, __LINE__))
        return false;
    for (const QJsonValue &item : data.toArray()) {
        const QJsonObject object = item.toObject();
        TableRevision revision;
        revision.tableName = object.value(QStringLiteral("tableName")).toString();
        revision.currentRevision = revisionText(object.value(QStringLiteral("currentRevision")));
        revision.previousRevision = revisionText(object.value(QStringLiteral("previousRevision")));
        revisions.append(revision);
    }
    return true;
}

QString NetworkDataServer::tableDownloadUrl() const
{
    return QStringLiteral("%0orgs/%1/datas/tables/common/download")
        .arg(collaborationServiceUrl(), QString::number(context()->orgId));
}

void NetworkDataServer::downloadTables(const QList<TableDownloadRequest *> &requests, TablePacketMap &packets)
{
    const Global *g = context();
    for (TableDownloadRequest *request : requests) {
        // The map shares ownership of the packet, while the task gets only a raw pointer to it.
        // Packets are appended in the order of the requests, whichever task finishes first, and
        // two requests for one table give two packets under its name.
        auto packet = std::make_shared<TablePacket>();
        packets[request->tableName].append(packet);
        auto *task = new DownloadTableDataTask;
        task->setRequest(tableDownloadUrl(), g->accessToken(), g->tenantID, *request, packet.get(),
                         MirelProject::instance()->projectIdText());
        queueTask(task);
    }
    // The wait has to come before the return: a caller that dropped the map earlier would leave
    // running tasks with dangling packet pointers.
    waitForTasks();
}

// The first archive of a table carries the plain name and later ones a number: for "wall", index 0
// gives "wall.zip" and index 1 gives "wall-1.zip".
QString NetworkDataServer::jsonFileArchivePath(const QString &tableName, int index)
{
    const QString name = index == 0 ? tableName : tableName + QLatin1Char('-') + QString::number(index);
    return context()->projectAppDir + QStringLiteral("ExtractDir/") + name + QStringLiteral(".zip");
}

// Only puts the download in the queue. The methods that call it finish with waitForTasks(), and a
// file must not be expected at its path before that. The deadline is set before the task is
// queued, so that it holds from the start.
void NetworkDataServer::queueFileDownload(const QString &url, bool withHeaders, const QString &path,
                                          const QString &name)
{
    auto *task = new DownloadTableFileTask(withHeaders);
    task->setRequest(url, context()->accessToken(), path, name, 0, -1);
    task->setDeadline(requestDeadlineMs(), minBytesPerSecond());
    queueTask(task);
}

// Reads the data of the packets, so it may run only after downloadTables() has returned. Packets
// of type "JSONFILE" merely name an archive, which is fetched here; the others are passed over.
void NetworkDataServer::downloadJsonFiles(TablePacketMap &packets)
{
    for (auto it = packets.begin(); it != packets.end(); ++it) {
        int index = 0;
        for (const std::shared_ptr<TablePacket> &packet : it.value()) {
            if (QString::fromStdString(packet->data["type"].asString()) != QLatin1String("JSONFILE"))
                continue;
            // The table name becomes a file name.
            if (!CloudNames::isPlainId(it.key())) {
                // An error already recorded is kept, so the caller sees the first cause and not
                // the last. The loop goes on with the other tables; the download methods below
                // treat refused records in the same way.
                if (!m_lastError)
                    serviceError(0, QString(), QStringLiteral("Table name not usable as a file name: ") + it.key(),
                                 __LINE__);
                continue;
            }
            const Json::Value &datas = packet->data["datas"];
            const QString url = datas.isObject() ? QString::fromStdString(datas["url"].asString()) : QString();
            // The index advances only for packets that get a path, so a plain packet between two
            // archives leaves no gap in the numbering.
            const QString path = jsonFileArchivePath(it.key(), index++);
            // The path is noted before the download has run, so its presence in the list does not
            // prove that the file exists.
            packet->files.append(path);
            queueFileDownload(url, true, path, it.key());
        }
    }
    waitForTasks();
}

// The three results are written only when the call succeeds.
bool NetworkDataServer::serviceUrls(QString &apiUrl, QString &modelUrl, QString &docUrl)
{
    const QString url = QStringLiteral("%0/permission/lumora/url").arg(mirelServiceUrl());
    QJsonValue data;
    if (!getEnvelope(url, &data, false, __LINE__))
        return false;
    const QJsonObject object = data.toObject();
    // The order of the keys decides which address goes to which result below.
    const QString keys[] = {QStringLiteral("lumoraApiUrl"), QStringLiteral("lumoraMUrl"), QStringLiteral("wendraUrl")};
    for (const QString &key : keys) {
        // Only a key that is present with null fails the call. An absent key passes, and its
        // address comes back empty.
        if (object.contains(key) && object.value(key).isNull()) {
            serviceError(0, url, url + QStringLiteral(" result is null!"), __LINE__);
            return false;
        }
    }
    apiUrl = object.value(keys[0]).toString();
    modelUrl = object.value(keys[1]).toString();
    docUrl = object.value(keys[2]).toString();
    return true;
}

// Fetches the service addresses once for all records; if that fails, nothing is queued. There is
// no return value, so a caller learns of trouble only through the recorded error.
void NetworkDataServer::downloadKeyFramePictures(const QVTRecordList &records)
{
    QString apiUrl, modelUrl, docUrl;
    if (!serviceUrls(apiUrl, modelUrl, docUrl))
        return;
    for (int i = 0; i < records.count(); ++i) {
        const QVTRecord record = records.at(i);
        if (record.asInteger(QStringLiteral("feature_type")) != 2)
            continue;
        const QString table = record.table().name();
        // Text that is no JSON, or has another shape, turns into an empty object at some step of
        // this chain. The record is then skipped without an error.
        const QJsonObject keyFrame = QJsonDocument::fromJson(record.asString(QStringLiteral("key_frame")).toUtf8())
                                         .object()
                                         .value(QStringLiteral("keyFrame"))
                                         .toObject();
        if (!keyFrame.contains(QStringLiteral("fileId")))
            continue;
        // Going through a variant accepts the id as 42 or as "42", where QJsonValue::toString()
        // would give an empty text for the number.
        const QString fileId = keyFrame.value(QStringLiteral("fileId")).toVariant().toString();
        const QString picName = keyFrame.value(QStringLiteral("picName")).toString();
        // The picture name comes with synced rows: a plain name in the table's folder only.
        if (!CloudNames::isPlainId(table) || plainFileName(picName) != picName) {
            if (!m_lastError)
                serviceError(0, QString(), QStringLiteral("Picture name not usable: ") + picName, __LINE__);
            continue;
        }
        // Fetched on every call, as no check for an existing file is made here, unlike in
        // downloadRecordFiles().
        queueFileDownload(docFileAddress(docUrl, fileId), true,
                          context()->projectAppDir + table + QLatin1Char('/') + picName, table);
    }
    waitForTasks();
}

// Stores one file per record in a folder of its own, named by the record's key and not by the
// file_id it is requested with.
void NetworkDataServer::downloadRecordAttachments(const QVTRecordList &records)
{
    QString apiUrl, modelUrl, docUrl;
    if (!serviceUrls(apiUrl, modelUrl, docUrl))
        return;
    for (int i = 0; i < records.count(); ++i) {
        const QVTRecord record = records.at(i);
        const QString table = record.table().name();
        const QString id = QString::number(record.id64());
        // A craft_report row with id 42 gives 42/42.jkq, a max3d_file row with unique_id 9000
        // gives 9000/9000.7z whatever its id, and a row with id 42 of another table gives
        // 42/42.7z.
        QString path;
        if (table == QLatin1String("craft_report"))
            path = recordFilePath(table, id, QStringLiteral(".jkq"));
        else if (table == QLatin1String("max3d_file"))
            path = recordFilePath(table, QString::number(record.asUInt64(QStringLiteral("unique_id"))),
                                  QStringLiteral(".7z"));
        else
            path = recordFilePath(table, id, QStringLiteral(".7z"));
        if (path.isEmpty()) {
            if (!m_lastError)
                serviceError(0, QString(), QStringLiteral("Table name not usable as a folder: ") + table, __LINE__);
            continue;
        }
        queueFileDownload(docFileAddress(docUrl, record.asString(QStringLiteral("file_id"))), true, path, table);
    }
    waitForTasks();
}

// Works without serviceUrls(), because each row brings its complete address. Rows with an empty
// address are skipped and not treated as an error.
void NetworkDataServer::downloadRecordFiles(const QVTRecordList &records)
{
    for (int i = 0; i < records.count(); ++i) {
        const QVTRecord record = records.at(i);
        const QString address = record.asString(QStringLiteral("url"));
        if (address.isEmpty())
            continue;
        const QString table = record.table().name();
        const QString fileId = record.asString(QStringLiteral("file_id"));
        const QString extension = extractFileExt(record.asString(QStringLiteral("file_name")));
        // An address without a scheme gives an empty text here and is refused below. Lower case
        // makes "HTTPS" pass as well.
        const QString scheme = QUrl(address, QUrl::TolerantMode).scheme().toLower();
        // Addresses and names arrive with synced rows: web addresses only,
        // and plain names that stay in the table's folder.
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !CloudNames::isPlainId(table)
            || !CloudNames::isPlainId(fileId) || (!extension.isEmpty() && !CloudNames::isPlainExtension(extension))) {
            if (!m_lastError)
                serviceError(0, QString(), QStringLiteral("Record file not fetched: ") + address, __LINE__);
            continue;
        }
        const QString path = context()->projectAppDir + table + QLatin1Char('/') + fileId + extension;
        // The path depends only on table, file_id and extension, so a file fetched once is not
        // fetched again even if the row's address changes.
        if (fileExists(path))
            continue;
        // The address comes from a row and not from a service reply, and withHeaders is false for
        // it, unlike in the other downloads here.
        queueFileDownload(address, false, path, table);
    }
    waitForTasks();
}
