// The project-mode update on the loopback cloud: its steps and failure
// exits, and two projects of one cloud project converging through commit
// and update.
#include "CloudProjectFixture.h"
#include "SyncServer.h"

#include <FileHelpers.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ProjectHooks.h>
#include <QVTField.h>
#include <QVTRecord.h>
#include <TestPaths.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <json/writer.h>

namespace {

using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

// The tables these cases synchronise: a tree, a master and its detail,
// model files and feature animations, and the project information.
const QStringList kSynced{"feature_animation", "matter_track",  "matter_track_detail",
                          "max3d_file",        "mirel_project", "node_model_catalog"};

// Starts each test with revision 0 for the tables in kSynced, an empty change log and no
// remembered deletions, so whatever a test then puts into the cloud counts as newer and whatever
// it edits is the only pending change.
class ProjectUpdateTest : public CloudProjectFixture
{
protected:
    void SetUp() override
    {
        CloudProjectFixture::SetUp();
        // The version check's box goes to the error output.
        setMessageBoxesUnattended(true);
        trackRevisions();
        // The sync engine is one instance for the whole process; an error or deleted ids left by
        // an earlier test would otherwise leak into this one.
        sync()->setLastError(nullptr);
        sync()->clearDeletedIds();
    }
    void TearDown() override
    {
        setMessageBoxesUnattended(false);
        CloudProjectFixture::TearDown();
    }
    static SyncServer *sync() { return SyncServer::instance(); }
    // The "table_revision" rows a cloud project starts with.
    void trackRevisions()
    {
        // While the log is suspended, clearing and filling the tables is not recorded. Otherwise
        // this setup would itself look like local edits waiting for a commit.
        project()->suspendChangeLog();
        QVTTable revisions = table(QStringLiteral("table_revision"));
        revisions.clear();
        quint64 id = 1;
        // The rows get the ids 1 to 6 in the order of kSynced. A table that a test expects to be
        // synchronised needs its entry in that list.
        for (const QString &name : kSynced)
            appendRow(revisions, {{"id", id++}, {"table_name", name}, {"current_revision", 0}, {"max_record_revision", 0}});
        // Emptied before logging resumes, so that edits recorded earlier go away and the clearing
        // itself is not recorded.
        table(QStringLiteral("change_log")).clear();
        project()->resumeChangeLog();
    }
    qint64 localRevision(const QString &name)
    {
        return sync()->localRevisions().value(name).currentRevision;
    }
    QString errorText() const
    {
        // Gives an empty text when no error is set, so it can be streamed into a failure message
        // without a null check.
        return sync()->lastError() ? sync()->lastError()->message() : QString();
    }
    // What the cloud holds of a row: its members without the routing ones.
    static Json::Value content(Json::Value row)
    {
        // The row is taken by value, so the cloud's own copy keeps these members. The id goes as
        // well, because cloudRows keeps it as the key of its map.
        for (const char *member : {"action", "tenantId", "orgId", "projectId", "id"})
            row.removeMember(member);
        return row;
    }
    // The rows of a table by id, as the commit would send their fields.
    QMap<quint64, QString> localRows(const QString &name)
    {
        QMap<quint64, QString> rows;
        const QVTTable t = table(name);
        Json::StreamWriterBuilder builder;
        // Without indentation each row becomes one line of text. The JSON library keeps object
        // members sorted by name, so two rows with the same members and values give the same text,
        // whatever order the fields were set in.
        builder["indentation"] = "";
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            Json::Value fields(Json::objectValue);
            for (int f = 0; f < r.fieldCount(); ++f)
                SyncServer::fieldToJson(r.field(f), fields);
            rows.insert(r.id64(), QString::fromStdString(Json::writeString(builder, fields)));
        }
        return rows;
    }
    QMap<quint64, QString> cloudRows(const QString &name)
    {
        QMap<quint64, QString> rows;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        for (const Json::Value &row : cloud.rows(0, name)) {
            // The id may be stored as text or as a number. Both are brought to text first and then
            // parsed, so "5" and 5 end up under the same key.
            const quint64 id = QString::fromStdString(row["id"].isString() ? row["id"].asString()
                                                                            : std::to_string(row["id"].asUInt64()))
                                   .toULongLong();
            rows.insert(id, QString::fromStdString(Json::writeString(builder, content(row))));
        }
        return rows;
    }
    // An unreadable file gives an empty array, so two missing files would compare as equal. The
    // convergence test therefore compares once with the hash of the bytes it wrote before it
    // compares A with B.
    static QByteArray md5(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()
                                              : QByteArray();
    }
};

