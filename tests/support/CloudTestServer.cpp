/*
 * Plays the cloud side for tests over loopback HTTP and keeps its state in an SQLite file of its
 * own. The route handlers check the headers, parse the JSON body and go through the same row, file
 * and task helpers that a test can use to prepare or inspect data. A change to a row draws the
 * next revision of its table, and pulls and downloads select rows by comparing revisions.
 * Collaboration uploads and downloads are carried out at once but reported through tasks, whose
 * scripted statuses advance with the polls. Rows belong to the tenant set by setCredentials, so
 * data stored under one tenant is not seen under another.
 */
#include "CloudTestServer.h"

#include "CloudTestJson.h"

#include "TestPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

using Request = LoopbackHttpServer::Request;
using Reply = LoopbackHttpServer::Reply;

using cloudjson::parse;
using cloudjson::write;

// Ids come as JSON strings or as numbers, and both end up as the same text, so 7 and "7" name the
// same row. Null, an object or a fraction gives a null string.
QString idText(const Json::Value &value)
{
    if (value.isString())
        return QString::fromStdString(value.asString());
    if (value.isUInt64())
        return QString::number(value.asUInt64());
    if (value.isInt64())
        return QString::number(value.asInt64());
    return QString();
}

// Wraps a reply in the code, message and data envelope. Apart from 401, the HTTP status stays 200
// even for codes such as 400 or 404, so a client has to read "code" from the body. A reply with
// code 0 carries "data" even when it is null; an error carries it just when there is something to
// send.
Reply answer(int code, const Json::Value &data = Json::Value(), const QString &message = QString())
{
    Json::Value root(Json::objectValue);
    root["code"] = code;
    root["message"] = message.toStdString();
    if (!data.isNull() || code == 0)
        root["data"] = data;
    return LoopbackHttpServer::json(write(root), code == 401 ? 401 : 200);
}

} // namespace

CloudTestServer::CloudTestServer()
{
    // The random part keeps both the Qt connection name and the file name apart from those of
    // other servers, in this process or in a parallel test run.
    m_connection = QStringLiteral("cloud-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString folder = QDir::tempPath() + QStringLiteral("/quillon-cloud");
    QDir().mkpath(folder);
    m_path = folder + QLatin1Char('/') + m_connection + QStringLiteral(".sqlite");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    if (!db.open())
        throw std::runtime_error("cloud store: " + db.lastError().text().toStdString());
    for (const char *statement : {
             "PRAGMA synchronous = OFF", "PRAGMA journal_mode = MEMORY",
             "CREATE TABLE rows (org INTEGER, project INTEGER, tbl TEXT, file_id INTEGER, id TEXT, body TEXT,"
             " created_rev INTEGER, changed_rev INTEGER, deleted INTEGER DEFAULT 0,"
             " PRIMARY KEY (org, project, tbl, file_id, id))",
             "CREATE TABLE table_revisions (org INTEGER, project INTEGER, tbl TEXT, revision INTEGER,"
             " PRIMARY KEY (org, project, tbl))",
             "CREATE TABLE project_versions (org INTEGER, project INTEGER, version INTEGER, PRIMARY KEY (org, project))",
             "CREATE TABLE files (id TEXT PRIMARY KEY, name TEXT, md5 TEXT, size INTEGER, data BLOB)",
             "CREATE TABLE tasks (id TEXT PRIMARY KEY, statuses TEXT, polls INTEGER, result BLOB)",
             "CREATE TABLE bill_files (project INTEGER, file_id INTEGER, types TEXT, PRIMARY KEY (project, file_id))",
             "CREATE TABLE csv_imports (file TEXT, line INTEGER, cells TEXT, PRIMARY KEY (file, line))",
             "CREATE TABLE integration_lists (project INTEGER, list TEXT, body TEXT, PRIMARY KEY (project, list))"})
        exec(QString::fromLatin1(statement));
    addRoutes();
    addImportRoutes();
    addIntegrationRoutes();
}

// The order matters here: the connection is closed and removed first, then the file is copied for
// a failed test, and the original is deleted last. Copying before the close could miss changes
// that are still being written.
CloudTestServer::~CloudTestServer()
{
    {
        // The inner scope destroys this handle before removeDatabase, since Qt warns about a
        // connection still in use while a QSqlDatabase copy of it exists. The false keeps
        // database() from opening a closed connection again.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // There is no current test when the server is destroyed outside a running one, so the info
    // pointer is checked before its names are used.
    if (info && ::testing::Test::HasFailure()) {
        // Names of parameterized tests contain slashes, which would read as folders: suite
        // "All/Sync" with test "pulls/1" becomes "cloud-All_Sync.pulls_1.sqlite".
        const QString name = QStringLiteral("cloud-%1.%2.sqlite")
                                 .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()))
                                 .replace(QLatin1Char('/'), QLatin1Char('_'));
        QDir().mkpath(artifactDir());
        // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(artifactPath(name));
        QFile::copy(m_path, artifactPath(name));
    }
    QFile::remove(m_path);
    if (!m_archivePath.isEmpty())
        QFile::remove(m_archivePath);
}

