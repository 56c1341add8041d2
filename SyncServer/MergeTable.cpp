/*
 * Brings the added, changed and deleted rows of server packets into one local table. The packets,
 * inline JSON or zipped JSON files, are first sorted into three streams, and a shape that cannot
 * be read stops the merge before any record is touched. Deletes, inserts and updates then run in a
 * chosen order, with the change log suspended while server rows are written. Inserts are built as
 * loose records, filtered and then appended in one go; updates are written into the existing
 * records, with logged local edits laid back on top. Repairs over the written rows or the whole
 * table follow.
 */
#include "MergeTable.h"

#include "CloudNames.h"
#include "SyncErrorLog.h"
#include "SyncServer.h"

#include <ChangeLogSuspender.h>
#include <Global.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTField.h>
#include <QVTFilterText.h>
#include <QVTEngine.h>
#include <QVTEventInterfaces.h>
#include <QVTEventList.h>
#include <QVTModel.h>
#include <QVTTypes.h>
#include <QvtJsonFields.h>
#include <ScheduleRollUp.h>
#include <UploadSyncERPTable.h>
#include <ZipFile.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

#include <json/reader.h>

namespace {

const char kSource[] = "SyncServer\\MergeTable";

// The integer tests come before isDouble, which is true for integers as well; a real without a
// fraction, such as 3.0, also passes them and gives "3". Null, arrays and objects give an empty
// string.
QString jsonText(const Json::Value &value)
{
    if (value.isString())
        return QString::fromStdString(value.asString());
    if (value.isUInt64())
        return QString::number(value.asUInt64());
    if (value.isInt64())
        return QString::number(value.asInt64());
    // 17 significant digits are enough for a double to be read back unchanged.
    if (value.isDouble())
        return QString::number(value.asDouble(), 'g', 17);
    if (value.isBool())
        return value.asBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// Anything that is not an unsigned 64-bit number ends as 0. Up to 19 digits cannot overflow, since
// 9999999999999999999 is below 2^64; longer or padded text such as " 42 " goes through
// toULongLong, which returns 0 for what it cannot read.
quint64 jsonId(const Json::Value &value)
{
    if (value.isUInt64())
        return value.asUInt64();
    if (value.isString()) {
        const char *begin = nullptr;
        const char *end = nullptr;
        if (!value.getString(&begin, &end))
            return 0;
        // Plain digits, the ids' usual form, are read in place.
        if (end - begin > 0 && end - begin <= 19) {
            quint64 id = 0;
            const char *c = begin;
            for (; c != end && *c >= '0' && *c <= '9'; ++c)
                id = id * 10 + quint64(*c - '0');
            if (c == end)
                return id;
        }
        return QByteArray::fromRawData(begin, int(end - begin)).trimmed().toULongLong();
    }
    return jsonText(value).trimmed().toULongLong();
}

// Copies the array, so the source keeps its rows. The const operator[] gives null for a missing
// member, which fails the isArray test.
void appendArray(const Json::Value &datas, const char *member, QVector<Json::Value> &stream)
{
    if (!datas.isObject())
        return;
    const Json::Value &array = datas[member];
    if (array.isArray() && !array.empty())
        stream.append(array);
}

// Moves the array out by swapping it with a null value, which saves a deep copy but leaves null in
// the packet. isMember is asked first because operator[] on a non-const value would add the
// missing member.
void takeArray(Json::Value &datas, const char *member, QVector<Json::Value> &stream)
{
    if (!datas.isObject())
        return;
    if (!datas.isMember(member))
        return;
    Json::Value &array = datas[member];
    if (array.isArray() && !array.empty()) {
        stream.append(Json::Value());
        stream.last().swap(array);
    }
}

// One clock for all merges, started at the first call; keepResponsive uses only differences of its
// milliseconds.
const QElapsedTimer &mergeClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

// While the rows of a packet are built, new records take the server's id
// at once instead of asking the table's id source for a fresh one.
class ServerIdSource : public IQVTQueryIDValueEvent
{
public:
    explicit ServerIdSource(const QVTTable &table) : m_schema(table.tableSchema())
    {
        // The handler found here is put back by the destructor, so the replacement lasts only as
        // long as this object, also when an exception ends the build.
        m_previous = m_schema.onQueryIDValue();
        m_schema.setOnQueryIDValue(QVTQueryIDValueEvent(this));
    }
    ~ServerIdSource() override { m_schema.setOnQueryIDValue(m_previous); }
    // Must be called before each newRecord, or the record would be given the id of the row before
    // it.
    void setNext(quint64 id) { m_next = id; }
    void onQueryIDValue(IQVTRecord *, QVariant *value) override { *value = QVariant(m_next); }

private:
    QVTTableSchema m_schema;
    QVTQueryIDValueEvent m_previous;
    quint64 m_next = 0;
};

} // namespace

// Turns a JSON member name into a field name: "fileName" becomes "file_name". A leading capital
// gets no underscore, and each capital counts by itself, so "fileURL" becomes "file_u_r_l". Names
// already in lower case pass unchanged.
QString camelToSnake(const QString &name)
{
    QString text;
    text.reserve(name.size() + 4);
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            if (i > 0)
                text += QLatin1Char('_');
            text += c.toLower();
        } else {
            text += c;
        }
    }
    return text;
}

