/*
 * Checks a process-wide error log through the text files it writes and the error objects it
 * returns. Each test opens the log on a file named after a day, adds errors of several kinds, and
 * reads the file back. Time comes from a replaceable clock, so crossing midnight takes no waiting.
 * The log is a singleton, so it must be closed, and the clock restored, before the next test
 * starts.
 */
#include "NetworkError.h"
#include "ServiceCallError.h"
#include "SyncErrorLog.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Global because the clock is installed as a plain function, which can carry no state of its own.
// Tests move time by assigning to it; the threaded test leaves it alone while its workers read it.
QDateTime g_now;
QDateTime movableClock()
{
    return g_now;
}

// A missing file and an empty one both give an empty result, so an isEmpty check does not prove
// that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SyncErrorLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two seconds before midnight: late enough for a small step to change the day, while tests
        // that never move the clock stay on May 1.
        g_now = QDateTime(QDate(2026, 5, 1), QTime(23, 59, 58));
        SyncError::setClock(movableClock);
        folder = dir.path() + "/Error/Sync";
        // The folder is created here because the log does not make missing folders, which one test
        // depends on.
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        SyncErrorLog::instance()->close();
        SyncError::setClock(nullptr);
    }
    QString day(const char *date) const { return folder + "/" + date + ".txt"; }

    testsupport::TempDir dir;
    QString folder;
};

TEST_F(SyncErrorLogTest, ErrorsBeforeOpenAreWrittenFirstByTheFirstAddAfterIt)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    // Holds only if earlier tests left no error behind in the shared log.
    EXPECT_EQ(log->lastError(), nullptr);
    SyncError *early = log->addSystemError("early", "s", 1);
    ASSERT_TRUE(log->open(day("2026-05-01"), true));
    // Opening alone does not write the waiting line; the next add does, before its own.
    EXPECT_TRUE(readAll(day("2026-05-01")).isEmpty());
    SyncError *late = log->addSystemError("late", "s", 2);
    EXPECT_EQ(log->lastError(), late);
    // The pointer obtained before open is still usable afterwards.
    EXPECT_EQ(early->message(), QString("early"));
    // Two lines that each end in a line break split into three pieces, the last of them empty.
    const QList<QByteArray> lines = readAll(day("2026-05-01")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("[early]"));
    EXPECT_TRUE(lines[1].contains("[late]"));
}