// Binds the values by position, so their order must match the question marks in the statement. A
// failure is thrown as an exception with the driver's text, which keeps a broken statement from
// passing as an empty result.
void CloudTestServer::exec(const QString &statement, const QVariantList &values) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error("cloud store: " + query.lastError().text().toStdString());
}

// The tenant is kept twice: as text to compare with the request header, and as a number for the
// org column. A text that is not a number gives org 0.
void CloudTestServer::setCredentials(const QString &token, const QString &tenant)
{
    m_token = token;
    m_tenant = tenant;
    m_org = tenant.toULongLong();
}

// Draws the next revision of a table, counted separately for each org, project and table. A table
// without an entry counts as 0, so its first change gets 1; after 4 comes 5. The row helpers call
// this before they write, and stamp the row with the number returned.
qint64 CloudTestServer::bumpRevision(quint64 project, const QString &table)
{
    const qint64 next = tableRevision(project, table) + 1;
    exec(QStringLiteral("INSERT OR REPLACE INTO table_revisions VALUES (?, ?, ?, ?)"),
         {m_org, project, table, next});
    return next;
}

// A table that has not changed yet has revision 0. As stored changes start at 1, asking for
// changes since 0 covers the whole table.
qint64 CloudTestServer::tableRevision(quint64 project, const QString &table) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT revision FROM table_revisions WHERE org = ? AND project = ? AND tbl = ?"));
    query.addBindValue(m_org);
    query.addBindValue(project);
    query.addBindValue(table);
    query.exec();
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Adds the row or replaces the one with the same id, under a new revision that it returns. Both
// cases use one statement, so callers need not know whether the row exists.
qint64 CloudTestServer::putRow(quint64 project, const QString &table, const Json::Value &row, quint64 fileId)
{
    const qint64 revision = bumpRevision(project, table);
    const QString id = idText(row["id"]);
    // On a conflict created_rev is left as it was, which INSERT OR REPLACE would not do. A row
    // added at revision 3 and changed at 7 holds 3 and 7, and changedRows needs both to tell an
    // update from an addition. Setting deleted to 0 brings a deleted row back, still with its
    // first created_rev.
    exec(QStringLiteral("INSERT INTO rows (org, project, tbl, file_id, id, body, created_rev, changed_rev, deleted)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0) ON CONFLICT (org, project, tbl, file_id, id) DO UPDATE"
                        " SET body = excluded.body, changed_rev = excluded.changed_rev, deleted = 0"),
         {m_org, project, table, fileId, id, QString::fromUtf8(write(row)), revision, revision});
    return revision;
}

// Marks the row as deleted instead of removing it, and stamps it with a new revision, so that a
// later pull or download can report the deletion. The last body stays stored. An unknown id
// changes no row but still uses up a revision.
qint64 CloudTestServer::deleteRow(quint64 project, const QString &table, const QString &id, quint64 fileId)
{
    const qint64 revision = bumpRevision(project, table);
    exec(QStringLiteral("UPDATE rows SET deleted = 1, changed_rev = ? WHERE org = ? AND project = ? AND tbl = ?"
                        " AND file_id = ? AND id = ?"),
         {revision, m_org, project, table, fileId, id});
    return revision;
}

// Returns the bodies of the rows that are not deleted. Ids are stored as text, so the cast is what
// sorts 9 before 10; as plain text "10" would come first.
QList<Json::Value> CloudTestServer::rows(quint64 project, const QString &table, quint64 fileId) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT body FROM rows WHERE org = ? AND project = ? AND tbl = ? AND file_id = ?"
                                 " AND deleted = 0 ORDER BY CAST(id AS INTEGER)"));
    for (const QVariant &v : QVariantList{m_org, project, table, fileId})
        query.addBindValue(v);
    query.exec();
    QList<Json::Value> list;
    while (query.next())
        list.append(parse(query.value(0).toString().toUtf8()));
    return list;
}

// Gives -1 when no version was set, which keeps that case apart from a real version 0. The
// pcDbVersion route relies on it to leave "version" out of its reply.
qint64 CloudTestServer::projectVersion(quint64 project) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT version FROM project_versions WHERE org = ? AND project = ?"));
    query.addBindValue(m_org);
    query.addBindValue(project);
    query.exec();
    return query.next() ? query.value(0).toLongLong() : -1;
}

// Overwrites the earlier version without comparing the two, so a test can also set a lower one.
void CloudTestServer::setProjectVersion(quint64 project, qint64 version)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO project_versions VALUES (?, ?, ?)"), {m_org, project, version});
}

// The MD5 is taken from the bytes stored here, so fileMd5 describes what a download will return.
// Using an id again replaces the file.
void CloudTestServer::putFile(const QString &id, const QString &name, const QByteArray &bytes)
{
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    exec(QStringLiteral("INSERT OR REPLACE INTO files VALUES (?, ?, ?, ?, ?)"), {id, name, md5, bytes.size(), bytes});
}