// A second project of the same cloud project: the folder of the open one
// copied, then both opened in turn.
class TwoProjects : public ProjectUpdateTest
{
protected:
    void SetUp() override
    {
        ProjectUpdateTest::SetUp();
        a = project()->filePath();
        // Saved first, because the folder is copied from disk: without this, B would lack the
        // revision rows and the emptied log that the base fixture has just set up in memory.
        ASSERT_TRUE(project()->save());
        const QString folderA = QFileInfo(a).absolutePath();
        const QString folderB = workSpace() + QStringLiteral("/b");
        ASSERT_TRUE(GlobalUtils::copyDirectory(folderA, folderB, true));
        b = folderB + QLatin1Char('/') + QFileInfo(a).fileName();
        // Reopens A, so each test begins with A as the open project and reaches B through use(b).
        use(a);
    }
    // One project is open at a time, and the table helpers, the sync engine and appFile refer to
    // that one. Switching saves the open project first, so its uncommitted edits and change log
    // are there again when it is next opened.
    void use(const QString &descriptor)
    {
        if (project()->isLoaded()) {
            ASSERT_TRUE(project()->save()) << MirelProject::lastError().toStdString();
        }
        // A failing ASSERT leaves this helper but not the test that called it, so later failures
        // may be consequences of the first one reported.
        ASSERT_TRUE(MirelProject::openLocal(descriptor)) << MirelProject::lastError().toStdString();
        sync()->setLastError(nullptr);
    }
    void update()
    {
        sync()->setLastError(nullptr);
        ASSERT_TRUE(sync()->update()) << errorText().toStdString();
        // The update has to return true and also leave no error behind; either sign alone would
        // not be enough.
        ASSERT_EQ(sync()->lastError(), nullptr);
    }
    void commit()
    {
        sync()->setLastError(nullptr);
        ASSERT_TRUE(sync()->commit()) << errorText().toStdString();
    }
    QString appFile(const QString &relative) const
    {
        // projectAppDir is read at each call, so the same relative path means A's file or B's,
        // depending on the last use().
        return Singleton<Global>::instance()->projectAppDir + relative;
    }

    QString a, b;
};

// ---------------------------------------------------------------- steps

TEST_F(ProjectUpdateTest, NothingNewerRunsTheHistoryAndLeavesTheRevisions)
{
    QSignalSpy begin(sync(), &SyncServer::sigBeginUpdate);
    QSignalSpy end(sync(), &SyncServer::sigEndUpdate);
    QSignalSpy integration(sync(), &SyncServer::sigUpdateZyvViewerData);
    // The cloud's history row names its parent through nodeModelFileId 7, so this local row has to
    // exist before the update.
    committedRow("node_model_file", {{"id", 7}, {"file_id", "F7"}});
    cloud.putRow(9001, QStringLiteral("node_model_file_history"),
                 json(R"({"id":"70","nodeModelFileId":"7","fileName":"h.qemt"})"));
    ASSERT_TRUE(sync()->update()) << errorText().toStdString();
    EXPECT_EQ(begin.count(), 0);
    EXPECT_EQ(end.count(), 0);
    // Integration runs even though no table was newer, while the begin and end signals, which
    // bracket a change of the model, stay silent.
    EXPECT_EQ(integration.count(), 1);
    EXPECT_EQ(cloud.refreshes(QStringLiteral("product")), 1);
    // The history arrives without any newer table revision, so it does not depend on the revision
    // comparison. The helper lists id=value, hence 70=h.qemt for row 70.
    EXPECT_EQ(column("node_model_file_history", "file_name"), QStringList{"70=h.qemt"});
    for (const QString &name : kSynced)
        EXPECT_EQ(localRevision(name), 0) << name.toStdString();
}

