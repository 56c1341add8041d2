/*
 * Tests the fetching of thumbnails and translation states, and the service built on it, against an
 * HTTP server in the same process. The fixture points the process-wide settings and user token at
 * that server, and a test registers its replies before it starts a fetcher. The server answers
 * from the test's own event loop, so waiting has to go through spinUntil() or settle(); a blocking
 * wait would hold up the replies. Results arrive as signals and are collected in a list, and the
 * fetcher tests let their fetcher go out of scope before the final checks.
 */
#include "AsynNodeModelFileInfo.h"
#include "CloudNodeModelService.h"
#include "LoopbackHttpServer.h"
#include "LumoraSettings.h"
#include "NetworkDataServer.h"
#include "SyncErrorLog.h"
#include "ShortCallDeadlines.h"
#include "TempDir.h"

#include <Global.h>
#include <HttpRequest.h>

#include <QCoreApplication>

#include <optional>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::LoopbackHttpServer;
using Result = QPair<QString, QString>;

class FetcherTest : public ::testing::Test
{
protected:
    // baseUrl() ends with a slash, so the path parts are appended without one. The token is stored
    // with its "Bearer " prefix, and the requests are expected to carry it unchanged.
    void SetUp() override
    {
        Global *g = Singleton<Global>::instance();
        g->token = QStringLiteral("Bearer USER-TOKEN");
        LumoraSettings cloud;
        cloud.apiHost = server.baseUrl() + QStringLiteral("api");
        cloud.fileHost = server.baseUrl() + QStringLiteral("files");
        LumoraSettings::setCurrent(cloud);
    }
    // Settings and Global are shared by the whole process, so both are put back; otherwise a later
    // test would still point at this server, which is gone by then.
    void TearDown() override
    {
        LumoraSettings::setCurrent(LumoraSettings());
        Singleton<Global>::destory();
    }
    // Runs the event loop (the server answers from it) until done or 20 s.
    static bool spinUntil(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asks once more after the loop, so a condition that came true in the last round before
        // the time limit still counts.
        return done();
    }
    // Keeps the event loop turning for 300 ms after the expected results are in. That something is
    // not reported can't be waited for, so this gives a surplus signal the time to arrive and
    // spoil the comparison.
    static void settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The query is part of the registered target, so every file id can have a reply of its own.
    void translate(const QString &fileId, const QByteArray &reply)
    {
        server.setJson(QStringLiteral("/api/translate?fileId=") + fileId, reply);
    }
    // mid(1) drops the leading slash of the picture's path, because baseUrl() already ends with
    // one.
    QByteArray thumbReply(const QString &fileId, const QString &picture) const
    {
        return QStringLiteral(R"({"code":0,"data":{"fileId":"%1","thumbnail":["%2"]}})")
            .arg(fileId, server.baseUrl() + picture.mid(1))
            .toUtf8();
    }
    // Gives an empty array for a file that can't be opened, so a missing file and an empty one
    // look alike; a test that cares has to check for existence separately.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    LoopbackHttpServer server;
    testsupport::TempDir dir;
};