// A null string means that no file has this id.
QString CloudTestServer::fileMd5(const QString &id) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT md5 FROM files WHERE id = ?"));
    query.addBindValue(id);
    query.exec();
    return query.next() ? query.value(0).toString() : QString();
}

// Stores the statuses that successive polls will see, joined by commas, so a status must not
// contain a comma itself. The poll count starts at 0, and putting a task again under the same id
// therefore restarts its sequence.
void CloudTestServer::putTask(const QString &id, const QStringList &statuses, const QByteArray &result)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO tasks VALUES (?, ?, 0, ?)"),
         {id, statuses.join(QLatin1Char(',')), result});
}

// Reading the status counts as a poll and moves the task on, so a handler should call this once
// per request and keep the value. An unknown id gives a null string.
QString CloudTestServer::taskStatus(const QString &id)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT statuses, polls FROM tasks WHERE id = ?"));
    query.addBindValue(id);
    query.exec();
    if (!query.next())
        return QString();
    const QStringList statuses = query.value(0).toString().split(QLatin1Char(','));
    const int polls = query.value(1).toInt();
    exec(QStringLiteral("UPDATE tasks SET polls = polls + 1 WHERE id = ?"), {id});
    // The count read before the increment picks the entry, and the last one repeats. With
    // "running,done" the polls see running, done, done: the third has count 2, which is capped at
    // index 1.
    return statuses.value(qMin(polls, statuses.size() - 1));
}

// The types are kept as one comma-separated text. An empty list is stored as an empty text, which
// costMetadata turns into an empty array because it skips empty parts.
void CloudTestServer::putBillFile(quint64 project, quint64 fileId, const QList<int> &types)
{
    QStringList list;
    for (const int type : types)
        list << QString::number(type);
    exec(QStringLiteral("INSERT OR REPLACE INTO bill_files VALUES (?, ?, ?)"), {project, fileId, list.join(QLatin1Char(','))});
}

// The token must equal the whole Authorization header, with no scheme prefix removed. A POST must
// also have exactly "application/json" as its content type; one with a charset added is refused.
// The callers answer 401 in all these cases.
bool CloudTestServer::enterpriseHeadersOk(const Request &request) const
{
    if (request.header("Authorization") != m_token.toUtf8() || request.header("x-tenant-id") != m_tenant.toUtf8())
        return false;
    return request.method != "POST" || request.header("Content-Type") == "application/json";
}

// Sends the undeleted rows of one table in a single reply, without pages. The project is the
// number in the path.
Reply CloudTestServer::listing(const Request &request, const QString &table)
{
    if (!enterpriseHeadersOk(request))
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    Json::Value data(Json::arrayValue);
    for (const Json::Value &row : rows(request.params.value(QStringLiteral("p")).toULongLong(), table))
        data.append(row);
    return answer(0, data);
}

// Takes an array of parts, each with an action and its rows or ids. The parts are applied in their
// order, so an id that is added in one part and deleted in a later one ends up deleted.
Reply CloudTestServer::upload(const Request &request, const QString &table)
{
    if (!enterpriseHeadersOk(request))
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    bool ok = false;
    const Json::Value packet = parse(request.body, &ok);
    if (!ok || !packet.isArray())
        return answer(400, Json::Value(), QStringLiteral("bad packet"));
    const quint64 project = request.params.value(QStringLiteral("p")).toULongLong();
    for (const Json::Value &part : packet) {
        const std::string action = part["uploadAction"].asString();
        // ADD and UPDATE need no separate handling, as putRow inserts or replaces by id.
        if (action == "ADD" || action == "UPDATE") {
            for (const Json::Value &row : part["animationDTOS"])
                putRow(project, table, row);
        } else if (action == "DELETE") {
            for (const Json::Value &id : part["deleteIds"])
                deleteRow(project, table, idText(id));
        } else {
            return answer(400, Json::Value(), QStringLiteral("unknown action"));
        }
    }
    return answer(0);
}

