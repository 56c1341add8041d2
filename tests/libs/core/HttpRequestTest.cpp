/*
 * Runs the HttpRequest client against a real HTTP server on the loopback interface, so requests,
 * headers, bodies and failures cross an actual socket. A test scripts an answer for a target,
 * makes a blocking client call, then compares the result or exception with what the server
 * recorded. The calls keep the thread's event loop turning while they wait, which the
 * nested-request and stop-flag tests depend on. The JSON helpers report failures by exception or
 * empty object, whereas send() takes an HttpCall and reports them as fields of an HttpResult. The
 * service address and token in Global and the static time-out are shared state, which the fixture
 * sets before a test and resets after it.
 */
#include "Global.h"
#include "HttpRequest.h"
#include <LoopbackHttpServer.h>
#include "TempDir.h"
#include "ZYVException.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

using testsupport::LoopbackHttpServer;
using HttpAnswer = LoopbackHttpServer::Reply;

// The server's address without the closing "/".
QString base(const LoopbackHttpServer &server)
{
    return server.baseUrl().chopped(1);
}

// Gives a test its own server and a Global whose project service is that server, so the token in
// Global is sent to it. Tests that need an unconfigured host create a second server themselves.
class HttpRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server must exist before Global is filled, because its address is only known once it
        // has been created.
        server = std::make_unique<LoopbackHttpServer>();
        Global *g = Singleton<Global>::instance();
        g->projectService = base(*server);
        g->token = "Bearer secret-token";
        // The limit is static, so it applies to later helper calls too. Five seconds keeps a
        // hanging request from blocking the run; tests about time-outs lower it further.
        HttpRequest::setTimeoutInterval(5000);
    }
    void TearDown() override
    {
        Singleton<Global>::destory();
        // The static limit outlives the fixture, so it is put back to a long value for tests that
        // run afterwards in the same process.
        HttpRequest::setTimeoutInterval(1000000);
    }

    QString url(const QString &path) const { return base(*server) + path; }
    // The target is matched with its query string, and setting the same target again replaces the
    // earlier answer. Several tests use this to change the server's behaviour between two calls.
    void answer(const QString &target, const HttpAnswer &reply) { server->setReply(target, reply); }

    std::unique_ptr<LoopbackHttpServer> server;
};

TEST_F(HttpRequestTest, GetEnvelopeTable)
{
    // One row per kind of answer: `throws` goes with the exact exception text in `message`, and
    // `empty` tells whether the returned object has no members. `empty` is only compared when
    // nothing is thrown.
    struct Case
    {
        const char *label;
        QByteArray body;
        int status;
        bool throws;
        QString message;
        bool empty;
    } cases[] = {
        {"code 0", R"({"code":0,"data":[1,2]})", 200, false, "", false},
        {"code missing", R"({"data":"x"})", 200, false, "", false},
        {"code as text", R"({"code":"7","data":"x"})", 200, false, "", false},
        {"service error", R"({"code":401,"message":"x"})", 200, true, "401: x", false},
        {"service error without message", R"({"code":-2})", 200, true, "-2: ", false},
        {"html error page", "<html>oops</html>", 500, false, "", true},
        {"not json", "plain", 200, false, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        answer("/get", LoopbackHttpServer::json(c.body, c.status));
        try {
            const QJsonObject reply = HttpRequest::HttpGet(url("/get"));
            EXPECT_FALSE(c.throws);
            EXPECT_EQ(reply.isEmpty(), c.empty);
            if (!c.empty) {
                EXPECT_EQ(reply.value("data"), QJsonDocument::fromJson(c.body).object().value("data"));
            }
        } catch (const ZYVException &e) {
            EXPECT_TRUE(c.throws);
            EXPECT_EQ(e.message(), c.message);
            // The service's code appears only in the text. The exception's own code stays 0, even
            // for the 401 row.
            EXPECT_EQ(e.code(), 0);
        }
    }
    // The headers do not depend on the table row, so the first recorded request stands for them
    // all. The reference points into the server's list and is taken only after the last request
    // has been made.
    const LoopbackHttpServer::Request &sent = server->requests().first();
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer secret-token"));
    EXPECT_EQ(sent.header("endpoint"), QByteArray("PC"));
    EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
}

TEST_F(HttpRequestTest, GetWithExplicitAuthorization)
{
    answer("/get", LoopbackHttpServer::json(R"({"code":0})"));
    // An authorization passed by the caller replaces the token from Global, although this address
    // is the configured service.
    HttpRequest::HttpGet(url("/get"), "Basic abc");
    EXPECT_EQ(server->requests().last().header("authorization"), QByteArray("Basic abc"));
}

TEST_F(HttpRequestTest, PostSendsJsonAndReportsTransportErrors)
{
    // HttpPost hands the envelope back unchecked: code 5 would make HttpGet throw, but here it
    // reaches the caller together with the message.
    answer("/post", LoopbackHttpServer::json(R"({"code":5,"message":"kept"})"));
    QJsonObject body{{"name", "项目"}, {"n", 3}};
    const QJsonObject reply = HttpRequest::HttpPost(body, url("/post"));
    EXPECT_EQ(reply.value("code").toInt(), 5); // not tested by the client
    const LoopbackHttpServer::Request &sent = server->requests().last();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    // The bodies are compared as parsed objects, so member order and spacing do not matter, while
    // the non-ASCII name must survive the encoding.
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), body);

    // An HTTP error is an exception here, whereas HttpGet returns an empty object for the same
    // status. Callers of the two cannot share their error handling.
    answer("/post", LoopbackHttpServer::json("<html/>", 500));
    EXPECT_THROW(HttpRequest::HttpPost(body, url("/post")), ZYVException);
}

