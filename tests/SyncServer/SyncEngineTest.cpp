/*
 * Tests how local table revisions are compared with the service's, how the result drives the
 * update button, and how edited model files are uploaded. The fixture points the process-wide
 * service settings at a loopback server, and each test fills project tables with rows before
 * calling the engine or a client. Results are read back from three places: return values, recorded
 * requests and the changed table rows. Because the settings, the log and the engine are shared by
 * the whole process, TearDown has to undo what SetUp set.
 */
#include "LoopbackHttpServer.h"
#include "ProjectFixture.h"
#include "SyncErrorLog.h"
#include "SyncServer.h"

#include <Global.h>
#include <MirelProject.h>
#include <WinTitleWidget.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QWidget>

namespace {

// Adds a service and a log to the project fixture. No project is open after SetUp; a test that
// needs tables calls createAndOpen first.
class SyncEngineTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first and is taken down last, so the steps added here run inside
        // its lifetime.
        ProjectFixture::SetUp();
        Global *g = Singleton<Global>::instance();
        g->token = QStringLiteral("Bearer T");
        g->orgId = 5;
        g->projectService = server.baseUrl();
        // Static addresses, joined by plain concatenation: baseUrl ends in "/", and requests then
        // arrive under "/mirel/" and "/collab/".
        NetworkDataServer::setServiceBases(server.baseUrl() + QStringLiteral("mirel/"),
                                           server.baseUrl() + QStringLiteral("collab/"));
        SyncErrorLog::instance()->open(m_dir.file(QStringLiteral("sync.txt")), true);
    }
    void TearDown() override
    {
        SyncErrorLog::instance()->close();
        // Without this, later tests in the same process would keep addressing a server that is
        // gone.
        NetworkDataServer::setServiceBases(QString(), QString());
        ProjectFixture::TearDown();
    }
    // Needs an open project. Nothing prevents a second row for the same table, which one test
    // relies on.
    void addRevision(const QString &table, qint64 current, qint64 maxRecord)
    {
        appendRow(project()->table(QStringLiteral("table_revision")),
                  {{QStringLiteral("table_name"), table},
                   {QStringLiteral("current_revision"), current},
                   {QStringLiteral("max_record_revision"), maxRecord}});
    }
    // Packs an entry into one word so that a whole list compares as text: "plan:3>4/30" is local
    // revision 3, server revision 4 and highest record revision 30. The order of the list counts
    // too.
    static QString names(const QList<TableUpdateEntry> &entries)
    {
        QStringList list;
        for (const TableUpdateEntry &e : entries)
            list << QStringLiteral("%1:%2>%3/%4").arg(e.tableName).arg(e.tableRevision).arg(e.serverRevision).arg(e.maxRecordRevision);
        return list.join(QLatin1Char(' '));
    }

    // Constructed with the fixture object, before SetUp asks for its address.
    testsupport::LoopbackHttpServer server;
};

TEST_F(SyncEngineTest, OnlyTablesWithALocalRowAndAnOlderRevisionAreListed)
{
    EXPECT_EQ(SyncServer::instance(), SyncServer::instance());
    createAndOpen();
    addRevision(QStringLiteral("plan"), 3, 30);
    addRevision(QStringLiteral("same"), 7, 7);
    addRevision(QStringLiteral("ahead"), 9, 9);
    addRevision(QStringLiteral("twice"), 1, 1);
    addRevision(QStringLiteral("twice"), 6, 60); // the later row holds
    // Each item is name, current revision, previous revision. This local list hides the fixture's
    // server of the same name; no HTTP takes place in this test.
    const QList<ServerTableRevision> server{{QStringLiteral("plan"), 4, 3},  {QStringLiteral("same"), 7, 6},
                                            {QStringLiteral("ahead"), 8, 7}, {QStringLiteral("twice"), 6, 5},
                                            {QStringLiteral("unknown"), 99, 1}};
    SyncServer *engine = SyncServer::instance();
    // Of five tables one is left: "same" is equal at 7, "ahead" is newer locally (9 against 8),
    // "twice" counts as 6 through its later row, and "unknown" has no local row.
    EXPECT_EQ(names(engine->changedRevisions(server, engine->localRevisions())), QStringLiteral("plan:3>4/30"));
    QList<ServerTableRevision> newer = server;
    // Index 3 is "twice". Raised to 8 it exceeds the local 6, and 60 in the result shows that the
    // later row supplies that figure as well.
    newer[3].currentRevision = 8;
    EXPECT_EQ(names(engine->changedRevisions(newer, engine->localRevisions())),
              QStringLiteral("plan:3>4/30 twice:6>8/60"));
}