namespace SyncUpdateMerge {

MergeTable::MergeTable(const QString &tableName, QObject *parent) : QObject(parent), m_tableName(tableName) {}

QVTTable MergeTable::table() const
{
    return MirelProject::instance()->table(m_tableName);
}

// Lets the window repaint during long merges, at most once in 50 ms. User input stays queued, but
// timers and other events do run here, while the table is only partly merged.
void MergeTable::keepResponsive()
{
    // The clock is read every 64th row.
    if ((++m_rowsSincePaint & 63) != 0)
        return;
    const qint64 now = mergeClock().elapsed();
    if (now - m_lastPaint < 50)
        return;
    m_lastPaint = now;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool MergeTable::mergeData(const Json::Value &)
{
    return false;
}

// Deletes come first, so an id that is both deleted and added ends up present, though it stays in
// deletedIds. Updates come last, so they also find rows inserted from the same packets.
bool MergeTable::merge(const QList<TablePacket *> &packets, QSet<quint64> &deletedIds)
{
    return mergeInOrder(packets, deletedIds, {Step::Delete, Step::Insert, Step::Update});
}

// Only borrows the packets: the caller's list keeps them alive during the call. Empty pointers
// pass through as null and are skipped by readPackets.
bool MergeTable::merge(const QList<std::shared_ptr<TablePacket>> &packets, QSet<quint64> &deletedIds)
{
    QList<TablePacket *> plain;
    for (const auto &packet : packets)
        plain.append(packet.get());
    return merge(plain, deletedIds);
}

// Reads all packets before the first step. A failure later on ends the run with false and
// m_lastError set; steps already finished are not undone here.
bool MergeTable::mergeInOrder(const QList<TablePacket *> &packets, QSet<quint64> &deletedIds,
                              const QVector<Step> &order)
{
    QVector<Json::Value> adds, updates, deletes;
    if (!readPackets(packets, adds, updates, deletes))
        return false;
    try {
        for (const Step step : order) {
            switch (step) {
            case Step::Delete:
                if (!deletes.isEmpty())
                    removeRecords(collectDeletedRecords(deletes, deletedIds));
                break;
            case Step::Insert:
                // Called without adds too, because it also empties m_appended; updateRecords does
                // the same for m_updated.
                if (!insertRecords(adds))
                    return false;
                break;
            case Step::Update:
                updateRecords(updates);
                break;
            }
        }
    } catch (const KRVException &e) {
        m_lastError = SyncErrorLog::instance()->addQVTError(m_tableName + e.message(), kSource, 169);
        return false;
    } catch (const Json::Exception &e) {
        // A value of the wrong JSON type for its field.
        m_lastError = SyncErrorLog::instance()->addQVTError(m_tableName + QString::fromUtf8(e.what()), kSource, 169);
        return false;
    }
    return true;
}

// Sorts the rows of all packets into three streams, one array per source, in packet order. Returns
// false with m_lastError set at the first packet or file that cannot be read.
bool MergeTable::readPackets(const QList<TablePacket *> &packets, QVector<Json::Value> &adds,
                             QVector<Json::Value> &updates, QVector<Json::Value> &deletes)
{
    // Everything is read before anything is handed on, so a bad file
    // leaves the streams of the caller as they were.
    QVector<Json::Value> a, u, d;
    for (TablePacket *packet : packets) {
        if (!packet)
            continue;
        const Json::Value &data = packet->data;
        // A reply that only reports the revision brings no rows.
        if (data.isNull() || (data.isObject() && !data.isMember("type") && !data.isMember("datas")))
            continue;
        // Data that is neither null nor an object gets an empty type here and is refused further
        // down, like any unknown type.
        const QString type = data.isObject() ? jsonText(data["type"]) : QString();
        if (type == QLatin1String("JSON")) {
            if (!rowArraysReadable(data["datas"], QString()))
                return false;
            // With m_takeRows the arrays are moved out and the packet cannot be merged a second
            // time; otherwise they are copied. The shape was checked above, so nothing is taken
            // from a packet that is itself refused.
            Json::Value *datas = m_takeRows && data.isMember("datas") ? &packet->data["datas"] : nullptr;
            if (datas) {
                takeArray(*datas, "addData", a);
                takeArray(*datas, "updateData", u);
                takeArray(*datas, "deleteData", d);
            } else {
                const Json::Value &shared = data["datas"];
                appendArray(shared, "addData", a);
                appendArray(shared, "updateData", u);
                appendArray(shared, "deleteData", d);
            }
            continue;
        }
        if (type != QLatin1String("JSONFILE")) {
            // Rows of a shape this program does not know cannot be taken as merged.
            m_lastError = SyncErrorLog::instance()->addQVTError(
                m_tableName + QStringLiteral(" 的更新数据类型“%1”无法识别，项目未改动。").arg(type), kSource, __LINE__);
            return false;
        }
        for (const QString &path : packet->files) {
            if (QFileInfo(path).suffix() != QLatin1String("zip"))
                continue;
            QString folder;
            if (!extractArchive(path, folder))
                return false;
            // Only files directly in the folder are read, not those in subfolders, and in whatever
            // order the directory lists them.
            const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
            for (const QFileInfo &entry : entries) {
                if (entry.suffix().toLower() != QLatin1String("json"))
                    continue;
                if (!readRowFile(entry.absoluteFilePath(), a, u, d))
                    return false;
            }
        }
    }
    // Swapped rather than copied, as a batch can be large. Rows already in the caller's streams
    // stay in front.
    for (Json::Value &array : a) {
        adds.append(Json::Value());
        adds.last().swap(array);
    }
    for (Json::Value &array : u) {
        updates.append(Json::Value());
        updates.last().swap(array);
    }
    for (Json::Value &array : d) {
        deletes.append(Json::Value());
        deletes.last().swap(array);
    }
    return true;
}

// The folder is named after the archive up to its first dot: "123.json.zip" gives ExtractDir/123.
// A name that isPlainId refuses gives an empty string, which extractArchive treats as a failure.
// Without projectAppDir the project's own folder is the root.
QString MergeTable::extractDir(const QString &zipPath)
{
    const QString base = QFileInfo(zipPath).fileName().section(QLatin1Char('.'), 0, 0);
    if (!CloudNames::isPlainId(base))
        return QString();
    QString root = Singleton<Global>::instance()->projectAppDir;
    if (root.isEmpty())
        root = MirelProject::instance()->folder();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString folder = root + QStringLiteral("ExtractDir/") + base;
    // mkpath creates ExtractDir along with it. extractArchive needs that parent to exist, because
    // QTemporaryDir does not create missing parent folders.
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    return folder;
}

// Two archives with the same base name share one target, so the files of one have to be read
// before the next is unpacked, as readPackets does.
bool MergeTable::extractArchive(const QString &zipPath, QString &folder)
{
    folder = extractDir(zipPath);
    if (folder.isEmpty()) {
        m_lastError = SyncErrorLog::instance()->addFileError(zipPath, QStringLiteral("文件解压失败. "), kSource, 117);
        return false;
    }
    // Unpacked into a fresh folder beside the target (ZipFile refuses
    // entries that leave it), then moved into place.
    QTemporaryDir fresh(QFileInfo(folder).absolutePath() + QStringLiteral("/.unpack-XXXXXX"));
    ZipFile zip;
    zip.setArchivePath(zipPath);
    // Every return before the rename leaves auto-removal on, so a partly unpacked folder
    // disappears with fresh.
    if (!fresh.isValid() || !zip.extract(fresh.path())) {
        m_lastError = SyncErrorLog::instance()->addFileError(zipPath, QStringLiteral("文件解压失败. "), kSource, 117);
        return false;
    }
    // The target must be gone before the rename can take its name. This also keeps JSON files of
    // an earlier unpack from being read as rows of this one.
    QDir(folder).removeRecursively();
    if (!QDir().rename(fresh.path(), folder)) {
        m_lastError = SyncErrorLog::instance()->addFileError(zipPath, QStringLiteral("文件解压失败. "), kSource, 117);
        return false;
    }
    // The unpacked folder now lives under the target name and must outlast this object.
    fresh.setAutoRemove(false);
    return true;
}

// Here the three arrays sit at the top level of the file, not under "datas" as in a JSON packet.
// The whole file is held in memory while it is parsed.
bool MergeTable::readRowFile(const QString &path, QVector<Json::Value> &adds, QVector<Json::Value> &updates,
                             QVector<Json::Value> &deletes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = SyncErrorLog::instance()->addFileError(path, QStringLiteral("文件打开失败. "), kSource, 109);
        return false;
    }
    const QByteArray bytes = file.readAll();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &root, &errors) || !root.isObject()) {
        // Rows that cannot be read must not be taken as merged.
        m_lastError = SyncErrorLog::instance()->addFileError(path, QStringLiteral("文件解析失败. "), kSource, 109);
        return false;
    }
    if (!rowArraysReadable(root, path))
        return false;
    appendArray(root, "addData", adds);
    appendArray(root, "updateData", updates);
    appendArray(root, "deleteData", deletes);
    return true;
}

