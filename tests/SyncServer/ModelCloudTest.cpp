/*
 * Runs the cloud client's token, model download, model upload and thumbnail calls against a
 * loopback HTTP server and checks what was sent as well as what is left on disk. A test registers
 * canned replies by path, calls the client, then reads the recorded requests back through
 * lastRequest or the server's counters. The client reports failure through its return value and
 * through lastError, so loops that check that error clear it before each call. Downloads end up
 * below the project's NodeModel folder, where the tests also look for archives and folders that
 * should have been temporary.
 */
#include "CloudFixture.h"
#include "StoredZip.h"

#include <GroupNodeAni.h>
#include <VeloTrandLoader.h>

#include <QDirIterator>
#include <QFileInfo>

namespace {

using Reply = testsupport::LoopbackHttpServer::Reply;

// The sample building's package, as the zip a data bag arrives in: every
// file under a folder named after the data bag.
QByteArray dataBagArchive(const QString &bagId)
{
    // The macro has to expand to a string literal, because QStringLiteral builds its data at
    // compile time.
    const QString package = QStringLiteral(QUILLON_SAMPLE_PACKAGE);
    QList<QPair<QByteArray, QByteArray>> entries;
    // Files of every depth are visited, but folders are not entries of their own, so an empty
    // folder in the package leaves no trace in the archive.
    QDirIterator it(package, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Entry names are relative to the package and start with the bag's id: sub/a.bin in the
        // package becomes B7/sub/a.bin for bag B7. The download depends on that top folder; an
        // archive holding just other/model.json is refused further down.
        entries.append({(bagId + QLatin1Char('/') + QDir(package).relativeFilePath(path)).toUtf8(), file.readAll()});
    }
    return storedzip::make(entries);
}

TEST_F(CloudTest, TheTokenReplacesTheAuthorizationOnlyWhenTheReplyGrantsOne)
{
    Global *g = Singleton<Global>::instance();
    server.setJson("/api/oauth2/token", R"({"code":0,"data":{"token":"T-1"}})");
    // An empty string means success here and a failure returns a text, which is why the refusals
    // below expect a result that is not empty.
    EXPECT_EQ(client.fetchAccessToken(), QString());
    // The reply holds the bare T-1; the client puts "Bearer " in front before storing it, so later
    // requests can use the global value as a complete header.
    EXPECT_EQ(g->token, QStringLiteral("Bearer T-1"));
    const auto *request = lastRequest(QStringLiteral("/api/oauth2/token"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_TRUE(request->body.isEmpty());
    // Basic authentication joins key and secret with a colon before encoding, here 32 + 1 + 32 =
    // 65 bytes of input.
    EXPECT_EQ(request->header("Authorization"),
              "Basic " + (QByteArray(32, 'k') + ':' + QByteArray(32, 's')).toBase64());
    EXPECT_EQ(request->header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request->header("endpoint"), "PC");

    // Covers an HTTP failure, a refusing code, code 0 without a usable token and a body that does
    // not parse. Code 0 alone is therefore not enough to accept a reply.
    const struct
    {
        const char *label;
        Reply reply;
    } refusals[] = {
        {"server error", Reply{500, "broken", {}}},
        {"refused", testsupport::LoopbackHttpServer::json(R"({"code":401,"message":"bad key"})")},
        {"no token", testsupport::LoopbackHttpServer::json(R"({"code":0,"data":{}})")},
        {"empty token", testsupport::LoopbackHttpServer::json(R"({"code":0,"data":{"token":""}})")},
        {"not json", testsupport::LoopbackHttpServer::json("<html/>")},
    };
    for (const auto &c : refusals) {
        server.setReply(QStringLiteral("/api/oauth2/token"), c.reply);
        // Cleared in each round, so the check on lastError shows that this very reply set it.
        client.setLastError(nullptr);
        EXPECT_FALSE(client.fetchAccessToken().isEmpty()) << c.label;
        // The grant before the loop matters: with a known token in place, a refusal that cleared
        // or overwrote it would show.
        EXPECT_EQ(g->token, QStringLiteral("Bearer T-1")) << c.label;
        EXPECT_NE(client.lastError(), nullptr) << c.label;
    }
    // The application secret never reaches the log.
    EXPECT_FALSE(log().contains(QByteArray(32, 's'))) << log().constData();
}

TEST_F(CloudTest, ADataBagIsUnpackedIntoTheTranslateFolderAndLoads)
{
    server.setReply(QStringLiteral("/bags/B7/B7.zip"), Reply{200, dataBagArchive(QStringLiteral("B7")), {}});
    server.setJson("/api/oauth2/token", R"({"code":0,"data":{"token":"T"}})");
    // A stale copy under the translate id is replaced.
    const QString target = projectFile(QStringLiteral("NodeModel/T7"));
    dir.write(QStringLiteral("project/NodeModel/T7/stale.txt"), "old");

    // Starts as true so that the false expected below must have been written by the call.
    bool isPackage = true;
    // F7.json has no package suffix, so the call goes straight to the data bag; no reply for
    // /files/download/url is registered in this test.
    ASSERT_TRUE(client.downloadNodeModel(QStringLiteral("T7"), QStringLiteral("B7"), QStringLiteral("F7.json"),
                                         isPackage))
        << (client.lastError() ? client.lastError()->message().toStdString() : std::string());
    EXPECT_FALSE(isPackage);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/stale.txt")));
    // The zip and the folder named after the bag are steps on the way: the content of B7 ends up
    // as T7, and neither B7.zip nor B7 may remain beside it.
    EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("NodeModel/B7.zip"))));
    EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("NodeModel/B7"))));
    // Comparing the whole listing, hidden entries included, also catches temporary files under
    // names the checks above do not know.
    EXPECT_EQ(QDir(projectFile(QStringLiteral("NodeModel"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("T7")});
    // The archive comes without the user's authorization.
    const auto *zip = lastRequest(QStringLiteral("/bags/B7/B7.zip"));
    ASSERT_TRUE(zip);
    EXPECT_FALSE(zip->hasHeader("Authorization"));
    EXPECT_EQ(zip->header("Content-Type"), "application/json");

    // Loading the scene tests the content and relative layout of the unpacked files, which the
    // existence checks leave open.
    vgx::CRefPtr<GroupNodeAni> root(loadVeloTrandScene(target.toStdString()));
    EXPECT_TRUE(root);
}

TEST_F(CloudTest, AHostileArchiveWritesNothingOutsideAndKeepsTheOldModel)
{
    const QList<QPair<QByteArray, QByteArray>> hostile[] = {
        {{"B1/model.json", "{}"}, {"../escape.txt", "x"}},
        {{"B1/model.json", "{}"}, {"B1/../../escape.txt", "x"}},
        {{"/tmp/quillon-escape-abs.txt", "x"}},
    };
    // A file in the existing T1 folder shows whether the old model was removed before the new
    // archive had been accepted.
    dir.write(QStringLiteral("project/NodeModel/T1/keep.txt"), "kept");
    for (int i = 0; i < 3; ++i) {
        server.setReply(QStringLiteral("/bags/B1/B1.zip"), Reply{200, storedzip::make(hostile[i]), {}});
        bool isPackage = false;
        client.setLastError(nullptr);
        EXPECT_FALSE(client.downloadNodeModel(QStringLiteral("T1"), QStringLiteral("B1"), QStringLiteral("F1.json"),
                                              isPackage))
            << i;
        EXPECT_NE(client.lastError(), nullptr) << i;
        // Two levels are looked at, because where ".." leads depends on the folder the archive is
        // unpacked in.
        EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("escape.txt")))) << i;
        EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("NodeModel/escape.txt")))) << i;
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/quillon-escape-abs.txt"))) << i;
        EXPECT_EQ(fileBytes(projectFile(QStringLiteral("NodeModel/T1/keep.txt"))), "kept") << i;
        EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("NodeModel/B1.zip")))) << i << ": the refused archive stays";
    }
    // An archive without the data bag's folder leaves the old model too.
    server.setReply(QStringLiteral("/bags/B1/B1.zip"), Reply{200, storedzip::make({{"other/model.json", "{}"}}), {}});
    bool isPackage = false;
    // The entries of this archive stay inside, yet there is no B1 folder that could take the place
    // of T1, so the call fails without touching T1.
    EXPECT_FALSE(client.downloadNodeModel(QStringLiteral("T1"), QStringLiteral("B1"), QStringLiteral("F1.json"),
                                          isPackage));
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("NodeModel/T1/keep.txt"))), "kept");
    EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("NodeModel/B1.zip"))));
}

