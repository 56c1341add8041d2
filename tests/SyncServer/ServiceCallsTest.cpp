/*
 * Runs a service client against a loopback HTTP server and checks both sides of each call: what
 * the client hands back and what it put on the wire. A test scripts replies for one path with
 * setJson, setReply or setSequence, makes the call, then reads the recorded request, the running
 * request count or the client's last error. The server, client, temporary folder and log come from
 * the CloudTest fixture. Replies stay in force until replaced and counts are never reset within a
 * test, so the order of steps matters.
 */
#include "CloudFixture.h"
#include "ServiceCallError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

using Reply = testsupport::LoopbackHttpServer::Reply;
using testsupport::LoopbackHttpServer;

// Asks the singleton at each call, so the paths built from it carry the id of the project open at
// that moment, as the client's own requests must.
QString project()
{
    return MirelProject::instance()->projectIdText();
}

// The entry is both input and output: the caller gives a folder in fullPath and a file in
// localPath, and the call fills in id, size and uploadUrl and extends fullPath.
TEST_F(CloudTest, UploadAddressesCarryTheNewIdTheSuffixAndA64BitSize)
{
    const QString path = QStringLiteral("/mirel/projects/%1/file/getUploadUrlByFullpath").arg(project());
    server.setJson(path, R"({"code":0,"data":"https://store.example/up?sig=1"})");
    // The suffix runs from the first dot, so "movie.tar.gz" keeps ".tar.gz" and not just ".gz". A
    // name without a dot adds nothing after the id. The third name holds "&", a space and "#", of
    // which none may leak into the stored path.
    const struct
    {
        const char *file;
        const char *suffix;
    } cases[] = {{"movie.tar.gz", ".tar.gz"}, {"plain", ""}, {"a&b #c.mp4", ".mp4"}};
    for (const auto &c : cases) {
        UploadFileEntry entry;
        // Must end in "/", because the id is appended directly: "folder/" with id 42 and ".mp4"
        // becomes "folder/42.mp4".
        entry.fullPath = QStringLiteral("Quillon/动画视频/");
        entry.localPath = dir.write(QString::fromUtf8(c.file), "12345");
        ASSERT_TRUE(client.requestUploadUrl(entry)) << c.file;
        EXPECT_NE(entry.id, 0u);
        EXPECT_EQ(entry.fullPath, QStringLiteral("Quillon/动画视频/") + QString::number(entry.id) + QString::fromUtf8(c.suffix));
        EXPECT_EQ(entry.size, 5);
        EXPECT_EQ(entry.uploadUrl, QStringLiteral("https://store.example/up?sig=1"));
        // Every value travels as one query value, whatever it holds.
        const QUrlQuery query(lastRequest(path)->target.section(QLatin1Char('?'), 1));
        // Decoded fully before comparing, since the path holds slashes and Chinese characters that
        // may be percent-encoded in the query.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("fullpath"), QUrl::FullyDecoded), entry.fullPath);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("size")), QStringLiteral("5"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("tenantId")), QStringLiteral("tenant-7"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("product")), QStringLiteral("ZYV_MIREL_BOARD"));
    }
    // Sizes beyond 32 bits are announced whole (a sparse file).
    UploadFileEntry big;
    big.localPath = dir.file(QStringLiteral("big.bin"));
    {
        // The inner scope closes the file before the client measures it. The resize gives it its
        // length without writing 5 GiB of data.
        QFile f(big.localPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(5) << 30));
    }
    ASSERT_TRUE(client.requestUploadUrl(big));
    // 5 << 30 is 5368709120; cut to 32 bits it would be 1073741824, which looks plausible, so the
    // exact figure is checked here and in the request. The qint64 cast keeps the shift itself from
    // overflowing an int.
    EXPECT_EQ(big.size, qint64(5) << 30);
    EXPECT_TRUE(lastRequest(path)->target.contains(QStringLiteral("size=5368709120")));

    // Code 0 alone is not success here: an empty address also fails the call, and the client
    // supplies its own message because the service sent none.
    server.setJson(path, R"({"code":0,"data":""})");
    UploadFileEntry none;
    none.localPath = big.localPath;
    EXPECT_FALSE(client.requestUploadUrl(none));
    ASSERT_TRUE(client.lastError());
    EXPECT_EQ(client.lastError()->message(), QStringLiteral("获取Wendra上传码为空！"));
}