// Accepts null or an object whose three members are each missing, null or an array. {"addData":
// {}} is refused, with "addData" named in the message. Without this check appendArray would
// silently pass over such rows and the merge would report success.
bool MergeTable::rowArraysReadable(const Json::Value &datas, const QString &path)
{
    QString wrong;
    if (!datas.isNull() && !datas.isObject()) {
        wrong = QStringLiteral("datas");
    } else if (datas.isObject()) {
        for (const char *member : {"addData", "updateData", "deleteData"}) {
            const Json::Value &rows = datas[member];
            if (!rows.isNull() && !rows.isArray()) {
                wrong = QLatin1String(member);
                break;
            }
        }
    }
    if (wrong.isEmpty())
        return true;
    const QString message = m_tableName + QStringLiteral(" 的更新数据中“%1”不是数组，项目未改动。").arg(wrong);
    // Rows inside a packet come with an empty path; rows from a file are reported under its name.
    m_lastError = path.isEmpty() ? SyncErrorLog::instance()->addQVTError(message, kSource, __LINE__)
                                 : SyncErrorLog::instance()->addFileError(path, message, kSource, __LINE__);
    return false;
}

// The elements are bare ids, not row objects. The records are only gathered here, so that
// removeRecords can take them out in one batch.
QVTRecordList MergeTable::collectDeletedRecords(const QVector<Json::Value> &deletes, QSet<quint64> &deletedIds)
{
    QVTRecordList records = qvtEngine(QString()).createRecordList();
    const QVTTable t = table();
    for (const Json::Value &array : deletes) {
        for (const Json::Value &element : array) {
            const quint64 id = jsonId(element);
            // Noted even when there is no local record or no table, so the caller learns every id
            // the server deleted. The set is added to, never cleared.
            deletedIds.insert(id);
            const QVTRecord local = t.isNull() ? QVTRecord() : t.findByID64(id);
            if (!local.isNull())
                records.add(local);
        }
    }
    return records;
}