TEST_F(CloudTest, IdsThatAreNotPlainNamesAreRefusedBeforeAnythingIsDeleted)
{
    // One file lies in each folder a bad id could reach: joined to NodeModel, "T/.." names
    // NodeModel itself and ".." names the project folder, and replacing the old model would delete
    // either of them.
    dir.write(QStringLiteral("project/NodeModel/keep.txt"), "kept");
    dir.write(QStringLiteral("project/keep.txt"), "kept");
    // Each row breaks one argument and leaves the other two valid, so a missing check on any of
    // the three shows by itself.
    const struct
    {
        const char *translateId;
        const char *bagId;
        const char *fileName;
    } cases[] = {{"", "B", "F.json"},   {"T", "", "F.json"},       {"..", "B", "F.json"}, {"T", "../..", "F.json"},
                 {"T", "B", "../F.qemt"}, {"T", "B", "a/b.qemt"}, {"T/..", "B", "F.json"}};
    for (const auto &c : cases) {
        bool isPackage = false;
        EXPECT_FALSE(client.downloadNodeModel(QString::fromUtf8(c.translateId), QString::fromUtf8(c.bagId),
                                              QString::fromUtf8(c.fileName), isPackage))
            << c.translateId << " " << c.bagId << " " << c.fileName;
    }
    // Not even a token request went out, so the names are judged before any traffic.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("NodeModel/keep.txt"))), "kept");
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("keep.txt"))), "kept");
}

