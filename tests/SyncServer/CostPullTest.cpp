/*
 * Runs pullCostData() of a NetworkDataServer client against an in-process CloudTestServer and
 * checks what lands in the project's local cost tables. Tests stage bill files and rows on the
 * server, pull, then read the tables back and, where the traffic matters, the recorded HTTP
 * requests. The service addresses the client uses are process-wide: SetUp aims them at the test
 * server and TearDown clears them, so a test that brings its own server has to set them again
 * before it pulls.
 */
#include "CloudTestServer.h"
#include "NetworkDataServer.h"
#include "SyncProjectFixture.h"

#include <ChangeLogSuspender.h>
#include <ProductConfig.h>

namespace {

using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

const quint64 kProject = 9001;

class CostPullTest : public SyncProjectFixture
{
protected:
    void SetUp() override
    {
        SyncProjectFixture::SetUp();
        // Token and tenant are read out of Global here, so whatever the base SetUp puts there has
        // to be in place first.
        cloud.setCredentials(Singleton<Global>::instance()->token, Singleton<Global>::instance()->tenantID);
        NetworkDataServer::setServiceBases(cloud.mirelBase(), cloud.collaborationBase());
        Singleton<Global>::instance()->collaborationService = cloud.collaborationBase();
        NetworkDataServer::setTransferTimeoutMs(5000);
    }
    void TearDown() override
    {
        NetworkDataServer::setServiceBases(QString(), QString());
        // ProductConfig is a singleton that outlives the test; a 1 left behind would make later
        // pulls return true without sending a request.
        ProductConfig::instance()->VersionType = 0;
        SyncProjectFixture::TearDown();
    }
    QVTTable cost(const char *name) { return project()->costTable(QString::fromLatin1(name)); }
    // Server tables carry the prefix orvendi_cost_, the local ones read through cost() do not. It
    // is added here, while direct calls to putRow() and deleteRow() have to spell it out.
    void row(const char *table, quint64 file, const char *text)
    {
        cloud.putRow(kProject, QStringLiteral("orvendi_cost_") + QLatin1String(table), json(text), file);
    }
    // Reads the page number from the JSON body of each recorded request whose path ends in
    // /cost/pull, in the order recorded; other requests are skipped.
    QList<int> pulledPages() const
    {
        QList<int> pages;
        for (const LoopbackHttpServer::Request &r : const_cast<CloudTestServer &>(cloud).http().requests()) {
            if (r.path().endsWith(QLatin1String("/cost/pull")))
                pages << int(json(r.body.constData())["page"].asInt());
        }
        return pages;
    }
    QStringList ids(const char *table)
    {
        QStringList list;
        const QVTTable t = cost(table);
        for (int i = 0; i < t.recordCount(); ++i)
            list << QString::number(t.records(i).id64());
        return list;
    }

