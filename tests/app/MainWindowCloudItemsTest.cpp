// The title bar's cloud items of the main window, reached through their
// slots on the loopback cloud: hidden at start, the update and its icons,
// the project type and the rule of the regional-data item.
#include "ModalAnswer.h"

#include <CloudProjectFixture.h>
#include <MainWindow.h>
#include <SyncMaterial.h>
#include <SyncServer.h>
#include <WinTitleWidget.h>

#include <QPushButton>

namespace {

const quint64 kProject = 9001;

// Puts a fresh main window on top of the cloud fixture for each test. The title bar is a child of
// that window and is deleted with it.
class MainWindowCloudItems : public CloudProjectFixture
{
protected:
    void SetUp() override
    {
        CloudProjectFixture::SetUp();
        // The last error lives in a singleton and would carry over from an earlier test, so it is
        // cleared here and again in TearDown.
        SyncServer::instance()->setLastError(nullptr);
        window = new MainWindow;
        title = window->findChild<WinTitleWidget *>();
        ASSERT_NE(title, nullptr);
    }
    void TearDown() override
    {
        // The window goes before the base fixture is taken down, while the project and cloud it
        // was built on are still there.
        delete window;
        SyncServer::instance()->setLastError(nullptr);
        project()->setEnterpriseMode(false);
        CloudProjectFixture::TearDown();
    }
    // Reads the button's own hidden flag, not its visibility on screen, so it also works while the
    // window has not been shown. A name that matches no button gives false.
    bool hidden(const char *name) const
    {
        const QPushButton *b = title->findChild<QPushButton *>(QLatin1String(name));
        return b && b->isHidden();
    }

    MainWindow *window = nullptr;
    WinTitleWidget *title = nullptr;
};

TEST_F(MainWindowCloudItems, TheSixItemsStayHidden)
{
    // Checked after show(), so whatever the window does on being shown has had its chance to
    // reveal the buttons.
    window->show();
    for (const char *name : {"pb_Setting", "pb_Update", "pb_ClosePro", "pb_CommitMaterial", "pb_CommitChongQingData",
                             "pb_CommitData"})
        EXPECT_TRUE(hidden(name)) << name;
    ASSERT_NE(window->materialSubmitter(), nullptr);
}

TEST_F(MainWindowCloudItems, AnUpdateThatWorksSaysSoAndClearsTheIcon)
{
    project()->setEnterpriseMode(true);
    cloud.putRow(kProject, "node_model_catalog", json(R"({"id":"1","name":"walls","orderNo":1})"));
    // The icon is switched on first, so finding it off later proves that the update cleared it.
    title->setUpdateIcon(true);
    // The answer must be waiting before the slot runs, because a modal box blocks the slot until
    // it is closed.
    auto answer = answerNextModal(QMessageBox::Ok);
    window->slotSyncServer();
    ASSERT_TRUE(answer->seen);
    EXPECT_EQ(answer->text, QStringLiteral("下载成功!"));
    EXPECT_FALSE(title->updatePending());
    EXPECT_FALSE(table(QStringLiteral("node_model_catalog")).findByID64(1).isNull());
}

TEST_F(MainWindowCloudItems, AFailedUpdateShowsTheLastError)
{
    // Project mode: no platform answers here, so the base-data update fails.
    title->setUpdateIcon(true);
    auto answer = answerNextModal(QMessageBox::Ok);
    window->slotSyncServer();
    ASSERT_TRUE(answer->seen);
    // Just the fixed start is compared; the text after the comma depends on how the update failed.
    EXPECT_TRUE(answer->text.startsWith(QStringLiteral("基础模块数据更新失败,"))) << answer->text.toStdString();
    EXPECT_TRUE(title->updatePending());
}

TEST_F(MainWindowCloudItems, TheIconsFollowTheCloudAndTheChangeLog)
{
    // With a revision row for the table and no row on the cloud there is nothing to fetch. This
    // row also leaves the commit icon off below, unlike the one added with appendRow.
    committedRow("table_revision", {{"id", 1}, {"table_name", "quillon"}});
    window->slotUpdateUpdateIcon();
    EXPECT_FALSE(title->updatePending());
    // The collaboration service's table sync keeps project-mode rows under project 0.
    cloud.putRow(0, "quillon", json(R"({"id":"600","name":"from another client","orderNo":1})"));
    window->slotUpdateUpdateIcon();
    EXPECT_TRUE(title->updatePending());

    window->slotUpdateCommitIcon();
    EXPECT_FALSE(title->commitPending());
    appendRow(table(QStringLiteral("quillon")), {{"id", 500}, {"name", "erect walls"}, {"order_no", 1}});
    window->slotUpdateCommitIcon();
    EXPECT_TRUE(title->commitPending());
}

TEST_F(MainWindowCloudItems, TheProjectTypeDecidesTheMaterialItem)
{
    // The item is allowed first, so that the project type alone decides below: 1 switches to
    // enterprise mode and hides it, 0 goes back and shows it.
    title->setCommitMaterialVisible(true);
    window->slotProjectTypeChanged(1);
    EXPECT_TRUE(hidden("pb_CommitMaterial"));
    EXPECT_TRUE(project()->isEnterpriseMode());
    window->slotProjectTypeChanged(0);
    EXPECT_FALSE(hidden("pb_CommitMaterial"));
    EXPECT_FALSE(project()->isEnterpriseMode());
}

TEST_F(MainWindowCloudItems, TheMaterialItemRunsTheSubmission)
{
    // rows of an earlier computation never travel again: the item computes afresh
    QVTTable dimension = window->materialSubmitter()->model().findTable(QStringLiteral("db"),
                                                                        QStringLiteral("materialDimension"));
    ASSERT_FALSE(dimension.isNull());
    QVTRecord stale = dimension.newRecord();
    stale.setAsUInt64(QStringLiteral("floor_id"), 77);
    dimension.append(stale);
    ASSERT_FALSE(dimension.findByID64(stale.id64()).isNull());
    auto answer = answerNextModal(QMessageBox::Ok);
    EXPECT_TRUE(window->slotCommitMaterialData());
    EXPECT_FALSE(window->materialSubmitter()->lastMessage().isEmpty());
    // Looked up by id, not by row count, since the new computation may add rows of its own.
    EXPECT_TRUE(dimension.findByID64(stale.id64()).isNull());
}

TEST(MainWindowRegionalItem, ShownByConfigurationOrByTheProjectsCity)
{
    // A nonzero setting shows the item whatever the mode and city. With 0 it needs project mode
    // and a city text containing 重庆, so "渝中区,重庆" passes without the suffix 市, while the same city
    // in enterprise mode does not.
    struct Case
    {
        int chongQingShow;
        bool enterprise;
        const char *city;
        bool shown;
    } cases[] = {
        {0, false, "重庆市", true},   {0, false, "渝中区,重庆", true}, {0, true, "重庆市", false},
        {0, false, "成都市", false}, {0, false, "", false},           {1, true, "", true},
        {2, false, "成都市", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainWindow::regionalItemShown(c.chongQingShow, c.enterprise, QString::fromUtf8(c.city)), c.shown)
            << c.chongQingShow << " " << c.enterprise << " " << c.city;
}

} // namespace