TEST_F(HttpRequestTest, TimeOutsThrowTheirOwnFailures)
{
    // Far below the fixture's five seconds, so the three time-outs in this test together take
    // about one second.
    HttpRequest::setTimeoutInterval(300);
    HttpAnswer silent;
    silent.silent = true;
    answer("/slow", silent);
    try {
        HttpRequest::HttpGet(url("/slow"));
        // FAIL returns from the test function rather than throwing, so neither catch clause below
        // can swallow it.
        FAIL() << "no time-out";
    } catch (const ZYVException &e) {
        EXPECT_EQ(e.message(), QString("网络超时！"));
    }
    try {
        HttpRequest::HttpPost(QJsonObject(), url("/slow"));
        // A post that times out throws a standard exception with an English text, not a
        // ZYVException. The ZYVException clause stands first so that one would be recognised as
        // the wrong type.
        FAIL() << "no time-out";
    } catch (const ZYVException &) {
        FAIL() << "a time-out of a post is a standard exception";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Network Timeout!");
    }
    testsupport::TempDir dir;
    EXPECT_THROW(HttpRequest::httpDownload(url("/slow"), dir.path() + "/"), ZYVException);
}

TEST_F(HttpRequestTest, NestedRequestsNeitherEndNorStallTheOuterWait)
{
    HttpAnswer outer = LoopbackHttpServer::json(R"({"code":0,"data":"outer"})");
    // The outer answer is held back for 400 ms, which leaves time for the inner request, started
    // at 50 ms, to begin and end while the outer call is still waiting.
    outer.delayMs = 400;
    answer("/outer", outer);
    answer("/inner", LoopbackHttpServer::json(R"({"code":0,"data":"inner"})"));
    HttpRequest::setTimeoutInterval(2000);

    QString inner;
    // The timer fires inside the event loop that the outer HttpGet runs, so the inner call sits on
    // top of the outer one on the stack. The captured locals stay alive because the outer call has
    // not returned yet.
    QTimer::singleShot(50, [&]() { inner = HttpRequest::HttpGet(url("/inner")).value("data").toString(); });
    const QJsonObject reply = HttpRequest::HttpGet(url("/outer"));
    EXPECT_EQ(reply.value("data").toString(), QString("outer"));
    EXPECT_EQ(inner, QString("inner"));

    // An inner request that finishes after the outer reply does not make
    // the outer one time out either.
    HttpAnswer slowInner = LoopbackHttpServer::json(R"({"code":0,"data":"late"})");
    // Now the order is reversed: the outer reply arrives after 100 ms, but the inner call needs
    // 600 ms. The outer call cannot return before the inner one has unwound, and both stay below
    // the 2000 ms limit.
    slowInner.delayMs = 600;
    answer("/inner", slowInner);
    answer("/outer", LoopbackHttpServer::json(R"({"code":0,"data":"quick"})"));
    QString late;
    QTimer::singleShot(0, [&]() { late = HttpRequest::HttpGet(url("/inner")).value("data").toString(); });
    HttpAnswer delayed = LoopbackHttpServer::json(R"({"code":0,"data":"quick"})");
    delayed.delayMs = 100;
    answer("/outer", delayed);
    EXPECT_EQ(HttpRequest::HttpGet(url("/outer")).value("data").toString(), QString("quick"));
    // This holds without any further waiting, since the inner call had to finish before the outer
    // one could return.
    EXPECT_EQ(late, QString("late"));
}

