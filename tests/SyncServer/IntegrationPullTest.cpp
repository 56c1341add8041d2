// The integration-data pull on the loopback cloud: its requests, its one
// transaction over the 14 tables, and the mergers that turn replies into rows.
#include "CloudProjectFixture.h"
#include "MergeBlueprintProblem.h"
#include "MergeDisclosureIntegration.h"
#include "MergeModelPoint.h"
#include "MergeNodeModelIntegration.h"
#include "MergeProjectFile.h"
#include "MergeQualitySafetyList.h"
#include "MergeSchemeManage.h"
#include "MergeSchemeManageAttaches.h"
#include "MergeVirtualIntegrate.h"
#include "MergeZYVIntegrate.h"
#include "MergeZYVIntegrationMark.h"
#include "MergeZYVViewTable.h"
#include "SyncZyvViewServer.h"

#include <KRVCommon.h>
#include <MirelProject.h>
#include <QVTRecord.h>
#include <QVTTableSchema.h>

#include <QDateTime>
#include <QTimeZone>
#include <QJsonDocument>
#include <QMap>
#include <QSet>

#include <ctime>

namespace {

using namespace SyncZYVViewSpace;
using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

// The expected targets below spell this id out as 9001, so the constant and those paths have to
// change together.
const quint64 kProject = 9001;

// Adds to the cloud and the open project of the base fixture the helpers that turn table contents
// into lists of text, so that whole tables can be compared with one EXPECT_EQ and a failure prints
// the rows.
class IntegrationPullTest : public CloudProjectFixture
{
protected:
    QVTTable zyv(const QString &name) { return project()->zyvViewTable(name); }
    // Gives the value of any JSON text by wrapping it as member d of an object, since a JSON
    // document may be limited to an object or an array at its top. Text that does not parse gives
    // an undefined value and no error here, so a typo in a reply shows up first in the merger's
    // result.
    static QJsonValue data(const char *text)
    {
        const QByteArray wrapped = QByteArray("{\"d\":") + text + "}";
        return QJsonDocument::fromJson(wrapped).object().value(QStringLiteral("d"));
    }
    // Writes a row as its id and the asked fields, joined by bars, in the order the table holds
    // them. An empty field keeps its place: row 2 with type 1 and no status reads "2|1|".
    QStringList rows(const QString &name, const QStringList &fields)
    {
        QStringList list;
        const QVTTable t = zyv(name);
        for (int i = 0; i < t.recordCount(); ++i) {
            QStringList values{QString::number(t.records(i).id64())};
            for (const QString &f : fields)
                values << t.records(i).asString(f);
            list << values.join(QLatin1Char('|'));
        }
        return list;
    }
    // Every row of the 14 tables, field by field.
    QStringList snapshot()
    {
        QStringList all;
        for (const QString &name : SyncZyvViewServer::tableNames()) {
            const QVTTable t = zyv(name);
            for (int i = 0; i < t.recordCount(); ++i) {
                // The table name leads the entry, so equal rows of two tables stay apart. A table
                // without rows adds nothing, which is why an empty snapshot means that every table
                // is empty.
                QStringList values{name};
                // Going by field index also takes in columns that no test names.
                for (int f = 0; f < t.records(i).fieldCount(); ++f)
                    values << t.records(i).asString(f);
                all << values.join(QLatin1Char('|'));
            }
        }
        return all;
    }
    // Puts one row into every list of the cloud, so that a full pull leaves no table empty. The
    // rows depend on each other in two places: the point of model_point travels inside the quality
    // row, and the attachment needs scheme 13, which is its parentId.
    void fillLists()
    {
        const struct
        {
            const char *list, *rows;
        } lists[] = {
            {"quality", R"([{"id":"1","status":"1","type":5,"modelPointList":[{"id":"101","pointX":1.5,"floorId":"F1"}]}])"},
            {"safety", R"([{"id":"2","status":"2"}])"},
            {"blueprintCategory", R"([{"id":"3","name":"cat"}])"},
            {"blueprintMajor", R"([{"id":"4","name":"major"}])"},
            {"blueprintForm", R"([{"id":"5","targetId":"50","name":"form","edoId":"A"}])"},
            {"disclosureCategory", R"([{"id":"6","name":"dc"}])"},
            {"disclosure", R"([{"id":"7","targetId":"70","name":"disc","edoId":"B"}])"},
            {"nodeModel", R"([{"id":"8","nodeModelFileId":"80","fileName":"n.qemt","edoId":"C"}])"},
            {"marks", R"([{"id":"9","description":"note","edoMeta":{"edoId":"D"}}])"},
            {"blueprintProblem", R"([{"id":"10","description":"crack"}])"},
            {"projectFile", R"([{"id":"11","fileId":"110","fileName":"f.pdf","edoId":"E"}])"},
            {"schemeLevel", R"([{"id":"12","name":"high"}])"},
            {"scheme", R"([{"id":"13","name":"plan","edoId":"F"}])"},
            {"schemeAttaches", R"([{"parentId":"13","fileName":"s.doc","fileId":"130"}])"}};
        for (const auto &l : lists)
            cloud.putIntegrationList(kProject, QString::fromLatin1(l.list), json(l.rows));
        // The users belong to the organisation and not to the project, so they have a setter of
        // their own without a project id.
        cloud.putOrgUsers(json(R"([{"id":"14","name":"user"}])"));
    }

};

// Compares a whole pull, request by request, with the written catalogue. The position in this list
// matters elsewhere too: the failure test counts on the category list being the 5th request, the
// majors the 6th and the attachments the 17th.
TEST_F(IntegrationPullTest, TheCatalogueIsSentInOrderWithItsBodies)
{
    // With organisation 0 the user list is still asked for, with 0 in its path, so both passes
    // expect the same 17 requests.
    for (const quint64 org : {quint64(7), quint64(0)}) {
        SCOPED_TRACE(org);
        // The organisation is taken from this global, so it must be set before the pull starts.
        Singleton<Global>::instance()->orgId = org;
        // The loopback server keeps its requests across both passes. Remembering the count lets
        // the second pass look at its own requests alone.
        const int first = cloud.http().requests().size();
        SyncZyvViewServer server;
        ASSERT_TRUE(server.run(nullptr)) << server.errorText().toStdString();
        const QString p = QStringLiteral("/mirel/projects/9001/");
        const QString q = QStringLiteral("product=ZYV_MIREL_BOARD");
        // Method, target with query, and body. The query is compared as text, so the order of its
        // parameters counts: the page parameters come before product.
        const QList<std::tuple<QByteArray, QString, QByteArray>> expected{
            {"GET", p + "integration/quality/refresh?" + q, ""},
            {"POST", p + "integration/quality/list?" + q, R"({"pageNum":1,"pageSize":10000,"condition":{"type":0}})"},
            {"GET", p + "integration/safety/refresh?" + q, ""},
            {"POST", p + "integration/safety/list?" + q, R"({"pageNum":1,"pageSize":10000,"condition":{"type":1}})"},
            {"GET", p + "blueprintCategory/list?" + q, ""},
            {"GET", p + "blueprintMajor/list?" + q, ""},
            {"POST", p + "blueprintForm/zyv/integrate?" + q,
             R"({"signStatus":0,"categoryIds":[],"majorId":"","creatorIds":[],"createEndTime":null})"},
            {"GET", QStringLiteral("/mirel/users/orgs/%1/list?").arg(org) + q, ""},
            {"GET", p + "disclosure/category/list?" + q, ""},
            {"POST", p + "disclosure/integration?" + q, R"({"startTime":"","endTime":"","status":[0,1,2],"categoryId":""})"},
            {"POST", p + "nodeModel/integration/list?" + q, "[]"},
            {"POST", p + "zyvIntegrationMark/marks/get?currentPage=1&pageSize=100000&" + q, "[]"},
            {"POST", p + "blueprintProblem/list?currentPage=1&pageSize=10000&" + q, R"({"currentPage":1,"pageSize":10000})"},
            {"POST", p + "integration/project/file/list?" + q, "[]"},
            {"GET", p + "schemeManage/scheme/level/list?" + q, ""},
            {"POST", p + "schemeManage/integration?" + q,
             R"({"status":null,"categoryId":null,"levelId":null,"responsibleId":null,"startTime":"","endTime":""})"},
            {"GET", p + "schemeManage/attaches?" + q, ""}};
        const QList<LoopbackHttpServer::Request> sent = cloud.http().requests().mid(first);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // list by the number of requests sent.
        ASSERT_EQ(sent.size(), expected.size());
        for (int i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent.at(i).method, std::get<0>(expected.at(i))) << i;
            // The raw target is compared instead of a parsed path, so changes in escaping or
            // parameter order are seen as well.
            EXPECT_EQ(QString::fromUtf8(sent.at(i).rawTarget), std::get<1>(expected.at(i))) << i;
            // Bodies are compared byte for byte, including the order of the JSON keys and the
            // absence of blanks.
            EXPECT_EQ(sent.at(i).body, std::get<2>(expected.at(i))) << i;
            // The header is expected on the GET requests too, although they carry no body.
            EXPECT_EQ(sent.at(i).header("Content-Type"), "application/json");
        }
        // Empty lists leave the tables empty.
        EXPECT_TRUE(snapshot().isEmpty());
    }
}

