/*
 * Runs the plain and the form upload task against the loopback server and checks the file entry,
 * the signalled errors and the request as the server saw it. The entry is shared with the task: it
 * supplies the local path and the address, and a successful upload writes the file id into it,
 * along with the MD5 if none was given. A task is built on its entry, given its request settings
 * and then run through the transfer fixture. Shortened time limits are static, so they are put
 * back after each test.
 */
#include "NetworkError.h"
#include "ServiceCallError.h"
#include "TransferFixture.h"
#include "UploadFileEntry.h"
#include "UploadFileError.h"
#include "UploadFlieToWendraTask.h"
#include "UploadTableFileTask.h"

#include <HttpRequest.h>

#include <QCryptographicHash>

#include <memory>

namespace {

using Reply = testsupport::LoopbackHttpServer::Reply;


class UploadTest : public TransferTest
{
protected:
    void TearDown() override
    {
        // One test cuts this limit to 500 ms, and the setting would otherwise stay in force for
        // later tests.
        UploadTableFileTask::setAnswerTimeoutMs(5 * 60 * 1000);
        TransferTest::TearDown();
    }
    UploadFileEntry entryFor(const QByteArray &content, const QString &name = "v.mp4")
    {
        UploadFileEntry entry;
        entry.localPath = dir.write(name, content);
        // The slashes in the query are percent-encoded here. The plain upload sends them decoded
        // and adds the size, while the form upload gets an address of its own in its test.
        entry.uploadUrl = url("/up?filePath=Attachment%2Fquillon%2Fv.mp4");
        return entry;
    }
};

TEST_F(UploadTest, TableFileUploadAnswers)
{
    const QByteArray content = pattern(200000);
    const QString md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    struct Case
    {
        const char *label;
        Reply reply;
        QString fileId;                 // "" when the upload failed
        // In the order in which they are signalled: a server error gives the failed upload first
        // and the network error second.
        QStringList errorKinds;
        // The value -1 leaves out the service-call checks below, as a server error signals no such
        // error. A 0 can still be a failure, when the reply reports success but holds no file id
        // or is not JSON.
        int serviceCode;
        // Code 19063 replaces the server's own "x" with a fixed text, while code 5001 passes its
        // "quota" on.
        QString message;
    } cases[] = {
        {"accepted", Reply{200, R"({"code":0,"data":{"fileId":"F-1"}})", {}, false}, "F-1", {}, 0, ""},
        {"numeric file id", Reply{200, R"({"code":0,"data":{"fileId":77}})", {}, false}, "77", {}, 0, ""},
        {"workspace gone", Reply{200, R"({"code":19063,"message":"x"})", {}, false}, "", {"ServiceCallError"},
         19063, "the corresponding workspace may have been"},
        {"refused", Reply{200, R"({"code":5001,"message":"quota"})", {}, false}, "", {"ServiceCallError"}, 5001,
         "quota"},
        {"no file id", Reply{200, R"({"code":0,"data":{}})", {}, false}, "", {"ServiceCallError"}, 0,
         "The reply carries no file id."},
        {"not JSON", Reply{200, "<html>ok</html>", {}, false}, "", {"ServiceCallError"}, 0,
         "The reply is no service answer: <html>ok</html>"},
        {"server error", Reply{500, "boom", {}, false}, "", {"UploadFileError", "NetworkError"}, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.setReply("/up", c.reply);
        UploadFileEntry entry = entryFor(content);
        UploadTableFileTask task(&entry);
        task.setRequest("quillon", "Bearer TOKENSECRET", 0, -1);
        runTask(task);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(entry.fileId, c.fileId);
        QStringList kinds;
        for (SyncError *e : errors)
            kinds << e->typeName();
        EXPECT_EQ(kinds, c.errorKinds);
        if (c.serviceCode >= 0 && !errors.isEmpty()) {
            auto *call = static_cast<ServiceCallError *>(errors[0]);
            EXPECT_EQ(call->serviceCode(), c.serviceCode);
            EXPECT_EQ(call->message(), c.message);
        }
        if (c.fileId.isEmpty()) {
            // The digest is written back only with a file id, so a failed upload leaves the entry
            // without one.
            EXPECT_TRUE(entry.md5.isEmpty());
        } else {
            EXPECT_EQ(entry.md5, md5);
        }
        if (QByteArray(c.label) == "server error") {
            // The HTTP status is carried at the end of the address text, not in a field of its
            // own.
            EXPECT_TRUE(static_cast<UploadFileError *>(errors[0])->url().endsWith("(HttpCode:500)"));
            EXPECT_EQ(task.httpStatus(), 500);
        }
        const auto &r = server.requests().last();
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.body, content);
        // The size comes from the content, so 200000 bytes give "&size=200000", and each %2F of
        // the entry's address has become a slash.
        EXPECT_EQ(r.target, QString("/up?filePath=Attachment/quillon/v.mp4&size=%1").arg(content.size()));
        EXPECT_EQ(r.header("Content-Type"), QByteArray("application/octet-stream"));
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer TOKENSECRET"));
        EXPECT_EQ(r.header("endpoint"), QByteArray("PC"));
    }
    // Read after all cases, so it covers the failed uploads, which carried the token in their
    // requests too.
    EXPECT_FALSE(log().contains("TOKENSECRET"));
}

TEST_F(UploadTest, AKnownDigestIsKeptAndAMissingFileIsReported)
{
    server.setReply("/up", 200, R"({"code":0,"data":{"fileId":"F"}})");
    UploadFileEntry entry = entryFor("abc");
    // Plainly not the digest of "abc", so a value computed anew would be noticed.
    entry.md5 = "given";
    UploadTableFileTask task(&entry);
    task.setRequest("quillon", "", 0, -1);
    runTask(task);
    EXPECT_EQ(entry.md5, QString("given"));
    EXPECT_EQ(entry.fileId, QString("F"));

    UploadFileEntry missing;
    missing.localPath = dir.file("nothing.bin");
    missing.uploadUrl = url("/up?x=1");
    UploadTableFileTask lost(&missing);
    lost.setRequest("quillon", "", 0, -1);
    // The file is opened before anything is sent, so the request count must not move.
    const int before = server.requests().size();
    runTask(lost);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0]->typeName(), QString("FileError"));
    EXPECT_EQ(errors[0]->message(), QString("打开文件 %0 失败，访问受限或文件已损坏.").arg(missing.localPath));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(UploadTest, WaitingForTheAnswerIsNoStallButIsBounded)
{
    // An empty file is sent at once; a slow answer after it is no stall.
    Reply slow{200, R"({"code":0,"data":{"fileId":"E"}})", {}, false};
    // More than six of the fixture's 400 ms stall intervals. If waiting counted as a stall, the
    // upload would be sent again and the count below would exceed 1.
    slow.delayMs = 2500;
    server.setReply("/up", slow);
    UploadFileEntry empty = entryFor(QByteArray(), "empty.bin");
    UploadTableFileTask task(&empty);
    task.setRequest("quillon", "", 0, -1);
    runTask(task);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(empty.fileId, QString("E"));
    EXPECT_EQ(server.count(server.requests().last().target), 1);
    // An empty file still gets its size parameter.
    EXPECT_TRUE(server.requests().last().target.endsWith("&size=0"));

    // An answer that never comes ends in the time-out.
    UploadTableFileTask::setAnswerTimeoutMs(500);
    server.setSilent("/up");
    UploadFileEntry entry = entryFor("payload");
    UploadTableFileTask silent(&entry);
    silent.setRequest("quillon", "", 0, -1);
    runTask(silent);
    // The time-out shows up both as the task's error code and as a single network error.
    EXPECT_EQ(silent.errorCode(), int(QNetworkReply::TimeoutError));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0]->typeName(), QString("NetworkError"));
}