TEST_F(HttpRequestTest, TokenGoesOnlyToConfiguredServiceHosts)
{
    // A second server whose address is not in Global, so the client has to treat it as a foreign
    // host.
    LoopbackHttpServer other;
    other.setReply("/x", LoopbackHttpServer::json(R"({"code":0,"data":"o"})"));
    other.setReply("/moved", LoopbackHttpServer::json(R"({"code":0,"data":"o"})"));
    // Not a configured service: no authorization value.
    HttpRequest::HttpGet(base(other) + "/x");
    EXPECT_FALSE(other.requests().last().hasHeader("authorization"));

    // A redirect from the service to another host is followed without it.
    HttpAnswer redirect;
    redirect.status = 302;
    redirect.addHeader("Location", (base(other) + "/moved").toUtf8());
    answer("/redirect", redirect);
    const QJsonObject reply = HttpRequest::HttpGet(url("/redirect"));
    // The data value exists only on the other server, which proves that the redirect was followed
    // and not just reported.
    EXPECT_EQ(reply.value("data").toString(), QString("o"));
    EXPECT_EQ(other.requests().last().target, QString("/moved"));
    EXPECT_FALSE(other.requests().last().hasHeader("authorization"));
    // The first hop went to the configured service and carried the token; it is dropped only for
    // the hop to the other host.
    EXPECT_TRUE(server->requests().last().hasHeader("authorization"));

    // A redirect loop ends.
    HttpAnswer loop;
    loop.status = 302;
    loop.addHeader("Location", "/loop");
    answer("/loop", loop);
    // Giving up on a loop yields an empty object, not an exception.
    EXPECT_TRUE(HttpRequest::HttpGet(url("/loop")).isEmpty());
    // The /redirect request above is one of those counted, so the bound of 8 leaves at most 7
    // requests for the loop itself.
    EXPECT_LE(server->requests().size(), 2 + 6);
}

TEST_F(HttpRequestTest, DownloadWritesTheBodyUnderAPlainName)
{
    testsupport::TempDir dir;
    const QString folder = dir.path() + "/";
    // The explicit length of 18 is needed because the data contains a zero byte: without it the
    // array would end after 14 bytes. The mixed line ends would show up any text-mode translation
    // when the file is written.
    const QByteArray body("line1\r\nline2\n\r\0end", 18);
    struct Case
    {
        const char *label;
        QByteArray disposition;
        QString expected; // "" when nothing may be written
    } cases[] = {
        {"quoted", "attachment; filename=\"cover.jpg\"", "cover.jpg"},
        {"bare", "attachment; filename=a b.png", "a b.png"},
        {"parent folders", "attachment; filename=\"../../evil.txt\"", "evil.txt"},
        {"absolute", "attachment; filename=/etc/evil.conf", "evil.conf"},
        {"backslashes", "attachment; filename=..\\..\\win.ini", "win.ini"},
        {"dot dot", "attachment; filename=\"..\"", ""},
        {"empty", "attachment; filename=\"\"", ""},
        {"no name: from the address", "attachment", "file.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        HttpAnswer a;
        a.addHeader("Content-Disposition", c.disposition);
        a.body = body;
        answer("/files/file.bin", a);
        const QString path = HttpRequest::httpDownload(url("/files/file.bin"), folder);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(path.isEmpty());
            continue;
        }
        EXPECT_EQ(path, folder + c.expected);
        QFile f(path);
        // The file is read in binary mode, so the comparison below covers the exact bytes.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), body);
    }
    EXPECT_EQ(server->requests().last().header("content-type"), QByteArray("application/octet-stream"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/../evil.txt"));

    // An error status and a folder that does not exist both give an empty path and no exception.
    // Only the time-out case above makes httpDownload throw.
    answer("/files/file.bin", LoopbackHttpServer::json("missing", 404));
    EXPECT_TRUE(HttpRequest::httpDownload(url("/files/file.bin"), folder).isEmpty());
    HttpAnswer ok;
    ok.addHeader("Content-Disposition", "filename=x.bin");
    answer("/files/file.bin", ok);
    EXPECT_TRUE(HttpRequest::httpDownload(url("/files/file.bin"), dir.file("no/such/folder/")).isEmpty());
}

// Qt's message handler is a plain function pointer that cannot capture anything, so the messages
// are collected in a global. A test has to clear it before installing the handler.
QStringList g_logged;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged << message;
}

TEST_F(HttpRequestTest, TransportErrorsAreLoggedWithoutSecrets)
{
    answer("/fail?sig=QUERYSECRET", LoopbackHttpServer::json("server says no", 500));
    g_logged.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureLog);
    EXPECT_TRUE(HttpRequest::HttpGet(url("/fail?sig=QUERYSECRET")).isEmpty());
    // The previous handler goes back before the ASSERT below, which may leave the test early and
    // would otherwise keep captureLog installed.
    qInstallMessageHandler(previous);
    // The size is asserted before the first entry is read. Exactly one message is expected,
    // holding the server's body and the error text but neither the query value nor the token.
    ASSERT_EQ(g_logged.size(), 1);
    EXPECT_TRUE(g_logged[0].startsWith("{result:server says no}\n{replyError:")) << g_logged[0].toStdString();
    EXPECT_FALSE(g_logged[0].contains("QUERYSECRET"));
    EXPECT_FALSE(g_logged[0].contains("secret-token"));
}

