// Project records file and cloud project list.
#include "CoutCapture.h"
#include "SilentRoute.h"
#include "ProjectsHandler.h"
#include "TempDir.h"

#include "Global.h"
#include "HttpRequest.h"
#include "ZYVException.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>

#include <csignal>
#include <sys/resource.h>

using Kernova::ProjectData;

namespace {

// These tests run a ProjectsHandler against a temporary data folder and, for the cloud list, a
// loopback server. The Records fixture fills the shared Global with a user, a tenant and a data
// folder, and the handler takes its paths, filters and addresses from there. Record tests check
// both what the handler returns and the raw JSON on disk, because the two may differ. CloudList
// builds on that fixture, adds the server and sets canned replies before each load. Both fixtures
// undo their process-wide settings in TearDown.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    // If the file can't be opened, readAll() gives an empty array, so a test that compares two
    // reads first asserts that the earlier one isn't empty.
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Fills every stored field with a non-default value, so that a field lost on the way to the file
// or back shows up as a difference. IsWebProject keeps its default.
ProjectData project(quint64 id, const QString &tenant, const QString &name = QStringLiteral("P"))
{
    ProjectData data;
    data.ProjID = id;
    data.UserID = QStringLiteral("u1");
    data.TenantID = tenant;
    data.ProjName = name;
    data.Location = QStringLiteral("重庆");
    data.WorkspaceID = QStringLiteral("ws");
    data.ConstructType = QStringLiteral("住宅");
    data.ConstructPurpose = QStringLiteral("新建");
    data.ThumbnailFilePath = QStringLiteral("/covers/a.png");
    data.yeskarOrgId = 77;
    return data;
}

// The handler is a member and so is constructed before SetUp() fills Global. The tests rely on it
// reading the user, tenant and data folder when a method is called, not at construction.
class Records : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global *global = Singleton<Global>::instance();
        // The trailing slash is part of the value: expected paths are this text followed directly
        // by the file name.
        global->dataDir = dir.path() + QStringLiteral("/Data/");
        global->userID = QStringLiteral("u1");
        global->tenantID = QStringLiteral("t1");
    }
    // Drops the shared Global so that one test's user, folder or token doesn't reach the next.
    void TearDown() override { Singleton<Global>::destory(); }

    QString recordsPath() const { return dir.path() + QStringLiteral("/Data/ProjRecords.json"); }
    void writeRecords(const QByteArray &json) { dir.write(QStringLiteral("Data/ProjRecords.json"), json); }
    // Parses the file afresh on each call, bypassing the handler. A missing or broken file gives
    // an empty array.
    QJsonArray recordList() const
    {
        return QJsonDocument::fromJson(readFile(recordsPath())).object().value(QStringLiteral("RecordList")).toArray();
    }

    testsupport::TempDir dir;
    ProjectsHandler handler;
};

TEST_F(Records, MissingFileIsCreatedEmpty)
{
    EXPECT_EQ(handler.RecordsFilePath(), recordsPath());
    // SetUp() only names the Data folder, so reading must cope with its absence as well as the
    // file's.
    handler.ReadRecords();
    EXPECT_TRUE(QFile::exists(recordsPath()));
    EXPECT_TRUE(handler.GetUserRecords().isEmpty());
}

TEST_F(Records, EmptyFileHasNoRecords)
{
    // Zero bytes are not valid JSON either, yet they count as no records and raise nothing, unlike
    // the broken text in the next test.
    writeRecords("");
    handler.ReadRecords();
    EXPECT_TRUE(handler.GetUserRecords().isEmpty());
}

TEST_F(Records, UnreadableFileRaisesOpenFailure)
{
    struct Case
    {
        const char *what;
        std::function<void()> prepare;
    };
    // The order matters: the second case starts from the file that the first one wrote.
    const QList<Case> cases = {
        {"not JSON", [&] { writeRecords("{ this is not json"); }},
        {"a folder in the way", [&] {
             // A folder can't be made where a file of that name exists, so the file goes first.
             QFile::remove(recordsPath());
             QDir().mkpath(recordsPath());
         }},
    };
    for (const Case &c : cases) {
        c.prepare();
        try {
            handler.ReadRecords();
            // Reached only when nothing was thrown; without it a silent success would pass.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const ZYVException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("打开文件失败")) << c.what;
            EXPECT_EQ(e.code(), 0);
        }
        EXPECT_TRUE(handler.GetUserRecords().isEmpty()) << c.what;
    }
}