TEST_F(SyncErrorLogTest, MidnightStartsTheNextDaysFileAndARestartAppends)
{
    // Stands for a previous run on the same day; its line has to stay at the start.
    QFile old(day("2026-05-01"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier run\r\n");
    old.close();

    SyncErrorLog *log = SyncErrorLog::instance();
    ASSERT_TRUE(log->open(day("2026-05-01"), true));
    log->addSystemError("before midnight", "s", 1);
    // 23:59:58 plus 5 seconds is 00:00:03 on May 2. No reopening follows: the next add has to
    // notice the new day and derive the new file name itself.
    g_now = g_now.addSecs(5);
    log->addSystemError("after midnight", "s", 2);

    const QByteArray first = readAll(day("2026-05-01"));
    EXPECT_TRUE(first.startsWith("earlier run\r\n"));
    EXPECT_TRUE(first.contains("before midnight"));
    EXPECT_FALSE(first.contains("after midnight"));
    EXPECT_TRUE(readAll(day("2026-05-02")).contains("[2026-05-02T00:00:03] [SystemError] [after midnight]"));
    EXPECT_EQ(log->filePath(), day("2026-05-02"));
}

TEST_F(SyncErrorLogTest, AFileThatCannotBeOpenedLosesLinesButKeepsErrors)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    // The parent folder does not exist, so open fails, yet errors can still be added and remain
    // available as objects.
    EXPECT_FALSE(log->open(dir.path() + "/missing/folder/x.txt", true));
    SyncError *e = log->addSystemError("kept", "s", 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->message(), QString("kept"));
    EXPECT_EQ(log->lastError(), e);
}

TEST_F(SyncErrorLogTest, AddressesLoseTheirCredentials)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    ASSERT_TRUE(log->open(day("2026-05-01"), true));
    // The three calls cover different places for a credential: the user part and query of an
    // address, an address inside an error text, and the signature of an upload address.
    log->addNetworkError("https://u:PASSWORD@h/inside/databag?viewToken=VIEWTOKEN&fileId=7", 3, "s", 1);
    log->addServiceCallError(
        0, "Error transferring https://h/x?access_token=ERRTOKEN - server replied: Forbidden",
        "https://bucket/o?X-Amz-Signature=SIGNED&X-Amz-Credential=CRED&part=2", QByteArray(), "m", "s", 2);
    log->addUploadFileError("/v.mp4", "https://up/file?sig=SAS&name=v(HttpCode:403)", 201, "s", 3);
    const QByteArray text = readAll(day("2026-05-01"));
    // The comparison is case-sensitive, so a parameter name such as "X-Amz-Credential" may stay in
    // the record while its value CRED may not.
    for (const char *secret : {"PASSWORD", "VIEWTOKEN", "ERRTOKEN", "SIGNED", "CRED", "SAS"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // What is no credential stays readable.
    EXPECT_TRUE(text.contains("fileId=7"));
    EXPECT_TRUE(text.contains("part=2"));
    EXPECT_TRUE(text.contains("name=v(HttpCode:403)"));
}

// A record keeps the start of a long reply, error text or request body,
// not the whole of it.
TEST_F(SyncErrorLogTest, LongRepliesAreCutInTheRecord)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    ASSERT_TRUE(log->open(day("2026-05-01"), true));
    // 5 << 20 is 5242880 characters, 80 times the limit of 65536 bytes checked below.
    const QString big(5 << 20, QLatin1Char('r'));
    // Each case makes a different field long and keeps the others short, so a field that is not
    // shortened shows up under its own name.
    const struct { const char *name; QString errorText; QByteArray request; QString message; } cases[] = {
        {"reply", "e", QByteArray(), big},
        {"error text", big, QByteArray(), "m"},
        {"request body", "e", QByteArray(5 << 20, 'q'), "m"},
    };
    qint64 before = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log->addServiceCallError(0, c.errorText, "https://h/x", c.request, c.message, "s", 1);
        const qint64 size = readAll(day("2026-05-01")).size();
        // The records share one file, so each is measured by how much the file grew, not by its
        // total size.
        EXPECT_LT(size - before, 64 * 1024);
        EXPECT_TRUE(readAll(day("2026-05-01")).contains("more)"));
        before = size;
    }
}

TEST_F(SyncErrorLogTest, LinesFromManyThreadsNeverInterleave)
{
    SyncErrorLog *log = SyncErrorLog::instance();
    ASSERT_TRUE(log->open(day("2026-05-01"), true));
    const int threads = 8;
    const int each = 200;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value, since the loop variable changes while earlier
        // workers run. The constant each needs no capture.
        workers.emplace_back(QThread::create([log, t] {
            for (int i = 0; i < each; ++i)
                log->addNetworkError(QStringLiteral("http://h/%1/%2").arg(t).arg(i), t, "s", i);
        }));
        workers.back()->start();
    }
    // All workers must finish before the file is read and before the vector destroys the thread
    // objects.
    for (auto &w : workers)
        w->wait();
    const QList<QByteArray> lines = readAll(day("2026-05-01")).split('\n');
    // 8 threads with 200 lines each give 1600, plus the empty piece after the last line break.
    ASSERT_EQ(lines.size(), threads * each + 1);
    QSet<QByteArray> seen;
    for (int i = 0; i < threads * each; ++i) {
        const QByteArray &line = lines[i];
        // Start and end are checked on each line: a line broken into by another thread would lose
        // one or the other. The closing "\r" is left over from splitting at "\n".
        ASSERT_TRUE(line.startsWith("[2026-05-01T23:59:58] [NetworkError] [<http://h/")) << line.constData();
        ASSERT_TRUE(line.endsWith(")]\r")) << line.constData();
        // Keeps the part up to the end of the address, which is unique per thread and index. 1600
        // distinct entries therefore mean that no line was lost or written twice.
        seen.insert(line.mid(0, line.indexOf("><")));
    }
    EXPECT_EQ(seen.size(), threads * each);
}

} // namespace
