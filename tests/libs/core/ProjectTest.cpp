/*
 * Exercises how a project is opened, updated, saved, closed and deleted, with a scripted platform
 * service in place of the real one. A test writes local files or not, queues the events the
 * service is to broadcast, and calls the project, which posts a request and waits until an answer
 * or error for it arrives. The fixture fills the singletons that this path reads, so tests must
 * not run at the same time in one process.
 */
#include "ElementType.h"
#include "Global.h"
#include "PlatformEventNexus.h"
#include "Project.h"
#include "ProjectFixture.h"
#include "TempDir.h"
#include "ZYVException.h"

#include <CentralSvcEventFactory.h>
#include <CommunicationNexus.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ScriptedPlatformService.h>
#include <UnavailablePlatformService.h>

#include <gtest/gtest.h>

using namespace kernovatest;
using ZYVPlatformSvcComm::ScriptedPlatformService;

namespace {

// Makes the opened flag readable, which the base class does not offer publicly.
class TestProject : public Project
{
public:
    TestProject() = default;
    bool opened() const { return m_bOpened; }
};

// The progress callback is a plain function pointer, so its calls are collected in a global that
// SetUp clears.
std::vector<std::pair<std::wstring, double>> g_progress;
void recordProgress(const wchar_t *step, double fraction)
{
    g_progress.emplace_back(step, fraction);
}

class ProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_progress.clear();
        Global *g = Singleton<Global>::instance();
        g->projectId = 42;
        g->projectName = "工程";
        // The closing "/" matters, because file names are appended to this folder directly.
        g->projectFilesDir = dir.file("ws/p1/Common/u/files") + "/";
        g->account = "acc";
        g->userID = "u";
        g->displayName = "张三";
        g->token = "Bearer t";
        g->tenantID = "7";
        g->productCode = "pc";
        auto service = std::make_unique<ScriptedPlatformService>();
        // The bare pointer is taken before ownership moves to the nexus. It can be used only while
        // the nexus holds this service, so not after setService has been called again.
        script = service.get();
        ZYVPlatformSvcComm::GetPlatformCommunicationNexus()->setService(std::move(service));
        PlatformEventNexus::setWaitLimit(5000);
        // The test object becomes the singleton, so code that asks Project::instance() reaches the
        // same object. It is given up through Project::destory and never deleted here.
        Project::s_pSelf = project = new TestProject;
    }
    void TearDown() override
    {
        Project::destory();
        ZYVPlatformSvcComm::GetPlatformCommunicationNexus()->setService(nullptr);
        Singleton<Global>::destory();
    }

    void writeLocalCopy(quint64 projectId)
    {
        writeProjectFiles(Singleton<Global>::instance()->projectFilesDir, buildProjectModel(projectId, "ws-9"));
    }
    // Queues a normal exchange: one progress step, the start event and then the response with its
    // delta. The id has to equal the project's 42 for the wait to end.
    void answer(const TableDeltaInfo &delta, quint64 id = 42)
    {
        script->addProgress(L"下载项目文件", 0.5);
        script->addBroadcast(new PlatformEvent(kCentralSvcFileProcStartEvent, id));
        script->addBroadcast(PlatformEvent::withDelta(kCentralSvcFileProcResponseEvent, id, delta));
    }

    testsupport::TempDir dir;
    ScriptedPlatformService *script = nullptr;
    TestProject *project = nullptr;
};

// Puts one entry, 1 with value 2, under each table name; the tests using it look at the names
// only.
TableDeltaInfo delta(std::initializer_list<const char *> tables)
{
    TableDeltaInfo d;
    for (const char *t : tables)
        d[QString::fromUtf8(t)].insert(1, 2);
    return d;
}

TEST_F(ProjectTest, CompleteLocalCopyOpensWithoutUpdate)
{
    writeLocalCopy(42);
    EXPECT_TRUE(project->open(recordProgress));
    // A copy that knows its project id is opened as it is, without asking the service.
    EXPECT_EQ(script->postedCount(), 0);
    EXPECT_EQ(project->workspaceId(), QString("ws-9"));
    EXPECT_EQ(project->getQVTTable("element_type").recordCount(), 4);
    XSQLite::XSqlTable edo = project->getSQLTable("edo");
    edo.Open("floor_id", "id = ?", "", {qint64(2)});
    EXPECT_EQ(edo.GetRecord(0).GetValue("floor_id").AsInteger(), 8);
}