bool MergeTable::removeRecords(QVTRecordList records)
{
    if (records.isEmpty())
        return true;
    // A server deletion is not a local change: it must not go back up.
    ChangeLogSuspender suspended;
    // The model of the first record serves the whole list, so the records must belong together;
    // collectDeletedRecords takes them all from one table.
    QVTModel model = records.at(0).table().model();
    model.batchRemoveRecord(records);
    return true;
}

// Builds the records, thins them out, appends them and then repairs the table. Only a failed
// append returns false; a bad field value leaves as an exception that mergeInOrder catches.
bool MergeTable::insertRecords(const QVector<Json::Value> &adds)
{
    m_appended = QVTRecordList::create();
    if (adds.isEmpty())
        return true;
    QVTRecordList rows = buildInsertRecords(adds);
    QVTTable t = table();
    if (!rows.isEmpty()) {
        resolveInserts(t, rows);
        if (!appendRecords(rows))
            return false;
        // Holds only the rows really appended. Rows whose id was already in the table were written
        // into the local record by settleIdClashes and are not in this list.
        m_appended = rows;
        breakParentCycles(t, rows);
        // After the append, so that the rows just inserted are checked too.
        checkExpandValues(t);
    }
    // Asked again because resolveInserts may have emptied the list.
    if (!rows.isEmpty())
        repairOrderNumbers(t);
    GlobalUtils::rollUpScheduleDates(t);
    return true;
}

