// The cost-data pull: bill files, their revisions per cost table and the
// changed rows page by page into the project's cost model.
#include "ClientHelpers.h"
#include "NetworkDataServer.h"
#include "SyncErrorLog.h"

#include <Global.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <ProductConfig.h>
#include <QVTField.h>
#include <QVTTable.h>
#include <QvtJsonFields.h>
#include <XSqlTable.h>

#include <QHash>
#include <QSet>

#include <json/writer.h>

namespace {

const char kSource[] = "SyncServer\\NetworkDataServer";
// The order matters: within one file, bqitem and bqitem_source are pulled before the two relation
// tables, because computeAmount() reads rows of both to work out a relation's amount.
const char *const kCostTables[] = {"bqitem_title",   "bqitem", "bqnorm_item", "bqitem_source", "xbq_bqitem_edo_relation",
                                   "xbq_bqitem_bar_relation"};

// Ids and revisions may arrive as JSON strings or numbers, and both end up as decimal text. The
// unsigned test comes first so that values above the signed 64-bit range keep their digits;
// negative ones fall through to the signed test. Null, booleans, arrays and objects give an empty
// string, which later converts to 0.
QString text(const Json::Value &value)
{
    if (value.isString())
        return QString::fromStdString(value.asString());
    if (value.isUInt64())
        return QString::number(value.asUInt64());
    if (value.isInt64())
        return QString::number(value.asInt64());
    // Reached only by numbers that fit no 64-bit integer, such as fractions. The fixed format
    // avoids an exponent, and no decimals are kept, so 2.6 becomes "3".
    if (value.isDouble())
        return QString::number(value.asDouble(), 'f', 0);
    return QString();
}

bool isRelationTable(const QString &name)
{
    return name == QLatin1String("xbq_bqitem_edo_relation") || name == QLatin1String("xbq_bqitem_bar_relation");
}

// "bq_amount" := "bqquantity" / bill item quantity * bill item amount; 0
// when the bill item has no quantity.
void computeAmount(QVTRecord relation, const QVTTable &sources, const QVTTable &items)
{
    if (sources.isNull() || items.isNull())
        return;
    // Two lookups lead from the relation to its bill item: bqitem_source_id finds the source row,
    // whose bqitem_id finds the item. If either row is absent, bq_amount keeps its present value
    // instead of being set to 0.
    const QVTRecord source = sources.findByID64(relation.asUInt64(QStringLiteral("bqitem_source_id")));
    if (source.isNull())
        return;
    const QVTRecord item = items.findByID64(source.asUInt64(QStringLiteral("bqitem_id")));
    if (item.isNull())
        return;
    // With bqquantity 5, item quantity 20 and item amount 1000, the result is 5 / 20 * 1000 = 250.
    // The test against 0.0 keeps the division from yielding infinity or NaN.
    const double quantity = item.asFloat(QStringLiteral("quantity"));
    const double amount = quantity == 0.0 ? 0.0
                                          : relation.asFloat(QStringLiteral("bqquantity")) / quantity
                                                * item.asFloat(QStringLiteral("amount"));
    // The relation is passed by value, so the callers rely on copies of a QVTRecord referring to
    // the same row.
    relation.setAsFloat(QStringLiteral("bq_amount"), amount);
}

// The element of a bar detail from the project's SQL data; 0 when unknown.
bool barDetailElement(quint64 detailId, qint64 &edoId)
{
    try {
        XSQLite::XSqlTable table = MirelProject::instance()->getSQLTable(QStringLiteral("edo_bar_detail"));
        if (!table.IsValid() || !table.Open("id,edo_id", "id = ?", "", {XSQLite::XSqlValue(qint64(detailId))}))
            return false;
        // Anything but exactly one match counts as unknown. edoId is written only on success, so
        // after false the caller's variable still holds what it held before.
        if (table.RecordCount() != 1)
            return false;
        edoId = table.GetRecord(0).GetValue("edo_id").AsInt64();
        return true;
    } catch (...) {
        return false; // no project database: no element to take
    }
}

} // namespace

// Every reply of the cost pull passes through here before its data is used. A "code" of 0 is
// accepted as a number or as the string "0"; a missing code becomes -1 and is reported with the
// caller's line. An empty reply gives false without an error being recorded here. data is replaced
// only on success.
bool NetworkDataServer::readCostReply(const QByteArray &reply, const QString &url, Json::Value &data, int line)
{
    if (reply.isEmpty())
        return false;
    const Json::Value root = ClientHelpers::parseJson(reply);
    // The object test must come before the lookup, as JsonCpp raises an error when an array or a
    // string is indexed by name.
    const Json::Value &code = root.isObject() ? root["code"] : Json::Value::nullSingleton();
    const int number = code.isIntegral() ? code.asInt() : code.isString() ? text(code).toInt() : -1;
    if (!root.isObject() || number != 0) {
        const QString message = root.isObject() ? QString::fromStdString(root["message"].asString())
                                                : QStringLiteral("The reply is no service answer.");
        serviceError(number, url, message, line);
        return false;
    }
    data = root["data"];
    return true;
}