// The two name checks report differently. The node model check returns a status and gives its
// answer through a reference; the attachment check returns just the answer, so a refusal looks the
// same as a free name.
TEST_F(CloudTest, NameChecksReportRefusalsAsFailures)
{
    const QString nodeModel = QStringLiteral("/mirel/projects/%1/nodeModel/file/checkNameExist").arg(project());
    bool exists = false;
    server.setJson(nodeModel, R"({"code":0,"data":true})");
    // Zero means the question was answered, not that the name is free; the answer is in exists.
    EXPECT_EQ(client.checkNodeModelNameExist(5, QStringLiteral("a #b"), exists), 0);
    EXPECT_TRUE(exists);
    // Sent unencoded, "#" would cut the query short.
    EXPECT_TRUE(lastRequest(nodeModel)->target.endsWith(QStringLiteral("&name=a #b&catalogId=5")))
        << lastRequest(nodeModel)->target.toStdString();
    server.setJson(nodeModel, R"({"code":17,"message":"no rights"})");
    // Cleared because the call above left it true, and the check below must see what the refused
    // call does to it.
    exists = false;
    EXPECT_EQ(client.checkNodeModelNameExist(5, QStringLiteral("x"), exists), NetworkDataServer::serviceRefused());
    EXPECT_FALSE(exists);
    ASSERT_TRUE(client.lastError());
    EXPECT_EQ(client.lastError()->message(), QStringLiteral("no rights"));
    // A failed HTTP status takes another route than a refusal inside a 200 reply. The test asks
    // just for a nonzero result, without fixing its value.
    server.setReply(nodeModel, 503, "busy");
    EXPECT_NE(client.checkNodeModelNameExist(5, QStringLiteral("x"), exists), 0);

    const QString attachment = QStringLiteral("/mirel/projects/%1/attchments/checkNameExist").arg(project());
    // True needs both code 0 and a JSON boolean true. The text "true", missing data and a refusal
    // that still carries true all count as false.
    const struct
    {
        QByteArray reply;
        bool exists;
    } cases[] = {{R"({"code":0,"data":true})", true},
                 {R"({"code":0,"data":false})", false},
                 {R"({"code":0,"data":"true"})", false},
                 {R"({"code":0})", false},
                 {R"({"code":4,"data":true})", false}};
    for (const auto &c : cases) {
        server.setJson(attachment, c.reply);
        EXPECT_EQ(client.checkAttachmentNameExist(QStringLiteral("/x/y/report.docx"), 9), c.exists) << c.reply.constData();
    }
    // A whole path goes into the call but just its last part is sent: "/x/y/report.docx" is asked
    // about as "report.docx".
    EXPECT_EQ(QUrlQuery(lastRequest(attachment)->target.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("name")),
              QStringLiteral("report.docx"));
}