// Fills the tables with one good pull, then lets later pulls fail at different places and expects
// the very same rows each time. This holds only if nothing of a pull stays behind before its last
// reply has been accepted.
TEST_F(IntegrationPullTest, AFailedPullLeavesEveryTableAsItWas)
{
    fillLists();
    {
        SyncZyvViewServer server;
        ASSERT_TRUE(server.run(nullptr)) << server.errorText().toStdString();
    }
    // Taken once and compared after every case, so damage done by one case would also show in the
    // next.
    const QStringList before = snapshot();
    // A table that was empty before could not show that a failed pull had cleared it.
    for (const QString &name : SyncZyvViewServer::tableNames())
        EXPECT_GT(zyv(name).recordCount(), 0) << name.toStdString();
    const QString p = QStringLiteral("/mirel/projects/9001/");
    struct Case
    {
        QString target;
        QByteArray reply;
        QString error;
        int requests; // sent by the failing pull
    };
    // The request count is the position of the failing reply in the catalogue, as the pull must
    // stop there: 1 for the first refresh, 17 for the attachments. The late failure is the hardest
    // one, since the other 16 replies have been received by then.
    const QList<Case> cases{
        {p + "integration/quality/refresh", R"({"code":500,"message":"first fails"})", "first fails", 1},
        {p + "schemeManage/attaches", R"({"code":17,"message":"attachments gone"})", "attachments gone", 17},
        {p + "blueprintCategory/list", R"({"code":"0","data":[]})", "", 5},
        {p + "blueprintMajor/list", R"({"data":[],"message":"no code"})", "no code", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // The rows a failing pull would bring are others than before.
        cloud.putIntegrationList(kProject, QStringLiteral("blueprintCategory"), json(R"([{"id":"33","name":"new"}])"));
        // Counted after the list was changed and just before the pull, so the difference below is
        // what this pull sent.
        const int first = cloud.http().requests().size();
        // Replaces the cloud's answer for this one path; the other requests are answered as usual.
        cloud.http().setJson(c.target, c.reply);
        SyncZyvViewServer server;
        EXPECT_FALSE(server.run(nullptr));
        EXPECT_EQ(server.errorText(), c.error);
        EXPECT_EQ(cloud.http().requests().size() - first, c.requests);
        // In the cases of the majors and the attachments the new category row 33 has already been
        // received when the pull fails, and it must not be seen here.
        EXPECT_EQ(snapshot(), before);
        // A transaction left open would take in whatever is written to the view tables next.
        EXPECT_FALSE(project()->zyvViewModel().inTransaction());
        // The broken reply has to go before the next case. If the first refresh stayed broken,
        // every later pull would end after one request.
        cloud.http().clearReply(c.target);
    }
}

// Uses 10001 rows against a page size of 10000, the smallest number that needs a second page.
TEST_F(IntegrationPullTest, ListsBeyondOnePageAreAskedForPageByPage)
{
    Json::Value problems(Json::arrayValue);
    for (int i = 1; i <= 10001; ++i) {
        Json::Value row(Json::objectValue);
        row["id"] = std::to_string(i);
        row["description"] = "p" + std::to_string(i);
        problems.append(row);
    }
    cloud.putIntegrationList(kProject, QStringLiteral("blueprintProblem"), problems);
    SyncZyvViewServer server;
    ASSERT_TRUE(server.run(nullptr)) << server.errorText().toStdString();
    // Exactly 10001 shows that the second page is added to the first and that no row is taken
    // twice.
    EXPECT_EQ(zyv("blueprint_problem").recordCount(), 10001);
    // Query and body are kept together, since the page number stands in both and has to move on in
    // both.
    QList<QByteArray> pages;
    // The pull sends its whole catalogue, so the requests for this one list are picked out by
    // path.
    for (const LoopbackHttpServer::Request &r : cloud.http().requests())
        if (r.path().endsWith(QLatin1String("/blueprintProblem/list")))
            pages << r.rawTarget.mid(r.rawTarget.indexOf('?')) + ' ' + r.body;
    EXPECT_EQ(pages, (QList<QByteArray>{"?currentPage=1&pageSize=10000&product=ZYV_MIREL_BOARD {\"currentPage\":1,\"pageSize\":10000}",
                                        "?currentPage=2&pageSize=10000&product=ZYV_MIREL_BOARD {\"currentPage\":2,\"pageSize\":10000}"}));
}

// ---------------------------------------------------------------- mergers

TEST_F(IntegrationPullTest, FieldsAreFilledByTheNamingRuleAndTheirType)
{
    // The key is the column name with each underscore dropped and the letter after it raised. A
    // name without underscores stays as it is, so ID looks for "ID" and not for "id".
    EXPECT_EQ(MergeZYVViewTable::fieldKey(QStringLiteral("sys_create_time")), QStringLiteral("sysCreateTime"));
    EXPECT_EQ(MergeZYVViewTable::fieldKey(QStringLiteral("ID")), QStringLiteral("ID"));
    // Built in UTC so that the number is the same in whatever zone the test runs.
    const qint64 ms = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC).toMSecsSinceEpoch();
    const QString msText = QString::number(ms);
    // The same moment is given once as a number and once as text. One arg call fills both places,
    // because it replaces every occurrence of the lowest marker.
    QJsonValue d = data(QStringLiteral(R"([{"id":"1","targetId":"10","planTime":%1,"realTime":"%1","categoryId":"abc","code":"abc"},
                                           {"id":"2","targetId":"20","planTime":0,"realTime":null}])")
                            .arg(msText)
                            .toUtf8()
                            .constData());
    MergeDisclosureIntegration merger;
    ASSERT_TRUE(merger.run(d));
    const QVTTable t = zyv("virtual_disclosure_integration");
    ASSERT_EQ(t.recordCount(), 2);
    const QVTRecord first = t.records(0);
    // Made without a zone, so the date is read in local time, the way the merger is expected to
    // store it.
    const double expected = dateTimeToDouble(QDateTime::fromMSecsSinceEpoch(ms));
    EXPECT_DOUBLE_EQ(first.asFloat(QStringLiteral("plan_time")), expected);
    EXPECT_DOUBLE_EQ(first.asFloat(QStringLiteral("real_time")), expected);
    // The text "abc" goes to two columns: the one for ids cannot take it and reads 0, while the
    // text column keeps it.
    EXPECT_EQ(first.asUInt64(QStringLiteral("category_id")), 0u);
    EXPECT_EQ(first.asString(QStringLiteral("code")), QStringLiteral("abc"));
    // A time of 0 and a null both mean no date. Taken literally, 0 would become a day at the start
    // of 1970.
    EXPECT_TRUE(t.records(1).asString(QStringLiteral("plan_time")).isEmpty());
    EXPECT_TRUE(t.records(1).asString(QStringLiteral("real_time")).isEmpty());
}