TEST_F(Records, RoundTripKeepsEveryFieldAndWritesIdsAsDecimalText)
{
    // This is 2^64 - 1, the largest quint64. A JSON number kept as a double is exact only up to
    // 2^53, so the id survives only as text.
    ProjectData big = project(18446744073709551615ull, QStringLiteral("t1"), QStringLiteral("大厦"));
    big.yeskarOrgId = 18446744073709551615ull;
    big.IsWebProject = true; // never stored
    handler.AddRecord(big);
    handler.AddRecord(project(3, QStringLiteral("t1")));

    const QJsonArray users = recordList();
    ASSERT_EQ(users.size(), 1);
    const QJsonArray list = users.at(0).toObject().value(QStringLiteral("ProjectList")).toArray();
    ASSERT_EQ(list.size(), 2);
    // The large id was added first, yet 3 comes first in the file: records are written in order of
    // id, not of insertion.
    EXPECT_EQ(list.at(0).toObject().value(QStringLiteral("ProjID")), QJsonValue(QStringLiteral("3")));
    const QJsonObject second = list.at(1).toObject();
    EXPECT_EQ(second.value(QStringLiteral("ProjID")), QJsonValue(QStringLiteral("18446744073709551615")));
    EXPECT_EQ(second.value(QStringLiteral("yeskarOrgId")), QJsonValue(QStringLiteral("18446744073709551615")));
    // Ten keys are the ten stored fields; IsWebProject would be the eleventh.
    EXPECT_EQ(second.keys().size(), 10);
    EXPECT_FALSE(second.contains(QStringLiteral("IsWebProject")));
    EXPECT_TRUE(readFile(recordsPath()).contains("\n    \"RecordList\""));

    // A second handler starts without the records in memory, so what it returns must come from the
    // file.
    ProjectsHandler reader;
    reader.ReadRecords();
    const auto records = reader.GetUserRecords();
    ASSERT_EQ(records.size(), 2);
    const ProjectData back = records.value(18446744073709551615ull);
    EXPECT_EQ(back.ProjID, big.ProjID);
    EXPECT_EQ(back.yeskarOrgId, big.yeskarOrgId);
    EXPECT_EQ(back.UserID, big.UserID);
    EXPECT_EQ(back.TenantID, big.TenantID);
    EXPECT_EQ(back.ProjName, big.ProjName);
    EXPECT_EQ(back.Location, big.Location);
    EXPECT_EQ(back.WorkspaceID, big.WorkspaceID);
    EXPECT_EQ(back.ConstructType, big.ConstructType);
    EXPECT_EQ(back.ConstructPurpose, big.ConstructPurpose);
    EXPECT_EQ(back.ThumbnailFilePath, big.ThumbnailFilePath);
    EXPECT_FALSE(back.IsWebProject);
}

TEST_F(Records, IdsReadFromNumbersStringsOrNothing)
{
    // The ids read as 12, 56, 0 for -5, and 0 for the entry that isn't an object. Text that isn't
    // a number, such as "x", also becomes 0. Both zero ids share one key, so the later entry
    // replaces the earlier.
    writeRecords(R"({"RecordList":[{"UserID":"u1","ProjectList":[
        {"ProjID":12,"TenantID":"t1","yeskarOrgId":34},
        {"ProjID":"56","TenantID":"t1","yeskarOrgId":"x"},
        {"ProjID":-5,"TenantID":"t1"},
        "not an object"]}]})");
    handler.ReadRecords();
    const auto records = handler.GetUserRecords();
    EXPECT_EQ(records.keys(), (QList<quint64>{12, 56})); // id 0 entries have no tenant
    EXPECT_EQ(records.value(12).yeskarOrgId, 34u);
    EXPECT_EQ(records.value(56).yeskarOrgId, 0u);

    handler.AddRecord(project(99, QStringLiteral("t1")));
    const QJsonArray list = recordList().at(0).toObject().value(QStringLiteral("ProjectList")).toArray();
    ASSERT_EQ(list.size(), 4); // 0 (the negative id, then the non-object), 12, 56, 99
    EXPECT_EQ(list.at(0).toObject().value(QStringLiteral("ProjID")), QJsonValue(QStringLiteral("0")));
    // The entry for -5 had tenant t1, so an empty tenant shows that the non-object entry took its
    // place.
    EXPECT_TRUE(list.at(0).toObject().value(QStringLiteral("TenantID")).toString().isEmpty());
    EXPECT_EQ(list.at(1).toObject().value(QStringLiteral("ProjID")), QJsonValue(QStringLiteral("12")));
    EXPECT_EQ(list.at(1).toObject().value(QStringLiteral("yeskarOrgId")), QJsonValue(QStringLiteral("34")));
}

