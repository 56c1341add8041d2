/*
 * Runs enterprise synchronisation end to end against an HTTP server inside the test process, so
 * downloads and uploads travel as real requests. The fixture points the network layer at the
 * loopback addresses and gives the cloud the credentials held in Global. A test then seeds server
 * rows or local edits, runs the whole engine or a single sync kind, and compares the local tables,
 * the change log and the requests the server recorded. What a commit sends follows from the change
 * log, so set-up that must not count as a user's edit is written without logging.
 */
#include "CloudTestServer.h"
#include "NetworkDataServer.h"
#include "SyncMirelProjectERP.h"
#include "SyncNodeModeFlieHistory.h"
#include "SyncNodeModelCatalogERP.h"
#include "SyncProjectFixture.h"
#include "SyncQuillonERP.h"
#include "SyncServer.h"

#include <ChangeLogSuspender.h>
#include <ProductConfig.h>
#include <QVTField.h>
#include <QVTTypes.h>

#include <QSignalSpy>
#include <QUrlQuery>

namespace {

using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

// The quillon paths below spell out 9001 as text, so they have to change together with this
// constant.
const quint64 kProject = 9001;

class EnterpriseSyncTest : public SyncProjectFixture
{
protected:
    void SetUp() override
    {
        // Comes first because the next line copies the token and tenant out of Global; the cloud
        // accepts whatever values are there at that moment.
        SyncProjectFixture::SetUp();
        cloud.setCredentials(Singleton<Global>::instance()->token, Singleton<Global>::instance()->tenantID);
        NetworkDataServer::setServiceBases(cloud.mirelBase(), cloud.collaborationBase());
        // The collaboration address is held in two places, the network layer and Global, and both
        // have to lead to the loopback server.
        Singleton<Global>::instance()->collaborationService = cloud.collaborationBase();
        // Five seconds bound a transfer, so a request that gets no answer ends as a failure rather
        // than holding up the run.
        NetworkDataServer::setTransferTimeoutMs(5000);
    }
    void TearDown() override
    {
        // The bases are set through static calls and would outlast this fixture's server, so they
        // are reset before the base class tears down.
        NetworkDataServer::setServiceBases(QString(), QString());
        SyncProjectFixture::TearDown();
    }
    // Every row of a table as "field=value;..." texts, in table order.
    QStringList snapshot(const QString &name)
    {
        QStringList rows;
        const QVTTable t = table(name);
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            QStringList fields;
            // A null number is written as <null>, so it differs from 0. A null text goes through
            // asString like other texts, because the upload sends it as an empty string and the
            // difference would not survive the trip.
            for (int f = 0; f < r.fieldCount(); ++f)
                // A project keeps its own information row; only its version travels.
                if (name != QLatin1String("mirel_project") || r.field(f).name() == QLatin1String("version"))
                    fields << r.field(f).name() + QLatin1Char('=') + (r.dataIsNull(f) && !qvt::isTextType(r.field(f).dataType()) ? QStringLiteral("<null>") : r.asString(f));
            rows << fields.join(QLatin1Char(';'));
        }
        return rows;
    }
    // Gives the server a root catalogue, a child catalogue and two files in the child. Ids are
    // JSON strings and keys are camel case; the merge turns fileId into the local file_id.
    void seedNodeModels()
    {
        cloud.putRow(kProject, "node_model_catalog", json(R"({"id":"1","name":"root","orderNo":1})"));
        cloud.putRow(kProject, "node_model_catalog", json(R"({"id":"2","parentId":"1","name":"walls","orderNo":2})"));
        cloud.putRow(kProject, "node_model_file",
                     json(R"({"id":"30","catalogId":"2","fileName":"wall.qemt","fileId":"F30","size":12,"orderNo":1})"));
        cloud.putRow(kProject, "node_model_file",
                     json(R"({"id":"31","catalogId":"2","fileName":"door.qemt","fileId":"F31","size":7,"orderNo":2})"));
    }
    int posts(const QString &path) const
    {
        int n = 0;
        // The comparison yields 0 or 1, which is added to the count. Both method and path must
        // match, so downloads from the same path are not counted.
        for (const LoopbackHttpServer::Request &r : const_cast<CloudTestServer &>(cloud).http().requests())
            n += r.method == "POST" && r.path() == path;
        return n;
    }