// F1 is downloaded, F2 already has its file, the reply for F3 names another file, and F4 has no
// thumbnail. F1 and F2 alone may be reported.
TEST_F(FetcherTest, ThumbnailsAreStoredOnceAndReportedOnlyForRequestedFiles)
{
    translate(QStringLiteral("F1"), thumbReply(QStringLiteral("F1"), QStringLiteral("/pics/f1.png")));
    translate(QStringLiteral("F2"), thumbReply(QStringLiteral("F2"), QStringLiteral("/pics/f2.png")));
    translate(QStringLiteral("F3"), thumbReply(QStringLiteral("F-other"), QStringLiteral("/pics/f3.png")));
    translate(QStringLiteral("F4"), R"({"code":0,"data":{"fileId":"F4","thumbnail":[]}})");
    server.setReply(QStringLiteral("/pics/f1.png"), 200, "PNG-1");
    server.setReply(QStringLiteral("/pics/f2.png"), 200, "PNG-2");
    // The folders of this path are not there yet, so storing the picture has to create them.
    const QString f1 = dir.file(QStringLiteral("NodeModel/F1/deeper/256.png"));
    const QString f2 = dir.write(QStringLiteral("NodeModel/F2/256.png"), "ALREADY");
    const QMap<QString, QString> thumbs{{QStringLiteral("F1"), f1},
                                        {QStringLiteral("F2"), f2},
                                        {QStringLiteral("F3"), dir.file(QStringLiteral("F3.png"))},
                                        {QStringLiteral("F4"), dir.file(QStringLiteral("F4.png"))}};

    QList<Result> results;
    {
        AsynNodeModelFileInfo fetcher;
        // The fetcher is the context object, so the lambda runs in the thread the fetcher lives
        // in, which is the test's. That is why results needs no lock even though requests run on
        // other threads.
        QObject::connect(&fetcher, &AsynNodeModelFileInfo::thumbFinished, &fetcher,
                         [&results](const QString &id, const QString &path) { results.append({id, path}); });
        fetcher.downloadThumbs(thumbs);
        ASSERT_TRUE(spinUntil([&] { return results.size() >= 2; }));
        // Two results don't show that the other files were handled, so this also waits for the
        // request of F4, the last key in the map's order.
        ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("/api/translate?fileId=F4")) == 1; }));
        settle();
    }
    // The order in which the files finish is not part of the contract, so the pairs are sorted
    // before they are compared.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (QList<Result>{{QStringLiteral("F1"), f1}, {QStringLiteral("F2"), f2}}));
    EXPECT_EQ(bytes(f1), "PNG-1");
    EXPECT_EQ(bytes(f2), "ALREADY");
    EXPECT_EQ(server.count(QStringLiteral("/pics/f2.png")), 0);
    EXPECT_EQ(server.count(QStringLiteral("/pics/f3.png")), 0);
    // The user's token belongs to the translation service; the picture's address comes out of a
    // reply, and the request for it must not carry the token.
    for (const auto &request : server.requests()) {
        if (request.target.startsWith(QStringLiteral("/api/translate")))
            EXPECT_EQ(request.header("Authorization"), "Bearer USER-TOKEN");
        else
            EXPECT_FALSE(request.hasHeader("Authorization")) << request.target.toStdString();
    }
}

// S2 is still processing, S3 has a good body under status 500, and S5 isn't JSON: none of them is
// reported. File 4 has its ids as JSON numbers, which come out as the texts "4" and "77".
TEST_F(FetcherTest, OnlySuccessfulTranslationsAreReported)
{
    translate(QStringLiteral("S1"), R"({"code":0,"data":{"fileId":"S1","status":"success","databagId":"DB1"}})");
    translate(QStringLiteral("S2"), R"({"code":0,"data":{"fileId":"S2","status":"processing"}})");
    server.setReply(QStringLiteral("/api/translate?fileId=S3"), 500,
                    R"({"code":0,"data":{"fileId":"S3","status":"success","databagId":"X"}})");
    translate(QStringLiteral("4"), R"({"code":0,"data":{"fileId":4,"status":"success","databagId":77}})");
    translate(QStringLiteral("S5"), "not json");
    QList<Result> results;
    {
        AsynNodeModelFileInfo fetcher;
        QObject::connect(&fetcher, &AsynNodeModelFileInfo::translateFinished, &fetcher,
                         [&results](const QString &id, const QString &bag) { results.append({id, bag}); });
        fetcher.syncTranslateStatus({QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"),
                                     QStringLiteral("4"), QStringLiteral("S5")});
        // Waits for all five requests as well as the two results, since a request still to come
        // could add a wrong report after the check.
        ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 5 && results.size() >= 2; }));
        settle();
    }
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (QList<Result>{{QStringLiteral("4"), QStringLiteral("77")}, {QStringLiteral("S1"), QStringLiteral("DB1")}}));
    EXPECT_EQ(server.requests().first().header("Content-Type"), "application/json;charset=UTF-8");
}