TEST(HttpRequestVerbs, AnUnreachablePeerGivesAnEmptyObject)
{
    // No fixture is needed, as no server takes part. A failed connection gives an empty object for
    // these verbs, and also for Request with a post, unlike HttpPost, which throws on a transport
    // error.
    EXPECT_TRUE(HttpRequest::HttpPut("http://127.0.0.1:1/").isEmpty());
    EXPECT_TRUE(HttpRequest::HttpDelete("http://127.0.0.1:1/").isEmpty());
    EXPECT_TRUE(HttpRequest::Request(QJsonObject{{"a", 1}}, HttpRequest::RequestPost, "http://127.0.0.1:1/").isEmpty());
}


// The verbs besides GET and POST reach the peer with their method, their
// body and the user's authorization, and read its answer as HttpGet does.
TEST_F(HttpRequestTest, PutDeleteAndRequestSendTheirMethodAndBody)
{
    answer("/v", LoopbackHttpServer::json(R"({"code":0,"data":"done"})"));
    const QJsonObject body{{"name", "楼层"}, {"n", 2}};
    // The calls are stored as functions so that each request is made inside the loop, between the
    // two counts. The lambdas refer to the local `body`, which has to outlive the table.
    const struct { const char *name; std::function<QJsonObject()> call; QByteArray method; QByteArray body; } cases[] = {
        {"put", [&] { return HttpRequest::HttpPut(url("/v")); }, "PUT", ""},
        {"delete", [&] { return HttpRequest::HttpDelete(url("/v")); }, "DELETE", ""},
        {"request get", [&] { return HttpRequest::Request(body, HttpRequest::RequestGet, url("/v")); }, "GET", ""},
        {"request post", [&] { return HttpRequest::Request(body, HttpRequest::RequestPost, url("/v")); }, "POST",
         QJsonDocument(body).toJson(QJsonDocument::Compact)},
        {"request put", [&] { return HttpRequest::Request(body, HttpRequest::RequestPut, url("/v")); }, "PUT",
         QJsonDocument(body).toJson(QJsonDocument::Compact)},
        {"request delete", [&] { return HttpRequest::Request(body, HttpRequest::RequestDelete, url("/v")); },
         "DELETE", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server->requests().size();
        EXPECT_EQ(c.call().value("data").toString(), QString("done"));
        // Exactly one more request shows that nothing was repeated, and makes last() certain to be
        // the one just sent.
        ASSERT_EQ(server->requests().size(), before + 1);
        const LoopbackHttpServer::Request &sent = server->requests().last();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer secret-token"));
    }
    // A non-zero code throws for DELETE just as it does for GET.
    answer("/v", LoopbackHttpServer::json(R"({"code":9,"message":"no"})"));
    EXPECT_THROW(HttpRequest::HttpDelete(url("/v")), ZYVException);
}

// A form goes whole with its own boundary, and the authorization only where
// the rules allow it; a redirect of a form, whose parts were read, is refused.
TEST_F(HttpRequestTest, AFormIsSentWholeAndNeverRedirected)
{
    answer("/form", LoopbackHttpServer::json(R"({"code":0})"));
    HttpAnswer redirect;
    // Status 307 asks the client to repeat the same method and body at the new address, which is
    // not possible once the form's parts have been read.
    redirect.status = 307;
    redirect.addHeader("Location", "/form");
    answer("/moved", redirect);
    const QByteArray file(300000, 'f');
    for (const char *target : {"/form", "/moved"}) {
        SCOPED_TRACE(target);
        // The form is built anew for each target, because sending reads its parts. It stays on the
        // stack while the call holds a bare pointer to it, so it must outlive send().
        QHttpMultiPart form(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setRawHeader("Content-Disposition", "form-data; name=\"hash\"");
        field.setBody("h1");
        form.append(field);
        QHttpPart data;
        data.setRawHeader("Content-Disposition", "form-data; name=\"chunk\"; filename=\"m.rvt\"");
        data.setBody(file);
        form.append(data);
        HttpCall call;
        call.method = "POST";
        call.url = url(target);
        call.multipart = &form;
        call.headers = {{"Authorization", "Bearer secret-token"}};
        const int before = server->requests().size();
        const HttpResult r = HttpRequest::send(call);
        const bool redirected = QByteArray(target) == "/moved";
        EXPECT_EQ(r.ok(), !redirected);
        EXPECT_EQ(r.redirectRefused, redirected);
        // For "/moved" this proves that no second request went to "/form". The form itself did
        // reach the first address whole, as the checks on its parts show in both rounds.
        ASSERT_EQ(server->requests().size(), before + 1);
        const LoopbackHttpServer::Request &sent = server->requests().last();
        EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer secret-token"));
        const QList<LoopbackHttpServer::Part> parts = LoopbackHttpServer::readMultipart(sent);
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].name, QString("hash"));
        EXPECT_EQ(parts[0].data, QByteArray("h1"));
        EXPECT_EQ(parts[1].fileName, QString("m.rvt"));
        EXPECT_EQ(parts[1].data, file);
    }
}