    CloudTestServer cloud;
};

TEST_F(EnterpriseSyncTest, ACommittedProjectArrivesWholeInAnotherProject)
{
    // Downloading has to come first, because the animations added below refer to history rows 30
    // and 31, which exist only after the update.
    seedNodeModels();
    SyncServer *engine = SyncServer::instance();
    ASSERT_TRUE(engine->updateEnterprise()) << engine->lastError()->message().toStdString();
    // No history was seeded on the server. The rows are derived from the node model files and take
    // over their ids, so file 30 gives history row 30.
    EXPECT_EQ(column("node_model_file_history", "file_id"), (QStringList{"30=F30", "31=F31"}));
    appendRow(table("quillon"), {{"id", 500}, {"name", "erect walls"}, {"order_no", 1}, {"node_model_history_id", 30},
                                 {"animation", "{\"k\":1}"}});
    appendRow(table("quillon"), {{"id", 501}, {"name", "doors"}, {"order_no", 2}, {"node_model_history_id", 31}});
    appendRow(table("user_animation"), {{"id", 600}, {"name", "fly"}, {"order_no", 1}, {"user_animation_type", 2},
                                        {"user_animation_id", 9}});
    // Row 501 is still an unsent insertion when it is renamed. The upload must carry the new name,
    // and the server must still end up with two rows, not three.
    table("quillon").findByID64(501).setAsString(QStringLiteral("name"), QStringLiteral("doors and windows"));
    ASSERT_TRUE(engine->commitEnterprise()) << engine->lastError()->message().toStdString();
    EXPECT_TRUE(logOf("quillon").isEmpty());
    EXPECT_TRUE(logOf("user_animation").isEmpty());
    EXPECT_EQ(cloud.rows(kProject, "quillon").size(), 2);
    // A commit has to leave both sides on the same version, since a server version above the local
    // one blocks the next update.
    EXPECT_EQ(cloud.projectVersion(kProject), table("mirel_project").records(0).asString("version").toLongLong());

    const QStringList tables{"mirel_project", "node_model_catalog", "node_model_file", "quillon", "user_animation"};
    QMap<QString, QStringList> a;
    for (const QString &name : tables)
        a.insert(name, snapshot(name));

    createAndOpen(QStringLiteral("b"));
    // The second project takes the same id, so its requests reach the rows the first one uploaded.
    Singleton<Global>::instance()->projectId = kProject;
    {
        // Empties what the new project holds in these tables without leaving pending deletions in
        // its change log.
        ChangeLogSuspender suspended;
        for (const char *name : {"node_model_catalog", "node_model_file", "node_model_file_history"})
            table(QString::fromLatin1(name)).clear();
    }
    ASSERT_TRUE(engine->updateEnterprise()) << engine->lastError()->message().toStdString();
    for (const QString &name : tables)
        EXPECT_EQ(snapshot(name).join(QLatin1Char('\n')).toStdString(), a.value(name).join(QLatin1Char('\n')).toStdString());
}

TEST_F(EnterpriseSyncTest, TheThirdObjectFailingLeavesTheLaterOnesAndEmitsNothing)
{
    seedNodeModels();
    // This row makes the later check meaningful: a local quillon table that stays empty shows the
    // animations were never merged.
    cloud.putRow(kProject, "quillon", json(R"({"id":"500","name":"erect walls","orderNo":1})"));
    cloud.http().setJson(QStringLiteral("/mirel/departments/%1/nodeModel/file/all").arg(kProject),
                         R"({"code":500,"message":"files down"})");
    SyncServer *engine = SyncServer::instance();
    QSignalSpy begin(engine, &SyncServer::sigBeginUpdate);
    QSignalSpy end(engine, &SyncServer::sigEndUpdate);
    EXPECT_FALSE(engine->updateEnterprise());
    ASSERT_NE(engine->lastError(), nullptr);
    EXPECT_EQ(engine->lastError()->message(), QStringLiteral("files down"));
    // The catalogue came before the failure; files and animations did not.
    EXPECT_EQ(column("node_model_catalog", "name"), (QStringList{"1=root", "2=walls"}));
    EXPECT_EQ(table("node_model_file").recordCount(), 0);
    EXPECT_EQ(table("quillon").recordCount(), 0);
    // Neither signal is emitted on failure, even though the catalogue has already been merged, so
    // a listener sees no begin without an end.
    EXPECT_EQ(begin.count(), 0);
    EXPECT_EQ(end.count(), 0);
}

