// The exported film goes to the cloud as a medium of the node-model version
// its animation was made on.
#include "AnimationVideoUpload.h"
#include "LoopbackHttpServer.h"
#include "ProjectFixture.h"

#include <Global.h>
#include <MirelProject.h>
#include <NetworkDataServer.h>
#include <SyncErrorLog.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs uploadVideo against a loopback server that answers for both service bases, with an open
// project and a small film file in the test's directory.
class VideoUploadTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lines below need the open project, its id and
        // m_dir.
        ProjectFixture::SetUp();
        createAndOpen();
        Singleton<Global>::instance()->token = QStringLiteral("Bearer T");
        NetworkDataServer::setServiceBases(server.baseUrl() + QStringLiteral("mirel/"),
                                           server.baseUrl() + QStringLiteral("collab/"));
        SyncErrorLog::instance()->open(m_dir.file(QStringLiteral("sync.txt")), true);
        const QString projectId = project()->projectIdText();
        medias = QStringLiteral("/mirel/projects/%1/quillon/medias").arg(projectId);
        // This answer directs the upload back to the same server, at store/up. It is put together
        // here because the server's address is known only at run time. What /store/up itself
        // answers is set in the test.
        server.setJson(QStringLiteral("/mirel/projects/%1/file/getUploadUrlByFullpath").arg(projectId),
                       QByteArray(R"({"code":0,"data":")") + server.baseUrl().toUtf8() + "store/up?sig=1\"}");
        server.setJson(medias, R"({"code":0})");
        film = m_dir.write(QStringLiteral("film.mp4"), "MP4DATA");
    }
    void TearDown() override
    {
        SyncErrorLog::instance()->close();
        NetworkDataServer::setServiceBases(QString(), QString());
        ProjectFixture::TearDown();
    }

    testsupport::LoopbackHttpServer server;
    QString medias;
    QString film;
};

// Animation 31 points to version 21, whose row gives model id 11 and the name tower.qemt; both
// must turn up in the registered record.
TEST_F(VideoUploadTest, TheFilmIsRegisteredWithItsAnimationsNodeModelVersion)
{
    appendRow(project()->table(QStringLiteral("node_model_file_history")),
              {{QStringLiteral("id"), 21}, {QStringLiteral("node_model_file_id"), 11}, {QStringLiteral("file_name"), QStringLiteral("tower.qemt")}});
    appendRow(project()->table(QStringLiteral("quillon")), {{QStringLiteral("id"), 31}, {QStringLiteral("node_model_history_id"), 21}});
    // No history row 99 is added, so animation 32 has a version that cannot be found.
    appendRow(project()->table(QStringLiteral("quillon")), {{QStringLiteral("id"), 32}, {QStringLiteral("node_model_history_id"), 99}});

    server.setJson("/store/up", R"({"code":0,"data":{"fileId":"FILM-1"}})");
    QString error;
    ASSERT_TRUE(uploadVideo(31, film, error)) << qPrintable(error);
    // The film is uploaded before it is registered, so the last request is the record sent to
    // medias, carrying the fileId the store returned.
    const QJsonObject record = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(server.requests().last().target, medias);
    EXPECT_EQ(record.value(QStringLiteral("fileId")).toString(), QStringLiteral("FILM-1"));
    EXPECT_EQ(record.value(QStringLiteral("nodeModelId")).toInt(), 11);
    EXPECT_EQ(record.value(QStringLiteral("nodeModeFileName")).toString(), QStringLiteral("tower.qemt"));

    // A version that is gone, or an unknown animation, sends nothing.
    const int requests = int(server.requests().size());
    // 32 has a row but its version is missing, while 77 has no row at all; both must end in the
    // same message.
    for (quint64 animation : {quint64(32), quint64(77)}) {
        error.clear();
        EXPECT_FALSE(uploadVideo(animation, film, error));
        EXPECT_EQ(error, QStringLiteral("视频对应节点模型可能被其他人修改，请及时更新项目数据！"));
    }
    // An equal count shows that the version is looked up before even the upload URL is requested.
    EXPECT_EQ(int(server.requests().size()), requests);

    // The store's refusal comes back as the reason.
    server.setJson("/store/up", R"({"code":7,"message":"quota"})");
    // Cleared so that the text checked below can only come from this call.
    error.clear();
    EXPECT_FALSE(uploadVideo(31, film, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
