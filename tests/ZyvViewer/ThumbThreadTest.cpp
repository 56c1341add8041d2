// The thumbnail-address thread against peers on the loopback address: the
// authorization goes only where the program's rules let it, and no reply
// holds the thread or its memory without bound.
#include "DownloadThumbThread.h"
#include "LoopbackHttpServer.h"
#include "ShortCallDeadlines.h"

#include <HttpRequest.h>
#include <NetworkDataServer.h>

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using testsupport::LoopbackHttpServer;

namespace {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

struct ThumbRun
{
    QList<QPair<int, int>> thumbs; // index, body size
    bool finished = false;
};

// Runs the thread over two file ids and waits up to the given time for it
// to end by itself; a thread still running then is stopped.
ThumbRun runThread(const QString &serviceBase, int waitMs)
{
    ThumbRun run;
    DownloadThumbThread thread;
    // Queued to this thread: the thread object lives here.
    QObject::connect(&thread, &DownloadThumbThread::sigThumb, &thread, [&run](int index, const QByteArray &data) {
        run.thumbs.append({index, data.size()});
    });
    thread.setRequestContext(serviceBase, QStringLiteral("42"), QStringLiteral("Bearer THUMB-TOKEN"));
    thread.setFileIds({QStringLiteral("1"), QStringLiteral("2")});
    thread.start();
    run.finished = waitUntil([&] { return thread.isFinished(); }, waitMs);
    thread.stop();
    thread.wait();
    QTest::qWait(20); // the queued thumbnails
    return run;
}

// The service named by an http address of another host: reached through a
// proxy on this computer, so the requests can be seen.
TEST(ThumbThread, TheTokenNeverGoesOverPlainHttpToAnotherHost)
{
    LoopbackHttpServer proxy;
    const QUrl at(proxy.baseUrl());
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, at.host(), quint16(at.port())));
    const ThumbRun remote = runThread(QStringLiteral("http://service.example.test/mirel/"), 15000);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    EXPECT_TRUE(remote.finished);
    ASSERT_EQ(proxy.requests().size(), 2);
    for (const auto &request : proxy.requests()) {
        EXPECT_TRUE(request.target.startsWith("http://service.example.test/mirel/projects/42/file/thumb/"))
            << request.target.toStdString();
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }

    // The service on this computer gets it, as the rules allow.
    LoopbackHttpServer local;
    local.setJson("/mirel/projects/42/file/thumb/download/url/get", R"({"data":"x"})");
    const ThumbRun own = runThread(local.baseUrl() + "mirel/", 15000);
    EXPECT_TRUE(own.finished);
    EXPECT_EQ(own.thumbs.size(), 2);
    ASSERT_EQ(local.requests().size(), 2);
    EXPECT_EQ(local.requests().first().header("Authorization"), QByteArray("Bearer THUMB-TOKEN"));
}

// A reply past the cap, one that trickles and one that never comes end
// each request as a failure, and the thread goes on to the next file.
TEST(ThumbThread, EndlessSlowAndSilentRepliesEndEachRequest)
{
    LoopbackHttpServer::Reply endless;
    endless.body = QByteArray(int(HttpRequest::kMaxKeptBodyBytes) + 1, '{');
    LoopbackHttpServer::Reply trickle;
    trickle.body = QByteArray(100000, 'x'); // 100 s at a byte a millisecond
    trickle.trickleMs = 1;
    LoopbackHttpServer::Reply silent;
    silent.silent = true;
    const struct { const char *name; LoopbackHttpServer::Reply reply; } cases[] = {
        {"past the cap", endless},
        {"a byte a millisecond", trickle},
        {"silent", silent},
    };
    const testsupport::ShortCallDeadlines deadlines(800, 100000, 400);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        server.setReply("/mirel/projects/42/file/thumb/download/url/get", c.reply);
        const ThumbRun run = runThread(server.baseUrl() + "mirel/", 20000);
        EXPECT_TRUE(run.finished);
        EXPECT_TRUE(run.thumbs.isEmpty());
        EXPECT_EQ(server.requests().size(), 2);
    }
}

} // namespace
