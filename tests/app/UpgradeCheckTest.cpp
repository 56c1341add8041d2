#include <LoopbackHttpServer.h>
#include <TempDir.h>
#include <UpgradeServer.h>
#include <VersionMaganer.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QByteArray kSpace = "0123456789abcdef0123456789abcdef";
const QString kListing = "/v3/doc/" + kSpace + "/file/children?";

QByteArray items(const QByteArray &entries)
{
    return "{\"data\": {\"items\": [" + entries + "]}}";
}

QString g_started;
bool recordStart(const QString &program)
{
    g_started = program;
    return true;
}

class UpgradeCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_started.clear();
        m_server.setReply("/oauth2/token?grant_type=client_credentials", 200, "{\"access_token\": \"T0K\"}");
        m_server.setReply(kListing + "filePath=Quillon&pageIndex=1&orderByType=time&order=desc",
                        200, items("{\"fileId\": \"r2\", \"name\": \"1.0.1.0\", \"folder\": true},"
                                    "{\"fileId\": \"r1\", \"name\": \"0.9\", \"folder\": true}"));
        m_server.setReply(kListing + "fileId=r2&pageIndex=1",
                        200, items("{\"fileId\": \"f1\", \"name\": \"Quillon\", \"folder\": false},"
                                    "{\"fileId\": \"d1\", \"name\": \"DWG\", \"folder\": true},"
                                    "{\"fileId\": \"f3\", \"name\": \"upgradeInstruction.txt\", \"folder\": false}"));
        m_server.setReply(kListing + "fileId=d1&pageIndex=1",
                        200, items("{\"fileId\": \"f2\", \"name\": \"a.dll\", \"folder\": false}"));
        m_server.setReply("/v3/doc/" + kSpace + "/file/data?fileId=f1", 200, "program");
        m_server.setReply("/v3/doc/" + kSpace + "/file/data?fileId=f2", 200, "library");
        m_server.setReply("/v3/doc/" + kSpace + "/file/data?fileId=f3", 200, "read me");
    }

    UpgradeSettings settings() const
    {
        UpgradeSettings s;
        s.accountService = QUrl(m_server.baseUrl());
        s.documentService = QUrl(m_server.baseUrl());
        s.authorization = "Basic Y2xpZW50OnNlY3JldA==";
        s.documentSpace = QString::fromLatin1(kSpace);
        return s;
    }

    bool check(const QString &version)
    {
        VersionMaganer manager;
        manager.setSettings(settings());
        manager.setProgramVersion(version);
        manager.setProgramFolder(m_dir.path());
        manager.setToolStarter(recordStart);
        manager.setShowInstruction(false);
        manager.setTimeoutMs(5000);
        const bool started = manager.checkForUpgrade();
        m_instruction = manager.instructionText();
        return started;
    }

    QByteArray read(const QString &name) const
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::LoopbackHttpServer m_server;
    testsupport::TempDir m_dir;
    QString m_instruction;
};

TEST(VersionCompare, PartsCompareAsNumbers)
{
    struct Case {
        const char *a;
        const char *b;
        int result;
        bool ok;
    };
    const Case cases[] = {
        {"1.0.0.5", "1.0.0.10", -1, true}, {"1.0.0.9", "1.0.1.0", -1, true}, {"1.0.1.0", "1.0.0.9", 1, true},
        {"1.0", "1.0.0.0", 0, true},       {"2", "10", -1, true},           {"1.0.0.10", "1.0.0.10", 0, true},
        {"", "1.0", 0, false},             {"1.0", "1.x", 0, false},        {"1..0", "1.0", 0, false},
    };
    for (const Case &c : cases) {
        bool ok = true;
        EXPECT_EQ(VersionMaganer::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b), &ok), c.result)
            << c.a << " vs " << c.b;
        EXPECT_EQ(ok, c.ok) << c.a << " vs " << c.b;
    }
}

TEST(VersionCompare, OnlyHttpsOrThisComputerIsAccepted)
{
    const struct {
        const char *url;
        bool accepted;
    } cases[] = {{"https://cloud.example.com/x", true}, {"http://127.0.0.1:80/", true}, {"http://localhost/", true},
                 {"http://cloud.example.com/x", false},  {"ftp://127.0.0.1/", false},   {"file:///etc/passwd", false}};
    for (const auto &c : cases)
        EXPECT_EQ(VersionMaganer::isAcceptedUrl(QUrl(QString::fromLatin1(c.url))), c.accepted) << c.url;
}