TEST_F(Records, LaterUserRecordReplacesAnEarlierOne)
{
    writeRecords(R"({"RecordList":[
        {"UserID":"u1","ProjectList":[{"ProjID":"1","TenantID":"t1"}]},
        {"UserID":"u1","ProjectList":[{"ProjID":"2","TenantID":"t1"}]}]})");
    handler.ReadRecords();
    // The second list replaces the first instead of being merged with it, so project 1 is gone.
    EXPECT_EQ(handler.GetUserRecords().keys(), (QList<quint64>{2}));
    handler.WriteRecords();
    EXPECT_EQ(recordList().size(), 1);
}

TEST_F(Records, UserWithoutRecordsGetsAnEmptyEntryOnTheNextWrite)
{
    writeRecords(R"({"RecordList":[{"UserID":"other","ProjectList":[{"ProjID":"1","TenantID":"t1"}]}]})");
    handler.ReadRecords();
    EXPECT_TRUE(handler.GetUserRecords().isEmpty());
    // The user is added beside the existing one: writing must keep the records of people who
    // aren't logged in.
    handler.WriteRecords();
    const QJsonArray users = recordList();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users.at(1).toObject().value(QStringLiteral("UserID")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(users.at(1).toObject().value(QStringLiteral("ProjectList")).toArray().size(), 0);
}

TEST_F(Records, OtherTenantsStayInTheFileButAreNotReturned)
{
    handler.AddRecord(project(1, QStringLiteral("t1")));
    handler.AddRecord(project(2, QStringLiteral("t2")));
    // The tenant filter applies when records are returned, not when they are stored, so the file
    // keeps both projects.
    EXPECT_EQ(handler.GetUserRecords().keys(), (QList<quint64>{1}));
    EXPECT_EQ(recordList().at(0).toObject().value(QStringLiteral("ProjectList")).toArray().size(), 2);
}

TEST_F(Records, AddReplacesWholeRecordAndIsKeyedByTheContextUser)
{
    handler.AddRecord(project(1, QStringLiteral("t1"), QStringLiteral("old")));
    // Only four fields are set. The empty Location afterwards shows that the old record isn't
    // merged into the new one.
    ProjectData replacement;
    replacement.ProjID = 1;
    // The record's own UserID doesn't decide where it is filed; the user in Global does, so there
    // is still one user entry, u1.
    replacement.UserID = QStringLiteral("someone else");
    replacement.TenantID = QStringLiteral("t1");
    replacement.ProjName = QStringLiteral("new");
    handler.AddRecord(replacement);
    const ProjectData stored = handler.GetUserRecords().value(1);
    EXPECT_EQ(stored.ProjName, QStringLiteral("new"));
    EXPECT_TRUE(stored.Location.isEmpty());
    const QJsonArray users = recordList();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.at(0).toObject().value(QStringLiteral("UserID")).toString(), QStringLiteral("u1"));
}

TEST_F(Records, DeleteRemovesOnlyAKnownRecord)
{
    handler.AddRecord(project(1, QStringLiteral("t1")));
    handler.AddRecord(project(2, QStringLiteral("t1")));
    handler.DeleteRecord(1);
    EXPECT_EQ(handler.GetUserRecords().keys(), (QList<quint64>{2}));

    // Marks the file behind the handler's back. Any write would replace this text, so finding it
    // intact proves that none took place.
    writeRecords("untouched");
    handler.DeleteRecord(12345); // unknown: nothing is written
    EXPECT_EQ(readFile(recordsPath()), QByteArray("untouched"));
}