TEST_F(SyncEngineTest, TheUpdateIconFollowsTheRevisionCheck)
{
    QWidget window;
    WinTitleWidget title(window.winId(), &window, &window);
    // Looked up by object name, so renaming the button in the widget breaks this test at the
    // assertion below.
    auto *button = title.findChild<QPushButton *>(QStringLiteral("pb_Update"));
    ASSERT_TRUE(button);
    SyncServer *engine = SyncServer::instance();

    // No project: nothing is asked.
    MirelProject::instance()->close();
    // An empty list alone could also mean "nothing new", hence the second check that no request
    // was sent.
    EXPECT_TRUE(engine->changedTables().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    createAndOpen();
    addRevision(QStringLiteral("plan"), 3, 3);
    const QString revisions = QStringLiteral("/collab/orgs/5/datas/tables/revision/getfull");
    // The revisions are quoted text in the reply and still have to compare as numbers: 4 is above
    // the local 3.
    server.setJson(revisions, R"({"code":0,"data":[{"tableName":"plan","currentRevision":"4","previousRevision":"3"}]})");
    engine->refreshUpdateIcon(&title);
    EXPECT_EQ(button->toolTip(), QStringLiteral("云端有新的数据,请及时更新"));
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer T");

    // Now equal to the local 3, so the tooltip has to go back; the icon is set both ways on each
    // refresh, not just switched on.
    server.setJson(revisions, R"({"code":0,"data":[{"tableName":"plan","currentRevision":"3","previousRevision":"2"}]})");
    engine->refreshUpdateIcon(&title);
    EXPECT_EQ(button->toolTip(), QStringLiteral("数据更新"));

    // An unreachable service shows no new data and leaves no error behind.
    server.setJson(revisions, R"({"code":0,"data":[{"tableName":"plan","currentRevision":"9","previousRevision":"2"}]})");
    // Puts the button into its "new data" state first, so that the later refresh has something to
    // reset.
    engine->refreshUpdateIcon(&title);
    // The revision request goes to the second address, so replacing that one is enough to make the
    // check fail.
    NetworkDataServer::setServiceBases(QString(), testsupport::LoopbackHttpServer::unreachableUrl());
    EXPECT_TRUE(engine->changedTables().isEmpty());
    EXPECT_EQ(engine->client()->lastError(), nullptr);
    engine->refreshUpdateIcon(&title);
    EXPECT_EQ(button->toolTip(), QStringLiteral("数据更新"));
}

// Three edited rows lead to one upload: two share a history record, and the third names a file
// outside the project folder. The rows are linked in steps, from quillon through
// node_model_file_history to node_model_file.
TEST_F(SyncEngineTest, EditedNodeModelsAreUploadedOncePerHistoryAndOnlyFromTheProject)
{
    createAndOpen();
    const QString folder = Singleton<Global>::instance()->projectAppDir;
    ASSERT_FALSE(folder.isEmpty());
    const QString inside = folder + QStringLiteral("edited/m.qemt");
    QDir().mkpath(folder + QStringLiteral("edited"));
    {
        QFile f(inside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("EDITED");
    }
    const QString outside = m_dir.file(QStringLiteral("elsewhere.qemt"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PRIVATE");
    }
    // Starts with an old file id and status 2, so that both visibly change after the upload.
    appendRow(project()->table(QStringLiteral("node_model_file")),
              {{QStringLiteral("id"), 11}, {QStringLiteral("file_id"), QStringLiteral("OLD")}, {QStringLiteral("translate_status"), 2}});
    appendRow(project()->table(QStringLiteral("node_model_file")), {{QStringLiteral("id"), 12}});
    // History 21 leads to file 11 and history 22 to file 12. The name "m #1.qemt" differs from the
    // file on disk, m.qemt, which shows later which of the two is sent.
    appendRow(project()->table(QStringLiteral("node_model_file_history")),
              {{QStringLiteral("id"), 21}, {QStringLiteral("node_model_file_id"), 11}, {QStringLiteral("file_name"), QStringLiteral("m #1.qemt")}});
    appendRow(project()->table(QStringLiteral("node_model_file_history")),
              {{QStringLiteral("id"), 22}, {QStringLiteral("node_model_file_id"), 12}, {QStringLiteral("file_name"), QStringLiteral("o.qemt")}});
    // This row and the next have the same history and the same edited path, so they describe a
    // single upload.
    QVTRecord first = appendRow(project()->table(QStringLiteral("quillon")),
                                {{QStringLiteral("id"), 31}, {QStringLiteral("node_model_history_id"), 21}, {QStringLiteral("qemt_edited_path"), inside}});
    QVTRecord second = appendRow(project()->table(QStringLiteral("quillon")),
                                 {{QStringLiteral("id"), 32}, {QStringLiteral("node_model_history_id"), 21}, {QStringLiteral("qemt_edited_path"), inside}});
    // Complete apart from its location: its history and file exist, so the path is what keeps it
    // from being uploaded.
    appendRow(project()->table(QStringLiteral("quillon")),
              {{QStringLiteral("id"), 33}, {QStringLiteral("node_model_history_id"), 22}, {QStringLiteral("qemt_edited_path"), outside}});
    const QString address = QStringLiteral("/mirel/projects/%1/file/getUploadUrlByFullpath").arg(project()->projectIdText());
    // The upload address handed out points back to this server, so the second step of the upload
    // can be observed too. It is built at run time because the address is not known beforehand.
    server.setJson(address, QByteArray(R"({"code":0,"data":")") + server.baseUrl().toUtf8() + "store/up?sig=1\"}");
    server.setJson("/store/up", R"({"code":0,"data":{"fileId":"NEW"}})");

    NetworkDataServer client;
    QVector<quint64> ids;
    client.uploadEditedNodeModels(ids);
    // File 11 is listed once despite its two rows, and file 12 is absent.
    EXPECT_EQ(ids, QVector<quint64>{11});
    int uploads = 0;
    for (const auto &request : server.requests()) {
        if (request.target.startsWith(QStringLiteral("/store/up"))) {
            ++uploads;
            EXPECT_EQ(request.body, "EDITED");
        }
        // Applied to each request, not just the uploads, so the outside file's content may not
        // travel under any path.
        EXPECT_FALSE(request.body.contains("PRIVATE"));
    }
    EXPECT_EQ(uploads, 1);
    // The remote name comes from the history record, placed under a fixed folder, and not from the
    // local path.
    EXPECT_TRUE(server.requests().first().target.endsWith(QStringLiteral("&fullpath=节点模型管理/节点模型/PC/m #1.qemt")))
        << server.requests().first().target.toStdString();
    // Looked up again after the upload. The row now has the id from the upload reply, a status
    // back at 0, and size 6, the length of "EDITED".
    const QVTRecord file = project()->table(QStringLiteral("node_model_file")).findByID64(11);
    EXPECT_EQ(file.asString(QStringLiteral("file_id")), QStringLiteral("NEW"));
    EXPECT_EQ(file.asInteger(QStringLiteral("translate_status")), 0);
    EXPECT_EQ(file.asInt64(QStringLiteral("size")), 6);
    // The row whose file was uploaded loses its edited path, while the second row with the same
    // history keeps it. The records were fetched before the call and still show the new state.
    EXPECT_EQ(first.asString(QStringLiteral("qemt_edited_path")), QString());
    EXPECT_EQ(second.asString(QStringLiteral("qemt_edited_path")), inside);
}

} // namespace