// Mixes rows with and without an id in one reply. The given ids must survive, and the others need
// keys that are not zero and clash neither with these nor with later rows.
TEST_F(IntegrationPullTest, RowsKeepTheirOwnIdsAndRowsWithoutOneGetAFreshKey)
{
    const QVTTable t = zyv("virtual_disclosure_integration");
    // Kept to compare with the source in place after the merge.
    const QVTQueryIDValueEvent source = t.tableSchema().onQueryIDValue();
    // Without this check two null sources would compare equal at the end and prove nothing.
    ASSERT_FALSE(source.isNull());
    // Each row has a target of its own, by which it is found again below whatever key it was
    // given.
    QJsonValue d = data(R"([{"id":"41","targetId":"1"},{"targetId":"2"},{"id":"42","targetId":"3"},{"targetId":"4"}])");
    MergeDisclosureIntegration merger;
    ASSERT_TRUE(merger.run(d));
    ASSERT_EQ(t.recordCount(), 4);
    QMap<QString, quint64> keys;
    for (int i = 0; i < t.recordCount(); ++i)
        keys.insert(t.records(i).asString(QStringLiteral("target_id")), t.records(i).id64());
    EXPECT_EQ(keys.value(QStringLiteral("1")), 41u);
    EXPECT_EQ(keys.value(QStringLiteral("3")), 42u);
    // Iterating a QMap yields its values, so this is the set of keys. A key used twice would leave
    // fewer than 4 entries.
    const QSet<quint64> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), 4);
    EXPECT_FALSE(distinct.contains(0u));
    // The table's own key source answers again after the pull.
    EXPECT_TRUE(t.tableSchema().onQueryIDValue() == source);
    // A row made after the pull draws on the restored source, which must not hand out a key the
    // merged rows already hold.
    const quint64 later = t.newRecord().id64();
    EXPECT_FALSE(distinct.contains(later));
}