TEST_F(Records, FailedWriteKeepsTheOldFileAndTheChangeInMemory)
{
    handler.AddRecord(project(1, QStringLiteral("t1")));
    const QByteArray before = readFile(recordsPath());
    ASSERT_FALSE(before.isEmpty());

    // Let no file grow beyond a few bytes, so the new content cannot be
    // written out.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. Ignoring it
    // first turns the overrun into an ordinary write error.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the old limits keeps the hard limit, so the soft one can be raised again afterwards
    // without privileges.
    struct rlimit tiny = old;
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    bool threw = false;
    try {
        // The name alone is 200 characters, well over the 64 bytes allowed, so the write must fail
        // whatever else the file holds.
        handler.AddRecord(project(2, QStringLiteral("t1"), QString(200, QLatin1Char('x'))));
    } catch (const ZYVException &e) {
        threw = e.message() == QStringLiteral("打开文件失败");
    }
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves write output. The signal handler comes back only after that.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(readFile(recordsPath()), before);
    // Project 2 stays in memory although it never reached the file.
    EXPECT_EQ(handler.GetUserRecords().keys(), (QList<quint64>{1, 2}));
    // A single entry also shows that no partly written temporary file remains.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/Data")).entryList(QDir::Files), QStringList{"ProjRecords.json"});
}

TEST_F(Records, OwnFileNameAndEmptyDataFolder)
{
    handler.SetJsonFileName(QStringLiteral("Other.json"));
    EXPECT_EQ(handler.JsonFileName(), QStringLiteral("Other.json"));
    EXPECT_EQ(handler.RecordsFilePath(), dir.path() + QStringLiteral("/Data/Other.json"));
    // An empty name brings back the default one.
    handler.SetJsonFileName(QString());
    EXPECT_EQ(handler.JsonFileName(), QStringLiteral("ProjRecords.json"));
    Singleton<Global>::instance()->dataDir.clear();
    // With no data folder the path is the bare name, without a leading slash that would point at
    // the root.
    EXPECT_EQ(handler.RecordsFilePath(), QStringLiteral("ProjRecords.json"));
}

TEST_F(Records, ClearCacheEmptiesTheRecords)
{
    handler.AddRecord(project(1, QStringLiteral("t1")));
    // Clears memory only; the read below gets the record back from the file.
    handler.ClearCache();
    EXPECT_TRUE(handler.GetUserRecords().isEmpty());
    handler.ReadRecords();
    EXPECT_EQ(handler.GetUserRecords().size(), 1);
}

// --- cloud list ---------------------------------------------------------

class CloudList : public Records
{
protected:
    void SetUp() override
    {
        // Goes first, since the base fixture sets the user, tenant and data folder that the
        // requests and cover paths need.
        Records::SetUp();
        Global *global = Singleton<Global>::instance();
        global->projectService = server.baseUrl();
        global->productCode = QStringLiteral("MIREL");
        global->token = QStringLiteral("Bearer ctx");
        // In milliseconds. Long enough for normal replies; silence() lowers it to about a second
        // for the rest of a test.
        HttpRequest::setTimeoutInterval(20000); // silent routes shorten it
    }
    void TearDown() override
    {
        // The interval is static and would otherwise carry over into later tests.
        HttpRequest::setTimeoutInterval(1000000);
        Records::TearDown();
    }

    // Set without a query, so the server's match on the path alone answers for any tenant or
    // product code.
    void listReply(const QByteArray &json) { server.setJson(QStringLiteral("/projects/tenant/subSystem/get"), json); }
    QString coverPath(quint64 id) const { return QStringLiteral("/projects/%1/effectPictures/cover/get").arg(id); }
    // A successful reply without a downloadUrl means that the project has no cover, which leads to
    // the default thumbnail.
    void noCover(quint64 id) { server.setJson(coverPath(id), R"({"code":0,"data":{}})"); }
    void cover(quint64 id, const QString &fileTarget)
    {
        server.setJson(coverPath(id), QJsonDocument(QJsonObject{{"code", 0},
                                                                {"data", QJsonObject{{"downloadUrl", server.baseUrl() + fileTarget.mid(1)}}}})
                                          .toJson());
    }

    LoopbackHttpServer server;
};

