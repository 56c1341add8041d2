/*
 * Checks NetworkDataServer's HTTP layer on a loopback server: the headers each call sends, how a
 * failure becomes the last error, how a service reply is judged, and how time limits, size caps
 * and cancelled tasks end a call. The blocking calls return 0 on success and a QNetworkReply error
 * code on failure, with the body in a byte array or a file. A test registers replies, makes the
 * call and then reads the recorded requests or lastError, which stands until another failure or an
 * explicit reset. The time limits are static and outlive a client, so the fixture sets them again
 * after each test.
 */
#include "DownloadTableFileTask.h"
#include "NetworkDataServer.h"
#include "NetworkError.h"
#include "ServiceCallError.h"
#include "TaskScheduler.h"
#include "TransferFixture.h"

#include <HttpRequest.h>
#include <QFile>
#include <QNetworkReply>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QPointer>

namespace {

using Reply = testsupport::LoopbackHttpServer::Reply;

// Opens the protected task handling to the tests.
class Client : public NetworkDataServer
{
public:
    using NetworkDataServer::queueTask;
    using NetworkDataServer::waitForTasks;
};

class ClientTest : public TransferTest
{
protected:
    void TearDown() override
    {
        // Tests here go down to 400 ms per transfer and 1000 ms per request; later tests must
        // start from 60 s and 120 s again.
        NetworkDataServer::setTransferTimeoutMs(60000);
        NetworkDataServer::setRequestDeadlineMs(2 * 60 * 1000);
        TransferTest::TearDown();
    }
    Client client;
};

TEST_F(ClientTest, EveryPrimitiveSendsItsOwnHeaderSet)
{
    // One reply serves GET, POST, PUT and DELETE alike, so the recorded request is what tells the
    // cases apart.
    server.setJson("/h", R"({"code":0})");
    using Call = std::function<int(NetworkDataServer &, QByteArray &)>;
    const QString u = url("/h");
    struct Case
    {
        const char *label;
        // The calls differ in their parameters; wrapping each in the same function type lets one
        // loop run them. The lambdas hold their own copy of the address.
        Call call;
        QByteArray method;
        // header -> value; an empty value means the header must be absent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    } cases[] = {
        {"get mode 0", [u](NetworkDataServer &c, QByteArray &r) { return c.get(r, u, 0, true); }, "GET",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer TOKENSECRET"}, {"endpoint", "PC"},
          {"CLIENTVERSION", "V1"}, {"x-tenant-id", "tenant-7"}, {"ProjectId", ""}}, ""},
        {"get mode 1", [u](NetworkDataServer &c, QByteArray &r) { return c.get(r, u, 1, true); }, "GET",
         {{"Content-Type", "application/octet-stream"}}, ""},
        {"get mode 2, public", [u](NetworkDataServer &c, QByteArray &r) { return c.get(r, u, 2, false); }, "GET",
         {{"Content-Type", ""}, {"Authorization", ""}, {"endpoint", "PC"}, {"CLIENTVERSION", "V1"},
          {"x-tenant-id", "tenant-7"}}, ""},
        {"get with project id",
         [u](NetworkDataServer &c, QByteArray &r) { return c.getWithProjectId(r, u, "Bearer OTHER", "UElE", 0); },
         "GET",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer OTHER"}, {"ProjectId", "UElE"},
          {"endpoint", ""}, {"CLIENTVERSION", ""}, {"x-tenant-id", ""}}, ""},
        {"post mode 0", [u](NetworkDataServer &c, QByteArray &r) { return c.post(r, u, "{\"a\":1}", 0); }, "POST",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer TOKENSECRET"}, {"endpoint", "PC"},
          {"x-tenant-id", ""}, {"CLIENTVERSION", ""}}, "{\"a\":1}"},
        {"post mode 1", [u](NetworkDataServer &c, QByteArray &r) { return c.post(r, u, "raw", 1); }, "POST",
         {{"Content-Type", "application/octet-stream"}}, "raw"},
        {"post mode 2", [u](NetworkDataServer &c, QByteArray &r) { return c.post(r, u, "x", 2); }, "POST",
         {{"Content-Type", "application/json"}}, "x"},
        {"post with tenant", [u](NetworkDataServer &c, QByteArray &r) { return c.postWithTenant(r, u, "t", 0); },
         "POST",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer TOKENSECRET"}, {"endpoint", "PC"},
          {"x-tenant-id", "tenant-7"}}, "t"},
        {"put", [u](NetworkDataServer &c, QByteArray &r) { return c.put(r, u, "[]"); }, "PUT",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer TOKENSECRET"}, {"endpoint", "PC"}}, "[]"},
        {"delete", [u](NetworkDataServer &c, QByteArray &r) { return c.deleteResource(r, u); }, "DELETE",
         {{"Content-Type", ""}, {"Authorization", "Bearer TOKENSECRET"}, {"endpoint", ""}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray reply;
        EXPECT_EQ(c.call(client, reply), 0);
        EXPECT_EQ(reply, QByteArray(R"({"code":0})"));
        const auto &r = server.requests().last();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.body, c.body);
        // Just the headers a case lists are compared. The octet-stream post, for instance, says
        // nothing about Authorization, so a new header rule needs its own entry.
        for (const auto &h : c.headers)
            EXPECT_EQ(r.header(h.first), h.second) << h.first.constData();
    }
    EXPECT_EQ(client.lastError(), nullptr);
}