// Lists the bill files of a project by file id. With types 1 and 2 stored for file 12, data is
// {"12": {"orvendi_cost_option": [{"xeqfile_type": 1}, {"xeqfile_type": 2}]}}. Bill files are
// stored by project without an org, and the tenant header is not checked here.
Reply CloudTestServer::costMetadata(const Request &request)
{
    if (request.header("Authorization") != m_token.toUtf8())
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT file_id, types FROM bill_files WHERE project = ? ORDER BY file_id"));
    query.addBindValue(request.params.value(QStringLiteral("p")).toULongLong());
    query.exec();
    Json::Value data(Json::objectValue);
    while (query.next()) {
        Json::Value options(Json::arrayValue);
        for (const QString &type : query.value(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Json::Value option(Json::objectValue);
            option["xeqfile_type"] = type.toInt();
            options.append(option);
        }
        data[query.value(0).toString().toStdString()]["orvendi_cost_option"] = options;
    }
    return answer(0, data);
}

// Reports, for each requested file, the highest revision found in each of its cost tables, as
// text. The table's counter is shared by its files: if file 1 changed at revision 4 and file 2 at
// 5, they report 4 and 5. Deleted rows are included on purpose, since a deletion must raise the
// number for a client to notice it. A file without rows gets an empty object.
Reply CloudTestServer::costRevisions(const Request &request)
{
    if (request.header("Authorization") != m_token.toUtf8())
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    const quint64 project = request.params.value(QStringLiteral("p")).toULongLong();
    Json::Value data(Json::objectValue);
    for (const QString &file : request.queryValue(QStringLiteral("fileIds")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QSqlQuery query(QSqlDatabase::database(m_connection));
        query.prepare(QStringLiteral("SELECT tbl, MAX(changed_rev) FROM rows WHERE org = ? AND project = ? AND file_id = ?"
                                     " AND tbl LIKE 'orvendi_cost_%' GROUP BY tbl"));
        query.addBindValue(m_org);
        query.addBindValue(project);
        query.addBindValue(file.toULongLong());
        query.exec();
        Json::Value revisions(Json::objectValue);
        while (query.next())
            revisions[query.value(0).toString().toStdString()] = query.value(1).toString().toStdString();
        data[file.toStdString()] = revisions;
    }
    return answer(0, data);
}

// Sends one page of the rows of one table and file that changed within a range of revisions. The
// query is run in full for each page and then cut, so the fixed sort order is what keeps pages
// from overlapping while the data stays the same.
Reply CloudTestServer::costPull(const Request &request)
{
    if (request.header("Authorization") != m_token.toUtf8())
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    bool ok = false;
    const Json::Value body = parse(request.body, &ok);
    if (!ok || !body.isObject())
        return answer(400, Json::Value(), QStringLiteral("bad body"));
    const quint64 project = request.params.value(QStringLiteral("p")).toULongLong();
    // The revisions may come as text or as numbers, since asString accepts both. A missing one
    // becomes an empty text and so 0: without from_revision the pull starts at the beginning, and
    // without to_revision it finds nothing.
    const qint64 from = QString::fromStdString(body["from_revision"].asString()).toLongLong();
    const qint64 to = QString::fromStdString(body["to_revision"].asString()).toLongLong();
    // A missing page reads as 0 and is raised to 1, the first page.
    const int page = qMax(1, body["page"].asInt());
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // The lower bound is excluded and the upper one included: from 3 to 5 yields changes 4 and 5,
    // and the next pull can start from 5 without repeats. A row holds just its latest revision, so
    // one changed at 4 and again at 6 is not in that range.
    query.prepare(QStringLiteral("SELECT body, deleted FROM rows WHERE org = ? AND project = ? AND tbl = ? AND file_id = ?"
                                 " AND changed_rev > ? AND changed_rev <= ? ORDER BY changed_rev, id"));
    for (const QVariant &v : QVariantList{m_org, project, QString::fromStdString(body["table_name"].asString()),
                                          QString::fromStdString(body["file_ids"].asString()).toULongLong(), from, to})
        query.addBindValue(v);
    query.exec();
    QList<Json::Value> all;
    while (query.next()) {
        Json::Value row = parse(query.value(0).toString().toUtf8());
        // A deleted row is sent with its last stored body, and the action tells the client to
        // remove it.
        row["action"] = query.value(1).toInt() ? "delete" : "update";
        all.append(row);
    }
    Json::Value result(Json::arrayValue);
    // With 5 rows and a page size of 2, page 2 covers indexes 2 and 3, and page 3 covers index 4
    // alone. A page past the end gives an empty array.
    for (int i = (page - 1) * m_costPageSize; i < qMin(all.size(), page * m_costPageSize); ++i)
        result.append(all.at(i));
    Json::Value data(Json::objectValue);
    // Rounds up: 5 rows at 2 per page make (5 + 1) / 2 = 3 pages, and no rows make 0. The page
    // size must be above zero.
    data["total_page"] = int((all.size() + m_costPageSize - 1) / m_costPageSize);
    data["result"] = result;
    return answer(0, data);
}

// Unlike enterpriseHeadersOk, this compares the token alone and looks at neither tenant nor
// content type.
bool CloudTestServer::collaborationHeadersOk(const Request &request) const
{
    return request.header("Authorization") == m_token.toUtf8();
}

// Takes an array of batches, whose "data" lists objects with a table name and rows. Each object
// gets a task of its own, in the order sent. The rows are written before the reply goes out, so a
// pending task delays the report and not the change itself. Collaboration rows are kept under
// project 0.
Reply CloudTestServer::commonUpload(const Request &request)
{
    if (!collaborationHeadersOk(request))
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    bool ok = false;
    const Json::Value body = parse(request.body, &ok);
    if (!ok || !body.isArray())
        return answer(400, Json::Value(), QStringLiteral("bad body"));
    // The counter rises before the comparison and counts just the requests that passed the checks
    // above. When it matches, all tasks of this request fail and none of its rows are stored.
    const bool failing = ++m_uploads == m_failingUpload;
    Json::Value tasks(Json::arrayValue);
    for (const Json::Value &batch : body) {
        for (const Json::Value &object : batch["data"]) {
            const QString table = QString::fromStdString(object["tableName"].asString());
            // Starting from the current revision gives a sensible result when no row is written,
            // as for a failing upload or an empty list. Otherwise the last row written sets it.
            qint64 revision = tableRevision(0, table);
            if (!failing) {
                for (const Json::Value &row : object["data"]) {
                    Json::Value stored = row;
                    const std::string action = row["action"].asString();
                    // The action is an instruction for this upload and not part of the row, so it
                    // must not come back in a later download. Any action other than "delete"
                    // stores the row.
                    stored.removeMember("action");
                    if (action == "delete")
                        revision = deleteRow(0, table, idText(row["id"]));
                    else
                        revision = putRow(0, table, stored);
                }
            }
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json::Value result(Json::objectValue);
            result["revision"] = Json::Int64(revision);
            result["tableName"] = table.toStdString();
            QStringList statuses;
            // With two pending polls the sequence is running, running, done, so the third query is
            // the first to see the end.
            for (int i = 0; i < m_pendingPolls; ++i)
                statuses << QStringLiteral("running");
            statuses << (failing ? QStringLiteral("failed") : QStringLiteral("done"));
            putTask(id, statuses, write(result));
            Json::Value task(Json::objectValue);
            task["taskId"] = id.toStdString();
            tasks.append(task);
        }
    }
    return answer(0, tasks);
}

// Answers for several tasks at once, and counts one poll for each task listed. A body that does
// not parse is a null value with nothing to loop over, and gives an empty list.
Reply CloudTestServer::submitStatus(const Request &request)
{
    if (!collaborationHeadersOk(request))
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    Json::Value data(Json::arrayValue);
    for (const Json::Value &task : parse(request.body)) {
        const QString id = QString::fromStdString(task["taskId"].asString());
        const QString status = taskStatus(id);
        QSqlQuery query(QSqlDatabase::database(m_connection));
        query.prepare(QStringLiteral("SELECT result FROM tasks WHERE id = ?"));
        query.addBindValue(id);
        query.exec();
        Json::Value state(Json::objectValue);
        state["taskId"] = id.toStdString();
        // Done is sent as 1 and failed as 2. All else is 0, which covers running tasks and also
        // unknown ids.
        state["status"] = status == QLatin1String("done") ? 1 : status == QLatin1String("failed") ? 2 : 0;
        // The result is a string that itself holds JSON, so the client has to parse it a second
        // time. A failed task gets a fixed message in place of its stored result.
        state["result"] = status == QLatin1String("failed") ? std::string("submission refused")
                                                            : (query.next() ? query.value(0).toString().toStdString()
                                                                            : std::string());
        data.append(state);
    }
    return answer(0, data);
}

// Lists the revision of each collaboration table of the tenant, with numbers sent as text. A table
// appears once it has had its first change. The previous revision is simply one less, so a table
// at 1 reports "0".
Reply CloudTestServer::revisionsFull(const Request &request)
{
    if (!collaborationHeadersOk(request))
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT tbl, revision FROM table_revisions WHERE org = ? AND project = 0 ORDER BY tbl"));
    query.addBindValue(m_org);
    query.exec();
    Json::Value data(Json::arrayValue);
    while (query.next()) {
        Json::Value entry(Json::objectValue);
        entry["tableName"] = query.value(0).toString().toStdString();
        entry["currentRevision"] = query.value(1).toString().toStdString();
        entry["previousRevision"] = QString::number(query.value(1).toLongLong() - 1).toStdString();
        data.append(entry);
    }
    return answer(0, data);
}

// Sorts the changes after a revision into added, updated and deleted, as seen by a client that
// stopped at that revision. For since 5, a row created at 3 and changed at 7 is an update, and one
// created at 6 and changed at 8 is an addition. Added and updated rows are sent whole, deleted
// ones as ids.
Json::Value CloudTestServer::changedRows(const QString &table, qint64 since)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT id, body, created_rev, deleted FROM rows WHERE org = ? AND project = 0"
                                 " AND tbl = ? AND changed_rev > ? ORDER BY changed_rev, id"));
    for (const QVariant &v : QVariantList{m_org, table, since})
        query.addBindValue(v);
    query.exec();
    Json::Value datas(Json::objectValue);
    // The three arrays are created up front so that a kind without changes is still sent, as an
    // empty list.
    datas["addData"] = Json::Value(Json::arrayValue);
    datas["updateData"] = Json::Value(Json::arrayValue);
    datas["deleteData"] = Json::Value(Json::arrayValue);
    while (query.next()) {
        if (query.value(3).toInt()) {
            // A row both created and deleted after that revision was never known to the client, so
            // it is left out. Created at 6 and deleted at 8 gives nothing for since 5, while
            // created at 3 and deleted at 8 gives its id.
            if (query.value(2).toLongLong() <= since)
                datas["deleteData"].append(query.value(0).toString().toStdString());
            continue;
        }
        Json::Value row = parse(query.value(1).toString().toUtf8());
        datas[query.value(2).toLongLong() > since ? "addData" : "updateData"].append(row);
    }
    return datas;
}