TEST_F(ProjectUpdateTest, MembersAreReplacedByTheOrganisationsUsers)
{
    committedRow("project_member", {{"id", 1}, {"name", "old"}, {"user_cloud_id", "u0"}});
    // u1 comes twice on purpose: the list is taken over as sent, in its order and with its
    // duplicate, which gives three rows.
    cloud.putOrgUsers(json(R"([{"id":"u1","name":"甲"},{"id":"u2","name":"乙"},{"id":"u1","name":"甲"}])"));
    sync()->refreshProjectMembers();
    EXPECT_EQ(sync()->lastError(), nullptr);
    QStringList members;
    const QVTTable t = table("project_member");
    for (int i = 0; i < t.recordCount(); ++i)
        members << t.records(i).asString(QStringLiteral("user_cloud_id")) + QLatin1Char(':')
                       + t.records(i).asString(QStringLiteral("name"));
    EXPECT_EQ(members, (QStringList{"u1:甲", "u2:乙", "u1:甲"}));

    // A failed list leaves the table and sets the error.
    cloud.http().setJson(QStringLiteral("/mirel/users/orgs/%1/list").arg(cloud.org()), R"({"code":500,"message":"down"})");
    sync()->refreshProjectMembers();
    EXPECT_NE(sync()->lastError(), nullptr);
    // The three rows are those of the first call. The old members may be removed only once a good
    // list has arrived, or a failed request would empty the table.
    EXPECT_EQ(table("project_member").recordCount(), 3);
}