// Runs one merger per case on a fixed reply and compares the rows it leaves. The folding cases
// show the rule to keep: joined lists stay in step, so a record without a value still leaves its
// empty place.
TEST_F(IntegrationPullTest, EachMergerTurnsItsReplyIntoRows)
{
    struct Case
    {
        const char *name;
        // One signature for mergers of different types; the reply is passed as a changeable
        // reference because run takes it so.
        std::function<bool(QJsonValue &)> run;
        const char *reply;
        // Not necessarily the merger's main table: the points case runs the quality merger but
        // reads model_point.
        QString table;
        QStringList fields;
        // Expected text in the form made by rows(), in table order.
        QStringList rows;
    };
    // Takes a function that makes the merger instead of the merger itself. Every run thus starts
    // with a new one, and the stored lambda can be copied, as std::function demands, whether or
    // not the merger can.
    auto with = [](auto make) {
        return [make](QJsonValue &d) {
            auto merger = make();
            return merger.run(d);
        };
    };
    // In the folding case the three records with id 7 become one row. Their elements join to
    // "A;B;C" and their floors to "1;2;", the last place being empty as the third has no floor.
    // The files are those of the first record alone, names parted by "?" and ids by ";", so z.doc
    // does not appear. Forms are grouped by target: 1 and 2 share 50 and end up under id 1.
    const QList<Case> cases{
        {"quality type set by the list, points after",
         with([] { return MergeQualitySafetyList(1); }),
         R"({"pageNum":1,"pages":1,"list":[{"id":"1","type":5,"status":"2","modelPointList":[{"id":"9","pointX":2.5,"floorId":"F"}]},
                                         {"id":"2","type":5}]})",
         "quality_safety", {"type", "status"}, {"1|1|2", "2|1|"}},
        {"the points of the inspections", with([] { return MergeQualitySafetyList(0); }),
         R"({"list":[{"id":"1","modelPointList":[{"id":"9","pointX":2.5,"floorId":"F"}]},{"id":"2"}]})", "model_point",
         {"point_x", "floor_id"}, {"9|2.5|F"}},
        {"comments folded by id", with([] { return MergeZYVIntegrationMark(); }),
         R"({"currentPage":1,"records":[
             {"id":"7","description":"d","attachments":[{"fileName":"x.doc","fileId":"11"},{"fileName":"y.doc","fileId":"12"}],"edoMeta":{"edoId":"A","floorId":"1"}},
             {"id":"7","attachments":[{"fileName":"z.doc","fileId":"13"}],"edoMeta":{"edoId":"B","floorId":"2"}},
             {"id":"7","edoMeta":{"edoId":"C"}},
             {"id":"8","description":"plain","edoMeta":{"edoId":"D"}}]})",
         "virtual_zyv_integration_mark", {"edo_id", "floor_id", "file_name", "file_id"},
         {"7|A;B;C|1;2;|x.doc?y.doc|11;12", "8|D|||"}},
        {"no comments", with([] { return MergeZYVIntegrationMark(); }), R"({"records":[]})",
         "virtual_zyv_integration_mark", {}, {}},
        {"forms grouped by their target", with([] { return MergeZYVIntegrate(); }),
         R"([{"id":"1","targetId":"50","edoName":"X","edoId":"x"},{"id":"2","targetId":"50","edoName":"Y"},
             {"id":"3","targetId":"51","edoName":"Z","edoId":"z"}])",
         "virtual_zyv_integrate", {"target_id", "edo_name", "edo_id"}, {"1|50|X;Y|x;", "3|51|Z|z"}},
        {"drawing problems from their records", with([] { return MergeBlueprintProblem(); }),
         R"({"totalPage":1,"records":[{"id":"4","description":"crack","status":2}]})", "blueprint_problem",
         {"description", "status"}, {"4|crack|2"}},
        {"a field named ID is no id", with([] { return MergeZYVViewTable(QStringLiteral("scheme_level")); }),
         R"([{"id":"5","name":"high","ID":"99"}])", "scheme_level", {"name"}, {"5|high"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All tables are cleared, not just the one read, since a merger may fill a second one and
        // cases share tables.
        for (const QString &name : SyncZyvViewServer::tableNames())
            zyv(name).clear();
        QJsonValue d = data(c.reply);
        ASSERT_TRUE(c.run(d));
        EXPECT_EQ(rows(c.table, c.fields), c.rows);
    }
}