TEST_F(ProjectTest, CopyWithoutProjectIdIsUpdatedAndKeepsTheDelta)
{
    // The files exist but hold no project record, so open() has to ask for an update.
    writeLocalCopy(0);
    CentralServiceFileProcessParam seen;
    bool switchOn = false;
    // Runs when the request is posted, which is before the broadcasts are handled, so it sees the
    // project in the middle of its update.
    script->onPost = [&](IZYVPlatformEvent *e) {
        auto *request = static_cast<ICentralServiceFileProcessEvent *>(e);
        seen = request->Param();
        switchOn = request->Switch();
        // The database is not held while the service replaces the files.
        EXPECT_FALSE(project->GetDatabaseManager());
    };
    answer(delta({"segment", "floor"}));
    EXPECT_TRUE(project->open(recordProgress));
    EXPECT_EQ(script->postedCount(), 1);
    EXPECT_TRUE(project->opened());
    // Local files were there before the update, so the delta is kept. "segment" is one of the
    // tables that call for a model reset.
    EXPECT_EQ(project->getChangedDelta().size(), 2);
    EXPECT_TRUE(project->needResetModel());
    ASSERT_EQ(g_progress.size(), 1u);
    EXPECT_EQ(g_progress[0].first, std::wstring(L"下载项目文件"));
    EXPECT_DOUBLE_EQ(g_progress[0].second, 0.5);

    EXPECT_EQ(seen.projectId, 42u);
    EXPECT_EQ(seen.projectName, std::wstring(L"工程"));
    EXPECT_EQ(QString::fromStdWString(seen.filesDir), Singleton<Global>::instance()->projectFilesDir);
    EXPECT_EQ(seen.account, std::wstring(L"acc"));
    EXPECT_TRUE(seen.reserved.empty());
    EXPECT_EQ(seen.userId, std::wstring(L"u"));
    EXPECT_EQ(seen.displayName, std::wstring(L"张三"));
    EXPECT_EQ(seen.token, std::wstring(L"Bearer t"));
    EXPECT_EQ(seen.tenantId, std::wstring(L"7"));
    EXPECT_EQ(seen.productCode, std::wstring(L"pc"));
    EXPECT_TRUE(switchOn);
}

TEST_F(ProjectTest, FirstFetchEmptiesTheDeltaAndIgnoresOtherProjects)
{
    // The files appear only while the request is handled, as in a first fetch. The delta is then
    // dropped, because there was no earlier local copy it could describe changes to.
    script->onPost = [&](IZYVPlatformEvent *) { writeLocalCopy(42); };
    answer(delta({"segment"}), 41); // another project's answer: the wait goes on
    answer(delta({"site"}));
    EXPECT_TRUE(project->open(nullptr));
    EXPECT_TRUE(project->getChangedDelta().isEmpty());
    EXPECT_FALSE(project->needResetModel());
}

TEST_F(ProjectTest, ExistingDeltaEntriesAreKept)
{
    writeLocalCopy(42);
    ASSERT_TRUE(project->open(nullptr));
    TableDeltaInfo answerDelta;
    answerDelta["segment"].insert(5, 6);
    answerDelta["material"].insert(7, 8);
    // Adds an entry after the update has begun and before the answer is merged. Merging goes by
    // table: "segment" keeps its entry 1 and does not receive 5, while "material" was absent and
    // is taken over.
    script->onPost = [&](IZYVPlatformEvent *) { project->getChangedDelta()["segment"].insert(1, 1); };
    answer(answerDelta);
    EXPECT_TRUE(project->updateProject(nullptr));
    EXPECT_EQ(project->getChangedDelta().value("segment").keys(), QList<quint64>({1}));
    EXPECT_EQ(project->getChangedDelta().value("material").value(7), 8u);
}