// The stop flag ends a call whose peer never answers at once, and a call
// stopped before it starts sends nothing.
TEST_F(HttpRequestTest, TheStopFlagEndsTheCall)
{
    server->setSilent("/never");
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early);
        std::atomic<bool> stop{early};
        // A single-shot timer on this thread sets the flag after 100 ms, so it can only fire
        // because send() keeps the event loop running. In the early round the flag is already set
        // and the timer plays no part.
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&stop] { stop = true; });
        later.start(100);
        HttpCall call;
        call.url = url("/never");
        // With 0 no deadline ends the call, and the peer stays silent, so only the flag can stop
        // it.
        call.timeoutMs = 0;
        call.stop = &stop;
        const int before = server->requests().size();
        QElapsedTimer clock;
        clock.start();
        const HttpResult r = HttpRequest::send(call);
        EXPECT_LT(clock.elapsed(), 3000);
        // A stop is reported as cancelled and not as a time-out, so a caller can tell the user's
        // wish from a network failure.
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.error, int(QNetworkReply::OperationCanceledError));
        EXPECT_FALSE(r.ok());
        if (early) {
            EXPECT_EQ(server->requests().size(), before);
        }
    }
}

// With a floor rate the deadline fits the transfer: a body that keeps
// flowing outlasts the base deadline, one slower than the floor ends near
// it; the progress reports the bytes against the announced length.
TEST_F(HttpRequestTest, TheDeadlineGrowsWithTheBytesMoved)
{
    HttpAnswer flowing;
    flowing.body = QByteArray(1500, 'x'); // about 1.5 s at a byte a millisecond
    flowing.trickleMs = 1;
    HttpAnswer slow;
    // A byte every 100 ms buys only 20 ms. Starting from 400 ms, the deadline is caught after
    // about 5 bytes: 5 x 100 ms = 400 ms + 5 x 20 ms = 500 ms.
    slow.body = QByteArray(1000, 'x'); // 100 s at a byte every 100 ms
    slow.trickleMs = 100;
    const struct { const char *name; HttpAnswer reply; bool ok; } cases[] = {
        {"flowing past the base deadline", flowing, true},
        {"slower than the floor", slow, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer("/t", c.reply);
        qint64 lastDone = 0;
        qint64 lastTotal = 0;
        HttpCall call;
        call.url = url("/t");
        call.timeoutMs = 400;
        call.minBytesPerSecond = 50; // each byte buys 20 ms
        // Only the last report is kept. Even the transfer that fails must have reported once,
        // since the announced total is checked for both rows.
        call.progress = [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
        };
        QElapsedTimer clock;
        clock.start();
        const HttpResult r = HttpRequest::send(call);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.timedOut, !c.ok);
        EXPECT_EQ(lastTotal, c.reply.body.size());
        if (c.ok) {
            EXPECT_EQ(r.body, c.reply.body);
            EXPECT_EQ(lastDone, c.reply.body.size());
        } else {
            // The full slow body would take 100 s, so this wide bound still proves that the call
            // was cut short.
            EXPECT_LT(clock.elapsed(), 5000);
        }
    }
}
} // namespace