// Each failing step: the last error, the signals (the reset pair only when
// the base data changed the model) and revisions left as they were.
TEST_F(ProjectUpdateTest, EachFailingStepEndsTheUpdateWithItsError)
{
    struct Case
    {
        const char *name;
        std::function<void(CloudTestServer &)> fail;
        // Stands for base data that has already changed the model: one entry is put into the
        // project's changed delta, which is enough for the begin and end signals to be due.
        bool resetModel;
        int begins, ends;
        const char *errorPart;
    };
    const QString collab = QStringLiteral("/collab/orgs/%1/datas/").arg(cloud.org());
    // The first two cases fail in the same way and differ in the model flag, giving no signal pair
    // and one pair. The last case gives one pair with the flag off, because its failure comes
    // after the merge has changed the tables.
    const QList<Case> cases{
        {"plan refresh", [](CloudTestServer &c) { c.setFailPlanRefresh(true); }, false, 0, 0, "plan refresh failed"},
        {"plan refresh, model changed", [](CloudTestServer &c) { c.setFailPlanRefresh(true); }, true, 1, 1,
         "plan refresh failed"},
        {"revision list",
         [collab](CloudTestServer &c) { c.http().setJson(collab + "tables/revision/getfull", R"({"code":503,"message":"busy"})"); },
         true, 1, 1, ""},
        {"table download",
         [collab](CloudTestServer &c) { c.http().setJson(collab + "tables/common/downloadAsync", R"({"code":504,"message":"gone"})"); },
         true, 1, 1, ""},
        {"members",
         [](CloudTestServer &c) {
             c.http().setJson(QStringLiteral("/mirel/users/orgs/%1/list").arg(c.org()), R"({"code":500,"message":"no users"})");
         },
         true, 1, 1, ""},
        {"node-model history after the merge",
         [](CloudTestServer &c) {
             c.http().setJson(QStringLiteral("/mirel/projects/9001/nodeModelFileHistory"), R"({"code":500,"message":"no history"})");
         },
         false, 1, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a server of its own, so one case's failing replies do not stay in force
        // for the next.
        CloudTestServer server;
        server.setCredentials(Singleton<Global>::instance()->token, Singleton<Global>::instance()->tenantID);
        // The client's service bases and the global collaboration address are set separately. Both
        // have to follow to the new server, or some requests would still reach the fixture's
        // cloud.
        NetworkDataServer::setServiceBases(server.mirelBase(), server.collaborationBase());
        Singleton<Global>::instance()->collaborationService = server.collaborationBase();
        // A newer row gives the update something to download. Without it the download and merge
        // steps would have no work, and an unchanged revision would prove nothing.
        server.putRow(0, QStringLiteral("matter_track"), json(R"({"id":"5","name":"cloud"})"));
        c.fail(server);
        // The delta belongs to the project, which outlives the cases, so entries left over would
        // make a case without the flag emit signals.
        project()->getChangedDelta().clear();
        if (c.resetModel)
            project()->getChangedDelta()["segment"].insert(1, 1);
        QSignalSpy begin(sync(), &SyncServer::sigBeginUpdate);
        QSignalSpy end(sync(), &SyncServer::sigEndUpdate);
        sync()->setLastError(nullptr);
        EXPECT_FALSE(sync()->update());
        ASSERT_NE(sync()->lastError(), nullptr);
        EXPECT_TRUE(errorText().contains(QString::fromUtf8(c.errorPart))) << errorText().toStdString();
        EXPECT_EQ(begin.count(), c.begins);
        EXPECT_EQ(end.count(), c.ends);
        // This also holds for the case that fails after the merge: the revision stays at 0, so a
        // later update still sees the cloud's row as newer.
        EXPECT_EQ(localRevision(QStringLiteral("matter_track")), 0);
        project()->getChangedDelta().clear();
    }
}

TEST_F(ProjectUpdateTest, TheServersDataVersionIsComparedByNumber)
{
    struct Case
    {
        const char *local;
        QList<const char *> packets; // datas of the "mirel_project" packets
        bool merged;
    };
    // Compared as text, "1.10" would sort before "1.9"; compared part by part, 10 is greater than
    // 9. So local 1.10 accepts 1.9 from the cloud while local 1.9 refuses 1.10. A further part
    // counts as newer too: 1.9.1 is refused by 1.9.
    const QList<Case> cases{
        {"1.10", {R"({"addData":[{"id":"1","version":"1.9"}]})"}, true},
        {"1.9", {R"({"addData":[{"id":"1","version":"1.10"}]})"}, false},
        {"", {R"({"addData":[{"id":"1","version":"9.9"}]})"}, true},
        {"1.9", {R"({"updateData":[{"id":"1","version":"1.9.1"}]})"}, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n++);
        // The version is set up as a given state; if it were logged, it would be a pending edit of
        // the project row during the update.
        project()->suspendChangeLog();
        table("mirel_project").records(0).setAsString(QStringLiteral("version"), QString::fromLatin1(c.local));
        project()->resumeChangeLog();
        // The cloud sends the version row in as many packets as the case has.
        int revision = 0;
        for (const char *datas : c.packets) {
            const Json::Value rows = json(datas);
            // A kind the case does not have reads as a null value, and looping over that does
            // nothing. Rows of both kinds are stored with the same call, so the cloud decides how
            // to pack them.
            for (const char *kind : {"addData", "updateData"})
                for (const Json::Value &row : rows[kind])
                    revision = int(cloud.putRow(0, QStringLiteral("mirel_project"), row));
        }
        Q_UNUSED(revision);
        sync()->setLastError(nullptr);
        const bool merged = sync()->update();
        EXPECT_EQ(merged, c.merged) << errorText().toStdString();
        if (!c.merged) {
            ASSERT_NE(sync()->lastError(), nullptr);
            // The type separates a refusal by the version check from a failed request, which would
            // also make the update return false.
            EXPECT_EQ(sync()->lastError()->typeName(), QStringLiteral("SystemError"));
            EXPECT_TRUE(errorText().contains(QStringLiteral("服务端数据版本大于本地版本")));
        }
        // Start the next case from the cloud's state.
        trackRevisions();
    }
}

TEST_F(ProjectUpdateTest, ThePacketsOfTheVersionRowChooseTheirArray)
{
    struct Case
    {
        QList<const char *> packets;
        bool allowed;
    };
    // The local version is 2.0. One add array counts; else one update
    // array; otherwise the check is skipped.
    const QList<Case> cases{
        {{R"({"addData":[{"id":"1","version":"3.0"}]})"}, false},
        {{R"({"addData":[{"id":"1","version":"3.0"}]})", R"({"addData":[{"id":"1","version":"3.0"}]})",
          R"({"updateData":[{"id":"1","version":"1.0"}]})"},
         true},
        {{R"({"addData":[{"id":"1","version":"3.0"}]})", R"({"addData":[{"id":"1","version":"3.0"}]})",
          R"({"updateData":[{"id":"1","version":"3.0"}]})"},
         false},
        {{R"({"addData":[{"id":"1","version":"3.0"}]})", R"({"addData":[{"id":"1","version":"3.0"}]})"}, true},
        {{R"({"addData":[{"id":"1","version":""}]})"}, true},
    };
    project()->suspendChangeLog();
    table("mirel_project").records(0).setAsString(QStringLiteral("version"), QStringLiteral("2.0"));
    project()->resumeChangeLog();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n++);
        // The packets are built by hand and passed straight to versionAllowsMerge, because the
        // number of add and update arrays has to be chosen exactly.
        TablePacketMap map;
        for (const char *datas : c.packets) {
            auto packet = std::make_shared<TablePacket>();
            packet->tableName = QStringLiteral("mirel_project");
            packet->data = json("{\"type\":\"JSON\"}");
            packet->data["datas"] = json(datas);
            map[QStringLiteral("mirel_project")].append(packet);
        }
        sync()->setLastError(nullptr);
        // In the second case the two add arrays are passed over and the single update array
        // decides: 1.0 is not above 2.0, so the merge may go on. The third has 3.0 there and is
        // refused. The fourth has two add arrays and no update array, so it passes although both
        // say 3.0.
        EXPECT_EQ(sync()->versionAllowsMerge(map), c.allowed);
        // Refusal and error go together: an error must be set exactly when the merge is not
        // allowed, since update's caller learns the reason from it.
        EXPECT_EQ(sync()->lastError() != nullptr, !c.allowed);
    }
}