TEST_F(UploadTest, ACancelledUploadIsReportedOnceAsACancel)
{
    server.setSilent("/up");
    // Raised well above the cancel at 400 ms, because the fixture's stall interval is also 400 ms
    // and the two would coincide.
    HttpTask::setStallIntervalMs(20000);
    UploadFileEntry entry = entryFor(pattern(1000));
    UploadTableFileTask task(&entry);
    task.setRequest("quillon", "", 0, -1);
    // The limit is half the stall interval, so only the cancel can have ended the task in time.
    EXPECT_LT(runCancelled(task), 10000);
    EXPECT_EQ(task.errorCode(), int(QNetworkReply::OperationCanceledError));
    // Like a cancelled download: one network error, no failed upload, no retry.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0]->typeName(), QString("NetworkError"));
    EXPECT_EQ(server.count(server.requests().last().target), 1);
    EXPECT_TRUE(entry.fileId.isEmpty());
}

TEST_F(UploadTest, DocumentCloudUploadIsAFormWithoutHeadersOfItsOwn)
{
    server.setReply("/wendra", 200, R"({"code":0,"data":{"fileId":"W-9"}})");
    UploadFileEntry entry = entryFor("video bytes");
    // The address carries its own token in the query, and it must arrive exactly as given, without
    // a size added.
    entry.uploadUrl = url("/wendra?token=SIGNEDUPLOAD");
    UploadFlieToWendraTask task(&entry);
    // A token is passed in on purpose: the checks below show that the form upload does not send it
    // as a header.
    task.setRequest("quillon_video", "Bearer TOKENSECRET", 0, -1);
    task.setContentType("video/mp4");
    runTask(task);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(entry.fileId, QString("W-9"));
    const auto &r = server.requests().last();
    EXPECT_EQ(r.target, QString("/wendra?token=SIGNEDUPLOAD")); // unchanged
    EXPECT_TRUE(r.header("Authorization").isEmpty());
    EXPECT_TRUE(r.header("endpoint").isEmpty());
    EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    // The form's file name is the full local path, not just the last part.
    EXPECT_TRUE(r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\""
                                + entry.localPath.toUtf8() + "\""));
    EXPECT_TRUE(r.body.contains("Content-Type: video/mp4"));
    // The blank line ends the headers of the form part and the line break after the content comes
    // before the boundary, so the file's bytes stand between them unchanged.
    EXPECT_TRUE(r.body.contains("\r\n\r\nvideo bytes\r\n"));

    // Refused: the signed address is not in the log.
    server.setReply("/wendra", 403, "no");
    UploadFlieToWendraTask refused(&entry);
    refused.setRequest("quillon_video", "", 0, -1);
    runTask(refused);
    // Two errors, as many as the plain upload signals for a failed HTTP status.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_FALSE(log().contains("SIGNEDUPLOAD"));
    // Shows that the refusal was logged, so the check before it did not pass merely because the
    // log was empty.
    EXPECT_TRUE(log().contains("SyncServer\\UploadFlieToWendraTask"));
}