TEST_F(ClientTest, FailuresAreLoggedWithoutCredentialsAndBecomeTheLastError)
{
    server.setReply("/missing", 404, "<html><body>Not here</body></html>");
    QByteArray reply;
    // The query holds one secret and one harmless value, so the log check below can tell masking
    // from dropping the whole query.
    const int code = client.get(reply, url("/missing?access_token=QUERYSECRET&id=3"));
    // The result is Qt's error code, not the HTTP status: 404 arrives as ContentNotFoundError,
    // which is 203.
    EXPECT_EQ(code, int(QNetworkReply::ContentNotFoundError));
    // The body is handed out even though the call failed, so callers can still read the server's
    // explanation.
    EXPECT_EQ(reply, QByteArray("<html><body>Not here</body></html>"));
    auto *error = dynamic_cast<ServiceCallError *>(client.lastError());
    ASSERT_NE(error, nullptr);
    // The HTML body has no code to read, so the service code is 0 and the complete body becomes
    // the message.
    EXPECT_EQ(error->serviceCode(), 0);
    EXPECT_EQ(error->message(), QString("<html><body>Not here</body></html>"));
    EXPECT_FALSE(error->errorText().isEmpty());

    // A later failure replaces it; a success leaves it standing.
    SyncError *first = client.lastError();
    QByteArray ignored;
    // Nothing answers at this address, so this failure comes without any HTTP status or body,
    // unlike the 404 above.
    client.post(ignored, testsupport::LoopbackHttpServer::unreachableUrl() + "x", "{}");
    EXPECT_NE(client.lastError(), first);
    SyncError *second = client.lastError();
    server.setJson("/ok", R"({"code":0})");
    // Success does not clear the error, so a caller has to judge a call by its return value and
    // not by lastError.
    EXPECT_EQ(client.get(ignored, url("/ok")), 0);
    EXPECT_EQ(client.lastError(), second);

    // Read once after all calls. Finding id=3 shows that the address was logged, so the absence of
    // QUERYSECRET means that it was masked.
    const QByteArray text = log();
    EXPECT_TRUE(text.contains("Not here"));
    EXPECT_TRUE(text.contains("id=3"));
    EXPECT_FALSE(text.contains("QUERYSECRET"));
    EXPECT_FALSE(text.contains("TOKENSECRET"));
}