TEST_F(ProjectUpdateTest, ACloudDeleteTakesTheLocalEditsAlong)
{
    committedRow("matter_track", {{"id", 5}, {"name", "mine"}});
    cloud.putRow(0, QStringLiteral("matter_track"), json(R"({"id":"5","name":"cloud"})"));
    ASSERT_TRUE(sync()->update()) << errorText().toStdString();
    table("matter_track").findByID64(5).setAsString(QStringLiteral("name"), QStringLiteral("edited"));
    // Asserted first, because the empty log expected at the end means something only if the edit
    // of row 5 was pending before.
    ASSERT_EQ(logOf("matter_track"), QStringList{"2:5"});
    cloud.deleteRow(0, QStringLiteral("matter_track"), QStringLiteral("5"));
    ASSERT_TRUE(sync()->update()) << errorText().toStdString();
    // The delete wins over the uncommitted edit. Its log entry has to go along with the row, or
    // the next commit would send a change to a row that no longer exists.
    EXPECT_TRUE(table("matter_track").findByID64(5).isNull());
    EXPECT_TRUE(logOf("matter_track").isEmpty());
    EXPECT_EQ(localRevision(QStringLiteral("matter_track")), cloud.tableRevision(0, QStringLiteral("matter_track")));
}

TEST_F(ProjectUpdateTest, ACommitBetweenRevisionListAndDownloadMakesASecondPass)
{
    cloud.putRow(0, QStringLiteral("matter_track"), json(R"({"id":"1","name":"first"})"));
    int lists = 0;
    bool committed = false;
    // The hook runs before a request is answered. Row 2 is therefore stored after the revision
    // list went out and before the download is served, so the cloud is ahead of the list the
    // update works from.
    cloud.http().setBeforeEachRequest([&](const LoopbackHttpServer::Request &r) {
        if (r.path().endsWith(QLatin1String("/tables/revision/getfull")))
            ++lists;
        // The flag limits this to one commit. Without it each new pass would meet another change
        // and the number of passes would keep growing.
        if (!committed && r.path().endsWith(QLatin1String("/tables/common/downloadAsync"))) {
            committed = true;
            cloud.putRow(0, QStringLiteral("matter_track"), json(R"({"id":"2","name":"meanwhile"})"));
        }
    });
    ASSERT_TRUE(sync()->update()) << errorText().toStdString();
    // The hook refers to local variables of this test, so it must be gone before they are.
    cloud.http().setBeforeEachRequest(nullptr);
    // Two lists mean two passes: the second one notices the revision that rose during the first
    // and brings the local table level with the cloud.
    EXPECT_EQ(lists, 2);
    EXPECT_EQ(column("matter_track", "name"), (QStringList{"1=first", "2=meanwhile"}));
    EXPECT_EQ(localRevision(QStringLiteral("matter_track")), cloud.tableRevision(0, QStringLiteral("matter_track")));
}