// Collects the changes at once, stores them as the result of a new task and replies with its id
// and first status. The content is fixed at this point: changes made while the client polls are
// not in it, and the table revision sent along matches the rows.
Reply CloudTestServer::downloadStart(const Request &request)
{
    if (!collaborationHeadersOk(request))
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    const Json::Value body = parse(request.body);
    const QString table = QString::fromStdString(body["tableName"].asString());
    // The revision is expected as a JSON number here, although the replies send it as text;
    // JsonCpp throws when asked to turn a string into an integer. A missing value counts as 0 and
    // brings the whole table.
    const qint64 since = body["tableRevision"].asInt64();
    const Json::Value datas = changedRows(table, since);
    Json::Value result(Json::objectValue);
    result["tableRevision"] = QString::number(tableRevision(0, table)).toStdString();
    const int count = int(datas["addData"].size() + datas["updateData"].size() + datas["deleteData"].size());
    // The limit itself still goes inline: with a threshold of 10, ten changes are sent as JSON and
    // eleven as an archive. Deletions count as well.
    if (count > m_archiveThreshold) {
        // Half the rows in "<table>.json", the rest in "<table>-2.JSON",
        // packed by Info-ZIP as the service does.
        QTemporaryDir dir;
        const QString first = dir.filePath(table + QStringLiteral(".json"));
        const QString second = dir.filePath(table + QStringLiteral("-2.JSON"));
        // The split goes by kind and not by number: the first file keeps addData, the second takes
        // updateData and deleteData. A client has to read both files to get the full set.
        Json::Value a = datas, b(Json::objectValue);
        b["updateData"] = a["updateData"];
        b["deleteData"] = a["deleteData"];
        a.removeMember("updateData");
        a.removeMember("deleteData");
        // The QFile lives for one round of the loop, so it is closed and its data written out
        // before zip reads it.
        for (const auto &[path, value] : {std::make_pair(first, &a), std::make_pair(second, &b)}) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return answer(500, Json::Value(), QStringLiteral("archive"));
            file.write(write(*value));
        }
        QProcess zip;
        // Running inside the folder lets the files be passed by bare name, so the archive holds no
        // folder paths.
        zip.setWorkingDirectory(dir.path());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("rows.zip"), QFileInfo(first).fileName(),
                                          QFileInfo(second).fileName()});
        // Needs a zip program on the search path. If it cannot be started, or takes longer than 30
        // seconds, waitForFinished returns false and the request is answered with code 500.
        if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
            return answer(500, Json::Value(), QStringLiteral("zip failed"));
        QFile archive(dir.filePath(QStringLiteral("rows.zip")));
        archive.open(QIODevice::ReadOnly);
        // Id128 gives 32 hex digits without braces or dashes, which fit into a URL path as they
        // are.
        const QString fileId = QUuid::createUuid().toString(QUuid::Id128);
        putFile(fileId, table + QStringLiteral(".zip"), archive.readAll());
        result["type"] = "JSONFILE";
        // Points to the /doc/files/{id} route of this same server, which finds the archive by the
        // id in its path.
        result["datas"]["url"] = (baseUrl() + QStringLiteral("doc/files/") + fileId).toStdString();
    } else {
        result["type"] = "JSON";
        result["datas"] = datas;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList statuses;
    for (int i = 0; i < m_pendingPolls; ++i)
        statuses << QStringLiteral("processing");
    statuses << QStringLiteral("success");
    putTask(id, statuses, write(result));
    Json::Value data(Json::objectValue);
    data["taskId"] = id.toStdString();
    // This already counts as the first poll. With no pending polls the status is "success" right
    // here; with one, this reply says "processing" and the first downloadResult call gets the
    // rows.
    data["status"] = taskStatus(id).toStdString();
    // A task that is finished at once sends its result in this reply, so the client need not ask
    // again. The assignment replaces the whole object, hence the status is set anew and the task
    // id is gone.
    if (data["status"].asString() == "success")
        data = result, data["status"] = "success";
    return answer(0, data);
}

