// The project-mode commit of the change log and the merge of downloaded
// rows with its repairs, on a real project and on the loopback cloud.
#include "CloudTestServer.h"
#include "QemtPackage.h"
#include "StoredZip.h"
#include "SyncProjectFixture.h"
#include "SyncServer.h"

#include <ChangeLogSuspender.h>
#include <EdoManager.h>
#include <ProductionPlanDeriver.h>
#include <KRVException.h>
#include <QVTRecord.h>
#include <QVTRecordEventHandlers.h>
#include <QvtFields.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <limits>

#include <json/writer.h>

namespace {

using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

// Runs SyncServer against a real project, with the loopback cloud as the other side. Commit tests
// fill change_log and look at the uploaded bodies; merge tests hand packets to mergeTables
// directly and look at the tables and the log afterwards.
class CommitMergeTest : public SyncProjectFixture
{
protected:
    void SetUp() override
    {
        SyncProjectFixture::SetUp();
        cloud.setCredentials(Singleton<Global>::instance()->token, Singleton<Global>::instance()->tenantID);
        NetworkDataServer::setServiceBases(cloud.mirelBase(), cloud.collaborationBase());
        Singleton<Global>::instance()->collaborationService = cloud.collaborationBase();
        NetworkDataServer::setTransferTimeoutMs(5000);
        NetworkDataServer::setPollIntervalMs(20);
        Singleton<Global>::instance()->projectAppDir = m_dir.path() + QStringLiteral("/app/");
        QDir().mkpath(m_dir.path() + QStringLiteral("/app"));
        // SyncServer is one instance for the whole process, so an error or a remembered deletion
        // from an earlier test would still be there.
        sync()->setLastError(nullptr);
        sync()->clearDeletedIds();
    }
    void TearDown() override
    {
        NetworkDataServer::setServiceBases(QString(), QString());
        SyncProjectFixture::TearDown();
    }
    static SyncServer *sync() { return SyncServer::instance(); }
    // Builds the packet a download would give for inline rows: type "JSON" with the rows under
    // "datas". The text may hold addData, updateData and deleteData lists; the revision matters to
    // tests that go on to writeMergedRevisions.
    static std::shared_ptr<TablePacket> inlinePacket(const char *datas, qint64 revision = 0)
    {
        auto packet = std::make_shared<TablePacket>();
        packet->data = json("{\"type\":\"JSON\"}");
        packet->data["datas"] = json(datas);
        packet->tableRevision = revision;
        return packet;
    }
    // Merges one packet of one table. It does not record the revision, which is a separate call.
    bool merge(const QString &name, const char *datas)
    {
        TablePacketMap map;
        map[name].append(inlinePacket(datas));
        return sync()->mergeTables(map);
    }
    // change_log rows of one table, all updates of existing records.
    void logUpdates(const QString &name, int count, quint64 firstId = 1)
    {
        // With logging on, the new rows would log themselves as inserts. Suspended, the log gains
        // exactly count rows, written by hand with action 2, which goes up as "update".
        project()->suspendChangeLog();
        QVTTable t = table(name);
        QVTTable log = table(QStringLiteral("change_log"));
        for (int i = 0; i < count; ++i) {
            const quint64 id = firstId + quint64(i);
            // Rows left by an earlier call are reused, so repeated calls with overlapping ids do
            // not create duplicates.
            if (t.findByID64(id).isNull())
                appendRow(t, {{"id", id}, {"name", QStringLiteral("r%1").arg(id)}, {"order_no", int(id)}});
            appendRow(log, {{"name", name}, {"record_id", id}, {"action", 2}});
        }
        project()->resumeChangeLog();
    }
    // Collects the table uploads since the cloud started, oldest first, and leaves out file
    // uploads and other requests. Tests that commit more than once must skip the earlier ones
    // themselves.
    QList<LoopbackHttpServer::Request> uploads()
    {
        QList<LoopbackHttpServer::Request> list;
        for (const LoopbackHttpServer::Request &r : cloud.http().requests())
            if (r.path().endsWith(QLatin1String("/datas/common/upload")))
                list.append(r);
        return list;
    }
    // Rows per table object in each uploaded body, as "table:n".
    QStringList uploadShape(int from = 0)
    {
        // The from argument skips that many earlier uploads. One upload gives one string, so two
        // batches of one table read as "quillon:999", "quillon:2", while two tables in one upload
        // read as "a:1,b:2".
        QStringList shape;
        for (const LoopbackHttpServer::Request &r : uploads().mid(from)) {
            QStringList tables;
            const Json::Value body = json(r.body.constData());
            for (const Json::Value &t : body[0]["data"])
                tables << QStringLiteral("%1:%2").arg(QString::fromStdString(t["tableName"].asString())).arg(t["data"].size());
            shape << tables.join(QLatin1Char(','));
        }
        return shape;
    }
    int logCount() { return table(QStringLiteral("change_log")).recordCount(); }
    CloudTestServer cloud;
};

// ---------------------------------------------------------------- encoding

TEST(FieldEncoding, EveryDataTypeHasItsGoldenMember)
{
    using testsupport::addField;
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    // The fields are added in design mode; the model goes back to normal mode before a record is
    // made.
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"));
    model.add(db);
    QVTTable t = db.tables().New(0);
    t.setName(QStringLiteral("golden"));
    addField(t, qfkPrimaryKey, QStringLiteral("key_id"), qdtUInt64);
    // Three fields, note, amount and empty_when, stay unset to show how missing values are
    // encoded. The last four, action, id, tenant_id and sys_revision, have names that clash with
    // the members uploadRow sets itself or that must stay out of the row.
    const QList<QPair<QString, int>> fields{
        {"flag", qdtBoolean},   {"note", qdtString},        {"memo_text", qdtMemo},   {"amount", qdtFloat},
        {"ratio", qdtFloat},    {"when_done", qdtDateTime}, {"empty_when", qdtDateTime}, {"count", qdtInteger},
        {"big", qdtInt64},      {"huge", qdtUInt64},        {"picture", qdtBlob},     {"action", qdtString},
        {"id", qdtInteger},     {"tenant_id", qdtUInt64},   {"sys_revision", qdtInt64}};
    for (const auto &f : fields)
        addField(t, qfkData, f.first, f.second);
    db.tables().add(t);
    model.setMode(qmNormal);
    QVTRecord r = t.newRecord();
    r.setAsString(QStringLiteral("key_id"), QStringLiteral("5"));
    r.setAsBoolean(QStringLiteral("flag"), true);
    // The value holds a backslash followed by n and also a real line break, because the two are
    // encoded differently.
    r.setAsString(QStringLiteral("memo_text"), QStringLiteral("a\\nb\nc"));
    r.setAsFloat(QStringLiteral("ratio"), 0.1);
    r.setAsString(QStringLiteral("when_done"), QStringLiteral("2024-05-10T08:30:00"));
    r.setAsInteger(QStringLiteral("count"), 42);
    r.setAsInt64(QStringLiteral("big"), -9000000000LL);
    r.setAsUInt64(QStringLiteral("huge"), 18000000000000000000ULL);
    r.setAsString(QStringLiteral("picture"), QStringLiteral("bytes"));
    r.setAsString(QStringLiteral("action"), QStringLiteral("mine"));
    r.setAsInteger(QStringLiteral("id"), 77);
    r.setAsUInt64(QStringLiteral("tenant_id"), 55);
    r.setAsInt64(QStringLiteral("sys_revision"), 3);
    t.append(r);

    // The fields go one by one into the same object. The key, the blob and sys_revision add no
    // member, so they are absent from the golden text below.
    Json::Value fieldsOnly(Json::objectValue);
    for (int f = 0; f < r.fieldCount(); ++f)
        SyncServer::fieldToJson(r.field(f), fieldsOnly);
    // A date goes up as milliseconds of local time. It is computed here so that the golden text
    // holds in whatever time zone the test runs.
    const qint64 ms = QDateTime(QDate(2024, 5, 10), QTime(8, 30), Qt::LocalTime).toMSecsSinceEpoch();
    Json::StyledWriter writer;
    // Members come out sorted by name, not in field order. An unset string is "" while an unset
    // number or date is null. 0.1 passes through single precision and becomes 0.10000000149011612.
    // The backslash in the memo is doubled before JSON escapes it, so one in the record is four in
    // the text; the real line break becomes a plain \n.
    const std::string golden = "{\n"
                               "   \"action\" : \"mine\",\n"
                               "   \"amount\" : null,\n"
                               "   \"big\" : -9000000000,\n"
                               "   \"count\" : 42,\n"
                               "   \"emptyWhen\" : null,\n"
                               "   \"flag\" : 1,\n"
                               "   \"huge\" : 18000000000000000000,\n"
                               "   \"id\" : 77,\n"
                               "   \"memoText\" : \"a\\\\\\\\nb\\nc\",\n"
                               "   \"note\" : \"\",\n"
                               "   \"ratio\" : 0.10000000149011612,\n"
                               "   \"tenantId\" : 55,\n"
                               "   \"whenDone\" : "
                               + std::to_string(ms) + "\n}\n";
    EXPECT_EQ(writer.write(fieldsOnly), golden);

    // Members are set in the packet's order: an insert's fields overwrite
    // "action" and "id", an update's are overwritten; the three ids always win.
    struct Case
    {
        int action;
        const char *expectAction;
        quint64 expectId;
    };
    // The arguments after the action are tenant 7, org 8 and project 9, so tenantId is 7 although
    // the record's own tenant_id holds 55. For an insert the record's fields win and give "mine"
    // and 77; for an update the logged id 5 wins. Action 7, a code outside 1 to 3, is sent as an
    // update.
    for (const Case &c : {Case{1, "mine", 77}, Case{2, "update", 5}, Case{7, "update", 5}}) {
        const Json::Value row = SyncServer::uploadRow(r, 5, c.action, 7, 8, 9);
        EXPECT_EQ(row["action"].asString(), c.expectAction) << c.action;
        EXPECT_EQ(row["id"].asUInt64(), c.expectId) << c.action;
        EXPECT_EQ(row["tenantId"].asUInt64(), 7u) << c.action;
        EXPECT_EQ(row["orgId"].asUInt64(), 8u) << c.action;
        EXPECT_EQ(row["projectId"].asUInt64(), 9u) << c.action;
        EXPECT_FALSE(row.isMember("picture"));
        EXPECT_FALSE(row.isMember("keyId"));
        EXPECT_FALSE(row.isMember("sysRevision"));
    }
    // A deletion needs no record: a null one is accepted, and the row carries neither tenant, org
    // nor project.
    const Json::Value gone = SyncServer::uploadRow(QVTRecord(), 12, 3, 7, 8, 9);
    EXPECT_EQ(writer.write(gone), "{\n   \"action\" : \"delete\",\n   \"id\" : 12\n}\n");
    // The two names must convert back into each other, since rows go up with one form and come
    // down into fields of the other.
    EXPECT_EQ(SyncServer::toJsonKey(QStringLiteral("plan_start_date")), QStringLiteral("planStartDate"));
    EXPECT_EQ(SyncServer::toFieldName(QStringLiteral("planStartDate")), QStringLiteral("plan_start_date"));
}

// ---------------------------------------------------------------- batching

TEST_F(CommitMergeTest, RowsGoUpInBatchesOfTheirMode)
{
    struct Case
    {
        int rows;
        bool projectMode;
        QStringList shape;
    };
    // The limit is 999 rows in project mode and 1000 for commitTables. The cases sit on both sides
    // of each limit: 1000 rows split into 999 and 1 in project mode but stay whole in the other.
    const QList<Case> cases{{999, true, {"quillon:999"}},
                            {1000, true, {"quillon:999", "quillon:1"}},
                            {1001, true, {"quillon:999", "quillon:2"}},
                            {999, false, {"quillon:999"}},
                            {1000, false, {"quillon:1000"}},
                            {1001, false, {"quillon:1000", "quillon:1"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 rows, %2").arg(c.rows).arg(c.projectMode ? "project" : "tables").toStdString());
        // Uploads of the earlier cases stay in the cloud's request list, so their number is taken
        // before this case commits.
        const int seen = uploads().size();
        logUpdates(QStringLiteral("quillon"), c.rows);
        // An empty table list does not mean no tables: commitTables({}) sends the quillon rows as
        // well.
        ASSERT_TRUE(c.projectMode ? sync()->commit() : sync()->commitTables({}));
        EXPECT_EQ(uploadShape(seen), c.shape);
        EXPECT_EQ(logCount(), 0);
    }
}

TEST_F(CommitMergeTest, RevisionRowsAreNeverSentInProjectMode)
{
    committedRow("table_revision", {{"id", 1}, {"table_name", "quillon"}, {"max_record_revision", 0}});
    logUpdates(QStringLiteral("quillon"), 2);
    // A logged edit of the revision table itself (the project does not log
    // it; an older log may hold one).
    committedRow("change_log", {{"name", "table_revision"}, {"record_id", 1}, {"action", 2}});
    // Three log rows go in and two are uploaded. The row for table_revision is dropped from the
    // log without being sent; left there, it would come up again at the next commit.
    ASSERT_TRUE(sync()->commit());
    EXPECT_EQ(uploadShape(), QStringList{"quillon:2"});
    EXPECT_EQ(logCount(), 0);
    // The service's revision is recorded.
    EXPECT_EQ(table("table_revision").records(0).asInt64(QStringLiteral("max_record_revision")),
              cloud.tableRevision(0, QStringLiteral("quillon")));
    EXPECT_GT(cloud.tableRevision(0, QStringLiteral("quillon")), 0);
}

// 2500 rows make batches of 999, 999 and 502. The first succeeds and its rows leave the log, the
// second is refused, and the third is not tried, so 1501 log rows remain for the next commit.
TEST_F(CommitMergeTest, AFailedSecondBatchKeepsItAndTheLaterOnes)
{
    committedRow("table_revision", {{"id", 1}, {"table_name", "quillon"}, {"max_record_revision", 0}});
    logUpdates(QStringLiteral("quillon"), 2500);
    QVTTable log = table("change_log");
    // Taken before the commit, because afterwards this record is expected at index 0.
    const QVTRecord firstKept = log.records(999); // batch 2 starts with the 1000th row
    cloud.setFailingUpload(2);
    EXPECT_FALSE(sync()->commit());
    ASSERT_NE(sync()->lastError(), nullptr);
    EXPECT_EQ(logCount(), 2500 - 999);
    EXPECT_EQ(log.records(0).id64(), firstKept.id64());
    EXPECT_EQ(uploads().size(), 2);
    // Batch 1's revision is the one recorded.
    const qint64 recorded = table("table_revision").records(0).asInt64(QStringLiteral("max_record_revision"));
    // The revision must match what the cloud really accepted: it moves on with batch 1 and is not
    // held back by the later failure.
    EXPECT_EQ(recorded, 999);
}

// The list works as a filter on the log: the two matter_track rows are sent and removed, while the
// three quillon rows stay logged for a later commit.
TEST_F(CommitMergeTest, CommitTablesLeavesOtherTablesAlone)
{
    logUpdates(QStringLiteral("quillon"), 3);
    logUpdates(QStringLiteral("matter_track"), 2);
    EXPECT_TRUE(sync()->commitTables({QStringLiteral("matter_track")}));
    EXPECT_EQ(uploadShape(), QStringList{"matter_track:2"});
    EXPECT_EQ(logOf("quillon").size(), 3);
    EXPECT_TRUE(logOf("matter_track").isEmpty());
}

// Every field of two tables filled with awkward values, then one batch packed
// and compared with the styled writer's text of the rows as a value tree.
TEST_F(CommitMergeTest, ThePackedBodyIsTheStyledWritersText)
{
    // These reach the hard parts of the escaping: non-ASCII text, quotes, backslashes, control
    // characters, a null string and a character outside the 16-bit range, which has to become a
    // surrogate pair.
    const QStringList texts{QStringLiteral("中文名称"), QStringLiteral("say \"hi\" \\ there"),
                            QStringLiteral("a\\nb\nc\\\\n"), QString(),
                            QStringLiteral("ctl \x01\t\r\x1f end"), QStringLiteral("emoji \U0001F600")};
    const QList<double> reals{0.1, 1e-7, 3.4e38, -0.0, 1.5, -123.456};
    // The lowest integer is written as a difference because 2147483648 by itself does not fit an
    // int.
    const QList<qint64> integers{0, -1, 2147483647, -2147483647 - 1, 7};
    const QStringList names{QStringLiteral("quillon"), QStringLiteral("schedule")};
    project()->suspendChangeLog();
    int n = 0;
    for (const QString &name : names) {
        QVTTable t = table(name);
        for (quint64 id = 1; id <= 6; ++id) {
            QVTRecord r = t.newRecord();
            r.setID64(id);
            const QVTFieldSchemas fields = t.tableSchema().fieldSchemas();
            // Field 0 is skipped because setID64 has filled it. n runs on across fields, records
            // and tables, also over skipped fields, so a column gets other values in the next
            // record and nulls fall in different places.
            for (int f = 1; f < fields.count(); ++f, ++n) {
                const int type = fields.items(f).dataType();
                // Blobs are left null since they are not uploaded; apart from them, each value of
                // n divisible by 7 leaves a null, such as n = 0, 7 and 14.
                if (type == qdtBlob || n % 7 == 0)
                    continue; // left null
                if (type == qdtString || type == qdtMemo)
                    r.setAsString(f, texts.at(n % texts.size()));
                else if (type == qdtFloat || type == qdtDecimal)
                    r.setAsFloat(f, reals.at(n % reals.size()));
                else if (type == qdtBoolean)
                    r.setAsBoolean(f, n % 2);
                else if (type == qdtDateTime)
                    r.setAsString(f, QStringLiteral("2024-05-10T08:30:%1").arg(n % 60, 2, 10, QLatin1Char('0')));
                else if (type == qdtInt64)
                    r.setAsInt64(f, n % 2 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
                else if (type == qdtUInt64)
                    r.setAsUInt64(f, n % 2 ? std::numeric_limits<quint64>::max() : quint64(n));
                else if (type == qdtInteger)
                    r.setAsInteger(f, int(integers.at(n % integers.size())));
            }
            t.append(r);
        }
    }
    // Inserts, updates, a deletion and a row gone since it was logged.
    const QList<QPair<quint64, int>> logged{{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 1}, {6, 2}, {42, 2}};
    QVTTable log = table(QStringLiteral("change_log"));
    for (const QString &name : names) {
        for (const auto &entry : logged)
            appendRow(log, {{"name", name}, {"record_id", entry.first}, {"action", entry.second}});
    }
    project()->resumeChangeLog();
    QList<QVTRecord> rows;
    for (int i = 0; i < log.recordCount(); ++i)
        rows.append(log.records(i));
    // Two tables with seven log rows each make 14 rows, well under the limit, so the first batch
    // holds them all.
    const UploadBatch batch = SyncServer::makeBatches(rows, true).at(0);

    const Global *g = Singleton<Global>::instance();
    Json::Value tables(Json::arrayValue);
    for (const QString &name : names) {
        Json::Value list(Json::arrayValue);
        for (const auto &entry : logged) {
            // Mirrors the rule of the packer: an insert or update whose record is gone is left
            // out, a deletion is sent regardless. Of the seven entries per table six remain, and
            // 42 is dropped.
            const QVTRecord record = table(name).findByID64(entry.first);
            if (entry.second != 3 && record.isNull())
                continue;
            // The 7 has to equal the tenant of the fixture's project, because batchBody is not
            // given a tenant and the two texts must agree.
            list.append(SyncServer::uploadRow(entry.second == 3 ? QVTRecord() : record, entry.first, entry.second, 7,
                                              g->orgId, g->projectId));
        }
        Json::Value object(Json::objectValue);
        object["tableName"] = name.toStdString();
        object["data"] = list;
        tables.append(object);
    }
    // The envelope is an array with one packet, whose data lists one object per table with its
    // name and rows.
    Json::Value packet(Json::objectValue);
    packet["dataType"] = "JSON";
    packet["data"] = tables;
    Json::Value body(Json::arrayValue);
    body.append(packet);
    Json::StyledWriter writer;
    const std::string packed = SyncServer::batchBody(batch, names).toStdString();
    // The comparison is exact, so indentation, member order and number format are part of the
    // contract, not just the decoded values.
    EXPECT_EQ(packed, writer.write(body));
    // The fixture reaches the awkward forms.
    for (const char *form : {"\\u4e2d", "\\\"hi\\\"", "a\\\\\\\\nb\\nc", "0.10000000149011612", "\"action\" : \"delete\"",
                             "\"action\" : \"add\"", "\"action\" : \"update\"", ": null", "\\u0001", "\\ud83d\\ude00"})
        EXPECT_NE(packed.find(form), std::string::npos) << form;

    // A batch of rows that are all gone still names its table.
    UploadBatch gone;
    // The last log row is the one for id 42. No record has that id, so placing it under quillon
    // gives a table object with an empty row list.
    gone[names.at(0)].append(rows.last());
    EXPECT_EQ(SyncServer::batchBody(gone, names).toStdString(),
              "[\n   {\n      \"data\" : [\n         {\n            \"data\" : [],\n"
              "            \"tableName\" : \"quillon\"\n         }\n      ],\n      \"dataType\" : \"JSON\"\n   }\n]\n");
    // Without a table in the batch there is no body at all, which differs from a packet with an
    // empty list.
    EXPECT_TRUE(SyncServer::batchBody(UploadBatch(), names).isEmpty());
}

TEST_F(CommitMergeTest, DeletionsAndVanishedRecordsInTheBody)
{
    logUpdates(QStringLiteral("quillon"), 2);
    // 1: deleted (only action and id); 2: updated but gone, not sent.
    project()->suspendChangeLog();
    // Removed while logging is off, so the log still says "update" for a record that no longer
    // exists.
    table("quillon").remove(table("quillon").findByID64(2));
    // The first log row turns into a deletion although record 1 is still in the table.
    table("change_log").records(0).setAsInteger(QStringLiteral("action"), 3);
    project()->resumeChangeLog();
    ASSERT_TRUE(sync()->commit());
    ASSERT_EQ(uploads().size(), 1);
    const Json::Value rows = json(uploads().at(0).body.constData())[0]["data"][0]["data"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].getMemberNames(), (std::vector<std::string>{"action", "id"}));
    // Both log rows are cleared, also the one that was not sent: its record is gone, so keeping it
    // would leave a row that can never go up.
    EXPECT_EQ(logCount(), 0);
}

TEST_F(CommitMergeTest, AFailedFileUploadFailsTheCommitAndKeepsItsBatch)
{
    Global *g = Singleton<Global>::instance();
    // The file is found by the record's unique_id, 77, and not by its id, 5: the folder and the
    // file name both use it.
    m_dir.write(QStringLiteral("app/max3d_file/77/77.7z"), QByteArray("model"));
    appendRow(table("max3d_file"), {{"id", 5}, {"unique_id", 77}, {"name", "box"}});
    logUpdates(QStringLiteral("quillon"), 2);
    const int rows = logCount();
    cloud.setRefuseFileUploads(true);
    EXPECT_FALSE(sync()->commit());
    ASSERT_NE(sync()->lastError(), nullptr);
    // Files go up before rows. When a file is refused no table upload is made, the log keeps its
    // rows and file_id stays empty, so the same commit can simply be repeated.
    EXPECT_EQ(logCount(), rows);
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(table("max3d_file").findByID64(5).asString(QStringLiteral("file_id")).isEmpty());

    cloud.setRefuseFileUploads(false);
    // The error is cleared by hand so that the retry starts without the old one.
    sync()->setLastError(nullptr);
    EXPECT_TRUE(sync()->commit());
    const QString fileId = table("max3d_file").findByID64(5).asString(QStringLiteral("file_id"));
    EXPECT_FALSE(fileId.isEmpty());
    // The row goes up with the id its file got.
    ASSERT_EQ(uploads().size(), 1);
    const Json::Value body = json(uploads().at(0).body.constData());
    bool sent = false;
    // The test does not rely on the position of max3d_file among the tables of the body, so it
    // searches for it by name.
    for (const Json::Value &t : body[0]["data"]) {
        if (t["tableName"].asString() == "max3d_file") {
            EXPECT_EQ(t["data"][0]["fileId"].asString(), fileId.toStdString());
            sent = true;
        }
    }
    EXPECT_TRUE(sent);
    Q_UNUSED(g);
}

// An edited package is found through three tables: quillon 700 names history 600, which names file
// 500. The commit uploads the package, updates the file row, clears the edited path, tells the
// service about the history and sends the changed rows.
TEST_F(CommitMergeTest, AnEditedNodeModelPackageGoesUpWithTheCommit)
{
    const QString package = Singleton<Global>::instance()->projectAppDir + QStringLiteral("edited/bridge.qemt");
    QDir().mkpath(QFileInfo(package).absolutePath());
    ASSERT_TRUE(testsupport::writeQemtPackage(package, {{"model.json", "{\"floors\":[]}"}, {"mesh.bin", QByteArray(3000, 'm')}}));
    QFile written(package);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes are read back before the commit so that the size and MD5 on the cloud can be
    // compared with the package as it was written.
    const QByteArray bytes = written.readAll();
    committedRow("node_model_file", {{"id", 500}, {"file_name", "bridge.qemt"}, {"file_id", "old"}, {"translate_status", 2}});
    committedRow("node_model_file_history", {{"id", 600}, {"node_model_file_id", 500}, {"file_name", "bridge.qemt"}});
    committedRow("quillon", {{"id", 700}, {"name", "lift"}, {"node_model_history_id", 600}});
    // Set with logging on, unlike the rows above, so the edit is what gives the commit something
    // to do.
    table("quillon").findByID64(700).setAsString(QStringLiteral("qemt_edited_path"), package);

    ASSERT_TRUE(sync()->commit()) << (sync()->lastError() ? sync()->lastError()->message().toStdString() : "");
    const QVTRecord file = table("node_model_file").findByID64(500);
    const QString fileId = file.asString(QStringLiteral("file_id"));
    ASSERT_NE(fileId, QStringLiteral("old"));
    EXPECT_EQ(cloud.fileMd5(fileId), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    // The status goes from 2 back to 0 because the file behind the row has been replaced. Size and
    // file_id change with it, and all three belong to the same new content.
    EXPECT_EQ(file.asInteger(QStringLiteral("translate_status")), 0);
    EXPECT_EQ(file.asInt64(QStringLiteral("size")), bytes.size());
    EXPECT_TRUE(table("quillon").findByID64(700).asString(QStringLiteral("qemt_edited_path")).isEmpty());
    // The upload address was asked for the package's cloud path; the history learns the file row.
    const LoopbackHttpServer::Request *address = nullptr;
    const LoopbackHttpServer::Request *history = nullptr;
    // The loop does not stop at the first hit, so the last matching request of each kind is the
    // one checked.
    for (const LoopbackHttpServer::Request &r : cloud.http().requests()) {
        if (r.path().endsWith(QLatin1String("/file/getUploadUrlByFullpath")))
            address = &r;
        if (r.method == "PUT" && r.path().endsWith(QLatin1String("/nodeModelFileHistory")))
            history = &r;
    }
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->queryValue(QStringLiteral("fullpath")), QStringLiteral("节点模型管理/节点模型/PC/bridge.qemt"));
    EXPECT_EQ(address->queryValue(QStringLiteral("size")), QString::number(bytes.size()));
    ASSERT_NE(history, nullptr);
    // The body is a bare list of file row ids, here the single id 500.
    EXPECT_EQ(json(history->body.constData()), json("[500]"));
    // The rows the upload changed went up in the same commit.
    EXPECT_EQ(logCount(), 0);
    bool sentFile = false;
    // The file row may be in a later upload or behind other tables, so every row of every upload
    // is searched for id 500 with the new file id.
    for (const LoopbackHttpServer::Request &r : uploads()) {
        const Json::Value body = json(r.body.constData());
        for (const Json::Value &t : body[0]["data"])
            for (const Json::Value &row : t["data"])
                sentFile = sentFile || (t["tableName"].asString() == "node_model_file" && row["id"].asUInt64() == 500
                                        && row["fileId"].asString() == fileId.toStdString());
    }
    EXPECT_TRUE(sentFile);
}

// ---------------------------------------------------------------- conflicts

TEST_F(CommitMergeTest, ConflictsBetweenTheCloudAndLocalEdits)
{
    // An id clash with a local insert: the cloud wins, the local insert is forgotten.
    appendRow(table("matter_track"), {{"id", 41}, {"name", "local"}, {"order_no", 1}});
    // Local record 41 has a pending insert in the log. After the merge the cloud's name stands and
    // the log entry is gone; left in place, it would send the id to the cloud again as a new row.
    ASSERT_TRUE(merge("matter_track", R"({"addData":[{"id":"41","name":"cloud","orderNo":1}]})"));
    EXPECT_EQ(column("matter_track", "name"), QStringList{"41=cloud"});
    EXPECT_TRUE(logOf("matter_track").isEmpty());

    // A local field survives an update; an update of a missing id creates nothing.
    committedRow("matter_track", {{"id", 42}, {"name", "old"}, {"order_no", 2}, {"plan_start_date", "2024-01-01"}});
    table("matter_track").findByID64(42).setAsString(QStringLiteral("name"), QStringLiteral("mine"));
    // The log is empty before the edit above, so index 0 is the entry of that edit. feild_list,
    // spelled as in the table, names the fields edited locally: name is listed and stays "mine",
    // plan_start_date is not and takes the cloud's date.
    table("change_log").records(0).setAsString(QStringLiteral("feild_list"), QStringLiteral(R"({"name":"mine"})"));
    ASSERT_TRUE(merge("matter_track", R"({"updateData":[{"id":"42","name":"cloud","planStartDate":"2024-02-02"},
                                                         {"id":"999","name":"ghost"}]})"));
    EXPECT_EQ(table("matter_track").findByID64(42).asString(QStringLiteral("name")), QStringLiteral("mine"));
    EXPECT_EQ(table("matter_track").findByID64(42).asString(QStringLiteral("plan_start_date")), QStringLiteral("2024-02-02"));
    EXPECT_TRUE(table("matter_track").findByID64(999).isNull());

    // A delete of an unknown id removes nothing but is remembered; a cloud delete wins over a local edit.
    ASSERT_TRUE(merge("matter_track", R"({"deleteData":["42","12345"]})"));
    EXPECT_TRUE(table("matter_track").findByID64(42).isNull());
    EXPECT_EQ(table("matter_track").recordCount(), 1);
    EXPECT_TRUE(sync()->deletedIds().value("matter_track").contains(12345));
    EXPECT_TRUE(sync()->deletedIds().value("matter_track").contains(42));
}

// Each table is taken over as a whole or not at all. The second of two new rows fails, so the
// first one, already inserted, has to go again and only the earlier record 1 remains.
TEST_F(CommitMergeTest, AFailedAppendFailsItsTableAndKeepsNoneOfItsRows)
{
    committedRow("matter_track", {{"id", 1}, {"name", "kept"}});
    committedRow("table_revision", {{"id", 1}, {"table_name", "matter_track"}, {"current_revision", 3}});
    QVTTable tracks = table("matter_track");
    // The table engine refuses the second row of the append.
    int inserted = 0;
    // Counts the inserted rows and throws at the second. The text starts with a colon because the
    // table name is put in front of it, which gives "matter_track: no room".
    QVTAfterInsertRecordEventHandler refuse(nullptr, [&](void *, IQVTRecord *) {
        if (++inserted == 2)
            throw KRVException(QStringLiteral(": no room"), KRVException::State);
    });
    attachAfterInsertRecordEvent(tracks, refuse.handle(), true, true);
    TablePacketMap map;
    map[QStringLiteral("matter_track")] << inlinePacket(R"({"addData":[{"id":"2","name":"a"},{"id":"3","name":"b"}]})", 9);
    map[QStringLiteral("matter_track_detail")]
        << inlinePacket(R"({"addData":[{"id":"20","matterTrackId":"1","name":"d"}]})", 9);
    const bool merged = sync()->mergeTables(map);
    // Detached before the checks, since a failing ASSERT leaves the test at once and the handler
    // refers to the local counter.
    detachAfterInsertRecordEvent(tracks, refuse.handle(), true);
    EXPECT_FALSE(merged);
    ASSERT_NE(sync()->lastError(), nullptr);
    EXPECT_EQ(sync()->lastError()->typeName(), QStringLiteral("QVTError"));
    EXPECT_EQ(sync()->lastError()->message(), QStringLiteral("matter_track: no room"));
    EXPECT_EQ(column("matter_track", "name"), QStringList{"1=kept"});
    // The merge stops at the failed table; nothing is recorded as taken over.
    EXPECT_EQ(table("matter_track_detail").recordCount(), 0);
    // The packets carry revision 9, but the stored 3 stays. Were 9 recorded, the rows that failed
    // would not be asked for again.
    EXPECT_EQ(table("table_revision").records(0).asInt64(QStringLiteral("current_revision")), 3);
    EXPECT_TRUE(logOf("matter_track").isEmpty());
}

// Starts with 1 above 2 and 3, and 4 under 2. Id 99 exists neither locally nor in the packet, so
// 12 is dropped, and 11 goes with it because its parent was 12. 13 hangs under the existing 1 and
// stays. Moving 2 under 3 carries 4 along, since 4 still points at 2.
TEST_F(CommitMergeTest, ParentLinksOfTreesOnMerge)
{
    committedRow("node_model_catalog", {{"id", 1}, {"name", "root"}});
    committedRow("node_model_catalog", {{"id", 2}, {"name", "a"}, {"parent_id", 1}});
    committedRow("node_model_catalog", {{"id", 3}, {"name", "b"}, {"parent_id", 1}});
    committedRow("node_model_catalog", {{"id", 4}, {"name", "c"}, {"parent_id", 2}});
    // A tree move: 2 goes under 3; 4 keeps its parent. A self-parent orphan chain 11 -> 12 -> 99 is dropped.
    ASSERT_TRUE(merge("node_model_catalog", R"({"addData":[{"id":"11","parentId":"12"},{"id":"12","parentId":"99"},
                                                           {"id":"13","parentId":"1"}],
                                                "updateData":[{"id":"2","parentId":"3","name":"a"}]})"));
    EXPECT_EQ(column("node_model_catalog", "parent_id"), (QStringList{"1=", "2=3", "3=1", "4=2", "13=1"}));
}

// Row 2 is valid and comes first, so the failure at row 3 happens with the table's merge already
// under way. Afterwards the links must read as before, 2 under 1 and 3 under 2; losing them would
// flatten the tree. Row 2's name is not checked here.
TEST_F(CommitMergeTest, ParkedParentLinksComeBackWhenAnUpdateFails)
{
    committedRow("node_model_catalog", {{"id", 1}, {"name", "root"}});
    committedRow("node_model_catalog", {{"id", 2}, {"name", "a"}, {"parent_id", 1}});
    committedRow("node_model_catalog", {{"id", 3}, {"name", "b"}, {"parent_id", 2}});
    // The second row holds an object for an integer field: the table's merge fails half-way.
    EXPECT_FALSE(merge("node_model_catalog",
                       R"({"updateData":[{"id":"2","name":"a2","parentId":"1"},{"id":"3","orderNo":{"x":1}}]})"));
    ASSERT_NE(sync()->lastError(), nullptr);
    EXPECT_EQ(column("node_model_catalog", "parent_id"), (QStringList{"1=", "2=1", "3=2"}));
}

// The first number of a case is the id of an expand column, not its type: column 1 holds dates,
// column 2 numbers and column 3 text. "abc" is cleared under column 2 but kept under column 3, and
// "12.5" and a valid date stay as they are.
TEST_F(CommitMergeTest, ExpandValuesOfTheWrongKindAreCleared)
{
    committedRow("matter_track_expand_column", {{"id", 1}, {"name", "date"}, {"type", 2}});
    committedRow("matter_track_expand_column", {{"id", 2}, {"name", "number"}, {"type", 3}});
    committedRow("matter_track_expand_column", {{"id", 3}, {"name", "text"}, {"type", 1}});
    struct Case
    {
        int column;
        const char *value, *expected;
    };
    const QList<Case> cases{{2, "abc", ""},          {2, "12.5", "12.5"}, {2, "", ""},
                            {1, "", ""},             {1, "2024-05-10T08:00:00", "2024-05-10T08:00:00"},
                            {1, "tomorrow", ""},     {3, "abc", "abc"}};
    for (const Case &c : cases)
        committedRow("matter_track_detail_expand_data", {{"expand_column_id", c.column}, {"value", c.value}});
    SyncServer::clearInvalidExpandValues(table("matter_track_detail_expand_data"));
    const QVTTable t = table("matter_track_detail_expand_data");
    ASSERT_EQ(t.recordCount(), cases.size());
    // Rows are compared by position, which works because they were added in the order of the
    // cases.
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(t.records(i).asString(QStringLiteral("value")), QLatin1String(cases.at(i).expected))
            << cases.at(i).column << " " << cases.at(i).value;
}

// Of the three archive members two are read: the suffix test ignores case, so b.JSON counts, and
// c.txt is skipped although its content is valid.
TEST_F(CommitMergeTest, ArchivesOfAPacketAreReadByTheirSuffix)
{
    auto packet = std::make_shared<TablePacket>();
    packet->tableName = QStringLiteral("matter_track");
    packet->data = json(R"({"type":"JSONFILE"})");
    packet->files << m_dir.write(QStringLiteral("app/ExtractDir/matter_track.zip"),
                                 storedzip::make({{"a.json", R"({"addData":[{"id":"1","name":"a"}]})"},
                                                  {"b.JSON", R"({"addData":[{"id":"2","name":"b"}]})"},
                                                  {"c.txt", R"({"addData":[{"id":"3","name":"c"}]})"}}));
    TablePacketMap map;
    map[QStringLiteral("matter_track")].append(packet);
    ASSERT_TRUE(sync()->mergeTables(map));
    QStringList names = column("matter_track", "name");
    // Sorted so that the test does not depend on the order in which the archive's files are read.
    names.sort();
    EXPECT_EQ(names, (QStringList{"1=a", "2=b"}));

    // A file that does not parse fails the merge and changes nothing.
    packet->files = QStringList{m_dir.write(QStringLiteral("app/ExtractDir/matter_track.zip"),
                                            storedzip::make({{"a.json", R"({"addData":[{"id":"5")"}}))};
    EXPECT_FALSE(sync()->mergeTables(map));
    ASSERT_NE(sync()->lastError(), nullptr);
    EXPECT_TRUE(sync()->lastError()->message().contains(QStringLiteral("文件解析失败. ")));
    EXPECT_EQ(table("matter_track").recordCount(), 2);
}

// An element belongs to one component, so an incoming link replaces the local one, provided its
// component exists. Otherwise the element would lose a valid link in exchange for one that leads
// nowhere.
TEST_F(CommitMergeTest, TheLinkOfAnElementToAComponentThatNeverArrives)
{
    committedRow("matter_track", {{"id", 1}, {"name", "t"}});
    committedRow("matter_track_detail", {{"id", 10}, {"matter_track_id", 1}, {"name", "local"}});
    committedRow("matter_track_detail_edo", {{"id", 100}, {"matter_track_detail_id", 10}, {"edo_id", 555}});
    // The incoming link's component exists nowhere: the row is dropped and
    // the local link of the element stays.
    ASSERT_TRUE(merge("matter_track_detail_edo", R"({"addData":[{"id":"200","matterTrackDetailId":"77","edoId":"555"}]})"));
    EXPECT_EQ(column("matter_track_detail_edo", "edo_id"), QStringList{"100=555"});
    EXPECT_EQ(table("matter_track_detail").recordCount(), 1);

    // With a real component the local link and its now empty component go.
    committedRow("matter_track_detail", {{"id", 11}, {"matter_track_id", 1}, {"name", "cloud"}});
    // Link 201 points to component 11, which exists, so local link 100 for the same element goes.
    // That leaves component 10 without elements, and it is removed too.
    ASSERT_TRUE(merge("matter_track_detail_edo", R"({"addData":[{"id":"201","matterTrackDetailId":"11","edoId":"555"}]})"));
    EXPECT_EQ(column("matter_track_detail_edo", "edo_id"), QStringList{"201=555"});
    EXPECT_EQ(column("matter_track_detail", "name"), QStringList{"11=cloud"});
    // The removed link is logged as a deletion (action 3, record 100), so the next commit passes
    // it on to the cloud.
    EXPECT_EQ(logOf("matter_track_detail_edo"), QStringList{"3:100"});
}

TEST_F(CommitMergeTest, AnIdThatArrivesTwiceMakesOneRecord)
{
    // In one packet and across two packets of a table: the later row wins.
    TablePacketMap map;
    map[QStringLiteral("matter_track")] << inlinePacket(R"({"addData":[{"id":"50","name":"a"},{"id":"50","name":"b"}]})")
                                        << inlinePacket(R"({"addData":[{"id":"50","name":"c","orderNo":4}]})");
    ASSERT_TRUE(sync()->mergeTables(map));
    // Three rows share id 50. The last one comes from the second packet, and its order number
    // arrives with its name.
    EXPECT_EQ(column("matter_track", "name"), QStringList{"50=c"});
    EXPECT_EQ(column("matter_track", "order_no"), QStringList{"50=4"});
}

// The deriver remembers in a singleton what it has already worked out. The packet brings task 1
// and does not mention 5, yet the marks for 5 are dropped too: a merge of schedule resets them
// without looking at which rows changed.
TEST_F(CommitMergeTest, AScheduleMergeMakesTheDeriverForget)
{
    ProductionPlanDeriver::instance()->markLinksDerived(5);
    ProductionPlanDeriver::instance()->markRelationsDerived(5);
    ASSERT_TRUE(merge("schedule", R"({"addData":[{"id":"1","name":"t","scheduleType":0}]})"));
    EXPECT_FALSE(ProductionPlanDeriver::instance()->linksDerived(5));
    EXPECT_FALSE(ProductionPlanDeriver::instance()->relationsDerived(5));
}

// Two packets of one table have revisions 4 and 6, and 6 is stored in both revision fields.
// quillon has no row in table_revision; none is created for it, and the call still succeeds.
TEST_F(CommitMergeTest, MergedRevisionsAreRecordedForKnownTables)
{
    committedRow("table_revision", {{"id", 1}, {"table_name", "matter_track"}});
    TablePacketMap map;
    map[QStringLiteral("matter_track")] << inlinePacket("{}", 4) << inlinePacket("{}", 6);
    map[QStringLiteral("quillon")] << inlinePacket("{}", 9);
    EXPECT_TRUE(sync()->writeMergedRevisions(map));
    EXPECT_EQ(table("table_revision").recordCount(), 1);
    EXPECT_EQ(table("table_revision").records(0).asInt64(QStringLiteral("current_revision")), 6);
    EXPECT_EQ(table("table_revision").records(0).asInt64(QStringLiteral("max_record_revision")), 6);
}

// ---------------------------------------------------------------- repairs

TEST_F(CommitMergeTest, DuplicateLinksAreRemovedByMode)
{
    // The two tasks differ in schedule_type, and that decides whether their links count as
    // duplicates: task 1 is plain, task 2 belongs to a production plan.
    committedRow("schedule", {{"id", 1}, {"name", "plain"}, {"schedule_type", 0}, {"unique_id", 7}});
    committedRow("schedule", {{"id", 2}, {"name", "plan"}, {"schedule_type", 1}, {"unique_id", 8}});
    // Update mode: two relations of one element, task and plan -> the first goes, whichever it is.
    committedRow("schedule_edo", {{"id", 10}, {"schedule_id", 1}, {"edo_id", 5}, {"simulate_display_plan_id", 0}});
    committedRow("schedule_edo", {{"id", 11}, {"schedule_id", 1}, {"edo_id", 5}, {"simulate_display_plan_id", 0}});
    // A production-plan task's duplicates stay.
    committedRow("schedule_edo", {{"id", 12}, {"schedule_id", 2}, {"edo_id", 6}, {"simulate_display_plan_id", 0}});
    committedRow("schedule_edo", {{"id", 13}, {"schedule_id", 2}, {"edo_id", 6}, {"simulate_display_plan_id", 0}});
    // Links 10 and 11 agree in task, element and plan, so one must go: 10 is removed and 11 stays.
    // Links 12 and 13 are just as alike, but their task has type 1, so both stay.
    ASSERT_TRUE(merge("schedule_edo", R"({"updateData":[{"id":"11","edoId":"5"},{"id":"13","edoId":"6"}]})"));
    EXPECT_EQ(column("schedule_edo", "edo_id"), (QStringList{"11=5", "12=6", "13=6"}));

    // Insert mode, tasks: two incoming tasks with unique id 7 remove the local one once.
    ASSERT_TRUE(merge("schedule", R"({"addData":[{"id":"20","scheduleType":0,"uniqueId":"7","name":"x"},
                                                 {"id":"21","scheduleType":0,"uniqueId":"7","name":"y"}]})"));
    // Local task 1 has unique id 7 and gives way to the incoming ones. 20 and 21 share that id as
    // well, but they are not weighed against each other.
    EXPECT_TRUE(table("schedule").findByID64(1).isNull());
    EXPECT_FALSE(table("schedule").findByID64(20).isNull());
    EXPECT_FALSE(table("schedule").findByID64(21).isNull());
}