TEST_F(ProjectUpdateTest, TheProjectsUpdateReportsTheSyncEnginesError)
{
    // Enterprise mode skips the base data; the engine's error decides.
    project()->setEnterpriseMode(true);
    // The server's data version is newer than the project's.
    cloud.setProjectVersion(9001, 999999);
    EXPECT_FALSE(project()->updateProject(nullptr));
    ASSERT_NE(sync()->lastError(), nullptr);
    // The engine's error has to reach the project's own error text as well, since that is where
    // callers of updateProject look.
    EXPECT_FALSE(MirelProject::lastError().isEmpty());
    project()->setEnterpriseMode(false);
}

TEST_F(ProjectUpdateTest, AFailedBaseDataUpdateBecomesTheSyncEnginesError)
{
    // No platform answers here, so the base data update fails first.
    project()->setEnterpriseMode(false);
    EXPECT_FALSE(project()->updateProject(nullptr));
    ASSERT_NE(sync()->lastError(), nullptr);
    EXPECT_EQ(sync()->lastError()->typeName(), QStringLiteral("NetworkError"));
    // The type stays that of the underlying failure, while its text gets this prefix. The rest
    // depends on the failed connection, so only the beginning is compared.
    EXPECT_TRUE(errorText().startsWith(QStringLiteral("基础模块数据更新失败,"))) << errorText().toStdString();
    // No product refresh was requested, which shows that the engine's own steps were not started
    // after the base data failed.
    EXPECT_EQ(cloud.refreshes(QStringLiteral("product")), 0);
}

// ---------------------------------------------------------------- end to end

class Convergence : public TwoProjects, public ::testing::WithParamInterface<int>
{
};