// Request counts add up over the three waits: 1 for the immediate answer, 4 more for the sequence
// that turns true at its fourth reply, then 3 more for the bounded wait, giving 1, 5 and 8.
TEST_F(CloudTest, PollsEndOnTheirAnswerOrTheirBound)
{
    const QString csv = QStringLiteral("/mirel/departments/77/commonApi/csv/file/import/status");
    server.setJson(csv, R"({"code":0,"data":true})");
    EXPECT_TRUE(client.waitForCsvImport());
    EXPECT_EQ(server.count(csv), 1);
    server.setSequence(csv, {LoopbackHttpServer::json(R"({"code":0,"data":false})"),
                             LoopbackHttpServer::json(R"({"code":0,"data":false})"),
                             LoopbackHttpServer::json(R"({"code":0,"data":false})"),
                             LoopbackHttpServer::json(R"({"code":0,"data":true})")});
    EXPECT_TRUE(client.waitForCsvImport());
    EXPECT_EQ(server.count(csv), 5);
    // A static setting, so it affects the waits that follow and not just the next one. With the
    // service still answering false, the third poll is the last.
    NetworkDataServer::setMaxPolls(3);
    server.setSequence(csv, {LoopbackHttpServer::json(R"({"code":0,"data":false})")});
    // Cleared so that the error found afterwards can come from this wait alone.
    client.setLastError(nullptr);
    EXPECT_FALSE(client.waitForCsvImport());
    EXPECT_EQ(server.count(csv), 8);
    EXPECT_NE(client.lastError(), nullptr);
}

// A wait is over when each requested id has a finished entry, or as soon as one entry reports
// failure. Otherwise it goes on up to the poll bound.
TEST_F(CloudTest, SubmitStatusWaitsForEveryTaskAndStopsAtAFailure)
{
    const QString status = QStringLiteral("/collab/orgs/77/datas/submitstatus/get");
    const QJsonArray ids{QStringLiteral("t1"), QStringLiteral("t2")};
    // Finished for t1 but silent about t2. The wait has to compare the reply with the ids asked
    // for; looking at the listed entries alone would end it too early.
    const QByteArray running = R"({"code":0,"data":[{"taskId":"t1","status":1,"result":""}]})";
    // Each result is itself JSON packed into a string, so it is parsed a second time. A revision
    // may come as text or as a number; the text "12" has to be read as 12.
    const QByteArray done = R"({"code":0,"data":[
        {"taskId":"t1","status":1,"result":"{\"tableName\":\"plan\",\"revision\":\"12\"}"},
        {"taskId":"t2","status":1,"result":"{\"tableName\":\"schedule\",\"revision\":9007199254740993}"}]})";
    // The 502 and the refusal with code 5 in the middle are passed over like an unfinished reply,
    // so all four replies are used up before the wait succeeds.
    server.setSequence(status, {LoopbackHttpServer::json(running), Reply{502, "gateway", {}},
                                LoopbackHttpServer::json(R"({"code":5,"message":"later"})"), LoopbackHttpServer::json(done)});
    QList<SubmitResult> results;
    ASSERT_TRUE(client.waitSubmitStatus(ids, results));
    EXPECT_EQ(server.count(status), 4);
    EXPECT_EQ(lastBody(status), R"(["t1","t2"])");
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].taskId, QStringLiteral("t1"));
    EXPECT_EQ(results[0].tableName, QStringLiteral("plan"));
    EXPECT_EQ(results[0].revision, 12);
    EXPECT_EQ(results[1].tableName, QStringLiteral("schedule"));

    // Status 2 marks a failed task, and its result is then plain text that becomes the error
    // message. These entries carry no taskId, yet the failure still ends the wait.
    server.setSequence(status, {LoopbackHttpServer::json(R"({"code":0,"data":[{"status":1},{"status":2,"result":"row 3 rejected"}]})")});
    results.clear();
    EXPECT_FALSE(client.waitSubmitStatus(ids, results));
    ASSERT_TRUE(client.lastError());
    EXPECT_EQ(client.lastError()->message(), QStringLiteral("row 3 rejected"));

    // The repeated reply never mentions t2, so the wait can end just by reaching its bound, which
    // must leave an error as well.
    NetworkDataServer::setMaxPolls(2);
    server.setSequence(status, {LoopbackHttpServer::json(running)});
    client.setLastError(nullptr);
    EXPECT_FALSE(client.waitSubmitStatus(ids, results));
    EXPECT_NE(client.lastError(), nullptr);
}

