// The main window's commit on the loopback cloud: the update, then the
// commit of the change log, and what the user is told of either.
#include "ModalAnswer.h"

#include <CloudProjectFixture.h>
#include <MainWindow.h>
#include <SyncServer.h>
#include <WinTitleWidget.h>

namespace {

using testsupport::LoopbackHttpServer;

const quint64 kProject = 9001;

struct CommitCase {
    const char *name;
    bool enterprise;
    bool refuseUpload;
    // What the box says: the whole text, or its start when `prefix`.
    const char *shown;
    bool prefix;
    bool reachesTheCloud;
    bool logKept;
};

void PrintTo(const CommitCase &c, std::ostream *os)
{
    *os << c.name;
}

class MainWindowCommit : public CloudProjectFixture, public ::testing::WithParamInterface<CommitCase>
{
protected:
    void SetUp() override
    {
        CloudProjectFixture::SetUp();
        SyncServer::instance()->setLastError(nullptr);
        window = new MainWindow;
    }
    void TearDown() override
    {
        delete window;
        SyncServer::instance()->setLastError(nullptr);
        project()->setEnterpriseMode(false);
        CloudProjectFixture::TearDown();
    }
    int posts(const QString &path)
    {
        int n = 0;
        for (const LoopbackHttpServer::Request &r : cloud.http().requests())
            n += r.method == "POST" && r.path() == path;
        return n;
    }

    MainWindow *window = nullptr;
};

TEST_P(MainWindowCommit, TheOutcomeReachesTheUser)
{
    const CommitCase &c = GetParam();
    project()->setEnterpriseMode(c.enterprise);
    // An animation of a node model the cloud holds: the update keeps it.
    cloud.putRow(kProject, "node_model_catalog", json(R"({"id":"1","name":"walls","orderNo":1})"));
    cloud.putRow(kProject, "node_model_file",
                 json(R"({"id":"30","catalogId":"1","fileName":"wall.qemt","fileId":"F30","size":12,"orderNo":1})"));
    appendRow(table(QStringLiteral("quillon")),
              {{"id", 500}, {"name", "erect walls"}, {"order_no", 1}, {"node_model_history_id", 30}});
    ASSERT_EQ(logOf(QStringLiteral("quillon")).size(), 1);
    const QString path = QStringLiteral("/mirel/orgs/%1/quillon").arg(kProject);
    if (c.refuseUpload)
        // The update reads the table; only its upload is refused.
        cloud.http().setBeforeEachRequest([&](const LoopbackHttpServer::Request &r) {
            if (r.method == "POST" && r.path() == path)
                cloud.http().setJson(path, R"({"code":1001,"message":"refused"})");
        });

    auto answer = answerNextModal(QMessageBox::Ok);
    window->slotCommitData();

    ASSERT_TRUE(answer->seen);
    if (c.prefix)
        EXPECT_TRUE(answer->text.startsWith(QString::fromUtf8(c.shown))) << answer->text.toStdString();
    else
        EXPECT_EQ(answer->text.toStdString(), c.shown);
    EXPECT_EQ(posts(path) > 0, c.reachesTheCloud);
    EXPECT_EQ(cloud.rows(kProject, QStringLiteral("quillon")).size(), c.reachesTheCloud && !c.refuseUpload ? 1 : 0);
    EXPECT_EQ(logOf(QStringLiteral("quillon")).size(), c.logKept ? 1 : 0);
    if (!c.logKept) {
        EXPECT_FALSE(window->findChild<WinTitleWidget *>()->commitPending());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowCommit,
    ::testing::Values(CommitCase{"Committed", true, false, "上传成功!", false, true, false},
                      // The server's refusal is what the user reads; the row waits for the next commit.
                      CommitCase{"Refused", true, true, "refused", false, true, true},
                      // No platform answers here: the update fails and nothing is committed.
                      CommitCase{"UpdateFailed", false, false, "基础模块数据更新失败,", true, false, true}),
    [](const ::testing::TestParamInfo<CommitCase> &info) { return std::string(info.param.name); });

} // namespace