TEST_F(EnterpriseSyncTest, TheSecondOfThreeBodiesRefusedStopsTheUploadAndKeepsTheChangeLog)
{
    // With 100 rows to a body, 250 insertions make three bodies of 100, 100 and 50.
    for (int i = 1; i <= 250; ++i)
        appendRow(table("quillon"), {{"id", i}, {"order_no", i}});
    const QString path = QStringLiteral("/mirel/orgs/9001/quillon");
    int seen = 0;
    // The hook runs before a request is answered, so replacing the reply at the second POST
    // refuses that very body while the first has been stored normally.
    cloud.http().setBeforeEachRequest([&](const LoopbackHttpServer::Request &r) {
        if (r.method == "POST" && r.path() == path && ++seen == 2)
            cloud.http().setJson(path, R"({"code":1001,"message":"refused"})");
    });
    SyncQuillonERP kind;
    EXPECT_FALSE(kind.commit());
    ASSERT_TRUE(kind.lastError());
    EXPECT_EQ(kind.lastError()->typeName(), QStringLiteral("ServiceCallError"));
    EXPECT_EQ(posts(path), 2);
    EXPECT_EQ(cloud.rows(kProject, "quillon").size(), 100);
    // All 250 entries stay, including those of the 100 rows the server already holds; the log is
    // not trimmed body by body.
    EXPECT_EQ(logOf("quillon").size(), 250);
}

TEST_F(EnterpriseSyncTest, TheServersDataVersionMayNotBeNewer)
{
    struct Case
    {
        const char *local; // null: no project row
        qint64 server;
        bool ok;
        const char *after;
    };
    // An older or equal server version is accepted and the local number stays as it was: 10
    // against 9 leaves 10. The fourth pair lies beyond 32 bits and differs by one, so the
    // comparison needs the full 64-bit value.
    for (const Case &c : {Case{"9", 10, false, "9"}, Case{"10", 9, true, "10"}, Case{"10", 10, true, "10"},
                          Case{"4294967296", 4294967297, false, "4294967296"}, Case{nullptr, 12, true, "12"}}) {
        {
            ChangeLogSuspender suspended;
            table("mirel_project").clear();
            if (c.local)
                appendRow(table("mirel_project"), {{"id", 1}, {"version", c.local}});
        }
        cloud.setProjectVersion(kProject, c.server);
        SyncMirelProjectERP kind;
        EXPECT_EQ(kind.update(), c.ok) << c.server;
        EXPECT_EQ(kind.lastError() != nullptr, !c.ok);
        ASSERT_EQ(table("mirel_project").recordCount(), 1);
        EXPECT_EQ(table("mirel_project").records(0).asString("version"), QLatin1String(c.after));
        // Without a local row there is nothing to compare, so the update creates one with the
        // project's id and the server's version, here 12.
        if (!c.local) {
            EXPECT_EQ(table("mirel_project").records(0).id64(), kProject);
        }
    }
}