// Acceptance differs by call: an import needs code 0 and data true, while the refresh at the end
// succeeds on code 0 with no data at all.
TEST_F(CloudTest, ImportsAndRefreshesFailUnlessTheServiceAccepts)
{
    const QString import = QStringLiteral("/mirel/departments/77/commonApi/file/import");
    const struct
    {
        QByteArray reply;
        bool ok;
    } imports[] = {{R"({"code":0,"data":true})", true},
                   {R"({"code":0,"data":false})", false},
                   {R"({"code":0})", false},
                   {R"({"code":2,"data":true,"message":"x"})", false}};
    for (const auto &c : imports) {
        server.setJson(import, c.reply);
        EXPECT_EQ(client.importFile("ZIP"), c.ok) << c.reply.constData();
    }
    // Looks at the request of the last round. The file content goes out as raw bytes, not as a
    // form, and the tenant travels in a header.
    EXPECT_EQ(lastRequest(import)->header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(lastRequest(import)->header("x-tenant-id"), "tenant-7");

    const QString refresh = QStringLiteral("/mirel/projects/%1/integration/product/refresh").arg(project());
    server.setJson(refresh, R"({"code":8,"message":"locked"})");
    EXPECT_FALSE(client.UpdateProductionPlan());
    ASSERT_TRUE(client.lastError());
    // The message has three lines: the method, the full address and the service's own text. The
    // mid(0) call yields the whole path.
    EXPECT_EQ(client.lastError()->message(),
              QStringLiteral("NetworkDataServer::UpdateProductionPlan\n") + url(refresh.mid(0)) + QStringLiteral("\nlocked"));
    server.setJson(refresh, R"({"code":0})");
    EXPECT_TRUE(client.UpdateProductionPlan());
}

TEST_F(CloudTest, FormLoginSendsTwoPartsOnlyOverASafeChannel)
{
    server.setJson("/login", R"({"item":{"accessToken":"A1","refreshToken":"R1"}})");
    // Recognisable old values show whether a login that fails has touched the caller's tokens.
    QString access = QStringLiteral("old-a");
    QString refresh = QStringLiteral("old-r");
    // Plain http to a host other than the loopback one: the tokens keep their old values and the
    // test server sees no request.
    client.formLogin(QStringLiteral("http://login.example.invalid/login"), QStringLiteral("u"), QStringLiteral("p"),
                     access, refresh);
    EXPECT_EQ(access, QStringLiteral("old-a"));
    EXPECT_TRUE(server.requests().isEmpty());

    // The loopback address is accepted, and both tokens are replaced from the "item" object of the
    // reply.
    client.formLogin(url("/login"), QStringLiteral("用户"), QStringLiteral("secret-pw"), access, refresh);
    EXPECT_EQ(access, QStringLiteral("A1"));
    EXPECT_EQ(refresh, QStringLiteral("R1"));
    const auto *request = lastRequest(QStringLiteral("/login"));
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_FALSE(request->hasHeader("Authorization"));
    const QByteArray body = request->body;
    // indexOf gives -1 for a missing part. The first check rules that out for the user name, and
    // requiring the password to come later proves both its presence and the order. The part names
    // are matched without quotes.
    const int user = body.indexOf("Content-Disposition: form-data; name=username\r\n\r\n" + QString::fromUtf8("用户").toUtf8());
    const int pass = body.indexOf("Content-Disposition: form-data; name=password\r\n\r\nsecret-pw");
    EXPECT_GE(user, 0);
    EXPECT_GT(pass, user);
    EXPECT_EQ(body.count("Content-Type: application/x-www-form-urlencoded"), 2);

    // A reply without "item" must not blank the tokens, so A1 from the previous login survives.
    // The password must not have reached the log in any of these logins.
    server.setJson("/login", R"({"other":1})");
    client.formLogin(url("/login"), QStringLiteral("u"), QStringLiteral("secret-pw"), access, refresh);
    EXPECT_EQ(access, QStringLiteral("A1"));
    EXPECT_FALSE(log().contains("secret-pw"));
}

} // namespace