TEST_F(ClientTest, EnvelopeRules)
{
    struct Case
    {
        const char *label;
        QByteArray body;
        bool ok;
        int code;
        QString message;
        // A reply without data must give Undefined, which QJsonValue keeps apart from null.
        // Refused cases do not compare this member.
        QJsonValue data;
    } cases[] = {
        {"code 0 with data", R"({"code":0,"data":[1]})", true, 0, "", QJsonArray{1}},
        {"code 0 without data", R"({"code":0})", true, 0, "", QJsonValue(QJsonValue::Undefined)},
        {"code as a numeric text", R"({"code":"0","data":"x"})", true, 0, "", "x"},
        {"code refused", R"({"code":401,"message":"denied"})", false, 401, "denied", {}},
        {"refused code as text", R"({"code":"500","message":"down"})", false, 500, "down", {}},
        {"code not a number", R"({"code":"abc"})", false, 0, "The reply is no service answer: {\"code\":\"abc\"}", {}},
        {"no code", R"({"data":1})", false, 0, "The reply is no service answer: {\"data\":1}", {}},
        {"not JSON", "<html>", false, 0, "The reply is no service answer: <html>", {}},
        {"truncated", R"({"code":0,"da)", false, 0, "The reply is no service answer: {\"code\":0,\"da", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        client.setLastError(nullptr);
        QJsonValue data;
        // The address is just text for the error and the log; readEnvelope judges the given body
        // and sends nothing.
        EXPECT_EQ(client.readEnvelope(c.body, "http://h/op", &data, "SyncServer\\Test", 1), c.ok);
        if (c.ok) {
            EXPECT_EQ(client.lastError(), nullptr);
            EXPECT_EQ(data, c.data);
        } else {
            auto *e = dynamic_cast<ServiceCallError *>(client.lastError());
            ASSERT_NE(e, nullptr);
            // A code written as text is converted, so "500" gives 500. Without a usable code the
            // value is 0, and the message is a fixed sentence followed by the raw body.
            EXPECT_EQ(e->serviceCode(), c.code);
            EXPECT_EQ(e->message(), c.message);
        }
    }
}

TEST_F(ClientTest, AuthorizationOnlyForConfiguredHostsAlsoAfterRedirects)
{
    // This server is not among the configured service addresses, so it plays the foreign host to
    // which a redirect leads.
    testsupport::LoopbackHttpServer other;
    other.setJson("/moved", R"({"code":0})");
    Reply redirect;
    redirect.status = 302;
    redirect.headers.append(qMakePair(QByteArray("Location"), QByteArray((other.baseUrl() + "moved").toUtf8())));
    server.setReply("/go", redirect);
    QByteArray reply;
    EXPECT_EQ(client.get(reply, url("/go")), 0);
    EXPECT_EQ(reply, QByteArray(R"({"code":0})"));
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Bearer TOKENSECRET"));
    // The redirected request must be built without the token: the same GET carried it to /go and
    // reaches /moved without it.
    EXPECT_TRUE(other.requests().last().header("Authorization").isEmpty());

    // A POST is not carried to another address by a 302.
    EXPECT_NE(client.post(reply, url("/go"), "{}"), 0);
    // The one request is the GET from before; the POST got its 302 and ended there with an error.
    EXPECT_EQ(other.requests().size(), 1);
}

TEST_F(ClientTest, ASilentPeerEndsInAnErrorNotAHang)
{
    NetworkDataServer::setTransferTimeoutMs(1500);
    server.setSilent("/quiet");
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(client.get(reply, url("/quiet")), 0);
    // The limit is 1.5 s; the bound of 10 s leaves room for a busy machine and still tells a
    // time-out from a hang.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_NE(client.lastError(), nullptr);

    // Slow but within the time-out is fine.
    Reply slow{200, R"({"code":0})", {}, false};
    // 200 ms lies well below the 1500 ms limit, so a waiting server is not mistaken for a silent
    // one.
    slow.delayMs = 200;
    server.setReply("/slow", slow);
    EXPECT_EQ(client.get(reply, url("/slow")), 0);
}

// A peer that sends without end, too slowly or not at all ends the call
// as a time-out or a refused reply, never a hang or a body without bound.
TEST_F(ClientTest, EndlessSlowAndSilentRepliesEndTheCall)
{
    Reply trickle;
    trickle.body = QByteArray(2000, 'x'); // 40 s at a byte every 20 ms
    trickle.trickleMs = 20;
    Reply stalled;
    stalled.body = QByteArray(100, 'x');
    // The peer sends 10 of its 100 bytes and then nothing, so the reply has begun but cannot
    // complete.
    stalled.stallAfter = 10;
    Reply huge;
    // One byte beyond the cap is the smallest reply that must be refused.
    huge.body = QByteArray(int(HttpRequest::kMaxKeptBodyBytes) + 1, '{');
    const struct { const char *name; Reply reply; int code; } cases[] = {
        {"a byte every 20 ms", trickle, QNetworkReply::TimeoutError},
        {"silent after 10 bytes", stalled, QNetworkReply::TimeoutError},
        {"a reply past the cap", huge, QNetworkReply::UnknownContentError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the slow peers meet the short deadline; the large reply may
        // take its time on a busy machine.
        const bool cut = c.code == QNetworkReply::TimeoutError;
        // Two limits are needed. The trickle is never quiet for 400 ms, so a limit on silence
        // alone would let it run for 2000 x 20 ms = 40 s; the deadline of 1000 ms ends it. The
        // stalled peer is already caught by the 400 ms.
        NetworkDataServer::setRequestDeadlineMs(cut ? 1000 : 120000);
        NetworkDataServer::setTransferTimeoutMs(cut ? 400 : 60000);
        server.setReply("/endless", c.reply);
        QByteArray reply;
        EXPECT_EQ(client.get(reply, url("/endless")), c.code);
        EXPECT_LT(reply.size(), 1 << 20);
        ASSERT_NE(client.lastError(), nullptr);
        const QString path = dir.file(QStringLiteral("endless.bin"));
        // Into a file the cap is that of files; a cut transfer leaves none.
        EXPECT_EQ(client.getToFile(url("/endless"), path), cut ? c.code : 0);
        EXPECT_EQ(QFile::exists(path), !cut);
        // Every round uses the same path, so a file left by one round would spoil the existence
        // check of the next.
        QFile::remove(path);
    }
    // A file arrives whole under its name.
    server.setReply("/file", 200, QByteArray(300000, 'f'));
    // The long limits of the last round, 120 s and 60 s, still hold here because the large reply
    // stands last in the table; another order would run this transfer under the short ones.
    const QString path = dir.file(QStringLiteral("whole.bin"));
    ASSERT_EQ(client.getToFile(url("/file"), path), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(300000, 'f'));
}

TEST_F(ClientTest, TheFirstFailingTaskCancelsTheRestAndStaysTheLastError)
{
    Reply stall;
    stall.body = pattern(50000);
    stall.stallAfter = 10;
    server.setReply("/slow.bin", stall);
    // At 20 s the tasks' own stall check comes later than the 10 s bound below, so the slow tasks
    // can end in time only by being cancelled.
    HttpTask::setStallIntervalMs(20000);
    QList<SyncError *> order;
    for (int i = 0; i < 2; ++i) {
        auto *bad = new DownloadTableFileTask(true);
        // Neither /gone0 nor /gone1 has a reply registered, which gives the 404 expected at the
        // end.
        bad->setRequest(url(QString("/gone%1").arg(i)), "", dir.file(QString("gone%1").arg(i)), "", 0, -1);
        // Connected before queueing, since a queued task may start at once. With the client as
        // context the lambda runs in the client's thread, so the list needs no lock.
        QObject::connect(bad, &DownloadTableFileTask::DownloadError, &client, [&order](SyncError *e) { order << e; });
        client.queueTask(bad);
    }
    // A QPointer turns null when its object is deleted, so tasks the client has already freed can
    // still be asked about below.
    std::vector<QPointer<DownloadTableFileTask>> slow;
    for (int i = 0; i < 3; ++i) {
        auto *t = new DownloadTableFileTask(true);
        t->setRequest(url("/slow.bin"), "", dir.file(QString("slow%1").arg(i)), "", 0, -1);
        slow.emplace_back(t);
        client.queueTask(t);
    }
    QElapsedTimer clock;
    clock.start();
    client.waitForTasks();
    EXPECT_LT(clock.elapsed(), 10000);
    // One of the failures (which of the two concurrent ones came first is
    // the scheduler's business), never an error of a task it cancelled.
    ASSERT_FALSE(order.isEmpty());
    EXPECT_TRUE(order.contains(client.lastError()));
    auto *kept = dynamic_cast<NetworkError *>(client.lastError());
    ASSERT_NE(kept, nullptr);
    // The slow downloads cannot produce this code, because their address exists. It shows that the
    // kept error belongs to one of the two failing tasks.
    EXPECT_EQ(kept->networkErrorCode(), int(QNetworkReply::ContentNotFoundError));
    // deleteLater takes effect when its event is delivered. No event loop runs at this point, so
    // the pending deletions are carried out by hand before the pointers are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Finished tasks are deleted by the client; none was left running.
    for (const auto &t : slow)
        EXPECT_TRUE(t.isNull() || t->errorCode() != 0);
}

} // namespace