// Schemes go first, because the attachments look for rows that already exist and make none
// themselves.
TEST_F(IntegrationPullTest, SchemeAttachmentsJoinTheirSchemeRows)
{
    // Scheme 42 brings a file name of its own, to show that the attachments replace it.
    QJsonValue schemes = data(R"([{"id":"42","name":"s","fileName":"own"},{"id":"43","name":"t"}])");
    MergeSchemeManage list;
    ASSERT_TRUE(list.run(schemes));
    // Two files for 42, none for 43, and one for 99, which no scheme has.
    QJsonValue attaches = data(R"([{"parentId":"42","fileName":"x.doc","fileId":"11"},
                                  {"parentId":"42","fileName":"y.doc","fileId":"12"},
                                  {"parentId":"99","fileName":"lost.doc","fileId":"13"}])");
    MergeSchemeManageAttaches files;
    ASSERT_TRUE(files.run(attaches));
    // Names are joined by "?" and ids by ";". Scheme 43 keeps empty fields, and the file of 99 is
    // dropped without failing the run.
    EXPECT_EQ(rows("virtual_scheme_integration", {"file_name", "file_id"}), (QStringList{"42|x.doc?y.doc|11;12", "43||"}));
}

// Element ids are stored joined in one field, so a plain text search would find too much: "12" is
// also part of "3;123".
TEST_F(IntegrationPullTest, TheRowsOfOneElementAreFoundByWholeIds)
{
    // Grouping by target gives three rows with the element ids "3;123", "12" and "A;B".
    QJsonValue d = data(R"([{"id":"1","targetId":"1","edoId":"3"},{"id":"2","targetId":"1","edoId":"123"},
                           {"id":"3","targetId":"3","edoId":"12"},{"id":"4","targetId":"4","edoId":"A"},
                           {"id":"5","targetId":"4","edoId":"B"}])");
    MergeZYVIntegrate merger;
    ASSERT_TRUE(merger.run(d));
    // Returns the joined element ids of the rows found, which tells the three rows apart.
    auto ids = [&](const QString &edo) {
        QStringList found;
        const QVTRecordList list = rowsOfElement(zyv("virtual_zyv_integrate"), edo);
        for (int i = 0; i < list.count(); ++i)
            found << list.items(i).asString(QStringLiteral("edo_id"));
        return found;
    };
    EXPECT_EQ(ids(QStringLiteral("12")), QStringList{"12"});
    EXPECT_EQ(ids(QStringLiteral("123")), QStringList{"3;123"});
    EXPECT_EQ(ids(QStringLiteral("A")), QStringList{"A;B"});
    // "1" begins both "12" and "123" but is no whole id in any row.
    EXPECT_TRUE(ids(QStringLiteral("1")).isEmpty());
}

} // namespace