TEST_F(UpgradeCheckTest, OlderProgramDownloadsTheReleaseAndStartsTheTool)
{
    ASSERT_TRUE(check(QStringLiteral("1.0.0.9")));
    EXPECT_EQ(g_started, QDir(m_dir.path()).filePath(QStringLiteral("Renova")));
    EXPECT_EQ(read(QStringLiteral("Quillon.upgrade")), QByteArray("program"));
    EXPECT_EQ(read(QStringLiteral("DWG/a.dll.upgrade")), QByteArray("library"));
    EXPECT_EQ(m_instruction, QStringLiteral("read me"));
    // The token request carries the configured client authorization, the
    // rest the token that came back.
    ASSERT_GE(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests().at(0).header("Authorization"), QByteArray("Basic Y2xpZW50OnNlY3JldA=="));
    EXPECT_EQ(m_server.requests().at(1).header("Authorization"), QByteArray("bearer T0K"));
}

TEST_F(UpgradeCheckTest, SameOrNewerProgramStartsNormally)
{
    for (const char *version : {"1.0.1.0", "1.0.1.1", "1.0.10"}) {
        EXPECT_FALSE(check(QString::fromLatin1(version))) << version;
        EXPECT_TRUE(g_started.isEmpty());
        EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/Quillon.upgrade")));
    }
}

TEST_F(UpgradeCheckTest, EmptyReleaseListStartsNormally)
{
    m_server.setReply(kListing + "filePath=Quillon&pageIndex=1&orderByType=time&order=desc", 200, items(""));
    EXPECT_FALSE(check(QStringLiteral("1.0.0.1")));
    EXPECT_TRUE(g_started.isEmpty());
}

TEST_F(UpgradeCheckTest, FailuresEndTheCheckQuietly)
{
    const QList<QString> failing{"/oauth2/token?grant_type=client_credentials",
                                    kListing + "filePath=Quillon&pageIndex=1&orderByType=time&order=desc",
                                    "/v3/doc/" + kSpace + "/file/data?fileId=f2"};
    for (const QString &route : failing) {
        SetUp();
        m_server.setReply(route, 500, "{}");
        EXPECT_FALSE(check(QStringLiteral("1.0.0.9"))) << route.toStdString();
        EXPECT_TRUE(g_started.isEmpty()) << route.toStdString();
    }
    // Files fetched before the failure stay; the tool is not started.
    EXPECT_EQ(read(QStringLiteral("Quillon.upgrade")), QByteArray("program"));
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/upgradeInstruction.txt.upgrade")));
}

TEST_F(UpgradeCheckTest, CloudNamesAreReducedToPlainFileNames)
{
    m_server.setReply(kListing + "fileId=r2&pageIndex=1",
                    200, items("{\"fileId\": \"f1\", \"name\": \"../../evil\", \"folder\": false},"
                                "{\"fileId\": \"d1\", \"name\": \"..\", \"folder\": true},"
                                "{\"fileId\": \"f2\", \"name\": \"C:\\\\x\\\\b.dll\", \"folder\": false}"));
    ASSERT_TRUE(check(QStringLiteral("1.0.0.9")));
    EXPECT_EQ(read(QStringLiteral("evil.upgrade")), QByteArray("program"));
    EXPECT_EQ(read(QStringLiteral("b.dll.upgrade")), QByteArray("library"));
    QDir parent(m_dir.path());
    parent.cdUp();
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("evil.upgrade"))));
}

TEST_F(UpgradeCheckTest, WithoutAnAccountServiceTheCheckIsSkippedAtOnce)
{
    VersionMaganer manager;
    manager.setSettings(UpgradeSettings());
    manager.setToolStarter(recordStart);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(manager.checkForUpgrade());
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(UpgradeCheckTest, PlainHttpToAnotherComputerIsRefused)
{
    UpgradeSettings s = settings();
    s.accountService = QUrl(QStringLiteral("http://cloud.example.com/"));
    VersionMaganer manager;
    manager.setSettings(s);
    manager.setProgramVersion(QStringLiteral("0.1"));
    manager.setToolStarter(recordStart);
    EXPECT_FALSE(manager.checkForUpgrade());
    EXPECT_TRUE(g_started.isEmpty());
}

TEST(UpgradeSettingsTest, ReadFromTheProductConfiguration)
{
    testsupport::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/ORVENDI.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><Root><Config>"
            "<UpgradeAccountService>https://account.example.com/</UpgradeAccountService>"
            "<UpgradeDocumentService>https://docs.example.com/api/</UpgradeDocumentService>"
            "<UpgradeAuthorization>Basic abc=</UpgradeAuthorization>"
            "<UpgradeDocumentSpace>" + kSpace + "</UpgradeDocumentSpace></Config></Root>");
    f.close();
    const UpgradeSettings s = UpgradeSettings::fromFile(path);
    EXPECT_TRUE(s.configured());
    EXPECT_EQ(s.documentService, QUrl(QStringLiteral("https://docs.example.com/api/")));
    EXPECT_EQ(s.authorization, QByteArray("Basic abc="));
    EXPECT_EQ(s.documentSpace, QString::fromLatin1(kSpace));
    EXPECT_FALSE(UpgradeSettings::fromFile(dir.path() + QStringLiteral("/missing.xml")).configured());
}