TEST_P(Convergence, TwoProjectsOfOneCloudProjectEndEqual)
{
    const int variant = GetParam(); // 0 inline, 1 archives, 2 a commit during the update
    if (variant == 1)
        cloud.setArchiveThreshold(0);

    // 1. A: a tree, a master and its details, a model file and a feature picture; then edits and deletes.
    const QByteArray model = QByteArray("model bytes ").repeated(300);
    // The model has 12 x 300 = 3600 bytes and the picture 13 x 40 = 520. The leading 0x89 is no
    // ASCII character, so a text conversion on the way would change the hash.
    const QByteArray picture = QByteArray("\x89PNG picture ", 13).repeated(40);
    // The files lie where the rows below point: 77/77.7z follows unique_id 77 of row 5, not its
    // id, and kf1.png is the picName in the key frame of row 60.
    QDir().mkpath(appFile(QStringLiteral("max3d_file/77")));
    QDir().mkpath(appFile(QStringLiteral("feature_animation")));
    {
        // The block closes both files at its end, so their bytes are on disk before the commit
        // reads them.
        QFile f(appFile(QStringLiteral("max3d_file/77/77.7z")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(model);
        QFile p(appFile(QStringLiteral("feature_animation/kf1.png")));
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.write(picture);
    }
    appendRow(table("node_model_catalog"), {{"id", 100}, {"name", "root"}, {"order_no", 1}});
    appendRow(table("node_model_catalog"), {{"id", 101}, {"name", "a"}, {"parent_id", 100}, {"order_no", 2}});
    appendRow(table("node_model_catalog"), {{"id", 102}, {"name", "b"}, {"parent_id", 100}, {"order_no", 3}});
    appendRow(table("matter_track"), {{"id", 1}, {"name", "R"}, {"order_no", 1}});
    appendRow(table("matter_track"), {{"id", 2}, {"name", "gone"}, {"order_no", 2}});
    appendRow(table("matter_track_detail"), {{"id", 10}, {"matter_track_id", 1}, {"name", "S"}, {"order_no", 1}});
    appendRow(table("matter_track_detail"), {{"id", 11}, {"matter_track_id", 2}, {"name", "d2"}, {"order_no", 1}});
    appendRow(table("max3d_file"), {{"id", 5}, {"unique_id", 77}, {"name", "box"}, {"file_name", "box.3ds"}});
    appendRow(table("feature_animation"),
              {{"id", 60}, {"name", "frame"}, {"feature_type", 2}, {"key_frame", R"({"keyFrame":{"picName":"kf1.png"}})"}});
    // Committed before the edits below, so that the second commit has to send updates and a delete
    // of rows the cloud already holds.
    commit();
    table("node_model_catalog").findByID64(102).setAsUInt64(QStringLiteral("parent_id"), 101);
    table("node_model_catalog").findByID64(101).setAsString(QStringLiteral("name"), QStringLiteral("a2"));
    // Detail 11 belongs to this master and is not deleted here by hand. B must still end up
    // without it, so removing a master has to take its details along.
    table("matter_track").remove(table("matter_track").findByID64(2));
    commit();

    // 2. B takes it all.
    use(b);
    // B was copied before any of this and still has revision 0, so a single update brings it the
    // outcome of both commits.
    update();
    // Row 102 now hangs below 101, which shows that the later move arrived and not just the insert
    // under 100.
    EXPECT_EQ(column("node_model_catalog", "parent_id"), (QStringList{"100=", "101=100", "102=101"}));
    EXPECT_EQ(column("matter_track_detail", "name"), QStringList{"10=S"});
    EXPECT_EQ(md5(appFile(QStringLiteral("max3d_file/77/77.7z"))), QCryptographicHash::hash(model, QCryptographicHash::Md5).toHex());
    EXPECT_EQ(md5(appFile(QStringLiteral("feature_animation/kf1.png"))),
              QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex());

    // 3. A: R's name, S deleted, I inserted; committed. B, not updated: the same field of R, S edited, its own I.
    use(a);
    // From here both projects change the same rows without knowing of each other: one field edited
    // twice, row 10 deleted in A and edited in B, and row 20 inserted in both.
    table("matter_track").findByID64(1).setAsString(QStringLiteral("name"), QStringLiteral("R by A"));
    table("matter_track_detail").remove(table("matter_track_detail").findByID64(10));
    appendRow(table("matter_track_detail"), {{"id", 20}, {"matter_track_id", 1}, {"name", "I by A"}, {"order_no", 2}});
    commit();
    use(b);
    table("matter_track").findByID64(1).setAsString(QStringLiteral("name"), QStringLiteral("R by B"));
    table("matter_track_detail").findByID64(10).setAsString(QStringLiteral("name"), QStringLiteral("S by B"));
    appendRow(table("matter_track_detail"), {{"id", 20}, {"matter_track_id", 1}, {"name", "I by B"}, {"order_no", 3}});

    // 4. B updates (once with another client's commit in the middle), commits; A updates; B takes its revisions.
    bool done = false;
    if (variant == 2) {
        cloud.http().setBeforeEachRequest([&](const LoopbackHttpServer::Request &r) {
            if (!done && r.path().endsWith(QLatin1String("/tables/common/downloadAsync"))) {
                done = true;
                // Another client's whole row, as its commit sends it.
                QVTRecord record = table("matter_track").newRecord();
                record.setAsString(QStringLiteral("name"), QStringLiteral("third client"));
                record.setAsInteger(QStringLiteral("order_no"), 3);
                Json::Value row = SyncServer::uploadRow(record, 3, 1, 7, cloud.org(), 1);
                // The action tells the service what to do with a row and is not part of the row it
                // keeps, so it is removed before the row is stored directly.
                row.removeMember("action");
                cloud.putRow(0, QStringLiteral("matter_track"), row);
            }
        });
    }
    update();
    cloud.http().setBeforeEachRequest(nullptr);
    // The conflicts end differently. B's pending edit of the name outlasts A's committed one, and
    // the commit below carries it to the cloud. For row 10 A's delete wins and B's log entry goes
    // too; for id 20 the row A committed first stays.
    EXPECT_EQ(table("matter_track").findByID64(1).asString(QStringLiteral("name")), QStringLiteral("R by B"));
    EXPECT_TRUE(table("matter_track_detail").findByID64(10).isNull());
    EXPECT_TRUE(logOf("matter_track_detail").filter(QStringLiteral(":10")).isEmpty());
    EXPECT_EQ(table("matter_track_detail").findByID64(20).asString(QStringLiteral("name")), QStringLiteral("I by A"));
    commit();
    use(a);
    update();
    use(b);
    update();

    // Afterwards: A, B and the cloud hold the same rows; files equal; nothing pending; revisions equal.
    QMap<QString, QMap<quint64, QString>> onB;
    // Collected while B is open, because localRows reads the open project. The comparison has to
    // wait until A is open again.
    for (const QString &name : kSynced)
        onB.insert(name, localRows(name));
    const QByteArray modelOnB = md5(appFile(QStringLiteral("max3d_file/77/77.7z")));
    const QByteArray pictureOnB = md5(appFile(QStringLiteral("feature_animation/kf1.png")));
    EXPECT_EQ(table("change_log").recordCount(), 0);
    for (const QString &name : kSynced)
        EXPECT_EQ(localRevision(name), cloud.tableRevision(0, name)) << name.toStdString();
    use(a);
    EXPECT_EQ(table("change_log").recordCount(), 0);
    QStringList report;
    for (const QString &name : kSynced) {
        const QMap<quint64, QString> onA = localRows(name);
        EXPECT_EQ(onA, onB.value(name)) << name.toStdString();
        const QMap<quint64, QString> onCloud = cloudRows(name);
        if (name != QLatin1String("mirel_project")) { // the version row is the template's until a client sends it
            EXPECT_EQ(onA, onCloud) << name.toStdString();
        }
        EXPECT_EQ(localRevision(name), cloud.tableRevision(0, name)) << name.toStdString();
        // A row the cloud lacks falls back to A's own text here and is not reported, which suits
        // the project row; for the other tables the comparison of whole maps above already covers
        // it. A row missing on B has no such fallback and is reported.
        for (auto it = onA.constBegin(); it != onA.constEnd(); ++it)
            if (onB.value(name).value(it.key()) != it.value() || onCloud.value(it.key(), it.value()) != it.value())
                report << QStringLiteral("%1 %2: A %3 | B %4 | cloud %5")
                              .arg(name)
                              .arg(it.key())
                              .arg(it.value(), onB.value(name).value(it.key()), onCloud.value(it.key()));
    }
    EXPECT_EQ(md5(appFile(QStringLiteral("max3d_file/77/77.7z"))), modelOnB);
    EXPECT_EQ(md5(appFile(QStringLiteral("feature_animation/kf1.png"))), pictureOnB);
    if (variant == 2) {
        EXPECT_EQ(table("matter_track").findByID64(3).asString(QStringLiteral("name")), QStringLiteral("third client"));
    }
    if (!report.isEmpty()) {
        QDir().mkpath(testsupport::artifactDir());
        // The variant is part of the file name, so the three runs do not overwrite each other's
        // report.
        QFile out(testsupport::artifactPath(QStringLiteral("convergence-%1.txt").arg(variant)));
        if (out.open(QIODevice::WriteOnly))
            out.write(report.join(QLatin1Char('\n')).toUtf8());
    }
    EXPECT_TRUE(report.isEmpty()) << report.join(QLatin1Char('\n')).toStdString();
}

// The lambda gives each run a readable suffix in place of its index. The test framework accepts
// letters, digits and underscores there and rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Packets, Convergence, ::testing::Values(0, 1, 2), [](const auto &info) {
    // Every value other than 0 and 1 gets the last name, so a fourth variant needs its own branch
    // to keep the names distinct.
    return std::string(info.param == 0 ? "Inline" : info.param == 1 ? "Archives" : "CommitDuringTheUpdate");
});

} // namespace