    // Declared before the client, so it is destroyed after it.
    CloudTestServer cloud;
    NetworkDataServer client;
};

TEST_F(CostPullTest, RowsArePulledPageByPageAndTheRevisionIsKept)
{
    cloud.putBillFile(kProject, 100, {1, 4});
    // Five rows at two a page make pages of 2, 2 and 1 rows, hence the page list 1, 2, 3.
    cloud.setCostPageSize(2);
    for (int i = 1; i <= 5; ++i)
        row("bqitem", 100, QStringLiteral(R"({"id":"%1","bqitem_id":"%1","file_id":"100","name":"item %1"})").arg(i).toUtf8());
    ASSERT_TRUE(client.pullCostData()) << (client.lastError() ? client.lastError()->message().toStdString() : "");
    EXPECT_EQ(pulledPages(), (QList<int>{1, 2, 3}));
    // Local ids differ from the server's: with these numbers, id 1 of file 100 is stored as 100 +
    // 1 = 101.
    EXPECT_EQ(ids("bqitem"), (QStringList{"101", "102", "103", "104", "105"}));
    const QVTTable revisions = cost("table_revision");
    ASSERT_EQ(revisions.recordCount(), 1);
    EXPECT_EQ(revisions.records(0).asString("table_name"), QStringLiteral("bqitem"));
    EXPECT_EQ(revisions.records(0).asInt64("max_record_revision"), 5);
    // Nothing new: no pull at all.
    const int before = cloud.http().requests().size();
    ASSERT_TRUE(client.pullCostData());
    // Two requests are still spent on learning that nothing changed; a page pull would raise the
    // count further.
    EXPECT_EQ(cloud.http().requests().size(), before + 2);
    // A deletion and a change arrive with the next revision.
    cloud.deleteRow(kProject, "orvendi_cost_bqitem", "2", 100);
    cloud.deleteRow(kProject, "orvendi_cost_bqitem", "99", 100); // never had it
    row("bqitem", 100, R"({"id":"3","bqitem_id":"3","file_id":"100","name":"renamed"})");
    ASSERT_TRUE(client.pullCostData());
    EXPECT_EQ(ids("bqitem"), (QStringList{"101", "103", "104", "105"}));
    EXPECT_EQ(cost("bqitem").findByID64(103).asString("name"), QStringLiteral("renamed"));
    // Revision 5 plus two deletions and one change gives 8, so deleting the absent row 99 counts
    // too. The table object was fetched before this pull and still has to show the new value.
    EXPECT_EQ(revisions.records(0).asInt64("max_record_revision"), 8);
}

TEST_F(CostPullTest, BillFilesFollowTheServerAndTheirRowsDoNotCollide)
{
    {
        ChangeLogSuspender suspended;
        // A local leftover that the pull has to remove: the server lists file 300 without the 4
        // that the kept files have.
        appendRow(cost("xbq_file"), {{"id", 300}});
    }
    cloud.putBillFile(kProject, 100, {4});
    cloud.putBillFile(kProject, 200, {4, 2});
    cloud.putBillFile(kProject, 300, {1}); // no longer a bill file
    // Both files hold a row with server id 7; only the file id keeps them apart locally, as 107
    // and 207.
    for (const quint64 file : {100, 200})
        row("bqitem", file, QStringLiteral(R"({"id":"7","bqitem_id":"7","file_id":"%1"})").arg(file).toUtf8());
    ASSERT_TRUE(client.pullCostData());
    EXPECT_EQ(ids("xbq_file"), (QStringList{"100", "200"}));
    EXPECT_EQ(ids("bqitem"), (QStringList{"107", "207"}));
}

TEST_F(CostPullTest, AmountsOfRelationsFollowTheirBillItem)
{
    cloud.putBillFile(kProject, 100, {4});
    row("bqitem", 100, R"({"id":"1","bqitem_id":"1","file_id":"100","quantity":4,"amount":100})");
    // With quantity 0 there is no unit price to divide out, so the relation of this item must get
    // the amount 0.
    row("bqitem", 100, R"({"id":"2","bqitem_id":"2","file_id":"100","quantity":0,"amount":100})");
    row("bqitem_source", 100, R"({"id":"1","bqitem_source_id":"1","bqitem_id":"1","file_id":"100"})");
    row("bqitem_source", 100, R"({"id":"2","bqitem_source_id":"2","bqitem_id":"2","file_id":"100"})");
    row("xbq_bqitem_edo_relation", 100,
        R"({"id":"1","xbq_bqitem_edo_relation_id":"1","file_id":"100","bqitem_source_id":"1","bqquantity":1})");
    row("xbq_bqitem_edo_relation", 100,
        R"({"id":"2","xbq_bqitem_edo_relation_id":"2","file_id":"100","bqitem_source_id":"2","bqquantity":1})");
    ASSERT_TRUE(client.pullCostData()) << (client.lastError() ? client.lastError()->message().toStdString() : "");
    const QVTTable relations = cost("xbq_bqitem_edo_relation");
    ASSERT_EQ(relations.recordCount(), 2);
    EXPECT_EQ(relations.findByID64(101).asUInt64("bqitem_source_id"), 101u);
    // Relation 101 leads through source 101 to item 101: 100 / 4 is 25 a unit, times a bqquantity
    // of 1.
    EXPECT_DOUBLE_EQ(relations.findByID64(101).asFloat("bq_amount"), 25.0);
    EXPECT_DOUBLE_EQ(relations.findByID64(102).asFloat("bq_amount"), 0.0);
}

TEST_F(CostPullTest, RevisionsAreComparedAsSixtyFourBitNumbers)
{
    cloud.putBillFile(kProject, 100, {4});
    row("bqitem", 100, R"({"id":"1","bqitem_id":"1","file_id":"100"})");
    {
        ChangeLogSuspender suspended;
        appendRow(cost("xbq_file"), {{"id", 100}});
        // Equal in the low 32 bits to the server's revision 1.
        appendRow(cost("table_revision"),
                  {{"xbq_file_id", 100}, {"table_name", "bqitem"}, {"max_record_revision", (qint64(1) << 32) + 1}});
    }
    ASSERT_TRUE(client.pullCostData());
    // The local number is 4294967297 and the server's is 1. Cut to 32 bits both would be 1 and
    // nothing would be pulled, so one page shows that the full numbers were compared.
    EXPECT_EQ(pulledPages(), QList<int>{1});
}

TEST_F(CostPullTest, RefusedOrMissingRepliesStopThePull)
{
    struct Case
    {
        const char *target;
        LoopbackHttpServer::Reply reply;
    };
    const QString base = QStringLiteral("/collab/projects/9001/cost/");
    for (const Case &c : {Case{"metadata/get", LoopbackHttpServer::json(R"({"code":17,"message":"no","data":{}})")},
                          Case{"allRevisions/get", LoopbackHttpServer::json("")},
                          Case{"pull", LoopbackHttpServer::json(R"({"code":1})")}}) {
        // A server and a client of its own for each case keep replies and errors from carrying
        // over to the next.
        CloudTestServer fresh;
        fresh.setCredentials(Singleton<Global>::instance()->token, Singleton<Global>::instance()->tenantID);
        NetworkDataServer::setServiceBases(fresh.mirelBase(), fresh.collaborationBase());
        Singleton<Global>::instance()->collaborationService = fresh.collaborationBase();
        fresh.putBillFile(kProject, 100, {4});
        fresh.putRow(kProject, "orvendi_cost_bqitem", json(R"({"id":"1","bqitem_id":"1","file_id":"100"})"), 100);
        // Spoils one endpoint only. The row stays on the server, so an empty bqitem table shows
        // that the pull stored nothing.
        fresh.http().setReply(base + QLatin1String(c.target), c.reply);
        NetworkDataServer own;
        EXPECT_FALSE(own.pullCostData()) << c.target;
        EXPECT_EQ(cost("bqitem").recordCount(), 0) << c.target;
    }
}

TEST_F(CostPullTest, VersionTypeOneSendsNothing)
{
    ProductConfig::instance()->VersionType = 1;
    EXPECT_TRUE(client.pullCostData());
    EXPECT_TRUE(cloud.http().requests().isEmpty());
}

} // namespace