TEST_F(EnterpriseSyncTest, AFailedOrIncompleteListingLeavesTheTable)
{
    // Row 1 counts as already uploaded while row 2 is a pending insertion. This is why the empty
    // listing at the end removes the first and spares the second.
    committedRow("quillon", {{"id", 1}, {"name", "kept"}});
    appendRow(table("quillon"), {{"id", 2}, {"name", "pending"}});
    const QString path = QStringLiteral("/mirel/orgs/9001/quillon");
    struct Case
    {
        int status;
        const char *body;
        const char *kind;
    };
    // The four failures are a refusal code despite a data list, a body that is not JSON, a success
    // code without a list, and HTTP status 500 around a valid body. A missing list must not pass
    // for an empty one, or row 1 would be deleted.
    for (const Case &c : {Case{200, R"({"code":5,"message":"no","data":[]})", "ServiceCallError"},
                          Case{200, "<html>busy</html>", "FileError"}, Case{200, R"({"code":0})", "ServiceCallError"},
                          Case{500, R"({"code":0,"data":[]})", "ServiceCallError"}}) {
        cloud.http().setReply(path, LoopbackHttpServer::json(c.body, c.status));
        SyncQuillonERP kind;
        EXPECT_FALSE(kind.update()) << c.body;
        ASSERT_TRUE(kind.lastError());
        EXPECT_EQ(kind.lastError()->typeName(), QLatin1String(c.kind)) << c.body;
        EXPECT_EQ(column("quillon", "name"), (QStringList{"1=kept", "2=pending"})) << c.body;
    }
    // An explicit empty listing means the server holds none of them.
    cloud.http().setReply(path, LoopbackHttpServer::json(R"({"code":0,"data":[]})"));
    SyncQuillonERP kind;
    EXPECT_TRUE(kind.update());
    EXPECT_EQ(column("quillon", "name"), QStringList{"2=pending"});
}

TEST_F(EnterpriseSyncTest, ReadOnlyKindsUploadNothingAndKeepTheirChangeLog)
{
    appendRow(table("node_model_catalog"), {{"id", 4}, {"name", "mine"}});
    SyncNodeModelCatalogERP kind;
    EXPECT_TRUE(kind.commit());
    EXPECT_TRUE(cloud.http().requests().isEmpty());
    // Entries read action:record id, and action 1 is an insertion. The commit reports success but
    // does not consume the entry.
    EXPECT_EQ(logOf("node_model_catalog"), QStringList{"1:4"});
}

TEST_F(EnterpriseSyncTest, TheProjectHistoryComesFromTheProductService)
{
    committedRow("node_model_file", {{"id", 3}, {"file_id", "F3"}});
    committedRow("node_model_file_history", {{"id", 1}, {"node_model_file_id", 3}, {"file_id", "old"}});
    // A pending local insertion does not survive here, unlike in an ordinary table: the server's
    // list replaces both rows, leaving 40 alone.
    appendRow(table("node_model_file_history"), {{"id", 2}, {"node_model_file_id", 3}, {"file_id", "mine"}});
    cloud.putRow(kProject, "node_model_file_history", json(R"({"id":"40","nodeModelFileId":"3","fileId":"F3"})"));
    SyncServer *engine = SyncServer::instance();
    ASSERT_TRUE(engine->updateNodeModelHistory());
    EXPECT_EQ(column("node_model_file_history", "file_id"), QStringList{"40=F3"});
    // Nothing of it goes back up.
    SyncNodeModeFlieHistory kind;
    // Counted after the update, because its download is among the recorded requests too.
    const int before = cloud.http().requests().size();
    EXPECT_TRUE(kind.commit());
    EXPECT_EQ(cloud.http().requests().size(), before);
}

TEST_F(EnterpriseSyncTest, AnEditDuringTheUploadStaysForTheNextCommit)
{
    committedRow("quillon", {{"id", 1}, {"name", "a"}, {"order_no", 1}});
    committedRow("quillon", {{"id", 2}, {"name", "b"}, {"order_no", 2}});
    table("quillon").findByID64(1).setAsString(QStringLiteral("name"), QStringLiteral("a1"));
    table("quillon").findByID64(2).setAsString(QStringLiteral("name"), QStringLiteral("b1"));
    // The user edits row 2 again while the body is on its way.
    cloud.http().setBeforeEachRequest([&](const LoopbackHttpServer::Request &r) {
        // By now the body has been built with b1, so this edit cannot travel with it.
        if (r.method == "POST")
            table("quillon").findByID64(2).setAsString(QStringLiteral("name"), QStringLiteral("b2"));
    });
    SyncQuillonERP kind;
    ASSERT_TRUE(kind.commit());
    // Row 1's entry is gone and row 2's remains, since the row changed after it was packed.
    // Dropping that entry would leave b2 on this side alone.
    EXPECT_EQ(logOf("quillon"), QStringList{"2:2"});
    EXPECT_EQ(QString::fromStdString(cloud.rows(kProject, "quillon").at(1)["name"].asString()), QStringLiteral("b1"));
}