// A picture past the cap, a translation reply that trickles and one that
// never comes end their request as failures: nothing is stored or
// reported for them, and the files after them are still fetched.
TEST_F(FetcherTest, EndlessSlowAndSilentRepliesAreFailures)
{
    // The body would be valid JSON once complete, so nothing but the deadline can make this
    // request fail.
    LoopbackHttpServer::Reply trickle = LoopbackHttpServer::json(QByteArray(100000, ' ') + "{}");
    trickle.trickleMs = 1; // 100 s at a byte a millisecond
    server.setReply(QStringLiteral("/api/translate?fileId=T1"), trickle);
    server.setSilent(QStringLiteral("/api/translate?fileId=T2"));
    translate(QStringLiteral("T3"), thumbReply(QStringLiteral("T3"), QStringLiteral("/pics/endless.png")));
    server.setReply(QStringLiteral("/pics/endless.png"), 200, QByteArray(int(HttpRequest::kMaxKeptBodyBytes) + 1, 'p'));
    translate(QStringLiteral("T4"), thumbReply(QStringLiteral("T4"), QStringLiteral("/pics/t4.png")));
    server.setReply(QStringLiteral("/pics/t4.png"), 200, "PNG-4");
    // Held in an optional so that reset() can end the short deadlines at a chosen point, after the
    // fetcher is gone.
    std::optional<testsupport::ShortCallDeadlines> deadlines;
    deadlines.emplace(800, 100000, 400);
    const QString t3 = dir.file(QStringLiteral("T3.png"));
    const QString t4 = dir.file(QStringLiteral("T4.png"));
    QList<Result> results;
    {
        AsynNodeModelFileInfo fetcher;
        QObject::connect(&fetcher, &AsynNodeModelFileInfo::thumbFinished, &fetcher,
                         [&results](const QString &id, const QString &path) { results.append({id, path}); });
        // The map hands out its keys in order, so the good file T4 comes after the three that
        // fail, and its result shows that they didn't stop the queue.
        fetcher.downloadThumbs({{QStringLiteral("T1"), dir.file(QStringLiteral("T1.png"))},
                                {QStringLiteral("T2"), dir.file(QStringLiteral("T2.png"))},
                                {QStringLiteral("T3"), t3},
                                {QStringLiteral("T4"), t4}});
        EXPECT_TRUE(spinUntil([&] { return !results.isEmpty(); }));
        settle();
    }
    deadlines.reset();
    EXPECT_EQ(results, (QList<Result>{{QStringLiteral("T4"), t4}}));
    // Checked by existence, because bytes() would give an empty array for an empty file too.
    EXPECT_FALSE(QFileInfo::exists(t3));
    EXPECT_EQ(bytes(t4), "PNG-4");
}

TEST_F(FetcherTest, DestructionStopsBothThreadsWhileRequestsAreOpen)
{
    // Registered without a query, so it holds for both file ids requested below.
    server.setSilent(QStringLiteral("/api/translate"));
    QElapsedTimer clock;
    clock.start();
    {
        AsynNodeModelFileInfo fetcher;
        fetcher.downloadThumbs({{QStringLiteral("A"), dir.file(QStringLiteral("a.png"))}});
        fetcher.syncTranslateStatus({QStringLiteral("B")});
        ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 2; }));
    }
    // The time covers the wait for both requests and the fetcher's destructor, which has to end
    // them, as no reply is ever sent.
    EXPECT_LT(clock.elapsed(), 15000);
}

TEST_F(FetcherTest, TheServiceUploadsDeletesAndForwardsResults)
{
    server.setJson("/files/upload", R"({"code":0,"data":{"fileId":"321","name":"m.ifc"}})");
    server.setJson("/api/translate", R"({"code":0})");
    server.setJson("/files/file", R"({"code":0})");
    const QString model = dir.write(QStringLiteral("m.ifc"), "IFC");
    // The log goes to the test's own folder and is closed at the end, before that folder's object
    // is destroyed.
    SyncErrorLog::instance()->open(dir.file(QStringLiteral("sync.txt")), true);
    {
        CloudNodeModelService service;
        NodeModelService::setInstance(&service);
        QJsonObject reply;
        // An empty text means success, and reply then holds the "data" object of the answer, not
        // the whole of it.
        EXPECT_EQ(service.uploadModelFile(1, model, reply), QString());
        EXPECT_EQ(reply.value(QStringLiteral("fileId")).toString(), QStringLiteral("321"));
        EXPECT_TRUE(service.deleteFile(QStringLiteral("321")));
        EXPECT_EQ(server.requests().last().method, "DELETE");
        EXPECT_EQ(server.requests().last().target, QStringLiteral("/files/file?fileId=321"));
        EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer USER-TOKEN");
        // A refused delete is reported, not taken for done.
        server.setJson("/files/file", R"({"code":7,"message":"no such file"})");
        EXPECT_FALSE(service.deleteFile(QStringLiteral("999")));
        server.setJson("/files/file", R"({"code":0})");

        // This reply is for one exact query and is used in place of the general one registered for
        // the same path above.
        translate(QStringLiteral("321"), R"({"code":0,"data":{"fileId":"321","status":"success","databagId":"B"}})");
        QList<Result> results;
        QObject::connect(&service, &NodeModelService::translateFinished, &service,
                         [&results](const QString &id, const QString &bag) { results.append({id, bag}); });
        service.syncTranslateStatus({QStringLiteral("321")});
        ASSERT_TRUE(spinUntil([&] { return !results.isEmpty(); }));
        EXPECT_EQ(results.first(), Result(QStringLiteral("321"), QStringLiteral("B")));
    }
    // Nothing here resets the instance, so the service has to take itself out when it is
    // destroyed; otherwise the pointer would dangle.
    EXPECT_EQ(NodeModelService::instance(), nullptr);
    SyncErrorLog::instance()->close();
}

} // namespace
