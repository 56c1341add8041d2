/*
 * Checks how Global takes its values from the launcher's arguments, the program folder and a
 * stored setting, and how its token behaves when it is replaced while other threads read it.
 * Global is one shared record per process, so the fixture discards it before and after each test
 * and moves the settings into a temporary folder. Without that, results would depend on earlier
 * tests and on the user's own settings.
 */
#include "Global.h"
#include "TempDir.h"

#include <QDir>
#include <QStringList>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class GlobalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Launcher settings live under the test's own folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.file("config"));
        // QSettings falls back to the system scope when a user key is missing, so that scope is
        // moved as well. The paths apply only to settings objects created later, hence the setup
        // before any record is made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.file("system"));
        Singleton<Global>::destory();
    }
    void TearDown() override { Singleton<Global>::destory(); }

    testsupport::TempDir dir;
};

TEST_F(GlobalTest, ArgumentFormsTable)
{
    // A value is what follows the first "=", or the whole argument if there is none. The result is
    // true just when a non-empty user id was given, and the token carries the "Bearer " prefix
    // even without a token argument.
    struct Case
    {
        const char *label;
        QStringList args;
        bool result;
        QString userID, token, account, cloudDomain, tenantID;
    } cases[] = {
        {"no arguments", {"prog"}, false, "", "Bearer ", "", "", ""},
        {"user id and token", {"prog", "--userID=u1", "--token=abc"}, true, "u1", "Bearer abc", "", "", ""},
        {"empty user id", {"prog", "--userID="}, false, "", "Bearer ", "", "", ""},
        {"value holds =", {"prog", "--userID=u", "--token=a=b=="}, true, "u", "Bearer a=b==", "", "", ""},
        {"later key wins", {"prog", "--account=a", "--account=b", "--userID=u"}, true, "u", "Bearer ", "b", "", ""},
        {"keys are case-sensitive", {"prog", "--userid=x", "--TenantID=t"}, false, "", "Bearer ", "", "", ""},
        {"no = gives the whole argument", {"prog", "--cloudDomain"}, false, "", "Bearer ", "", "--cloudDomain", ""},
        {"dashes are not tested", {"prog", "xxtenantID=9", "--userID=u"}, true, "u", "Bearer ", "", "", "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // All rows use the same record, so each one also checks that nothing is left from the row
        // before: after "a=b==" the token must be back to the bare prefix.
        Global *g = Singleton<Global>::instance();
        EXPECT_EQ(g->initParams(c.args, dir.file("App/bin")), c.result);
        EXPECT_EQ(g->userID, c.userID);
        EXPECT_EQ(g->token, c.token);
        EXPECT_EQ(g->account, c.account);
        EXPECT_EQ(g->cloudDomain, c.cloudDomain);
        EXPECT_EQ(g->tenantID, c.tenantID);
    }
}

TEST_F(GlobalTest, EveryCallOverwritesAllLauncherFieldsAndDropsThePassword)
{
    Global *g = Singleton<Global>::instance();
    const QStringList full = {"prog", "--account=a", "--pwd=secret", "--userID=u", "--displayName=张三",
                              "--token=t", "--tenantID=7", "--productCode=pc", "--projectService=https://p",
                              "--collaborationService=https://c", "--lumOraApiService=https://l",
                              "--lumOraFileService=https://f", "--cloudDomain=https://d", "--userToken=ut"};
    ASSERT_TRUE(g->initParams(full, dir.file("App/bin")));
    EXPECT_EQ(g->displayName, QString("张三"));
    EXPECT_EQ(g->productCode, QString("pc"));
    EXPECT_EQ(g->lumOraFileService, QString("https://f"));
    EXPECT_EQ(g->userToken, QString("ut"));
    // The password was given in the arguments but must not stay in the record.
    EXPECT_TRUE(g->pwd.isEmpty());

    const QString appDir = g->appDir;
    // The call fails for want of a user id, yet the fields are overwritten: account becomes "b"
    // and those not given become empty.
    EXPECT_FALSE(g->initParams({"prog", "--account=b"}, dir.file("other")));
    EXPECT_EQ(g->account, QString("b"));
    // The token is not in this list because it keeps its prefix and so is not empty.
    for (const QString *field : {&g->userID, &g->displayName, &g->tenantID, &g->productCode, &g->projectService,
                                 &g->collaborationService, &g->lumOraApiService, &g->lumOraFileService,
                                 &g->cloudDomain, &g->userToken, &g->pwd})
        EXPECT_TRUE(field->isEmpty());
    // Without a user id the folders keep their values.
    EXPECT_EQ(g->appDir, appDir);
}

TEST_F(GlobalTest, FoldersComeFromTheProgramFolderAndTheLauncherSetting)
{
    const QString app = QDir(dir.path()).absoluteFilePath("App");
    Global *g = Singleton<Global>::instance();
    ASSERT_TRUE(g->initParams({"prog", "--userID=u"}, app + "/bin"));
    // The data folder lies beside the program folder, and the workspace defaults to the parent of
    // both. With App/bin that gives App/Data/ and App/.
    EXPECT_EQ(g->appDir, app + "/bin/");
    EXPECT_EQ(g->dataDir, app + "/Data/");
    EXPECT_EQ(g->workspaceDir, app + "/");

    QSettings launcher(QSettings::NativeFormat, QSettings::UserScope, "Korvan", "ORVENDI_Lanucher");
    launcher.setValue("WorkSpace", dir.file("ws"));
    // Writes the setting out before initParams reads it. The stored path has no trailing slash;
    // the expected workspace does.
    launcher.sync();
    ASSERT_TRUE(g->initParams({"prog", "--userID=u"}, app + "/bin"));
    EXPECT_EQ(g->workspaceDir, dir.file("ws") + "/");
}

TEST_F(GlobalTest, DestoryGivesAFreshRecord)
{
    Global *g = Singleton<Global>::instance();
    g->projectId = 5;
    g->projectName = "p";
    EXPECT_EQ(Singleton<Global>::instance(), g);
    Singleton<Global>::destory();
    // The contents are checked rather than the address, because a new record may be placed where
    // the old one was.
    Global *fresh = Singleton<Global>::instance();
    EXPECT_EQ(fresh->projectId, 0u);
    EXPECT_EQ(fresh->orgId, 0u);
    EXPECT_TRUE(fresh->projectName.isEmpty());
    EXPECT_TRUE(fresh->token.isEmpty());
}

// A token refresh replaces the token while request threads read it: every
// read is one whole token that was set, never freed text.
TEST_F(GlobalTest, TokenReadersBesideARefreshSeeWholeTokens)
{
    Global *g = Singleton<Global>::instance();
    QStringList tokens;
    // Every token has its own length, 40 to 47 letters, and its own letter, so text mixed from two
    // of them matches none in the list.
    for (int i = 0; i < 8; ++i)
        tokens << QStringLiteral("Bearer ") + QString(40 + i, QLatin1Char('a' + i));
    // Set before the readers start; otherwise they could see the initial token, which is not in
    // the list, and count it as foreign.
    g->setAccessToken(tokens.first());
    std::atomic<bool> stop{false};
    std::atomic<int> foreign{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (!tokens.contains(g->accessToken()))
                    ++foreign;
            }
        });
    }
    // Fresh text each time, so the replaced text is freed.
    for (int i = 0; i < 200000; ++i) {
        const QString &t = tokens.at(i % tokens.size());
        // A plain copy would share the buffer of t, which the list keeps alive. Building the
        // string from its characters gives the record the only text that can be freed under a
        // reader.
        g->setAccessToken(QString(t.constData(), t.size()));
    }
    // The readers loop until this is set, so it has to come before the joins.
    stop = true;
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(foreign.load(), 0);
    // The last round is 199999, and 199999 % 8 = 7, so the last token of the list must remain. The
    // field can be read directly now that no other thread runs.
    EXPECT_EQ(g->token, tokens.at((200000 - 1) % tokens.size()));
}

} // namespace