TEST_F(CloudList, UrlIsBuiltOnceFromTheUserContextOrTakenAsGiven)
{
    Singleton<Global>::instance()->projectService = QStringLiteral("https://ps.example/");
    // The space and the ampersand have to be escaped, to %20 and %26; a bare ampersand would end
    // the tenantId value and start another parameter.
    Singleton<Global>::instance()->tenantID = QStringLiteral("t 1&x");
    EXPECT_EQ(handler.ProjectsUrl(),
              QStringLiteral("https://ps.example/projects/tenant/subSystem/get?tenantId=t%201%26x&subSystemCode=MIREL"));
    Singleton<Global>::instance()->productCode = QStringLiteral("OTHER");
    EXPECT_THAT(handler.ProjectsUrl().toStdString(), ::testing::EndsWith("subSystemCode=MIREL")); // cached
    // A given address is used as it stands; the %1 shows that nothing is substituted into it.
    handler.SetProjectsUrl(QStringLiteral("https://elsewhere.example/list?a=%1"));
    EXPECT_EQ(handler.ProjectsUrl(), QStringLiteral("https://elsewhere.example/list?a=%1"));
    // An empty address drops the given one and the cached one, so the next call builds it again
    // and picks up OTHER.
    handler.SetProjectsUrl(QString());
    EXPECT_THAT(handler.ProjectsUrl().toStdString(), ::testing::EndsWith("subSystemCode=OTHER"));
}

TEST_F(CloudList, EntriesAreReadAndFilteredByCanSelect)
{
    // Entries 1 and 2 pass, one without canSelect and one with true. False, the number 1 and the
    // text "true" are dropped: if the key is present, only the JSON boolean true counts. Ids may
    // be numbers or text.
    listReply(R"({"code":0,"data":[
        {"id":1,"name":"一号楼","location":"重庆","workspaceId":"w1","constructType":"住宅","constructPurpose":"新建","yeskarOrgId":9},
        {"id":"2","name":"two","canSelect":true,"yeskarOrgId":"18446744073709551615"},
        {"id":3,"name":"three","canSelect":false},
        {"id":4,"name":"four","canSelect":1},
        {"id":5,"name":"five","canSelect":"true"}]})");
    for (quint64 id : {1, 2})
        noCover(id);
    const auto projects = handler.LoadWebProjects();
    EXPECT_EQ(projects.keys(), (QList<quint64>{1, 2}));
    const ProjectData first = projects.value(1);
    EXPECT_EQ(first.ProjName, QStringLiteral("一号楼"));
    EXPECT_EQ(first.Location, QStringLiteral("重庆"));
    EXPECT_EQ(first.WorkspaceID, QStringLiteral("w1"));
    EXPECT_EQ(first.ConstructType, QStringLiteral("住宅"));
    EXPECT_EQ(first.ConstructPurpose, QStringLiteral("新建"));
    EXPECT_EQ(first.yeskarOrgId, 9u);
    EXPECT_EQ(first.UserID, QStringLiteral("u1"));
    EXPECT_EQ(first.TenantID, QStringLiteral("t1"));
    EXPECT_EQ(first.ThumbnailFilePath, dir.path() + QStringLiteral("/Data/Images/defaultThumbnail.png"));
    EXPECT_FALSE(first.IsWebProject);
    EXPECT_EQ(projects.value(2).yeskarOrgId, 18446744073709551615ull);
    // The list request comes before those for the covers.
    EXPECT_EQ(server.targets().value(0), QStringLiteral("/projects/tenant/subSystem/get?tenantId=t1&subSystemCode=MIREL"));
    // The latest request by now is one for a cover, so this shows that covers are asked for with
    // the user's token too.
    EXPECT_EQ(server.lastHeader("Authorization"), QByteArray("Bearer ctx"));
}

