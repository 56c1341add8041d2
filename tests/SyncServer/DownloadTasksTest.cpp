/*
 * Drives the file and table download tasks against a loopback HTTP server whose replies can stall,
 * drop, trickle or refuse, and checks the bytes on disk, the error signals and the requests the
 * server recorded. File downloads are judged by how they resume with a Range header, give up or
 * clean up; table downloads by how they start an export, poll for its result and fill a
 * TablePacket. Intervals, limits and service addresses are process-wide settings, so a test sets
 * those it depends on before it runs its task. The request list grows through a whole test, which
 * is why cases index it from a count taken beforehand.
 */
#include "DownloadTableDataTask.h"
#include "DownloadAsynDataTask.h"
#include "DownloadTableFileTask.h"
#include "NetworkError.h"
#include "ServiceCallError.h"
#include "TransferFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

namespace {

using Reply = testsupport::LoopbackHttpServer::Reply;


// With ranges false the server answers a Range request with the whole body and status 200, so a
// resuming client must start the file over instead of appending.
Reply file(const QByteArray &body, bool ranges = true)
{
    Reply r;
    r.body = body;
    r.ranges = ranges;
    return r;
}
// The count covers the bytes of this one reply, not the position in the file: a stall after 1000
// followed by one after 2000 leaves 3000 bytes received.
Reply stalled(const QByteArray &body, qint64 after)
{
    Reply r = file(body);
    r.stallAfter = after;
    return r;
}
// Unlike stalled(), which goes silent with the connection open, this one breaks the connection
// after the given bytes, so the client need not wait for its watchdog.
Reply dropped(const QByteArray &body, qint64 after)
{
    Reply r = file(body);
    r.dropAfter = after;
    return r;
}

TEST_F(TransferTest, FileDownloadEndsInTheRightFileOrTheRightError)
{
    // Each staged silence costs about this long before the client asks again, so a short interval
    // keeps the stall cases quick.
    HttpTask::setStallIntervalMs(400);
    const QByteArray body = pattern(300000);
    struct Case
    {
        const char *label;
        QList<Reply> replies;
        int errorCode;      // 0: the whole body arrives
        int requests;
        // Only the second request is checked. In the case with two stalls the first reply delivers
        // 1000 bytes, so the second request starts at byte 1000.
        QByteArray secondRange; // Range header of the second request
    } cases[] = {
        {"plain", {file(body)}, 0, 1, ""},
        {"stall mid-body, resumed by range", {stalled(body, 120000), file(body)}, 0, 2, "bytes=120000-"},
        {"drop mid-body, resumed by range", {dropped(body, 70000), file(body)}, 0, 2, "bytes=70000-"},
        {"stall, then the whole file again with 200", {stalled(body, 50000), file(body, false)}, 0, 2,
         "bytes=50000-"},
        {"two stalls in a row", {stalled(body, 1000), stalled(body, 2000), file(body)}, 0, 3, "bytes=1000-"},
        {"not found", {Reply{404, "<html>gone</html>", {}, false}}, int(QNetworkReply::ContentNotFoundError), 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.setSequence("/f.bin", c.replies);
        const int before = server.requests().size();
        const QString path = dir.file(QString("out/%1/f.bin").arg(c.label));
        DownloadTableFileTask task(true);
        task.setRequest(url("/f.bin"), "Bearer TOKENSECRET", path, "f", 0, -1);
        runTask(task);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(task.errorCode(), c.errorCode);
        EXPECT_EQ(task.result(), c.errorCode == 0 ? DownloadTableFileTask::Result::Success
                                                  : DownloadTableFileTask::Result::Error);
        // A busy machine may see one more stall, never fewer requests.
        const int asked = server.requests().size() - before;
        EXPECT_GE(asked, c.requests);
        if (c.errorCode == 0) {
            EXPECT_TRUE(errors.isEmpty());
            EXPECT_EQ(fileBytes(path), body);
            EXPECT_EQ(task.offset(), body.size());
        } else {
            // An ASSERT, because the next line indexes the list and would read past its end if no
            // error had been signalled.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(static_cast<NetworkError *>(errors[0])->networkErrorCode(), c.errorCode);
            // An error page is no file content.
            EXPECT_FALSE(fileBytes(path).contains("gone"));
        }
        const auto &first = server.requests().at(before);
        EXPECT_TRUE(first.header("Range").isEmpty());
        // After an extra stall the second request may start at another offset, so the Range value
        // is compared only when the number of requests is exactly the expected one.
        if (c.requests > 1 && asked == c.requests) {
            EXPECT_EQ(server.requests().at(before + 1).header("Range"), c.secondRange);
        }
    }
}

TEST_F(TransferTest, EndlessStallsEndWithTheTimeOutAndKeepThePartialFile)
{
    HttpTask::setMaxAttempts(3);
    const QByteArray body = pattern(10000);
    // The last reply of a sequence is repeated, so this single entry serves all three attempts.
    // Each delivers 100 bytes from where the last one ended, which makes the 300 bytes expected on
    // disk.
    server.setSequence("/s.bin", {stalled(body, 100)});
    DownloadTableFileTask task(true);
    const QString path = dir.file("s.bin");
    task.setRequest(url("/s.bin"), "Bearer TOKENSECRET", path, "s", 0, -1);
    QElapsedTimer clock;
    clock.start();
    runTask(task);
    EXPECT_LT(clock.elapsed(), 6 * 1000 + 5000);
    EXPECT_EQ(task.errorCode(), int(QNetworkReply::TimeoutError));
    EXPECT_EQ(server.count("/s.bin"), 3);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0]->typeName(), QString("NetworkError"));
    // Each attempt resumed where the last one stopped.
    EXPECT_EQ(fileBytes(path), body.left(300));
}