TEST_F(CloudTest, PackagesAreFetchedWithAuthorizationAndFallBackToTheDataBag)
{
    server.setJson("/api/oauth2/token", R"({"code":0,"data":{"token":"T"}})");
    // A package takes two requests: this reply's data is itself an address, built from the
    // loopback base so that the second request comes back to this server.
    server.setJson("/files/download/url", QByteArray(R"({"code":0,"data":")") + url("/store/pkg").toUtf8() + "\"}");
    server.setReply(QStringLiteral("/store/pkg"), 200, "PACKAGE");
    server.setReply(QStringLiteral("/bags/B2/B2.zip"), Reply{200, dataBagArchive(QStringLiteral("B2")), {}});

    // No unpacker on this platform: the package is dropped, the data bag used.
    bool isPackage = true;
    // The suffix is recognised in upper case too, and the file id is the name without it: F2.QEMT
    // asks for fileId=F2, as checked below.
    ASSERT_TRUE(client.downloadNodeModel(QStringLiteral("T2"), QStringLiteral("B2"), QStringLiteral("F2.QEMT"),
                                         isPackage));
    EXPECT_FALSE(isPackage);
    EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("NodeModel/F2.qemt"))));
    EXPECT_TRUE(QFileInfo(projectFile(QStringLiteral("NodeModel/T2"))).isDir());
    ASSERT_TRUE(lastRequest(QStringLiteral("/files/download/url")));
    EXPECT_EQ(lastRequest(QStringLiteral("/files/download/url"))->target, QStringLiteral("/files/download/url?fileId=F2"));
    EXPECT_EQ(lastRequest(QStringLiteral("/files/download/url"))->header("Authorization"), "Bearer T");
    // The package request carries the token although the data bag's archive on the same host goes
    // without it, so the host alone does not decide.
    EXPECT_EQ(lastRequest(QStringLiteral("/store/pkg"))->header("Authorization"), "Bearer T");
    EXPECT_FALSE(lastRequest(QStringLiteral("/store/pkg"))->hasHeader("Content-Type"));

    // An unpacker that takes the package: it stays, and is used next time
    // without any transfer.
    QString unpacked;
    // Returning true accepts the package. The captured path lets the test check afterwards that
    // the file is still there with its content.
    NetworkDataServer::setPackageUnpacker([&unpacked](const QString &path) {
        unpacked = path;
        return true;
    });
    ASSERT_TRUE(client.downloadNodeModel(QStringLiteral("T3"), QStringLiteral("B3"), QStringLiteral("F3.qemt"),
                                         isPackage));
    EXPECT_TRUE(isPackage);
    EXPECT_EQ(fileBytes(unpacked), "PACKAGE");
    // Taken before the second call so that mid(before) sees just its requests. The filter looks at
    // /files/ alone and leaves other requests, such as one for a token, out of the check.
    const int before = server.requests().size();
    isPackage = false;
    ASSERT_TRUE(client.downloadNodeModel(QStringLiteral("T3"), QStringLiteral("B3"), QStringLiteral("F3.qemt"),
                                         isPackage));
    EXPECT_TRUE(isPackage);
    EXPECT_EQ(server.targets().mid(before).filter(QStringLiteral("/files/")), QStringList());

    // A failed address request ends the download: no data bag is tried.
    server.setReply(QStringLiteral("/files/download/url"), 500, "down");
    const int bagRequests = server.count(QStringLiteral("/bags/B4/B4.zip"));
    // A package that cannot be unpacked gives way to the data bag, but a failed address lookup
    // does not. The bag's request count is compared before and after to show this.
    EXPECT_FALSE(client.downloadNodeModel(QStringLiteral("T4"), QStringLiteral("B4"), QStringLiteral("F4.qemt"),
                                          isPackage));
    EXPECT_EQ(server.count(QStringLiteral("/bags/B4/B4.zip")), bagRequests);
}