TEST(UpgradeServerTest, SecondGuardSeesTheRunningOneUntilItStops)
{
    const QString name = QStringLiteral("quillon-test-guard-%1").arg(QCoreApplication::applicationPid());
    UpgradeServer first(name);
    ASSERT_FALSE(first.isUpgradeRunning());
    ASSERT_TRUE(first.isListening());
    {
        UpgradeServer second(name);
        EXPECT_TRUE(second.isUpgradeRunning());
        EXPECT_FALSE(second.isListening());
    }
    first.stop();
    EXPECT_FALSE(first.isListening());
    UpgradeServer third(name);
    EXPECT_FALSE(third.isUpgradeRunning());
    EXPECT_TRUE(third.isListening());
}

TEST(UpgradeServerTest, StaleSocketFileIsReplaced)
{
    const QString name = QStringLiteral("quillon-test-stale-%1").arg(QCoreApplication::applicationPid());
    {
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(name));
        const QString file = crashed.fullServerName();
        crashed.close();
        QFile stale(file);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    UpgradeServer guard(name);
    EXPECT_FALSE(guard.isUpgradeRunning());
    EXPECT_TRUE(guard.isListening());
}

TEST(UpgradeServerTest, NameIsPerUserUnlessTheEnvironmentNamesOne)
{
    const QByteArray before = qgetenv("QUILLON_GUARD_NAME");
    qunsetenv("QUILLON_GUARD_NAME");
    EXPECT_EQ(UpgradeServer::serverName(), QStringLiteral("Renova-%1").arg(uint(getuid())));
    qputenv("QUILLON_GUARD_NAME", "own-guard");
    EXPECT_EQ(UpgradeServer::serverName(), QStringLiteral("own-guard"));
    if (before.isEmpty())
        qunsetenv("QUILLON_GUARD_NAME");
    else
        qputenv("QUILLON_GUARD_NAME", before);
}

} // namespace

namespace {

TEST_F(UpgradeCheckTest, EndlessFolderTreesAreRefusedWithinBounds)
{
    struct Case
    {
        const char *label;
        QByteArray listing; // what every folder "deep" lists
    } cases[] = {
        {"always one more sub-folder", items("{\"fileId\": \"deep\", \"name\": \"sub\", \"folder\": true}")},
        {"many sub-folders, each listing the same",
         items("{\"fileId\": \"deep\", \"name\": \"a\", \"folder\": true},"
               "{\"fileId\": \"deep\", \"name\": \"b\", \"folder\": true},"
               "{\"fileId\": \"deep\", \"name\": \"c\", \"folder\": true}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const int before = m_server.requests().size();
        m_server.setReply(kListing + "fileId=r2&pageIndex=1",
                          200, items("{\"fileId\": \"deep\", \"name\": \"DWG\", \"folder\": true}"));
        m_server.setReply(kListing + "fileId=deep&pageIndex=1", 200, c.listing);
        EXPECT_FALSE(check(QStringLiteral("1.0.0.9")));
        EXPECT_TRUE(g_started.isEmpty());
        EXPECT_LE(m_server.requests().size() - before, 2 + VersionMaganer::kMaxListings);
    }
}

TEST_F(UpgradeCheckTest, TheUpgradeTokenGoesOnlyToTheUpgradeServices)
{
    // A release file served from another host through a redirect gets no token.
    testsupport::LoopbackHttpServer other;
    other.setReply("/blob", 200, "moved program");
    testsupport::LoopbackHttpServer::Reply away;
    away.status = 302;
    away.headers.append(qMakePair(QByteArray("Location"), QByteArray((other.baseUrl() + "blob").toUtf8())));
    m_server.setReply("/v3/doc/" + kSpace + "/file/data?fileId=f1", away);
    ASSERT_TRUE(check(QStringLiteral("1.0.0.9")));
    EXPECT_EQ(read(QStringLiteral("Quillon.upgrade")), QByteArray("moved program"));
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_TRUE(other.requests().last().header("Authorization").isEmpty());
    EXPECT_EQ(m_server.requests().first().header("Authorization"), QByteArray("Basic Y2xpZW50OnNlY3JldA=="));
    EXPECT_EQ(m_server.requests().last().header("Authorization"), QByteArray("bearer T0K"));
}

TEST_F(UpgradeCheckTest, ABrokenReleaseFileLeavesNoUpgradeFile)
{
    testsupport::LoopbackHttpServer::Reply cut;
    cut.body = QByteArray(100000, 'p');
    cut.dropAfter = 5000;
    m_server.setReply("/v3/doc/" + kSpace + "/file/data?fileId=f2", cut);
    EXPECT_FALSE(check(QStringLiteral("1.0.0.9")));
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/DWG/a.dll.upgrade")));
    EXPECT_TRUE(g_started.isEmpty());
}

} // namespace