// Turns the rows into records that are not in the table until appendRecords. Elements that are not
// objects are skipped, and without a table the list is empty.
QVTRecordList MergeTable::buildInsertRecords(const QVector<Json::Value> &adds)
{
    QVTRecordList rows = qvtEngine(QString()).createRecordList();
    const QVTTable t = table();
    if (t.isNull())
        return rows;
    const QString pk = t.tableSchema().primaryKeyFieldSchema().fieldName();
    // The rows use camel case and the table snake case, so the key's name has to be converted
    // before it is looked up.
    const std::string key = snakeToCamel(pk).toStdString();
    ChangeLogSuspender suspended;
    ServerIdSource ids(t);
    // An id that comes twice makes one record: the later row wins.
    QHash<quint64, QVTRecord> made;
    int total = 0;
    for (const Json::Value &array : adds)
        total += int(array.size());
    made.reserve(total);
    for (const Json::Value &array : adds) {
        for (const Json::Value &row : array) {
            if (!row.isObject())
                continue;
            const quint64 id = jsonId(row[key]);
            const auto again = made.constFind(id);
            if (again != made.constEnd()) {
                // Only the members of the later row are overwritten: {id 5, name "a", code "x"}
                // followed by {id 5, name "b"} gives name "b" and code "x".
                applyJsonToRecord(*again, row);
                normalizeRecord(*again);
                continue;
            }
            ids.setNext(id);
            QVTRecord record = t.newRecord();
            // applyJsonToRecord leaves the member "id" alone, so an id that the record did not
            // take over from ServerIdSource has to be written here.
            if (record.id64() != id || id == 0)
                record.setAsString(pk, jsonText(row[key]));
            rows.add(record);
            made.insert(id, record);
            applyJsonToRecord(record, row);
            normalizeRecord(record);
            keepResponsive();
        }
    }
    return rows;
}

void MergeTable::resolveInserts(QVTTable table, QVTRecordList &records)
{
    // Rows that will never arrive must not cost a local row its link.
    dropOrphans(table, records);
    SyncServer::removeDuplicateLinks(table, records, SyncServer::LinkMode::Insert);
    // Comes last, so that only rows still in the list after both steps can overwrite a local
    // record or remove its change-log row.
    settleIdClashes(table, records);
}

// Goes through the foreign keys one at a time and drops rows whose nonzero link finds no record.
// If the master table itself is missing, every nonzero link counts as not found. Each round starts
// from the list the round before left.
void MergeTable::dropOrphans(QVTTable table, QVTRecordList &records)
{
    if (table.isNull() || records.isEmpty())
        return;
    MirelProject *project = MirelProject::instance();
    const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    QVector<QVTFieldSchema> links;
    for (int f = 0; f < fields.count(); ++f) {
        if (fields.items(f).fieldKind() == qfkForeignKey)
            links.append(fields.items(f));
    }
    if (links.isEmpty())
        return;
    // The ids of the batch, for links into the table itself.
    QSet<quint64> ids;
    bool idsRead = false;
    for (const QVTFieldSchema &schema : qAsConst(links)) {
        const int index = schema.index();
        const QVTTable master = project->table(schema.foreignKeySchema().masterTableName());
        const bool self = !master.isNull() && master == table;
        if (self && !idsRead) {
            ids.reserve(records.count());
            for (const QVTRecord &record : records)
                ids.insert(record.id64());
            idsRead = true;
        }
        const int n = records.count();
        QVector<bool> dropped(n, false);
        QVector<int> queue;
        // Rows that refer to a row of the same batch, by the id they refer to.
        QHash<quint64, QVector<int>> waiting;
        for (int i = 0; i < n; ++i) {
            const QVTRecord record = records.at(i);
            const quint64 value = record.asUInt64(index);
            if (value == 0 || (!master.isNull() && !master.findByID64(value).isNull()))
                continue;
            // The parent is in the same batch, so the decision is put off until it is known
            // whether the parent stays. Rows that refer to each other in a circle are kept here;
            // breakParentCycles cuts them after the append.
            if (self && ids.contains(value)) {
                waiting[value].append(i);
                continue;
            }
            dropped[i] = true;
            queue.append(i);
        }
        // A dropped row takes the rows that waited for it along.
        for (int q = 0; q < queue.size(); ++q) {
            // With 10 linked to a missing 99, 11 to 10 and 12 to 11, row 10 starts the queue,
            // brings in 11, and 11 brings in 12. For a link into another table nothing is waiting;
            // the id merely leaves the set, so that a later self link cannot rely on the dropped
            // row.
            const quint64 id = records.at(queue.at(q)).id64();
            if (!ids.remove(id))
                continue;
            for (const int child : waiting.value(id)) {
                if (!dropped[child]) {
                    dropped[child] = true;
                    queue.append(child);
                }
            }
        }
        if (queue.isEmpty())
            continue;
        // Rebuilt in the old order, and only when a row was dropped.
        QVTRecordList kept = qvtEngine(QString()).createRecordList();
        for (int i = 0; i < n; ++i) {
            if (!dropped[i])
                kept.add(records.at(i));
        }
        records = kept;
    }
}