TEST_F(CloudTest, AModelUploadChecksTheFileAndBothAnswers)
{
    // The blank, "&" and "#" would split or cut the query if they went out unescaped. The expected
    // target below is the decoded form and has to contain the complete name.
    const QString model = dir.write(QStringLiteral("楼 A&B #1.ifc"), "MODEL BYTES");
    server.setJson("/files/upload", R"({"code":0,"data":{"fileId":"123","name":"x"}})");
    server.setJson("/api/translate", R"({"code":0})");
    Json::Value info;
    EXPECT_EQ(client.uploadModelForTranslation(model, info), QString());
    EXPECT_EQ(info["fileId"].asString(), "123");
    const auto *upload = lastRequest(QStringLiteral("/files/upload"));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->method, "PUT");
    EXPECT_EQ(upload->body, "MODEL BYTES");
    EXPECT_EQ(upload->target, QStringLiteral("/files/upload?name=楼 A&B #1.ifc"));
    // The upload answers with the id as text, "123", while the translation request carries the
    // number 123. The body is compared as exact text, so member order and spacing count too.
    EXPECT_EQ(lastBody(QStringLiteral("/api/translate")),
              R"({"source":{"compressed":false,"fileId":123},"config":{"texture":true}})");

    const int translations = server.count(QStringLiteral("/api/translate"));
    // No readable file, no id, or a refusal: nothing is translated.
    EXPECT_FALSE(client.uploadModelForTranslation(dir.file(QStringLiteral("missing.ifc")), info).isEmpty());
    // Still 1 from the successful upload: a missing file ends the call before a request is made.
    EXPECT_EQ(countPath(QStringLiteral("/files/upload")), 1);
    for (const QByteArray &reply : {QByteArray(R"({"code":0,"data":{"fileId":"0"}})"),
                                    QByteArray(R"({"code":0,"data":{}})"), QByteArray(R"({"code":9,"message":"no"})")}) {
        server.setJson("/files/upload", reply);
        EXPECT_FALSE(client.uploadModelForTranslation(model, info).isEmpty()) << reply.constData();
    }
    EXPECT_EQ(server.count(QStringLiteral("/api/translate")), translations);
    // The upload succeeds again, this time with a numeric id, so the failure below can come from
    // the translation alone, whose message is handed on unchanged.
    server.setJson("/files/upload", R"({"code":0,"data":{"fileId":55}})");
    server.setJson("/api/translate", R"({"code":3,"message":"queue full"})");
    EXPECT_EQ(client.uploadModelForTranslation(model, info), QStringLiteral("queue full"));
}

TEST_F(CloudTest, AThumbnailComesThroughTheViewTokenAndTheDataBag)
{
    server.setJson("/mirel/projects/" + MirelProject::instance()->projectIdText().toUtf8() + "/lumora/viewToken/fileId/get",
                   R"({"code":0,"data":"VIEW-TOKEN"})");
    // This reply supplies both bases used afterwards: lumoraApiUrl leads to /api/inside/databag
    // and lumoraMUrl to /bags/DB9/thumbnail/256.png.
    server.setJson("/mirel//permission/lumora/url",
                   QByteArray(R"({"code":0,"data":{"lumoraApiUrl":")") + url("/api").toUtf8() + R"(","lumoraMUrl":")"
                       + url("/bags").toUtf8() + R"(","wendraUrl":"x"}})");
    server.setJson("/api/inside/databag", R"({"code":0,"data":{"databagId":"DB9"}})");
    server.setReply(QStringLiteral("/bags/DB9/thumbnail/256.png"), 200, "PNG");
    ASSERT_TRUE(client.downloadNodeModelThumbnail(QStringLiteral("F9")));
    // The picture is stored under the file id F9, not under the bag id DB9 it was fetched with.
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("NodeModel/F9/256.png"))), "PNG");
    EXPECT_EQ(lastRequest(QStringLiteral("/api/inside/databag"))->target,
              QStringLiteral("/api/inside/databag?viewToken=VIEW-TOKEN"));

    // Only the bag reply changes; the view token and the addresses still answer, so the error must
    // stem from the absent databagId.
    server.setJson("/api/inside/databag", R"({"code":0,"data":{}})");
    EXPECT_FALSE(client.downloadNodeModelThumbnail(QStringLiteral("F9")));
    ASSERT_TRUE(client.lastError());
    EXPECT_TRUE(client.lastError()->message().endsWith(QStringLiteral(" result is null!")));
    // The view token is a credential: the log shows the address without it.
    EXPECT_FALSE(log().contains("VIEW-TOKEN")) << log().constData();
}

} // namespace