TEST_F(EnterpriseSyncTest, NoTokenReachesTheLog)
{
    appendRow(table("quillon"), {{"id", 1}, {"name", "a"}});
    // Changes what the cloud accepts, while the client goes on sending the values from Global.
    cloud.setCredentials(QStringLiteral("Bearer another"), QStringLiteral("7")); // every request refused
    SyncQuillonERP first;
    EXPECT_FALSE(first.update());
    EXPECT_FALSE(first.commit());
    cloud.http().setJson(QStringLiteral("/mirel/orgs/9001/quillon"),
                         R"({"code":3,"message":"Authorization Bearer secret-token-42 rejected"})");
    SyncQuillonERP second;
    EXPECT_FALSE(second.commit());
    const QByteArray log = logText();
    // An empty log would pass the next check without proving anything.
    EXPECT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.contains("secret-token-42")) << log.constData();
    // Confirms that the token really was sent, so its absence from the log is a result and not a
    // coincidence.
    EXPECT_TRUE(cloud.http().requests().first().header("Authorization") == "Bearer secret-token-42");
}

TEST_F(EnterpriseSyncTest, TheLoopbackServerRoutesAndReadsMultipartForms)
{
    LoopbackHttpServer &http = cloud.http();
    http.route("GET", QStringLiteral("/x/{a}/y/{b}"), [](const LoopbackHttpServer::Request &r) {
        return LoopbackHttpServer::json(QStringLiteral("%1-%2-%3").arg(r.params.value("a"), r.params.value("b"), r.queryValue("q")).toUtf8());
    });
    LoopbackHttpServer::Request request;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=\"XyZ\"")));
    // The first part contains a line break of its own. Only the break directly before a boundary
    // belongs to the delimiter, so the data is line1 and line2 with nothing after them.
    request.body = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a b.txt\"\r\n"
                   "Content-Type: text/plain\r\n\r\nline1\r\nline2\r\n--XyZ\r\nContent-Disposition: form-data; "
                   "name=\"size\"\r\n\r\n11\r\n--XyZ--\r\n";
    const QList<LoopbackHttpServer::Part> parts = LoopbackHttpServer::readMultipart(request);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(0).name, QStringLiteral("file"));
    EXPECT_EQ(parts.at(0).fileName, QStringLiteral("a b.txt"));
    EXPECT_EQ(parts.at(0).contentType, QByteArray("text/plain"));
    EXPECT_EQ(parts.at(0).data, QByteArray("line1\r\nline2"));
    EXPECT_EQ(parts.at(1).data, QByteArray("11"));
    // Cuts the final dashes and line break, leaving a boundary that does not end the form. The
    // whole form is then rejected, including the complete first part.
    request.body.chop(4); // not closed
    EXPECT_TRUE(LoopbackHttpServer::readMultipart(request).isEmpty());

    NetworkDataServer client;
    QByteArray reply;
    // A result of 0 means success. The escaped %26 must be decoded after the query is split,
    // giving a&b instead of cutting the value at a.
    EXPECT_EQ(client.get(reply, http.baseUrl() + QStringLiteral("x/1/y/two?q=a%26b"), 0, false), 0);
    EXPECT_EQ(reply, QByteArray("1-two-a&b"));
    // A canned reply for the exact path takes precedence over the pattern route above. The body
    // still reaches the caller although the status makes the call fail.
    http.setReply(QStringLiteral("/x/1/y/two"), 503, "canned");
    EXPECT_NE(client.get(reply, http.baseUrl() + QStringLiteral("x/1/y/two"), 0, false), 0);
    EXPECT_EQ(reply, QByteArray("canned"));
}

} // namespace