// A server row whose id is already in the table must not be appended a second time. Its values go
// into the local record instead, and the row leaves the list.
void MergeTable::settleIdClashes(QVTTable table, QVTRecordList &records)
{
    if (table.isNull() || records.isEmpty())
        return;
    MirelProject *project = MirelProject::instance();
    QVTTable changeLog = project->table(QStringLiteral("change_log"));
    QHash<quint64, QVector<QVTRecord>> pending;
    if (!changeLog.isNull()) {
        const QVTRecordList rows = changeLog.createRecordList(
            QStringLiteral("(name = %1) and (action = 1)").arg(QVTFilterText::quote(m_tableName)));
        for (const QVTRecord &row : rows)
            pending[row.asUInt64(QStringLiteral("record_id"))].append(row);
    }
    ChangeLogSuspender suspended;
    // The kept list is built from the first clash on.
    QVTRecordList kept;
    for (int i = 0; i < records.count(); ++i) {
        const QVTRecord record = records.at(i);
        QVTRecord local = table.findByID64(record.id64());
        if (local.isNull()) {
            if (!kept.isNull())
                kept.add(record);
            continue;
        }
        // With rows 1, 2, 3 and a local 2, the list starts as 1 and then gains 3. It is no longer
        // null from here on, even if it stays empty, so a batch made of clashes alone correctly
        // replaces records with an empty list.
        if (kept.isNull()) {
            kept = qvtEngine(QString()).createRecordList();
            for (int j = 0; j < i; ++j)
                kept.add(records.at(j));
        }
        auto found = pending.find(record.id64());
        // One logged row is used up per clash. It is removed because the record now carries the
        // server's values as an existing row.
        if (found != pending.end() && !found->isEmpty())
            changeLog.remove(found->takeFirst());
        local.assign(record);
        keepResponsive();
    }
    if (!kept.isNull())
        records = kept;
}

// Appends all rows or none. The exception ends here and becomes false with m_lastError set; the
// change log is still suspended while the rows are taken out again.
bool MergeTable::appendRecords(QVTRecordList records)
{
    QVTTable t = table();
    if (t.isNull() || records.isEmpty())
        return true;
    ChangeLogSuspender suspended;
    try {
        // The rows were made by this table's newRecord: appended as they are.
        t.append(records);
    } catch (const KRVException &e) {
        m_lastError = SyncErrorLog::instance()->addQVTError(m_tableName + e.message(), kSource, __LINE__);
        // No row of a failed append stays: the next update brings them again.
        for (int i = 0; i < records.count(); ++i) {
            const QVTRecord record = records.items(i);
            // The append may have stopped halfway, so only records that the table really holds are
            // removed.
            if (!record.isNull() && record.table() == t)
                t.remove(record);
        }
        return false;
    }
    return true;
}

namespace {

// The field by which a tree table links a row to its parent in the same
// table; -1 for a table that has none.
int selfLinkField(const QVTTable &table)
{
    // The first matching field in schema order is used, even if the table has several links to
    // itself.
    const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    for (int f = 0; f < fields.count(); ++f) {
        const QVTFieldSchema schema = fields.items(f);
        if (schema.fieldKind() == qfkForeignKey && schema.foreignKeySchema().masterTableName() == table.name())
            return schema.index();
    }
    return -1;
}

// Parent links of a tree table set aside while server rows are written, so
// that a move is not refused for a parent the batch has not moved yet. The
// links of records the update did not write come back on every exit.
class ParkedParentLinks
{
public:
    // Writes to the records at once, so the change log must be suspended before this object is
    // created, and must stay so until it is destroyed.
    explicit ParkedParentLinks(QVTTable table)
    {
        m_field = selfLinkField(table);
        if (m_field < 0)
            return;
        for (int i = 0; i < table.recordCount(); ++i) {
            QVTRecord record = table.records(i);
            const quint64 parent = record.asUInt64(m_field);
            if (parent == 0)
                continue;
            m_parked.insert(record.id64(), {record, parent});
            record.field(m_field).setDataIsNull(true);
        }
    }
    ~ParkedParentLinks()
    {
        for (auto it = m_parked.begin(); it != m_parked.end(); ++it) {
            QVTRecord record = it->first;
            // An exception that left a destructor would end the program. Each link has its own
            // try, so one refused parent does not keep the others from being restored.
            try {
                if (!record.isNull() && !record.table().findByID64(record.id64()).isNull())
                    record.setAsString(m_field, QString::number(it->second));
            } catch (const KRVException &) {
                // A parent that is gone leaves the record at the top.
            }
        }
    }
    // The record keeps what the update wrote.
    void release(quint64 id) { m_parked.remove(id); }

private:
    int m_field = -1;
    QHash<quint64, QPair<QVTRecord, quint64>> m_parked;
};

} // namespace