TEST_F(CloudList, NonEmptyListIsFetchedOnceEmptyListEveryTime)
{
    // The query is needed here: count() compares whole recorded targets, unlike the routes.
    const QString list = QStringLiteral("/projects/tenant/subSystem/get?tenantId=t1&subSystemCode=MIREL");
    listReply(R"({"code":0,"data":[]})");
    EXPECT_TRUE(handler.LoadWebProjects().isEmpty());
    EXPECT_TRUE(handler.LoadWebProjects().isEmpty());
    // An empty list isn't kept, so both loads reached the server. The next pair adds one request,
    // making 3, and the load after ClearCache() makes 4.
    EXPECT_EQ(server.count(list), 2);

    listReply(R"({"code":0,"data":[{"id":8,"name":"eight"}]})");
    noCover(8);
    EXPECT_EQ(handler.LoadWebProjects().size(), 1);
    EXPECT_EQ(handler.LoadWebProjects().size(), 1);
    EXPECT_EQ(server.count(list), 3);
    handler.ClearCache();
    EXPECT_EQ(handler.LoadWebProjects().size(), 1);
    EXPECT_EQ(server.count(list), 4);
}

TEST_F(CloudList, GivenAuthorizationIsSent)
{
    // An empty list is used because it isn't cached, so the second load sends a request again.
    listReply(R"({"code":0,"data":[]})");
    handler.LoadWebProjects(QStringLiteral("Bearer enterprise"));
    EXPECT_EQ(server.lastHeader("Authorization"), QByteArray("Bearer enterprise"));
    // The authorization given before applies to that one call; without an argument the token from
    // Global is sent.
    handler.LoadWebProjects();
    EXPECT_EQ(server.lastHeader("Authorization"), QByteArray("Bearer ctx"));
}