// Works in three stages: the metadata reply brings xbq_file into line with the server, the
// revisions reply gives the list of file and table pairs, and each pair whose revision differs is
// pulled page by page. Version type 1 and a project without the two bookkeeping tables count as
// success with nothing requested. After false, the changes already made to the tables stay.
bool NetworkDataServer::pullCostData()
{
    if (ProductConfig::instance()->versionType() == 1)
        return true;
    MirelProject *project = MirelProject::instance();
    const QString base = collaborationServiceUrl();
    const QString projectId = project->projectIdText();
    QVTTable files = project->costTable(QStringLiteral("xbq_file"));
    QVTTable revisions = project->costTable(QStringLiteral("table_revision"));
    if (files.isNull() || revisions.isNull())
        return true;

    // Bill files: those with an option of type 4.
    const QString metadataUrl = QStringLiteral("%0projects/%1/cost/metadata/get").arg(base, projectId);
    QByteArray reply;
    Json::Value data;
    if (get(reply, metadataUrl, 0) != 0 || !readCostReply(reply, metadataUrl, data, __LINE__))
        return false;
    // Ids the server names as bill files. If the reply's data is no object the set stays empty,
    // and the removal loop below then clears every row of xbq_file.
    QSet<quint64> current;
    if (data.isObject()) {
        for (const std::string &member : data.getMemberNames()) {
            const Json::Value &options = data[member]["orvendi_cost_option"];
            bool billFile = false;
            // One matching option is enough, so a file with options of type 1 and 4 counts. The
            // isIntegral() test keeps asInt() from raising an error on text.
            if (options.isArray()) {
                for (const Json::Value &option : options)
                    billFile = billFile || (option.isObject() && option["xeqfile_type"].isIntegral()
                                            && option["xeqfile_type"].asInt() == 4);
            }
            if (!billFile)
                continue;
            const quint64 id = QString::fromStdString(member).toULongLong();
            current.insert(id);
            // Only unknown ids get a row, so repeated pulls add no duplicates.
            if (files.findByID64(id).isNull()) {
                QVTRecord row = files.newRecord();
                row.setID64(id);
                files.append(row);
            }
        }
    }
    // Runs backwards because a removal shifts the rows behind it; the indexes still to be visited
    // stay valid.
    for (int i = files.recordCount() - 1; i >= 0; --i) {
        const QVTRecord row = files.records(i);
        if (!current.contains(row.id64()))
            files.remove(row);
    }

    // Revisions of each cost table of each file.
    QStringList fileIds;
    // Built after the clean-up above, so revisions are requested for the current bill files only.
    for (int i = 0; i < files.recordCount(); ++i)
        fileIds << QString::number(files.records(i).id64());
    const QString revisionsUrl = ClientHelpers::withQuery(
        QStringLiteral("%0projects/%1/cost/allRevisions/get").arg(base, projectId), {{QStringLiteral("fileIds"), fileIds.join(QLatin1Char(','))}});
    if (get(reply, revisionsUrl, 0) != 0 || !readCostReply(reply, revisionsUrl, data, __LINE__))
        return false;
    // The list keeps the order of the pulls, file by file and in the order of kCostTables; the
    // hash has no order and serves only to look up the server's number.
    QStringList work;
    QHash<QString, qint64> serverRevision;
    if (data.isObject()) {
        for (const std::string &member : data.getMemberNames()) {
            const Json::Value &file = data[member];
            if (!file.isObject())
                continue;
            for (const char *table : kCostTables) {
                // For file 12 and table bqitem this reads member "orvendi_cost_bqitem" of "12" and
                // makes the key "12*bqitem". A table the server gives no revision for is not
                // pulled.
                const Json::Value &value = file[std::string("orvendi_cost_") + table];
                if (value.isNull())
                    continue;
                const QString key = QString::fromStdString(member) + QLatin1Char('*') + QLatin1String(table);
                serverRevision.insert(key, text(value).trimmed().toLongLong());
                work.append(key);
            }
        }
    }
    // Local revision rows under the same "12*bqitem" form of key, so the two sides can be matched.
    // If two rows share a key, the later one is used.
    QHash<QString, QVTRecord> revisionRows;
    for (int i = 0; i < revisions.recordCount(); ++i) {
        const QVTRecord row = revisions.records(i);
        revisionRows.insert(QString::number(row.asUInt64(QStringLiteral("xbq_file_id"))) + QLatin1Char('*')
                                + row.asString(QStringLiteral("table_name")),
                            row);
    }

    const QString pullUrl = QStringLiteral("%0projects/%1/cost/pull").arg(base, projectId);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    for (const QString &key : work) {
        const QStringList parts = key.split(QLatin1Char('*'));
        if (parts.size() != 2)
            continue;
        const quint64 fileId = parts.at(0).toULongLong();
        const QString tableName = parts.at(1);
        QVTRecord revision = revisionRows.value(key);
        // A first pull of this pair: the bookkeeping row is made here, but only for a file that
        // has its row in xbq_file. It is appended before any request, so it remains even if the
        // pull fails.
        if (revision.isNull()) {
            if (files.findByID64(fileId).isNull())
                continue;
            revision = revisions.newRecord();
            revision.setAsUInt64(QStringLiteral("xbq_file_id"), fileId);
            revision.setAsString(QStringLiteral("table_name"), tableName);
            revisions.append(revision);
            revisionRows.insert(key, revision);
        }
        const qint64 local = revision.asInt64(QStringLiteral("max_record_revision"));
        const qint64 server = serverRevision.value(key);
        // The test is for equality, not for order: a server number below the local one also starts
        // a pull.
        if (local == server)
            continue;
        QVTTable table = project->costTable(tableName);
        if (table.isNull())
            continue;
        const QVTTable sources = project->costTable(QStringLiteral("bqitem_source"));
        const QVTTable items = project->costTable(QStringLiteral("bqitem"));
        const std::string idMember = (tableName + QStringLiteral("_id")).toStdString();
        Json::Value body(Json::objectValue);
        body["from_revision"] = QString::number(local).toStdString();
        body["to_revision"] = QString::number(server).toStdString();
        body["table_name"] = ("orvendi_cost_" + tableName).toStdString();
        body["file_ids"] = QString::number(fileId).toStdString();
        // New rows are gathered here and join the table only after the last page. If a later page
        // fails they are dropped, while updates and deletions from earlier pages have already
        // taken effect.
        QVTRecordList fresh = QVTRecordList::create();
        try {
            for (int page = 1;; ++page) {
                body["page"] = page;
                const QByteArray bytes = QByteArray::fromStdString(Json::writeString(writer, body));
                if (post(reply, pullUrl, bytes, 0) != 0 || !readCostReply(reply, pullUrl, data, __LINE__))
                    return false;
                const Json::Value &result = data.isObject() ? data["result"] : Json::Value::nullSingleton();
                if (result.isArray()) {
                    for (const Json::Value &row : result) {
                        if (!row.isObject())
                            continue;
                        // The local id is the sum of the row's own id and its file id: 7000 in
                        // file 12 becomes 7012. Lookup, deletion and creation all depend on this
                        // one sum, so it cannot be changed in one place alone.
                        const quint64 id = text(row[idMember]).trimmed().toULongLong() + text(row["file_id"]).trimmed().toULongLong();
                        QVTRecord record = table.findByID64(id);
                        if (text(row["action"]) == QLatin1String("delete")) {
                            if (!record.isNull())
                                table.remove(record);
                            continue;
                        }
                        const bool isNew = record.isNull();
                        if (isNew) {
                            record = table.newRecord();
                            record.setID64(id);
                            fresh.add(record);
                        }
                        // The server's id members are left out because the record already carries
                        // the summed id, which they would contradict.
                        for (const std::string &member : row.getMemberNames()) {
                            if (member == "id" || member == idMember)
                                continue;
                            GlobalUtils::setQvtFieldFromJson(record.findField(QString::fromStdString(member)), row[member],
                                                             true, fileId);
                        }
                        // Must follow the copying of the members, so that the element found in the
                        // project's own data wins over an edo_id sent by the server. When none is
                        // found, the copied value stays.
                        if (tableName == QLatin1String("xbq_bqitem_bar_relation")) {
                            qint64 edo = 0;
                            if (barDetailElement(record.asUInt64(QStringLiteral("edo_bar_detail_id")), edo))
                                record.setAsInt64(QStringLiteral("edo_id"), edo);
                        }
                        // Rows already in the table are computed at once; new ones get their
                        // amount after the append below.
                        if (!isNew && isRelationTable(tableName))
                            computeAmount(record, sources, items);
                    }
                }
                const Json::Value &pages = data.isObject() ? data["total_page"] : Json::Value::nullSingleton();
                // With total_page 3 the loop ends after page 3, since 3 < 4. A reply without a
                // whole number here ends it after the current page.
                if (!pages.isIntegral() || pages.asInt() < page + 1)
                    break;
            }
            table.append(fresh);
            if (isRelationTable(tableName)) {
                for (const QVTRecord &record : fresh)
                    computeAmount(record, sources, items);
            }
        } catch (const KRVException &e) {
            m_lastError = SyncErrorLog::instance()->addQVTError(e.message(), kSource, __LINE__);
            return false;
        } catch (const Json::Exception &e) {
            m_lastError = SyncErrorLog::instance()->addQVTError(QString::fromUtf8(e.what()), kSource, __LINE__);
            return false;
        }
        // Written last on purpose: each failure above returns first and leaves the old number. If
        // a pull from 40 to 57 breaks off, the next one asks for 40 to 57 again, and rows already
        // present are found by id and overwritten.
        revision.setAsInt64(QStringLiteral("max_record_revision"), server);
    }
    return true;
}