TEST_F(ProjectTest, PlatformErrorIsReportedAndFilesStillOpen)
{
    writeLocalCopy(42);
    script->addBroadcast(PlatformEvent::withText(kZYVPlatformErrorEvent, 42, L"服务器错误"));
    // An update can fail and still leave the project usable: the result is false and the text is
    // kept, but the old files are open again.
    EXPECT_FALSE(project->updateProject(nullptr));
    EXPECT_EQ(project->GetErrorMsg(), QString("服务器错误"));
    EXPECT_TRUE(project->GetDatabaseManager());
    // The next update starts clean.
    answer(TableDeltaInfo());
    EXPECT_TRUE(project->updateProject(nullptr));
    EXPECT_TRUE(project->GetErrorMsg().isEmpty());
}

TEST_F(ProjectTest, FailedUpdateWithoutFilesThrowsOpenFailure)
{
    script->addBroadcast(PlatformEvent::withText(kZYVPlatformErrorEvent, 42, L"x"));
    try {
        project->open(nullptr);
        FAIL() << "no exception";
    } catch (const ZYVException &e) {
        // The caller gets the general text for a failed opening, not the "x" sent by the service.
        EXPECT_EQ(e.message(), QString("打开项目失败！"));
        EXPECT_EQ(e.code(), 0);
    }
}

TEST_F(ProjectTest, SilentOrMissingPlatformServiceEndsTheWaitWithAnError)
{
    writeLocalCopy(42);
    // Shortens the wait from 5000 ms, since this update can end only by running out of time.
    PlatformEventNexus::setWaitLimit(200);
    EXPECT_FALSE(project->updateProject(nullptr)); // nothing scripted: no answer
    EXPECT_FALSE(project->GetErrorMsg().isEmpty());

    // Without a service the error is the fixed text for a missing one.
    ZYVPlatformSvcComm::GetPlatformCommunicationNexus()->setService(nullptr);
    EXPECT_FALSE(project->updateProject(nullptr));
    EXPECT_EQ(project->GetErrorMsg(), QString::fromWCharArray(ZYVPlatformSvcComm::kPlatformServiceUnavailable));
}

TEST_F(ProjectTest, TablesNeedBothProjectFiles)
{
    writeLocalCopy(42);
    // With the database file gone the model file is not enough either: both kinds of table throw,
    // and save() returns false.
    QFile::remove(Singleton<Global>::instance()->projectFilesDir + "PXMProjectTemplate.db");
    EXPECT_THROW(project->getQVTTable("project"), ZYVException);
    EXPECT_THROW(project->getSQLTable("edo"), ZYVException);
    EXPECT_FALSE(project->save());
}

TEST_F(ProjectTest, CloseAndDestory)
{
    writeLocalCopy(42);
    ASSERT_TRUE(project->open(nullptr));
    // The index operator inserts an empty entry, so close() has something to clear.
    project->getChangedDelta()["site"];
    EXPECT_TRUE(project->close());
    // Closing and destroying may both be repeated. TearDown relies on this, as it calls destory
    // once more.
    EXPECT_TRUE(project->close());
    EXPECT_FALSE(project->GetDatabaseManager());
    EXPECT_TRUE(project->getChangedDelta().isEmpty());
    Project::destory();
    EXPECT_EQ(Project::instance(), nullptr);
    Project::destory();
    project = nullptr;
}

TEST_F(ProjectTest, NeedResetModelTable)
{
    struct Case
    {
        std::initializer_list<const char *> tables;
        bool reset;
    } cases[] = {{{}, false}, {{"floor", "building"}, false}, {{"floor", "segment"}, true},
                 {{"material"}, true}, {{"Segment"}, false}, {{"segment_element_type_sub_class"}, true}};
    for (const Case &c : cases) {
        project->getChangedDelta() = delta(c.tables);
        EXPECT_EQ(project->needResetModel(), c.reset);
    }
}