// An answer past the client's cap ends the upload as a refused reply
// instead of being read whole, for both forms of upload.
TEST_F(UploadTest, AnAnswerPastTheCapFailsTheUpload)
{
    // Valid JSON followed by as many spaces as the cap allows, so the body exceeds the cap by the
    // length of the JSON. Read whole, it would count as a success, which leaves its size as the
    // only cause of failure.
    const QByteArray endless = R"({"code":0,"data":{"fileId":"F"}})" + QByteArray(int(HttpRequest::kMaxKeptBodyBytes), ' ');
    server.setReply("/up", 200, endless);
    for (const bool form : {false, true}) {
        SCOPED_TRACE(form);
        errors.clear();
        UploadFileEntry entry = entryFor("payload");
        std::unique_ptr<UploadTableFileTask> task(form ? new UploadFlieToWendraTask(&entry)
                                                       : new UploadTableFileTask(&entry));
        task->setRequest("quillon", "", 0, -1);
        // Passed as the base type, which is enough for the fixture to pick the UploadError signal
        // for both forms.
        runTask(*task);
        EXPECT_EQ(task->errorCode(), int(QNetworkReply::UnknownContentError));
        // The part of the reply that is kept stays under 1 MiB, or 1048576 bytes.
        EXPECT_LT(task->replyData().size(), 1 << 20);
        EXPECT_TRUE(entry.fileId.isEmpty());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0]->typeName(), QString("NetworkError"));
    }
}

} // namespace