// Every call takes at most its cap of body: past it the transfer ends as a
// refused reply, whether the body is kept or written to a sink.
TEST_F(HttpRequestTest, BodiesPastTheCapAreRefused)
{
    const struct { const char *name; int bodyBytes; qint64 cap; bool sink; bool refused; } cases[] = {
        {"kept, within its cap", 4000, 5000, false, false},
        {"kept, past its cap", 5000, 1000, false, true},
        {"kept, past the default cap", int(HttpRequest::kMaxKeptBodyBytes) + 1, -1, false, true},
        {"to a sink, within its cap", 200000, 300000, true, false},
        {"to a sink, past its cap", 200000, 100000, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->setReply("/big", 200, QByteArray(c.bodyBytes, 'x'));
        QByteArray written;
        QBuffer sink(&written);
        // The buffer must be open for writing before the call. It writes into `written`, which is
        // declared first and so outlives it.
        sink.open(QIODevice::WriteOnly);
        HttpCall call;
        call.url = url("/big");
        call.maxBodyBytes = c.cap;
        if (c.sink)
            call.sink = &sink;
        const HttpResult r = HttpRequest::send(call);
        EXPECT_EQ(r.tooLarge, c.refused);
        EXPECT_EQ(r.ok(), !c.refused);
        if (c.refused) {
            // Nothing of a refused body is handed back, not even the part that had arrived. A sink
            // may already hold some of it, but never more than the cap.
            EXPECT_TRUE(r.body.isEmpty());
            EXPECT_NE(r.errorString.indexOf("larger than"), -1) << r.errorString.toStdString();
            // When the body is kept nothing goes to the buffer, and the cap of -1 is raised to 0
            // so that the comparison still holds.
            EXPECT_LE(written.size(), qMax<qint64>(c.cap, 0));
        } else {
            EXPECT_EQ((c.sink ? written : r.body).size(), c.bodyBytes);
        }
    }
}

// A peer that goes silent or sends too slowly ends the call as a time-out,
// by the idle time-out or the whole exchange's deadline.
TEST_F(HttpRequestTest, SilentAndSlowPeersEndAsTimeOuts)
{
    HttpAnswer stalled;
    stalled.body = QByteArray(100, 'x');
    // Five of the 100 bytes arrive and then nothing. The deadline of 0 is off in these rows, so
    // only the 300 ms idle limit can end the call.
    stalled.stallAfter = 5;
    HttpAnswer trickle;
    trickle.body = QByteArray(1000, 'x');
    // A byte every 20 ms never leaves a gap of 300 ms, so the idle limit does not strike. The
    // whole body would need 20 s, and the 600 ms deadline ends it after roughly 30 bytes.
    trickle.trickleMs = 20;
    const struct { const char *name; HttpAnswer reply; int deadlineMs; int idleMs; bool sink; } cases[] = {
        {"stalled, idle time-out", stalled, 0, 300, false},
        {"stalled to a sink, idle time-out", stalled, 0, 300, true},
        {"a byte every 20 ms, deadline", trickle, 600, 300, false},
        {"a byte every 20 ms to a sink, deadline", trickle, 600, 300, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer("/slow", c.reply);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        HttpCall call;
        call.url = url("/slow");
        call.timeoutMs = c.deadlineMs;
        call.idleTimeoutMs = c.idleMs;
        if (c.sink)
            call.sink = &sink;
        const HttpResult r = HttpRequest::send(call);
        EXPECT_TRUE(r.timedOut);
        // Both limits give the same error value, so a caller cannot tell from it which one ran
        // out.
        EXPECT_EQ(r.error, int(QNetworkReply::TimeoutError));
        EXPECT_FALSE(r.ok());
    }
}
