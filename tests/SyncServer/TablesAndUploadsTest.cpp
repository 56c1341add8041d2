/*
 * Drives the cloud client against a loopback server with canned replies: reading table revisions,
 * fetching tables and uploading a video. Each test first sets the replies for the paths involved,
 * then calls the client and checks its results, its stored error and the requests the server
 * counted. Tables arrive in two stages: downloadTables fills a map of packets, and
 * downloadJsonFiles then fetches the archive a packet names and notes the local file in it. The
 * stored error outlives a call, so the video test clears it before its later uploads.
 */
#include "CloudFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using testsupport::LoopbackHttpServer;

TEST_F(CloudTest, RevisionsAreReadFromDecimalTexts)
{
    // The first value is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would end in 992. The other rows hold an unquoted number, a text that is no number and a row
    // without a table name. The first two read as 0, and the nameless row is kept with an empty
    // name.
    server.setJson("/collab/orgs/77/datas/tables/revision/getfull", R"({"code":0,"data":[
        {"tableName":"plan","currentRevision":"9007199254740993","previousRevision":"4"},
        {"tableName":"schedule","currentRevision":12,"previousRevision":"x"},
        {"currentRevision":"3"}]})");
    QList<TableRevision> revisions;
    ASSERT_TRUE(client.tableRevisions(revisions));
    ASSERT_EQ(revisions.size(), 3);
    EXPECT_EQ(revisions[0].tableName, QStringLiteral("plan"));
    EXPECT_EQ(revisions[0].currentRevision, Q_INT64_C(9007199254740993));
    EXPECT_EQ(revisions[0].previousRevision, 4);
    EXPECT_EQ(revisions[1].currentRevision, 0);
    EXPECT_EQ(revisions[1].previousRevision, 0);
    EXPECT_EQ(revisions[2].tableName, QString());

    server.setReply(QStringLiteral("/collab/orgs/77/datas/tables/revision/getfull"), 500, "down");
    QList<TableRevision> untouched;
    EXPECT_FALSE(client.tableRevisions(untouched));
    EXPECT_TRUE(untouched.isEmpty());
    EXPECT_NE(client.lastError(), nullptr);
}

TEST_F(CloudTest, TwoTablesDownloadIntoTheirPacketsAndTheirRowFiles)
{
    // This reply only hands out a task id. The table's data comes from polling the result path set
    // below.
    server.setJson("/collab/orgs/77/datas/tables/common/downloadAsync", R"({"code":0,"data":{"status":"processing","taskId":"k"}})");
    // Each table's export answers by the table named in the request body;
    // both are finished at the first poll.
    server.setSequence(QStringLiteral("/collab/orgs/77/datas/downloadResult/get"),
                       {LoopbackHttpServer::json(QByteArray(R"({"code":0,"data":{"status":"success","tableRevision":"8","type":"JSONFILE","datas":{"url":")")
                                                 + url("/rows/a.zip").toUtf8() + "\"}}}")});
    // Both tables get the same result reply, so their packets name this one archive address.
    server.setReply(QStringLiteral("/rows/a.zip"), 200, "ZIP-A");
    TableDownloadRequest plan{QStringLiteral("plan"), QString(), 3, 8, 5};
    TableDownloadRequest schedule{QStringLiteral("schedule"), QString(), 1, 8, 1};
    TablePacketMap packets;
    client.downloadTables({&plan, &schedule}, packets);
    // The streamed text reads through lastError, but it is evaluated only when the assertion
    // fails, which is when the pointer is set.
    ASSERT_EQ(client.lastError(), nullptr) << client.lastError()->message().toStdString();
    ASSERT_EQ(packets.keys(), (QStringList{QStringLiteral("plan"), QStringLiteral("schedule")}));
    for (const QString &table : packets.keys()) {
        ASSERT_EQ(packets[table].size(), 1);
        EXPECT_EQ(packets[table][0]->tableRevision, 8) << table.toStdString();
        EXPECT_EQ(packets[table][0]->data["type"].asString(), "JSONFILE");
    }
    // A second packet of one table gets an archive of its own.
    packets[QStringLiteral("plan")].append(std::make_shared<TablePacket>(*packets[QStringLiteral("plan")][0]));
    packets[QStringLiteral("plan")][1]->files.clear();
    // A packet of type JSON names no archive, so the download must pass over it and leave its file
    // list empty.
    auto inline_ = std::make_shared<TablePacket>();
    inline_->data["type"] = "JSON";
    packets[QStringLiteral("rows")].append(inline_);

    client.downloadJsonFiles(packets);
    ASSERT_EQ(client.lastError(), nullptr);
    const QString extract = projectFile(QStringLiteral("ExtractDir/"));
    // Archives are named after the table, and a further packet of the same table gets its index:
    // plan.zip, then plan-1.zip.
    EXPECT_EQ(packets[QStringLiteral("plan")][0]->files, QStringList{extract + QStringLiteral("plan.zip")});
    EXPECT_EQ(packets[QStringLiteral("plan")][1]->files, QStringList{extract + QStringLiteral("plan-1.zip")});
    EXPECT_EQ(packets[QStringLiteral("schedule")][0]->files, QStringList{extract + QStringLiteral("schedule.zip")});
    EXPECT_TRUE(inline_->files.isEmpty());
    for (const QString &name : {QStringLiteral("plan.zip"), QStringLiteral("plan-1.zip"), QStringLiteral("schedule.zip")})
        EXPECT_EQ(fileBytes(extract + name), "ZIP-A") << name.toStdString();
    // Three packets name an archive and three requests are made, although the address is the same
    // each time.
    EXPECT_EQ(server.count(QStringLiteral("/rows/a.zip")), 3);

    // A table name that would leave the folder downloads nothing.
    TablePacketMap hostile;
    // Copied from a packet that has just downloaded well, so the table name is the only reason
    // left for a refusal.
    auto packet = std::make_shared<TablePacket>(*packets[QStringLiteral("schedule")][0]);
    packet->files.clear();
    hostile[QStringLiteral("../evil")].append(packet);
    client.downloadJsonFiles(hostile);
    EXPECT_NE(client.lastError(), nullptr);
    // ExtractDir/ followed by ../evil.zip would land here, in the project folder itself.
    EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("evil.zip"))));
    EXPECT_EQ(server.count(QStringLiteral("/rows/a.zip")), 3);
}

