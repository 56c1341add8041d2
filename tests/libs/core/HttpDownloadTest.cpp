/*
 * Checks how HttpRequest finds a file name in a Content-Disposition header and how it downloads a
 * body to disk. The name rules are tested on header text alone. The downloads run against a
 * loopback server that sends a whole body, breaks one off or sends more than the disk limit
 * allows, and the folder is then examined for the finished file or for leftovers.
 */
#include "../../support/LoopbackHttpServer.h"
#include "../../support/TempDir.h"

#include <HttpRequest.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using testsupport::LoopbackHttpServer;

TEST(ContentDisposition, FileNameParameterIsParsedByTheRules)
{
    // The filename* form wins wherever it stands, unless it is malformed, in which case the plain
    // one is used. Parameter names ignore case, and quotes protect a semicolon inside the name.
    struct Case
    {
        const char *header;
        QString name; // null: no name given
    } cases[] = {
        {"attachment; filename=\"a.txt\"; size=3", "a.txt"},
        {"attachment; filename=a.txt; size=3", "a.txt"},
        {"attachment; filename=\"a;b.txt\"; size=3", "a;b.txt"},
        {"attachment; filename=\"quo\\\"te.txt\"", "quo\"te.txt"},
        {"attachment; filename*=UTF-8''%E8%A1%A8%20A.xlsx; filename=\"fallback.xlsx\"", "表 A.xlsx"},
        {"attachment; filename=\"fallback.xlsx\"; filename*=utf-8'zh'%E8%A1%A8.xlsx", "表.xlsx"},
        {"attachment; filename*=iso-8859-1''caf%E9.txt", "café.txt"},
        {"ATTACHMENT; FILENAME = \"Up.TXT\"", "Up.TXT"},
        {"attachment; name=\"field\"; filename=x.bin", "x.bin"},
        {"attachment; xfilename=\"no.txt\"", QString()},
        {"inline", QString()},
        {"attachment; filename*=broken; filename=plain.txt", "plain.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        const QString name = HttpRequest::contentDispositionFileName(c.header);
        EXPECT_EQ(name, c.name);
        // A null QString equals an empty one in Qt, so "no name given" has to be compared
        // separately.
        EXPECT_EQ(name.isNull(), c.name.isNull());
    }
}

// Gives each test its own server and folder. The listing includes hidden files, so a partial
// download under a hidden name would show up too.
class HttpDownloadTest : public ::testing::Test
{
protected:
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    LoopbackHttpServer server;
    testsupport::TempDir dir;
};

TEST_F(HttpDownloadTest, BodiesAreStreamedAndOnlyAWholeOneBecomesTheFile)
{
    QByteArray big(8 << 20, Qt::Uninitialized);
    // A varying pattern over 8 MiB. The largest product is about 1.1 billion and still fits an
    // int.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) >> 3);
    LoopbackHttpServer::Reply whole;
    whole.body = big;
    whole.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"a.txt\"; size=3")));
    server.setReply("/whole", whole);
    LoopbackHttpServer::Reply cut = whole;
    // The connection ends after 1 MiB of the 8 MiB body, with the same headers as the whole reply.
    cut.dropAfter = 1 << 20;
    server.setReply("/cut", cut);

    const QString folder = dir.path() + "/";
    EXPECT_EQ(HttpRequest::httpDownload(server.baseUrl() + "whole", folder), folder + "a.txt");
    EXPECT_EQ(readAll(folder + "a.txt"), big);
    EXPECT_EQ(entries(), QStringList{"a.txt"});

    // The first file is removed so that the folder must be empty after the broken download, with
    // neither a.txt nor a partial file.
    QFile::remove(folder + "a.txt");
    EXPECT_TRUE(HttpRequest::httpDownload(server.baseUrl() + "cut", folder).isEmpty());
    EXPECT_TRUE(entries().isEmpty()) << entries().join(",").toStdString();
}

TEST_F(HttpDownloadTest, AFileThatCannotBeWrittenIsAFailure)
{
    LoopbackHttpServer::Reply reply;
    reply.body = QByteArray(3 << 20, 'x');
    reply.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"full.bin\"")));
    server.setReply("/full", reply);

    // A file size limit stands in for a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the download can report.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, to 1 MiB against a 3 MiB body, so it can be raised again
    // without privileges.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString path = HttpRequest::httpDownload(server.baseUrl() + "full", dir.path() + "/");
    // The limit holds for the whole process, so it is lifted before any check can write output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(entries().isEmpty()) << entries().join(",").toStdString();
}

} // namespace