// Walks up only from the rows just written. State is kept across the walks, so a long shared chain
// of parents is climbed once, not once per row.
void MergeTable::breakParentCycles(QVTTable table, const QVTRecordList &written)
{
    if (table.isNull() || written.isEmpty())
        return;
    const int field = selfLinkField(table);
    if (field < 0)
        return;
    // Each row is walked up once; a walk that meets a row of its own walk
    // cuts the link that closed the circle, so the tree has a top again.
    enum : char { Unread, OnWalk, Done };
    QHash<quint64, char> state;
    QVector<QVTRecord> walk;
    ChangeLogSuspender suspended;
    for (int i = 0; i < written.count(); ++i) {
        walk.clear();
        for (QVTRecord at = written.at(i); !at.isNull();) {
            const char seen = state.value(at.id64(), Unread);
            if (seen == Done)
                break;
            if (seen == OnWalk) {
                // With 1 under 2, 2 under 3 and 3 under 1, the walk from 1 meets 1 again after 3,
                // and 3 loses its link. A row that is its own parent is cut the same way, as the
                // walk then holds just that row.
                QVTRecord last = walk.last();
                const QVTField name = last.findField(QStringLiteral("name"));
                last.field(field).setDataIsNull(true);
                SyncErrorLog::instance()->addSystemError(
                    m_tableName + QStringLiteral(" 的行 %1（%2）是它自己的上级，已移到顶层。")
                                      .arg(QString::number(last.id64()), name.isValid() ? name.asString() : QString()),
                    kSource, __LINE__);
                break;
            }
            state.insert(at.id64(), OnWalk);
            walk.append(at);
            const quint64 parent = at.asUInt64(field);
            // No parent, or one that is not in the table, gives a null record and ends the walk.
            at = parent == 0 ? QVTRecord() : table.findByID64(parent);
        }
        for (const QVTRecord &r : qAsConst(walk))
            state.insert(r.id64(), Done);
    }
}

// Writes the rows into records that exist locally; rows with other ids are skipped, not inserted.
// Failures leave as exceptions, since no path returns false.
bool MergeTable::updateRecords(const QVector<Json::Value> &updates)
{
    m_updated = QVTRecordList::create();
    if (updates.isEmpty())
        return true;
    QVTTable t = table();
    if (t.isNull())
        return true;
    MirelProject *project = MirelProject::instance();
    const std::string key = snakeToCamel(t.tableSchema().primaryKeyFieldSchema().fieldName()).toStdString();
    // The first change-log row of each record of this table.
    QHash<quint64, QVTRecord> pendingEdit;
    const QVTTable changeLog = project->table(QStringLiteral("change_log"));
    if (!changeLog.isNull()) {
        const QVTRecordList rows =
            changeLog.createRecordList(QStringLiteral("(name = %1)").arg(QVTFilterText::quote(m_tableName)));
        for (const QVTRecord &row : rows) {
            const quint64 id = row.asUInt64(QStringLiteral("record_id"));
            if (!pendingEdit.contains(id))
                pendingEdit.insert(id, row);
        }
    }
    {
        // Declared before parked and therefore destroyed after it: the parent links come back
        // while the change log is still suspended, and are not logged as edits.
        ChangeLogSuspender suspended;
        ParkedParentLinks parked(t);
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        for (const Json::Value &array : updates) {
            for (const Json::Value &row : array) {
                if (!row.isObject())
                    continue;
                QVTRecord local = t.findByID64(jsonId(row[key]));
                if (local.isNull())
                    continue;
                applyJsonToRecord(local, row, m_masterCheck);
                // Edits recorded in the change log win over the server: if the server sends name
                // "A" and code "1" and the log holds name "B", the record ends with "B" and "1".
                // An empty or unreadable edit list leaves the server's values standing.
                const QVTRecord log = pendingEdit.value(local.id64());
                if (!log.isNull()) {
                    const QByteArray text = log.asString(QStringLiteral("feild_list")).toUtf8();
                    Json::Value edits;
                    std::string errors;
                    if (!text.isEmpty() && reader->parse(text.constData(), text.constData() + text.size(), &edits, &errors)
                        && edits.isObject())
                        applyJsonToRecord(local, edits, false);
                }
                // Runs after the logged edits, so it sees the final mix of server and local
                // values.
                normalizeRecord(local);
                parked.release(local.id64());
                m_updated.add(local);
                keepResponsive();
            }
        }
    }
    // Has to wait for the block to end: while links are parked they are null, and a circle through
    // them would not be seen.
    breakParentCycles(t, m_updated);
    SyncServer::removeDuplicateLinks(t, m_updated, SyncServer::LinkMode::Update);
    checkExpandValues(t);
    repairOrderNumbers(t);
    GlobalUtils::rollUpScheduleDates(t);
    return true;
}