TEST_F(CommitMergeTest, DatesExpandValuesAndOrderNumbers)
{
    struct DateCase
    {
        const char *start, *finish, *expected;
    };
    // A finish before the start is raised to the start: May 10 to May 1 becomes May 10 to May 10.
    // If either date is empty, or the order is already right, nothing changes.
    for (const DateCase &c : {DateCase{"2024-05-10", "2024-05-01", "2024-05-10"}, DateCase{"2024-05-10", "", ""},
                              DateCase{"2024-05-01", "2024-05-10", "2024-05-10"}, DateCase{"", "2024-05-01", "2024-05-01"}}) {
        QVTRecord r = committedRow("matter_track", {{"name", "t"}, {"plan_start_date", c.start}, {"plan_finish_date", c.finish}});
        SyncServer::fixDateOrder(r);
        EXPECT_EQ(r.asString(QStringLiteral("plan_finish_date")), QLatin1String(c.expected)) << c.start << " " << c.finish;
    }

    struct OrderCase
    {
        QList<int> before, after;
    };
    // Numbers change just where there are duplicates: 3, 1, 2 is left alone although it is not
    // ascending. In 1, 3, 3, 4 the second 3 becomes 4, which pushes the old 4 to 5; in 1, 1, 1, 5
    // the result 1, 2, 3 does not reach the 5, so the gap stays.
    for (const OrderCase &c : {OrderCase{{3, 1, 2}, {3, 1, 2}}, OrderCase{{2, 2, 2}, {2, 3, 4}},
                               OrderCase{{1, 1, 1, 5}, {1, 2, 3, 5}}, OrderCase{{1, 3, 3, 4}, {1, 3, 4, 5}},
                               OrderCase{{4}, {4}}}) {
        QVTTable t = table("matter_track");
        project()->suspendChangeLog();
        // Cleared with logging off so that the rows of the previous case leave no deletions in the
        // log.
        t.clear();
        for (int v : c.before)
            appendRow(t, {{"name", "t"}, {"order_no", v}});
        project()->resumeChangeLog();
        SyncServer::renumberOrderFields(t);
        QList<int> after;
        for (int i = 0; i < t.recordCount(); ++i)
            after << t.records(i).asInteger(QStringLiteral("order_no"));
        EXPECT_EQ(after, c.after);
    }
    // Excluded tables keep their duplicates; only plain tasks of a schedule are numbered.
    committedRow("node_model_catalog", {{"id", 1}, {"name", "a"}, {"order_no", 1}});
    committedRow("node_model_catalog", {{"id", 2}, {"name", "b"}, {"order_no", 1}});
    SyncServer::renumberOrderFields(table("node_model_catalog"));
    EXPECT_EQ(column("node_model_catalog", "order_no"), (QStringList{"1=1", "2=1"}));
    committedRow("schedule", {{"id", 1}, {"schedule_type", 0}, {"gantt_row", 1}});
    committedRow("schedule", {{"id", 2}, {"schedule_type", 2}, {"gantt_row", 1}});
    committedRow("schedule", {{"id", 3}, {"schedule_type", 0}, {"gantt_row", 1}});
    // Tasks 1 and 3 share row 1 and have type 0, so 3 moves to row 2. Task 2 has type 2; it
    // neither moves nor takes up a number.
    SyncServer::renumberOrderFields(table("schedule"));
    EXPECT_EQ(column("schedule", "gantt_row"), (QStringList{"1=1", "2=1", "3=2"}));
    // Details per tracking plan, with null plan numbers.
    committedRow("matter_track_detail", {{"id", 1}, {"matter_track_id", 0}, {"order_no", 1}, {"real_no", 0}});
    QVTRecord n = committedRow("matter_track_detail", {{"id", 2}, {"matter_track_id", 0}, {"order_no", 2}, {"plan_no", 0}, {"real_no", 0}});
    committedRow("matter_track_detail", {{"id", 3}, {"matter_track_id", 0}, {"order_no", 3}, {"plan_no", 0}, {"real_no", 0}});
    // A null plan_no is passed over and stays null, so rows 2 and 3 become 0 and 1. real_no is set
    // in all three rows and becomes 0, 1, 2; the two fields are numbered independently.
    SyncServer::renumberOrderFields(table("matter_track_detail"));
    EXPECT_EQ(column("matter_track_detail", "plan_no"), (QStringList{"1=", "2=0", "3=1"}));
    EXPECT_EQ(column("matter_track_detail", "real_no"), (QStringList{"1=0", "2=1", "3=2"}));
    Q_UNUSED(n);
}