// A file past the largest one taken, or a peer slower on average than the
// deadline allows, ends the download as an error instead of filling the disk
// or holding the transfer for ever; an honest file inside both still arrives.
TEST_F(TransferTest, FilesPastTheCapOrTooSlowEndAsErrors)
{
    // The cap is static and would stay in force for later tests, so it is kept here and put back
    // at the end. The loop uses EXPECT only: a failing ASSERT would return before the restore.
    const qint64 cap = DownloadTableFileTask::maxFileBytes();
    DownloadTableFileTask::setMaxFileBytes(100000);
    Reply endless = file(pattern(400000), false);
    Reply trickle = file(pattern(100000), false); // 100 s at a byte a millisecond
    trickle.trickleMs = 1;
    const struct
    {
        const char *label;
        Reply reply;
        int errorCode;
    } cases[] = {
        {"past the cap", endless, int(QNetworkReply::UnknownContentError)},
        {"a byte a millisecond", trickle, int(QNetworkReply::TimeoutError)},
        {"honest", file(pattern(90000), false), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        server.setReply("/big.bin", c.reply);
        DownloadTableFileTask task(true);
        const QString path = dir.file(QString("big/%1.bin").arg(c.label));
        task.setRequest(url("/big.bin"), "Bearer TOKENSECRET", path, "big", 0, -1);
        // The trickling body is exactly as long as the cap, so its size cannot fail it, and its
        // bytes keep coming, so it is no stall either. The deadline is what has to end it.
        task.setDeadline(800, 100000);
        QElapsedTimer clock;
        clock.start();
        runTask(task);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(task.errorCode(), c.errorCode);
        if (c.errorCode == 0) {
            EXPECT_EQ(task.result(), DownloadTableFileTask::Result::Success);
            EXPECT_EQ(fileBytes(path), pattern(90000));
        } else {
            EXPECT_EQ(task.result(), DownloadTableFileTask::Result::Error);
            EXPECT_FALSE(errors.isEmpty());
            // The cap bounds what reaches the disk, not just the result: of the 400000 bytes
            // offered at most 100000 may be written.
            EXPECT_LE(fileBytes(path).size(), 100000);
        }
    }
    DownloadTableFileTask::setMaxFileBytes(cap);
}

TEST_F(TransferTest, FileDownloadHeaders)
{
    server.setReply("/h.bin", file("abc"));
    struct Case
    {
        const char *label;
        bool withHeaders;
        QString service; // configured service address
        bool authorization;
    } cases[] = {
        {"with headers to a configured host", true, server.baseUrl(), true},
        {"without headers", false, server.baseUrl(), false},
        // The same server under another name is not a configured host.
        {"with headers to another host", true, server.baseUrl().replace("127.0.0.1", "localhost"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The token may go only to a host named in the configured services. The request always
        // goes to the same server, so changing this address alone decides whether the
        // Authorization header is sent.
        Singleton<Global>::instance()->projectService = c.service;
        DownloadTableFileTask task(c.withHeaders);
        task.setRequest(url("/h.bin"), "Bearer TOKENSECRET", dir.file("h.bin"), "h", 0, -1);
        runTask(task);
        EXPECT_EQ(task.errorCode(), 0);
        const auto &r = server.requests().last();
        EXPECT_EQ(r.header("Authorization").isEmpty(), !c.authorization);
        // Empty stands for a header that was not sent. Unlike Authorization, these two depend only
        // on the constructor flag and go to a host that is not configured as well.
        EXPECT_EQ(r.header("endpoint"), QByteArray(c.withHeaders ? "PC" : ""));
        EXPECT_EQ(r.header("Content-Type"), QByteArray(c.withHeaders ? "application/octet-stream" : ""));
        EXPECT_TRUE(r.header("Range").isEmpty());
    }
    // Resuming without headers still asks for the rest.
    server.setSequence("/r.bin", {stalled("0123456789", 4), file("0123456789")});
    DownloadTableFileTask task(false);
    task.setRequest(url("/r.bin"), "", dir.file("r.bin"), "r", 0, -1);
    runTask(task);
    // The first reply stops after "0123", so the second request starts at byte 4 and only "456789"
    // is still to come.
    EXPECT_EQ(server.requests().last().header("Range"), QByteArray("bytes=4-"));
    EXPECT_TRUE(server.requests().last().header("Authorization").isEmpty());
    EXPECT_EQ(fileBytes(dir.file("r.bin")), QByteArray("0123456789"));
}

TEST_F(TransferTest, FileDownloadLocalFailures)
{
    server.setReply("/x.bin", file("data"));
    // A missing folder is made.
    DownloadTableFileTask deep(true);
    deep.setRequest(url("/x.bin"), "", dir.file("a/b/c/x.bin"), "x", 0, -1);
    runTask(deep);
    EXPECT_EQ(fileBytes(dir.file("a/b/c/x.bin")), QByteArray("data"));
    EXPECT_EQ(deep.result(), DownloadTableFileTask::Result::Success);

    // A target that cannot be opened: a system error and one finish, no request.
    QDir().mkpath(dir.file("taken"));
    // The target path is now a folder, so opening it as a file fails. An unchanged request count
    // then shows that the file is opened before anything is sent.
    const int before = server.requests().size();
    DownloadTableFileTask blocked(true);
    blocked.setRequest(url("/x.bin"), "", dir.file("taken"), "x", 0, -1);
    runTask(blocked);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0]->typeName(), QString("SystemError"));
    EXPECT_TRUE(errors[0]->message().contains("taken"));
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(blocked.result(), DownloadTableFileTask::Result::Error);

    // Nobody listening: one attempt, the refusal reported.
    DownloadTableFileTask nowhere(true);
    nowhere.setRequest(testsupport::LoopbackHttpServer::unreachableUrl() + "n.bin", "", dir.file("n.bin"), "n", 0, -1);
    runTask(nowhere);
    EXPECT_EQ(nowhere.errorCode(), int(QNetworkReply::ConnectionRefusedError));
    EXPECT_EQ(nowhere.result(), DownloadTableFileTask::Result::Error);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(TransferTest, ACancelledDownloadDeletesItsFile)
{
    server.setSequence("/c.bin", {stalled(pattern(100000), 5000)});
    // Far above the 10000 allowed below, so the watchdog cannot be what ends the silent transfer;
    // only the cancel can.
    HttpTask::setStallIntervalMs(20000);
    DownloadTableFileTask task(true);
    const QString path = dir.file("c.bin");
    task.setRequest(url("/c.bin"), "", path, "c", 0, -1);
    EXPECT_LT(runCancelled(task), 10000);
    EXPECT_EQ(task.errorCode(), int(QNetworkReply::OperationCanceledError));
    EXPECT_EQ(task.result(), DownloadTableFileTask::Result::Cancelled);
    // A cancel removes the partial file, whereas running out of attempts leaves it in place.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(TransferTest, HundredParallelDownloadsAllArriveWhole)
{
    // Nothing stalls here: the real watchdog interval, so a busy machine
    // does not turn slow starts into retries.
    HttpTask::setStallIntervalMs(30000);
    const int n = 100;
    QList<QByteArray> digests;
    for (int i = 0; i < n; ++i) {
        // Body, digest and address share the index i, so content that ended up in another
        // download's file shows as a wrong digest.
        const QByteArray body = pattern(1 << 20, i);
        digests << QCryptographicHash::hash(body, QCryptographicHash::Sha256);
        server.setReply(QString("/p%1.bin").arg(i), file(body));
    }
    TaskScheduler scheduler(8);
    std::vector<std::unique_ptr<DownloadTableFileTask>> tasks;
    int failures = 0;
    for (int i = 0; i < n; ++i) {
        // The scheduler is handed raw pointers while the vector keeps ownership. Holding the tasks
        // by unique_ptr keeps their addresses valid when the vector grows, and they must live
        // until wait() returns.
        tasks.push_back(std::make_unique<DownloadTableFileTask>(true));
        tasks.back()->setRequest(url(QString("/p%1.bin").arg(i)), "", dir.file(QString("p/%1.bin").arg(i)), "", 0,
                                 -1);
        QObject::connect(tasks.back().get(), &DownloadTableFileTask::DownloadError, [&failures](SyncError *e) {
            ++failures;
            ADD_FAILURE() << e->message().toStdString();
        });
        // Handed over last, once the request and the error handler are in place, so no error can
        // be signalled unheard.
        scheduler.addTask(tasks.back().get());
    }
    scheduler.wait();
    EXPECT_EQ(failures, 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(QCryptographicHash::hash(fileBytes(dir.file(QString("p/%1.bin").arg(i))), QCryptographicHash::Sha256),
                  digests[i])
            << i;
    }
}

// Adds the settings of the export polling to the transfer fixture. Polling every 50 ms instead of
// every 2000 keeps cases with several polls short, and the organisation number matches the
// /orgs/42/ paths the tests register.
class TableDataTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        DownloadAsynDataTask::setPollIntervalMs(50);
        DownloadAsynDataTask::setMaxPolls(900);
        Singleton<Global>::instance()->orgId = 42;
    }
    void TearDown() override
    {
        // These values are static, so the short interval would otherwise carry over to tests that
        // do not use this fixture.
        DownloadAsynDataTask::setPollIntervalMs(2000);
        DownloadAsynDataTask::setMaxPolls(900);
        TransferTest::TearDown();
    }
};

// The second argument is pasted in right after the closing quote of the status, so it must start
// with a comma: processing with ,"taskId":"t" gives
// {"code":0,"data":{"status":"processing","taskId":"t"}}.
QByteArray statusReply(const char *status, const char *more = "")
{
    return QByteArray(R"({"code":0,"data":{"status":")") + status + "\"" + more + "}}";
}

TEST_F(TableDataTest, AsynchronousExportAgainstTheServer)
{
    // The task is given the plain download address, while the start of the export is expected at
    // the same path with Async appended. Results are then polled under downloadResult/get.
    const QString tableUrl = url("/orgs/42/datas/tables/common/download");
    struct Case
    {
        const char *label;
        QByteArray startReply;
        QList<QByteArray> polls;
        int maxPolls;
        bool filled;
        QString error; // message of the one error, "" for none
    } cases[] = {
        {"processing twice, then success", statusReply("processing", R"(,"taskId":"t&1")"),
         {statusReply("processing"), statusReply("processing"),
          statusReply("success", R"(,"tableRevision":"12345678901","type":"JSON","datas":{"add":[1]})")},
         900, true, ""},
        {"success at once", statusReply("success", R"(,"tableRevision":"7")"), {}, 900, true, ""},
        {"failure", statusReply("failure", R"(,"errorMessage":"export broke")"), {}, 900, false, "export broke"},
        {"overtime at the start", statusReply("overtime"), {}, 900, false, "Time out, please try again."},
        {"an unknown status ends quietly", statusReply("queued"), {}, 900, false, ""},
        {"refused", R"({"code":500,"message":"no such table"})", {}, 900, false, "no such table"},
        {"not an answer", "<html>proxy</html>", {}, 900, false, "The reply is no service answer: <html>proxy</html>"},
        {"processing for ever ends at the poll bound", statusReply("processing", R"(,"taskId":"t")"),
         {statusReply("processing")}, 3, false, "Time out, please try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.setJson("/orgs/42/datas/tables/common/downloadAsync", c.startReply);
        QList<Reply> polls;
        for (const QByteArray &p : c.polls)
            polls << Reply{200, p, {}, false};
        server.setSequence("/orgs/42/datas/downloadResult/get", polls);
        DownloadAsynDataTask::setMaxPolls(c.maxPolls);
        const int before = server.requests().size();

        // The task writes through a pointer to this packet. A fresh one for each case means that a
        // filled tableName can only come from the current run.
        TablePacket packet;
        TableDownloadRequest request;
        request.tableName = "schedule";
        request.tableRevision = 5;
        request.maxRecordRevision = 9;
        DownloadTableDataTask task;
        task.setRequest(tableUrl, "Bearer TOKENSECRET", "tenant-7", request, &packet, "1");
        runTask(task);
        const QList<SyncError *> seen = errors;
        EXPECT_EQ(finished, 1);
        // Zero in the failing cases too: a refusal or a broken export arrives in a reply that was
        // itself transferred properly, so it shows in the signalled error and not in the task's
        // code.
        EXPECT_EQ(task.errorCode(), 0);

        EXPECT_EQ(!packet.tableName.isEmpty(), c.filled);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(seen.isEmpty());
        } else {
            ASSERT_EQ(seen.size(), 1);
            EXPECT_EQ(seen[0]->message(), c.error);
        }
        const auto &ask = server.requests().at(before);
        EXPECT_EQ(ask.method, QByteArray("POST"));
        EXPECT_EQ(ask.header("x-tenant-id"), QByteArray("tenant-7"));
        EXPECT_EQ(ask.header("endpoint"), QByteArray("PC"));
        const QJsonObject sent = QJsonDocument::fromJson(ask.body).object();
        EXPECT_EQ(sent.value("tableName").toString(), QString("schedule"));
        EXPECT_EQ(sent.value("tableRevision").toInt(), 5);
        EXPECT_EQ(sent.value("maxRecordRevision").toInt(), 9);
        const int asked = server.requests().size() - before;
        // The bound counts polls only, so the request that starts the export comes on top: 1 + 3 =
        // 4.
        if (c.maxPolls == 3) {
            EXPECT_EQ(asked, 1 + 3);
        }
        if (QByteArray(c.label).startsWith("processing twice")) {
            // One start, two polls answered with processing and one with success.
            EXPECT_EQ(asked, 4);
            // The revision arrives as a JSON string and is larger than 32 bits can hold, so it has
            // to be parsed as a 64-bit number.
            EXPECT_EQ(packet.tableRevision, 12345678901LL);
            EXPECT_EQ(packet.data["datas"]["add"][0].asInt(), 1);
            // The server's task id travels encoded as one value.
            EXPECT_EQ(server.requests().at(before + 1).target, QString("/orgs/42/datas/downloadResult/get?taskId=t&1"));
        }
    }
}

TEST_F(TableDataTest, ACancelReachesTheExportPolls)
{
    HttpTask::setStallIntervalMs(20000);
    // At this interval the 900 polls allowed by the fixture would take 180 seconds, so neither the
    // poll bound nor the watchdog can end the export within the 5 seconds allowed below.
    DownloadAsynDataTask::setPollIntervalMs(200);
    server.setJson("/orgs/42/datas/tables/common/downloadAsync", statusReply("processing", R"(,"taskId":"t")"));
    server.setJson("/orgs/42/datas/downloadResult/get", statusReply("processing"));

    DownloadTableDataTask task;
    TablePacket packet;
    TableDownloadRequest request;
    request.tableName = "schedule";
    task.setRequest(url("/orgs/42/datas/tables/common/download"), "", "", request, &packet, "1");
    // The scheduler is driven by hand here because the cancel has to come from outside while the
    // task runs, so the error list is emptied and connected by hand as well.
    errors.clear();
    connectErrors(task);
    TaskScheduler scheduler(1);
    scheduler.addTask(&task);
    // Armed before wait(), which blocks this function until the task is done. At 700 ms the export
    // has been started and, with 200 ms between polls, the cancel falls into the polling.
    QTimer::singleShot(700, &scheduler, [&] { scheduler.cancel(); });
    QElapsedTimer clock;
    clock.start();
    scheduler.wait();
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(errors.size(), 1);
    // The cancel has to surface as a single network error with the cancel code, not as the
    // time-out message that the poll bound gives.
    EXPECT_EQ(static_cast<NetworkError *>(errors[0])->networkErrorCode(), int(QNetworkReply::OperationCanceledError));
}

} // namespace