TEST_F(ProjectTest, ClearDeletesOnlyAProjectFolderInsideTheWorkspace)
{
    Global *g = Singleton<Global>::instance();
    const QString ws = QDir(dir.path()).absoluteFilePath("ws");
    QDir().mkpath(ws + "/p1/sub");
    QDir().mkpath(dir.file("outside"));
    // The link lies in the workspace but leads outside, so comparing the path text alone would let
    // it through.
    QFile::link(dir.file("outside"), ws + "/link");
    g->workspaceDir = ws + "/";
    struct Case
    {
        const char *label;
        QString target;
        bool deleted;
    } cases[] = {
        {"empty", "", false},
        {"relative", "ws/p1", false},
        {"the workspace itself", ws + "/", false},
        {"outside", dir.file("outside"), false},
        {"dot dot", ws + "/p1/../../outside", false},
        {"link out", ws + "/link", false},
        {"missing", ws + "/nothing", false},
        {"project", ws + "/p1/", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        g->projectDir = c.target;
        EXPECT_EQ(project->clear(), c.deleted);
    }
    EXPECT_FALSE(QFileInfo::exists(ws + "/p1"));
    EXPECT_TRUE(QFileInfo::exists(dir.file("outside")));
    EXPECT_TRUE(QFileInfo::exists(ws));
    // With no workspace set there is nothing to compare with, so even an existing folder is
    // refused.
    g->workspaceDir.clear();
    QDir().mkpath(ws + "/p2");
    g->projectDir = ws + "/p2";
    EXPECT_FALSE(project->clear());
}

TEST_F(ProjectTest, EventsSignalOnlyForAnswersAndErrors)
{
    PlatformEventNexus *nexus = PlatformEventNexus::instance();
    QStringList seen;
    // Ties the connections to this test: they end with the context, which is destroyed before the
    // list the lambdas write to.
    QObject context;
    QObject::connect(nexus, &PlatformEventNexus::SigErrorMsg, &context,
                     [&](const QString &m) { seen << "error:" + m; });
    QObject::connect(nexus, &PlatformEventNexus::SigUpdateFinish, &context,
                     [&](bool ok) { seen << (ok ? "finish:true" : "finish:false"); });
    PlatformEvent start(kCentralSvcFileProcStartEvent, 42);
    PlatformEvent other(L"SomethingElse", 42);
    std::unique_ptr<PlatformEvent, void (*)(PlatformEvent *)> foreign(
        PlatformEvent::withDelta(kCentralSvcFileProcResponseEvent, 41, delta({"site"})),
        [](PlatformEvent *e) { e->Release(); });
    std::unique_ptr<PlatformEvent, void (*)(PlatformEvent *)> error(
        PlatformEvent::withText(kZYVPlatformErrorEvent, 0, L"坏了"), [](PlatformEvent *e) { e->Release(); });
    std::unique_ptr<PlatformEvent, void (*)(PlatformEvent *)> answer(
        PlatformEvent::withDelta(kCentralSvcFileProcResponseEvent, 42, TableDeltaInfo()),
        [](PlatformEvent *e) { e->Release(); });

    nexus->SlotPlatformEvent(nullptr);
    nexus->SlotPlatformEvent(&start);
    nexus->SlotPlatformEvent(&other);
    nexus->SlotPlatformEvent(foreign.get());
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(project->getChangedDelta().isEmpty());
    nexus->SlotPlatformEvent(error.get());
    // An error gives two signals in a fixed order: the text first, then the failed finish.
    EXPECT_EQ(seen, QStringList({"error:坏了", "finish:false"}));
    seen.clear();
    nexus->SlotPlatformEvent(answer.get());
    EXPECT_EQ(seen, QStringList({"finish:true"}));
    EXPECT_TRUE(project->getChangedDelta().isEmpty());
}

TEST_F(ProjectTest, ElementTypeNamesComeFromTheProject)
{
    writeLocalCopy(42);
    ElementType *types = ElementType::instance();
    EXPECT_EQ(types->getElementTypeNamebyId(11), QString("框架柱")); // the later record wins
    EXPECT_EQ(types->getElementTypeNamebyId(12), QString("梁"));
    EXPECT_TRUE(types->getElementTypeNamebyId(10).isEmpty()); // node type 1
    EXPECT_TRUE(types->getElementTypeNamebyId(99).isEmpty());
    EXPECT_EQ(types->getSpecialNamebyId(9000000000000000001ULL), QString("结构"));
    EXPECT_TRUE(types->getSpecialNamebyId(1).isEmpty());
}

} // namespace