// Epoch times read in the local zone, where it changes too: across both
// summer-time changes of a zone that changes at a quarter past the hour,
// before 1970, and in any order.
TEST(IntegrationDates, EpochTimesReadInTheLocalZoneAcrossItsChanges)
{
    // The zone is set for the process before any date is read here; tzset makes the C library take
    // up the new value.
    qputenv("TZ", "Australia/Eucla");
    tzset();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // If the system does not know this zone, the test stops here, as another zone would not
    // exercise the changes below.
    ASSERT_EQ(zone.id(), QByteArray("Australia/Eucla"));
    // In local time this is 02:00 on 3 December, at 8:45 ahead of UTC; the clocks then go on to
    // 9:45 ahead. The winter change below is 03:00 on 25 March by the summer clock.
    const qint64 summer = QDateTime(QDate(2006, 12, 2), QTime(17, 15), Qt::UTC).toMSecsSinceEpoch();
    const qint64 winter = QDateTime(QDate(2007, 3, 24), QTime(17, 15), Qt::UTC).toMSecsSinceEpoch();
    // Makes sure the zone data holds the change at exactly this millisecond.
    ASSERT_NE(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(summer - 1, Qt::UTC)),
              zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(summer, Qt::UTC)));
    const qint64 minute = 60000;
    QList<qint64> times;
    // The steps lie on both sides of each change and of the full UTC hour 15 minutes before it.
    // The offset changes inside that hour, so one offset kept for the whole UTC hour would be
    // wrong for part of it.
    for (const qint64 change : {summer, winter})
        for (const qint64 step : {-16 * minute, -15 * minute, qint64(-1), qint64(0), qint64(1), 14 * minute, 90 * minute})
            times.append(change + step);
    // Negative times with odd milliseconds show rounding in the wrong direction. Zero is left out
    // here because it stands for no date.
    times << -1 << 1 << -86400000 << QDateTime(QDate(1950, 7, 1), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch()
          << summer - 1 << winter + 1 << summer - 1; // back and forth
    for (const qint64 ms : times) {
        // Qt's own conversion with the zone named outright is the reference.
        const double expected = dateTimeToDouble(QDateTime::fromMSecsSinceEpoch(ms, zone));
        // Compared exactly and not within a tolerance. Passing the time as a double loses nothing,
        // as these values are far below 2 to the power of 53.
        EXPECT_EQ(MergeZYVViewTable::convertDateTime(QVariant(double(ms))).toDouble(), expected) << ms;
        EXPECT_EQ(MergeZYVViewTable::convertDateTime(QVariant(QString::number(ms))).toDouble(), expected) << ms;
    }
    // An invalid value, and not a date in 1970, is the result for zero.
    EXPECT_FALSE(MergeZYVViewTable::convertDateTime(QVariant(0.0)).isValid());
}