TEST_F(CloudTest, AVideoUploadRegistersItsMediaRecord)
{
    const QString project = MirelProject::instance()->projectIdText();
    EXPECT_FALSE(client.uploadAnimationVideo(dir.file(QStringLiteral("missing.mp4")), 5, QStringLiteral("m.qemt")));
    ASSERT_TRUE(client.lastError());
    EXPECT_EQ(client.lastError()->message(), QStringLiteral("上传视频文件不存在！"));
    // The file is looked for before the first request, so not even an upload address is asked for.
    EXPECT_TRUE(server.requests().isEmpty());

    const QString video = dir.write(QStringLiteral("film.mp4"), "MP4DATA");
    // The upload takes three steps: ask for an address, post the file there, then register the
    // returned file id as a media record.
    server.setJson(QStringLiteral("/mirel/projects/%1/file/getUploadUrlByFullpath").arg(project),
                   QByteArray(R"({"code":0,"data":")") + url("/wendra/up").toUtf8() + "?sig=abc\"}");
    server.setJson("/wendra/up", R"({"code":0,"data":{"fileId":"FILE-1"}})");
    server.setJson(QStringLiteral("/mirel/projects/%1/quillon/medias").arg(project), R"({"code":0})");
    client.setLastError(nullptr);
    // The model id is 2^64 - 1, the largest value of its type, to show that it reaches the record
    // without rounding or a sign.
    ASSERT_TRUE(client.uploadAnimationVideo(video, 18446744073709551615ull, QStringLiteral("model.qemt")))
        << client.lastError()->message().toStdString();
    const auto *upload = lastRequest(QStringLiteral("/wendra/up"));
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->body.contains("MP4DATA"));
    EXPECT_TRUE(upload->body.contains("Content-Type: video/mp4"));
    const QByteArray media = lastBody(QStringLiteral("/mirel/projects/%1/quillon/medias").arg(project));
    const QJsonObject record = QJsonDocument::fromJson(media).object();
    // A key that is absent reads as undefined, for which isNull is false, so this also proves that
    // the key was sent.
    EXPECT_TRUE(record.value(QStringLiteral("catalogId")).isNull());
    EXPECT_EQ(record.value(QStringLiteral("downloadUrl")), QJsonValue(QString()));
    EXPECT_EQ(record.value(QStringLiteral("fileId")), QJsonValue(QStringLiteral("FILE-1")));
    EXPECT_EQ(record.value(QStringLiteral("fileName")), QJsonValue(QStringLiteral("film.mp4")));
    EXPECT_EQ(record.value(QStringLiteral("nodeModeFileName")), QJsonValue(QStringLiteral("model.qemt")));
    // "MP4DATA" is 7 bytes long.
    EXPECT_EQ(record.value(QStringLiteral("size")).toInt(), 7);
    // Looked up in the raw text because a number read as a double would be rounded. The spaces
    // around the colon are part of the match.
    EXPECT_TRUE(media.contains("\"nodeModelId\" : 18446744073709551615")) << media.constData();
    EXPECT_LT(media.indexOf("attachmentId"), media.indexOf("catalogId"));

    // A store reply without a file id registers nothing.
    server.setJson("/wendra/up", R"({"code":0,"data":{}})");
    // The successful upload above has already registered a record, so the count is compared with
    // this value and not with zero.
    const int records = server.count(QStringLiteral("/mirel/projects/%1/quillon/medias").arg(project));
    client.setLastError(nullptr);
    EXPECT_FALSE(client.uploadAnimationVideo(video, 5, QStringLiteral("model.qemt")));
    EXPECT_NE(client.lastError(), nullptr);
    EXPECT_EQ(server.count(QStringLiteral("/mirel/projects/%1/quillon/medias").arg(project)), records);
}

} // namespace