TEST_F(CloudList, ServiceErrorsPassThroughAndLeaveTheCacheAlone)
{
    struct Case
    {
        const char *what;
        std::function<void()> prepare;
        QString message;
    };
    // The cases share one handler and server and run in this order, each changing what the
    // previous one set up.
    const QList<Case> cases = {
        {"refused", [&] { listReply(R"({"code":500,"message":"服务异常"})"); }, QStringLiteral("500: 服务异常")},
        {"no answer", [&] { silence(server, QStringLiteral("/projects/tenant/subSystem/get")); }, QStringLiteral("网络超时！")},
        {"unreachable", [&] { handler.SetProjectsUrl(LoopbackHttpServer::unreachableUrl() + QStringLiteral("list")); },
         QStringLiteral("无法连接项目服务，请检查网络后重试！")},
        {"http error", [&] {
             // The previous case pointed the handler at an address where nothing listens; the
             // empty string returns it to the test server.
             handler.SetProjectsUrl(QString());
             LoopbackHttpServer::Reply reply;
             reply.status = 502;
             reply.body = "bad gateway";
             server.setReply(QStringLiteral("/projects/tenant/subSystem/get"), reply);
         },
         QStringLiteral("无法连接项目服务，请检查网络后重试！")},
    };
    // Each pass has to send a new request, so a failed load must not leave behind a result that
    // the next call would return.
    for (const Case &c : cases) {
        c.prepare();
        try {
            handler.LoadWebProjects();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const ZYVException &e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST_F(CloudList, CoversAreFiledPerProject)
{
    listReply(R"({"code":0,"data":[{"id":1,"name":"a"},{"id":2,"name":"b"},{"id":3,"name":"c"},{"id":4,"name":"d"}]})");
    noCover(1);
    cover(2, QStringLiteral("/files/two"));
    // The length is given because the data holds a zero byte, where a plain C string would end: 4
    // letters, CR, LF, 0 and 1 make 8. The line ending and the zero also show that the bytes are
    // stored unchanged.
    server.setFile(QStringLiteral("/files/two"), QByteArray("JPEG\r\n\x00\x01", 8), "cover.jpg");
    cover(3, QStringLiteral("/files/three"));
    server.setFile(QStringLiteral("/files/three"), "other picture", "cover.jpg"); // same name as project 2's
    // No route is set for this file, so its download gets a 404.
    cover(4, QStringLiteral("/files/missing"));

    const auto projects = handler.LoadWebProjects();
    const QString data = dir.path() + QStringLiteral("/Data/");
    EXPECT_EQ(projects.value(1).ThumbnailFilePath, data + QStringLiteral("Images/defaultThumbnail.png"));
    // The project id is put in front of the served file name, so two covers called cover.jpg don't
    // overwrite each other.
    EXPECT_EQ(projects.value(2).ThumbnailFilePath, data + QStringLiteral("2_cover.jpg"));
    EXPECT_EQ(projects.value(3).ThumbnailFilePath, data + QStringLiteral("3_cover.jpg"));
    // A cover that is announced but can't be fetched leaves the path empty, which differs from the
    // default picture used when there is none.
    EXPECT_TRUE(projects.value(4).ThumbnailFilePath.isEmpty());
    EXPECT_EQ(readFile(data + QStringLiteral("2_cover.jpg")), QByteArray("JPEG\r\n\x00\x01", 8));
    EXPECT_EQ(readFile(data + QStringLiteral("3_cover.jpg")), QByteArray("other picture"));
    // No staging folders are left behind.
    EXPECT_TRUE(QDir(data).entryList({QStringLiteral("cover-*")}, QDir::Dirs).isEmpty());
}

TEST_F(CloudList, FirstCoverFailureEndsTheLoopLogsOnceAndKeepsTheList)
{
    listReply(R"({"code":0,"data":[{"id":1,"name":"a"},{"id":2,"name":"b"},{"id":3,"name":"c"},{"id":4,"name":"d"}]})");
    cover(1, QStringLiteral("/files/one"));
    server.setFile(QStringLiteral("/files/one"), "1", "one.png");
    cover(2, QStringLiteral("/files/two"));
    server.setFile(QStringLiteral("/files/two"), "2", "two.png");
    // This also shortens the client's time-out, so the wait for project 3 is brief.
    silence(server, coverPath(3));
    cover(4, QStringLiteral("/files/four"));
    server.setFile(QStringLiteral("/files/four"), "4", "four.png");

    // Has to exist before the load, since it collects what is printed during it.
    frametest::CoutCapture log;
    const auto projects = handler.LoadWebProjects();
    EXPECT_EQ(projects.size(), 4);
    const QString data = dir.path() + QStringLiteral("/Data/");
    EXPECT_EQ(projects.value(1).ThumbnailFilePath, data + QStringLiteral("1_one.png"));
    EXPECT_EQ(projects.value(2).ThumbnailFilePath, data + QStringLiteral("2_two.png"));
    // Projects 1 and 2 keep the covers already fetched. Project 3 timed out and project 4 was
    // never tried, so both show the default picture.
    EXPECT_EQ(projects.value(3).ThumbnailFilePath, data + QStringLiteral("Images/defaultThumbnail.png"));
    EXPECT_EQ(projects.value(4).ThumbnailFilePath, data + QStringLiteral("Images/defaultThumbnail.png"));
    // Proves that the loop stopped, rather than project 4 failing on its own.
    EXPECT_EQ(server.count(coverPath(4)), 0);
    EXPECT_EQ(log.lines(), 1) << log.text();
    // The expected text contains a row number, so a change to the number in the message fails this
    // check.
    EXPECT_THAT(log.text(), ::testing::HasSubstr("[ProjectsHandler row:276 "));
    EXPECT_THAT(log.text(), ::testing::HasSubstr("下载项目缩略图失败！"));
}

TEST_F(CloudList, RefusedCoverRequestAlsoEndsTheLoop)
{
    listReply(R"({"code":0,"data":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})");
    // The server does answer here, but with a non-zero code; that ends the loop just as a time-out
    // does.
    server.setJson(coverPath(1), R"({"code":403,"message":"denied"})");
    noCover(2);
    frametest::CoutCapture log;
    EXPECT_EQ(handler.LoadWebProjects().size(), 2);
    // Project 2 has a reply ready, so zero requests can only mean that it wasn't asked for. The
    // list still holds both projects.
    EXPECT_EQ(server.count(coverPath(2)), 0);
    EXPECT_EQ(log.lines(), 1);
}

TEST_F(CloudList, CoverAddressMustBeAWebAddress)
{
    listReply(R"({"code":0,"data":[{"id":1,"name":"a"}]})");
    // A file address would name something on the local disk. It isn't taken as a cover, and the
    // path stays empty, as after a failed download, while the project itself is still listed.
    server.setJson(coverPath(1), R"({"code":0,"data":{"downloadUrl":"file:///etc/passwd"}})");
    const auto projects = handler.LoadWebProjects();
    EXPECT_TRUE(projects.value(1).ThumbnailFilePath.isEmpty());
}

} // namespace