void MergeTable::applyJsonToRecord(QVTRecord record, const Json::Value &row)
{
    applyJsonToRecord(record, row, false);
}

// Writes each member that has a matching field and ignores the others; fields the row does not
// mention keep their value. A value that does not fit its field throws, with the values before it
// already written.
void MergeTable::applyJsonToRecord(QVTRecord record, const Json::Value &row, bool masterCheck)
{
    if (record.isNull() || !row.isObject())
        return;
    const QVTTableSchema schema = record.tableSchema();
    // Field indices are valid for one schema only, so both caches start afresh when the schema
    // changes.
    if (schema != m_fieldSchema) {
        m_fieldOfMember.clear();
        m_memberAt.clear();
        m_fieldSchema = schema;
    }
    // The rows of a packet share their members: the field of each is kept
    // by its place in the row and looked up again only when the name there
    // differs.
    int place = 0;
    const auto last = row.end();
    for (auto it = row.begin(); it != last; ++it, ++place) {
        const char *end = nullptr;
        const char *begin = it.memberName(&end);
        const int length = int(end - begin);
        if (place >= m_memberAt.size())
            m_memberAt.resize(place + 1);
        MemberAt &at = m_memberAt[place];
        // JsonCpp lists members sorted by name, so equal rows match place by place. If a row lacks
        // "code" and thus has "id" in its place, the names differ and the slot is filled anew from
        // memberField.
        if (at.name.size() != length || std::memcmp(at.name.constData(), begin, size_t(length)) != 0) {
            at.name = QByteArray(begin, length);
            at.field = memberField(record, at.name);
        }
        const MemberField *found = &at.field;
        if (found->index < 0)
            continue;
        const Json::Value &value = *it;
        const char *text = nullptr;
        const char *textEnd = nullptr;
        // A text into a text field: straight from the packet's bytes.
        if (found->plainText && value.isString() && value.getString(&text, &textEnd)) {
            record.setAsString(found->index, QString::fromUtf8(text, int(textEnd - text)));
            continue;
        }
        try {
            GlobalUtils::setQvtFieldFromJson(record.field(found->index), value, masterCheck, 0);
        } catch (const Json::Exception &e) {
            // The callers put the table's name in front.
            throw Json::LogicError(QStringLiteral(" 的行 %1 的字段 %2 无法写入：%3")
                                       .arg(QString::number(record.id64()),
                                            record.field(found->index).fieldName(), QString::fromUtf8(e.what()))
                                       .toStdString());
        }
    }
}

// Finds the field of a member by its snake case name. Members without a field are remembered too,
// so they are not searched for in every row.
MergeTable::MemberField MergeTable::memberField(const QVTRecord &record, const QByteArray &member)
{
    const auto found = m_fieldOfMember.constFind(member);
    if (found != m_fieldOfMember.constEnd())
        return *found;
    MemberField entry;
    // The key is the record's own: never written from a row.
    if (member != "id") {
        const QVTField field = record.findField(camelToSnake(QString::fromUtf8(member)));
        if (field.isValid()) {
            entry.index = field.index();
            // Link fields are not qfkData and so do not take the text shortcut; they go through
            // setQvtFieldFromJson, where masterCheck is passed on.
            entry.plainText = field.fieldKind() == qfkData && qvt::isTextType(field.dataType());
        }
    }
    m_fieldOfMember.insert(member, entry);
    return entry;
}

// Called for each record after its values are written, on insert and update, and again when a
// repeated id changes the record.
void MergeTable::normalizeRecord(QVTRecord record)
{
    SyncServer::fixDateOrder(record);
}

void MergeTable::checkExpandValues(QVTTable table)
{
    SyncServer::clearInvalidExpandValues(table);
}

// Works on the whole table and only with m_renumberOrder set; both callers run it after their rows
// are in place.
void MergeTable::repairOrderNumbers(QVTTable table)
{
    if (m_renumberOrder)
        SyncServer::renumberOrderFields(table);
}

} // namespace SyncUpdateMerge