// Takes the place of the global element manager while it lives, so code that goes through
// EdoManager's static pointer sees the elements added here. The destructor puts the former one
// back, so two such objects must end in the reverse order of their creation.
class SegmentElements : public EdoManager
{
public:
    SegmentElements()
    {
        m_previous = s_pSelf;
        s_pSelf = this;
    }
    ~SegmentElements() override { s_pSelf = m_previous; }
    void add(quint64 id, quint64 floor, quint64 segment, int type)
    {
        Edo *edo = new Edo(id, floor);
        edo->setSegmentId(segment);
        edo->setTypeId(type);
        edo->setName(QStringLiteral("e%1").arg(id));
        addEdo(edo);
    }

private:
    EdoManager *m_previous = nullptr;
};

TEST_F(CommitMergeTest, TasksRelatedBySegmentGainTheirElements)
{
    SegmentElements elements;
    elements.add(1, 100, 12, 3);
    elements.add(2, 100, 12, 3);
    elements.add(3, 100, 12, 5);
    elements.add(4, 100, 14, 3);
    elements.add(5, 100, 0, 3); // in no segment
    struct Case
    {
        const char *info;
        int state;
        QStringList expected; // edo ids of the task's rows, sorted
    };
    // The text lists segments divided by semicolons, each a segment id followed by element types.
    // "12,3,5;14,3" takes types 3 and 5 of segment 12, which are elements 1, 2 and 3, and type 3
    // of segment 14, which is element 4. Element 9 is in each result because the task has it from
    // the start. Segment 0 means no segment, so "0,3" must not pick up element 5.
    const QList<Case> cases{{"12,3,3", 1, {"1", "2", "9"}},        // a type named twice adds once
                            {"12,3,5;14,3", 1, {"1", "2", "3", "4", "9"}},
                            {"12", 1, {"9"}},                      // no element types
                            {"99,3", 1, {"9"}},                    // segment without elements
                            {"12,3", 2, {"9"}},                    // not related by segment
                            {"", 1, {"9"}},
                            {"0,3", 1, {"9"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info);
        // Each case starts from empty tables; with logging off the cleared rows leave no deletions
        // behind.
        project()->suspendChangeLog();
        table("schedule").clear();
        table("schedule_edo").clear();
        project()->resumeChangeLog();
        committedRow("schedule", {{"id", 1}, {"relate_state", c.state}, {"relate_segment_info", c.info},
                                  {"simulate_display_plan_id", 8}});
        // An element the task already has, and element 2 once already when its type is named.
        committedRow("schedule_edo", {{"id", 50}, {"schedule_id", 1}, {"edo_id", 9}});
        SyncServer::relateElementsBySegment();
        QStringList ids;
        const QVTTable rows = table("schedule_edo");
        for (int i = 0; i < rows.recordCount(); ++i) {
            ids << rows.records(i).asString(QStringLiteral("edo_id"));
            // New links take the plan of their task, 8, while the link that was there before,
            // record 50, is not touched and still reads 0.
            EXPECT_EQ(rows.records(i).asUInt64(QStringLiteral("simulate_display_plan_id")), rows.records(i).id64() == 50 ? 0u : 8u);
        }
        ids.sort();
        EXPECT_EQ(ids, c.expected);
    }
}

// ---------------------------------------------------------------- round trip

TEST_F(CommitMergeTest, WhatOneProjectCommitsAnotherMergesInlineAndAsArchive)
{
    // The first round, with a huge threshold, gets its rows inline; the second, with 0, gets them
    // as an archive. Both must end in the same tables.
    for (const int threshold : {1 << 30, 0}) {
        SCOPED_TRACE(threshold);
        cloud.setArchiveThreshold(threshold);
        Global *g = Singleton<Global>::instance();
        g->projectAppDir = m_dir.path() + QStringLiteral("/a%1/").arg(threshold);
        // Clears what the previous round left. With logging on, the removed rows would be logged
        // as deletions and sent by the next commit.
        project()->suspendChangeLog();
        for (const char *name : {"matter_track", "matter_track_detail", "max3d_file", "change_log", "table_revision"})
            table(QString::fromLatin1(name)).clear();
        project()->resumeChangeLog();
        // A: new records with a model file, an edit and a delete.
        const QByteArray model = QByteArray("7z model bytes ").repeated(200) + QByteArray::number(threshold);
        m_dir.write(QStringLiteral("a%1/max3d_file/77/77.7z").arg(threshold), model);
        appendRow(table("max3d_file"), {{"id", 5}, {"unique_id", 77}, {"name", "box"}, {"file_name", "box.3ds"}});
        appendRow(table("matter_track"), {{"id", 1}, {"name", "t1"}, {"plan_start_date", "2024-05-01"}, {"order_no", 1}});
        appendRow(table("matter_track"), {{"id", 2}, {"name", "t2"}, {"order_no", 2}});
        appendRow(table("matter_track_detail"), {{"id", 10}, {"matter_track_id", 1}, {"name", "d1"}, {"order_no", 1}});
        appendRow(table("matter_track_detail"), {{"id", 11}, {"matter_track_id", 2}, {"name", "d2"}, {"order_no", 1}});
        ASSERT_TRUE(sync()->commit());
        const QStringList tracks = column("matter_track", "name");
        // Deleted after a first commit, so that the cloud has seen track 2 and receives a real
        // deletion for it.
        table("matter_track").remove(table("matter_track").findByID64(2));
        ASSERT_TRUE(sync()->commit());

        // Read now because the tables are cleared below; it is compared again after the merge.
        const QString fileId = table("max3d_file").findByID64(5).asString(QStringLiteral("file_id"));
        ASSERT_FALSE(fileId.isEmpty());
        EXPECT_EQ(cloud.fileMd5(fileId),
                  QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Md5).toHex()));

        // B: the same project freshly opened without the rows, in a folder of its own.
        g->projectAppDir = m_dir.path() + QStringLiteral("/b%1/").arg(threshold);
        QDir().mkpath(g->projectAppDir);
        project()->suspendChangeLog();
        for (const char *name : {"matter_track", "matter_track_detail", "max3d_file"})
            table(QString::fromLatin1(name)).clear();
        // changedTables needs a row for each table to compare with the cloud. These have no
        // revision set, so all three tables count as behind.
        committedRow("table_revision", {{"id", 1}, {"table_name", "matter_track"}});
        committedRow("table_revision", {{"id", 2}, {"table_name", "matter_track_detail"}});
        committedRow("table_revision", {{"id", 3}, {"table_name", "max3d_file"}});
        project()->resumeChangeLog();
        const QList<TableUpdateEntry> changed = sync()->changedTables();
        ASSERT_EQ(changed.size(), 3);
        QList<TableDownloadRequest *> requests;
        // The requests point into this copy, so it must not be resized or go out of scope before
        // the download has finished.
        QList<TableUpdateEntry> owned = changed;
        for (TableUpdateEntry &e : owned)
            requests.append(&e);
        TablePacketMap packets;
        // The order matters: the first call fills the packets, the second fetches the archives
        // they name, and the merge reads both. The error is checked once after the two calls.
        sync()->client()->downloadTables(requests, packets);
        sync()->client()->downloadJsonFiles(packets);
        ASSERT_EQ(sync()->client()->lastError(), nullptr);
        ASSERT_EQ(packets.size(), 3);
        for (const auto &list : packets) {
            ASSERT_EQ(list.size(), 1);
            EXPECT_EQ(list.first()->data["type"].asString(), threshold == 0 ? "JSONFILE" : "JSON");
            EXPECT_EQ(list.first()->files.size(), threshold == 0 ? 1 : 0);
        }
        ASSERT_TRUE(sync()->mergeTables(packets)) << (sync()->lastError() ? sync()->lastError()->message().toStdString() : "");
        // Recorded after the merge has succeeded. This is what makes changedTables() come back
        // empty at the end of the round.
        ASSERT_TRUE(sync()->writeMergedRevisions(packets));
        EXPECT_EQ(column("matter_track", "name"), QStringList{"1=t1"});
        EXPECT_EQ(column("matter_track", "plan_start_date"), QStringList{"1=2024-05-01"});
        // The detail of the deleted track never arrives.
        EXPECT_EQ(column("matter_track_detail", "name"), QStringList{"10=d1"});
        EXPECT_EQ(column("max3d_file", "file_id"), QStringList{QStringLiteral("5=") + fileId});
        // B's folder is new, so a model file found in it must have come from the cloud and not
        // from A's folder.
        QFile copy(g->projectAppDir + QStringLiteral("max3d_file/77/77.7z"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(QCryptographicHash::hash(copy.readAll(), QCryptographicHash::Md5).toHex(), cloud.fileMd5(fileId).toLatin1());
        EXPECT_TRUE(sync()->changedTables().isEmpty());
        Q_UNUSED(tracks);
    }
}

} // namespace