// Moves the task on by one poll and reports it. Until it succeeds, the reply has just the id and
// status; then the stored fields tableRevision, type and datas stand next to them. An unknown task
// gives code 404 inside an HTTP 200 reply.
Reply CloudTestServer::downloadResult(const Request &request)
{
    if (!collaborationHeadersOk(request))
        return answer(401, Json::Value(), QStringLiteral("unauthorized"));
    const QString id = request.queryValue(QStringLiteral("taskId"));
    const QString status = taskStatus(id);
    if (status.isEmpty())
        return answer(404, Json::Value(), QStringLiteral("no such task"));
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT result FROM tasks WHERE id = ?"));
    query.addBindValue(id);
    query.exec();
    Json::Value data(Json::objectValue);
    if (status == QLatin1String("success") && query.next())
        data = parse(query.value(0).toByteArray());
    data["taskId"] = id.toStdString();
    data["status"] = status.toStdString();
    return answer(0, data);
}

// Connects the paths to their handlers. The collaboration handlers do not use the {p} in their
// path; the org they work on is the one from setCredentials. The enterprise and cost handlers read
// {p} as the project number.
void CloudTestServer::addRoutes()
{
    m_http.route("POST", QStringLiteral("/collab/orgs/{p}/datas/common/upload"),
                 [this](const Request &r) { return commonUpload(r); });
    m_http.route("POST", QStringLiteral("/collab/orgs/{p}/datas/submitstatus/get"),
                 [this](const Request &r) { return submitStatus(r); });
    m_http.route("GET", QStringLiteral("/collab/orgs/{p}/datas/tables/revision/getfull"),
                 [this](const Request &r) { return revisionsFull(r); });
    m_http.route("POST", QStringLiteral("/collab/orgs/{p}/datas/tables/common/downloadAsync"),
                 [this](const Request &r) { return downloadStart(r); });
    m_http.route("GET", QStringLiteral("/collab/orgs/{p}/datas/downloadResult/get"),
                 [this](const Request &r) { return downloadResult(r); });
    m_http.route("PUT", QStringLiteral("/mirel/projects/{p}/create/timerTask"), [this](const Request &r) {
        if (r.header("Authorization") != m_token.toUtf8())
            return answer(401, Json::Value(), QStringLiteral("unauthorized"));
        // Nothing is scheduled; the request is just counted.
        ++m_timerTasks;
        return answer(0, Json::Value(Json::arrayValue));
    });
    // Checks that the body is an array but does not store it. The GET route on the same path, set
    // up further down, lists the rows of node_model_file_history, which this request leaves
    // unchanged.
    m_http.route("PUT", QStringLiteral("/mirel/projects/{p}/nodeModelFileHistory"), [this](const Request &r) {
        if (r.header("Authorization") != m_token.toUtf8() || !parse(r.body).isArray())
            return answer(401, Json::Value(), QStringLiteral("unauthorized"));
        return answer(0);
    });
    // The service addresses and the document store: uploads raw or as a
    // multipart form, kept with their MD5; downloads by file id.
    for (const char *path : {"/mirel//permission/lumora/url", "/mirel/permission/lumora/url"}) {
        m_http.route("GET", QString::fromLatin1(path), [this](const Request &r) {
            if (r.header("Authorization") != m_token.toUtf8())
                return answer(401, Json::Value(), QStringLiteral("unauthorized"));
            // The addresses lead back to this server, so a client that follows them stays on the
            // loopback. The "doc" one is the base of the document routes below.
            Json::Value data(Json::objectValue);
            data["lumoraApiUrl"] = (baseUrl() + QStringLiteral("api")).toStdString();
            data["lumoraMUrl"] = (baseUrl() + QStringLiteral("model")).toStdString();
            data["wendraUrl"] = (baseUrl() + QStringLiteral("doc")).toStdString();
            return answer(0, data);
        });
    }
    // The store's upload address of a file by its full cloud path.
    for (const char *path : {"/mirel/projects/{p}/file/getUploadUrlByFullpath",
                             "/mirel/departments/{p}/file/getUploadUrlByFullpath"}) {
        m_http.route("GET", QString::fromLatin1(path), [this](const Request &r) {
            if (r.header("Authorization") != m_token.toUtf8())
                return answer(401, Json::Value(), QStringLiteral("unauthorized"));
            const QString fullPath = r.queryValue(QStringLiteral("fullpath"));
            if (fullPath.isEmpty())
                return answer(400, Json::Value(), QStringLiteral("no path"));
            // The path is encoded so that characters such as & or # cannot end the parameter
            // early, while slashes stay readable: "a b/c.txt" becomes "a%20b/c.txt". The address
            // belongs to the upload route registered next.
            const QString address = baseUrl() + QStringLiteral("doc/v3/doc//file/data?filePath=")
                                    + QString::fromLatin1(QUrl::toPercentEncoding(fullPath, "/"));
            return answer(0, Json::Value(address.toStdString()));
        });
    }
    for (const char *path : {"/doc/v3/doc/{ws}/file/data", "/doc/v3/doc//file/data"}) {
        m_http.route("POST", QString::fromLatin1(path), [this](const Request &r) {
            if (r.header("Authorization") != m_token.toUtf8())
                return answer(401, Json::Value(), QStringLiteral("unauthorized"));
            // Sent as a real HTTP 500, whereas answer() would put the code into a 200 reply. This
            // lets a test see how a client copes with a failing transfer.
            if (m_refuseFileUploads)
                return LoopbackHttpServer::json("{\"code\":500,\"message\":\"store down\"}", 500);
            QByteArray bytes = r.body;
            // In a form the first part is taken as the file and further parts are ignored. Any
            // other content type means that the body is the file itself.
            if (r.header("Content-Type").startsWith("multipart/form-data")) {
                const QList<LoopbackHttpServer::Part> parts = LoopbackHttpServer::readMultipart(r);
                if (parts.isEmpty())
                    return answer(400, Json::Value(), QStringLiteral("bad form"));
                bytes = parts.first().data;
            }
            const QString size = r.queryValue(QStringLiteral("size"));
            // The size is optional and is compared after the form has been unpacked, so it must be
            // that of the file and not of the whole request.
            if (!size.isEmpty() && size.toLongLong() != bytes.size())
                return answer(400, Json::Value(), QStringLiteral("size mismatch"));
            const QString id = QUuid::createUuid().toString(QUuid::Id128);
            // Keeps just the last part of the path as the name: "a/b/plan.txt" is stored as
            // "plan.txt". The id is new for each upload, so sending the same path twice makes two
            // files.
            putFile(id, r.queryValue(QStringLiteral("filePath")).section(QLatin1Char('/'), -1), bytes);
            Json::Value data(Json::objectValue);
            data["fileId"] = id.toStdString();
            return answer(0, data);
        });
        // A download returns the raw bytes without the usual envelope, so errors are told by the
        // HTTP status: 401 for a wrong token and 404 for an unknown id.
        m_http.route("GET", QString::fromLatin1(path), [this](const Request &r) {
            if (r.header("Authorization") != m_token.toUtf8())
                return LoopbackHttpServer::json("{}", 401);
            QSqlQuery query(QSqlDatabase::database(m_connection));
            query.prepare(QStringLiteral("SELECT data FROM files WHERE id = ?"));
            query.addBindValue(r.queryValue(QStringLiteral("fileId")));
            query.exec();
            if (!query.next())
                return LoopbackHttpServer::json("{}", 404);
            Reply reply;
            reply.body = query.value(0).toByteArray();
            reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
            return reply;
        });
    }
    // Serves a file by the id in its path and does not look at the Authorization header, so the
    // address from downloadStart is enough to fetch an archive.
    m_http.route("GET", QStringLiteral("/doc/files/{id}"), [this](const Request &r) {
        QSqlQuery query(QSqlDatabase::database(m_connection));
        query.prepare(QStringLiteral("SELECT data FROM files WHERE id = ?"));
        query.addBindValue(r.params.value(QStringLiteral("id")));
        query.exec();
        if (!query.next())
            return LoopbackHttpServer::json("{}", 404);
        Reply reply;
        reply.body = query.value(0).toByteArray();
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        return reply;
    });
    // Maps enterprise paths to the tables behind them. Each entry gets a GET listing, and just
    // those marked for upload also get a POST. The others are read-only over HTTP, and their rows
    // come from direct putRow calls.
    const struct
    {
        const char *path;
        const char *table;
        bool upload;
    } enterprise[] = {{"/mirel/orgs/{p}/quillon", "quillon", true},
                      {"/mirel/orgs/{p}/userAnimation", "user_animation", true},
                      {"/mirel/departments/{p}/nodeModel/catalog", "node_model_catalog", false},
                      {"/mirel/departments/{p}/nodeModel/file/all", "node_model_file", false},
                      {"/mirel/projects/{p}/nodeModelFileHistory", "node_model_file_history", false}};
    for (const auto &e : enterprise) {
        const QString table = QString::fromLatin1(e.table);
        // The table name is captured by value because the handler runs long after this loop and
        // its local variables are gone.
        m_http.route("GET", QString::fromLatin1(e.path), [this, table](const Request &r) { return listing(r, table); });
        if (e.upload)
            m_http.route("POST", QString::fromLatin1(e.path), [this, table](const Request &r) { return upload(r, table); });
    }
    m_http.route("GET", QStringLiteral("/mirel/orgs/{p}/pcDbVersion"), [this](const Request &r) {
        if (!enterpriseHeadersOk(r))
            return answer(401, Json::Value(), QStringLiteral("unauthorized"));
        const qint64 version = projectVersion(r.params.value(QStringLiteral("p")).toULongLong());
        Json::Value data(Json::objectValue);
        // Without a stored version the reply is an empty object, so a client can tell a project
        // that has no version from one at version 0.
        if (version >= 0)
            data["version"] = Json::Int64(version);
        return answer(0, data);
    });
    m_http.route("POST", QStringLiteral("/mirel/orgs/{p}/pcDbVersion"), [this](const Request &r) {
        if (!enterpriseHeadersOk(r))
            return answer(401, Json::Value(), QStringLiteral("unauthorized"));
        bool ok = false;
        const Json::Value body = parse(r.body, &ok);
        const quint64 project = r.params.value(QStringLiteral("p")).toULongLong();
        // The id in the body has to match the project in the path, as text or as a number. The
        // object check comes before the lookup, since JsonCpp does not allow a lookup by key in an
        // array or a plain value.
        if (!ok || !body.isObject() || idText(body["id"]).toULongLong() != project)
            return answer(400, Json::Value(), QStringLiteral("bad project data"));
        // A body without a version stores 0, as a JSON null converts to that.
        setProjectVersion(project, body["version"].asInt64());
        return answer(0);
    });
    m_http.route("GET", QStringLiteral("/collab/projects/{p}/cost/metadata/get"),
                 [this](const Request &r) { return costMetadata(r); });
    m_http.route("GET", QStringLiteral("/collab/projects/{p}/cost/allRevisions/get"),
                 [this](const Request &r) { return costRevisions(r); });
    m_http.route("POST", QStringLiteral("/collab/projects/{p}/cost/pull"), [this](const Request &r) { return costPull(r); });
}

} // namespace testsupport
