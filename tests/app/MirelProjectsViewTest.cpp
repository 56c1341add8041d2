// The cloud project page's project-type switch against a loopback service.
#include "ModalAnswer.h"

#include <Global.h>
#include <HttpRequest.h>
#include <LoopbackHttpServer.h>
#include <MirelProjectsView.h>
#include <ProductConfig.h>
#include <ProjectData.h>
#include <TempDir.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kServicePath = QStringLiteral("api/mirel-service/v4/");

class Page : public MirelProjectsView
{
public:
    using MirelProjectsView::TitleLabel;
    using MirelProjectsView::WidgetToolLayout;

    QStringList names() const
    {
        auto *model = qobject_cast<QStandardItemModel *>(findChild<QListView *>(QStringLiteral("projectList"))->model());
        QStringList result;
        for (int row = 0; row < model->rowCount(); ++row)
            result << model->item(row)->data(Qt::UserRole).value<Kernova::ProjectData>().ProjName;
        return result;
    }
};

class MirelProjectsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProductConfig::instance(); // read once before the test sets the context
        Global *g = Singleton<Global>::instance();
        g->dataDir = m_dir.path() + QStringLiteral("/Data/");
        g->userID = QStringLiteral("u1");
        g->tenantID = QStringLiteral("t1");
        g->productCode = QStringLiteral("MIREL");
        g->projectService = m_server.baseUrl();
        g->productServiceUrl = m_server.baseUrl() + kServicePath;
        HttpRequest::setTimeoutInterval(20000);
        m_server.setJson(QStringLiteral("/projects/tenant/subSystem/get"),
                         R"({"code":0,"data":[{"id":1,"name":"own"}]})");
        m_server.setJson(QStringLiteral("/") + kServicePath + QStringLiteral("departments"),
                         R"({"code":0,"data":[{"id":7,"name":"enterprise A"},{"id":8,"name":"enterprise B"}]})");
        for (int id : {1, 7, 8})
            m_server.setJson(QStringLiteral("/projects/%1/effectPictures/cover/get").arg(id), R"({"code":0,"data":{}})");
    }
    void TearDown() override
    {
        Global *g = Singleton<Global>::instance();
        g->dataDir.clear();
        g->projectService.clear();
        g->productServiceUrl.clear();
        g->tenantID.clear();
        g->userID.clear();
        HttpRequest::setTimeoutInterval(1000000);
    }

    QStringList departmentRequests() const
    {
        QStringList found;
        for (const QString &target : m_server.targets()) {
            if (target.contains(QLatin1String("departments")))
                found << target;
        }
        return found;
    }

    testsupport::TempDir m_dir;
    testsupport::LoopbackHttpServer m_server;
};

TEST_F(MirelProjectsViewTest, InitDataPutsTheTypeBoxFirstInTheToolRow)
{
    Page page;
    page.initData();
    QComboBox *box = page.projectTypeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), QStringLiteral("m_cbProjectType"));
    EXPECT_TRUE(page.isAncestorOf(box));
    EXPECT_EQ(page.WidgetToolLayout()->indexOf(box), 0);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("技术管理-项目列表"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("技术管理-企业列表"));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_TRUE(box->styleSheet().startsWith(QStringLiteral("QComboBox#m_cbProjectType{")));
    EXPECT_TRUE(page.TitleLabel()->isHidden());
    EXPECT_EQ(page.names(), QStringList{"own"});
    EXPECT_TRUE(departmentRequests().isEmpty());
}

TEST_F(MirelProjectsViewTest, SwitchingToTheEnterpriseListAndBack)
{
    Page page;
    page.initData();
    QSignalSpy changes(&page, &MirelProjectsView::sigProjectTypeChanged);

    page.projectTypeBox()->setCurrentIndex(1);
    EXPECT_EQ(departmentRequests(), QStringList{"/" + kServicePath + "departments?tenantId=t1"});
    EXPECT_EQ(page.names(), (QStringList{"enterprise A", "enterprise B"}));
    // The enterprise list keeps its own records file.
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/Data/EnterpriseProjRecords.json")));

    page.projectTypeBox()->setCurrentIndex(0);
    EXPECT_EQ(page.names(), QStringList{"own"});
    EXPECT_EQ(departmentRequests().size(), 1);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 1);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 0);
}

TEST_F(MirelProjectsViewTest, EmptyTenantGivesAnEmptyQueryValue)
{
    Singleton<Global>::instance()->tenantID.clear();
    Page page;
    page.initData();
    page.projectTypeBox()->setCurrentIndex(1);
    EXPECT_EQ(departmentRequests(), QStringList{"/" + kServicePath + "departments?tenantId="});
}

TEST(MirelProjectsViewUrl, EnterpriseAddressAndServiceCheck)
{
    struct Case {
        const char *service;
        const char *tenant;
        const char *url;
    };
    const Case urls[] = {
        {"https://s.example.com/m/api/mirel-service/v4/", "1001", "https://s.example.com/m/api/mirel-service/v4/departments?tenantId=1001"},
        {"https://s/", "", "https://s/departments?tenantId="},
        // The tenant cannot add query keys or change the path.
        {"https://s/", "1&x=2", "https://s/departments?tenantId=1%26x%3D2"},
        {"https://s/", "a/../b c", "https://s/departments?tenantId=a%2F..%2Fb%20c"},
    };
    for (const Case &c : urls)
        EXPECT_EQ(MirelProjectsView::enterpriseProjectsUrl(QString::fromUtf8(c.service), QString::fromUtf8(c.tenant)),
                  QString::fromUtf8(c.url))
            << c.tenant;

    const struct {
        const char *service;
        bool configured;
    } services[] = {
        {"", false},
        {"//api/mirel-service/v4/", false}, // no cloud domain, no service
        {"/abc/api/mirel-service/v4/", false},
        {"ftp://s/api/", false},
        {"https://s.example.com/api/mirel-service/v4/", true},
        {"http://127.0.0.1:8080/api/", true},
    };
    for (const auto &c : services)
        EXPECT_EQ(MirelProjectsView::isServiceConfigured(QString::fromUtf8(c.service)), c.configured) << c.service;
}

TEST_F(MirelProjectsViewTest, WithoutAServiceTheEnterpriseListIsRefusedWithAMessage)
{
    Singleton<Global>::instance()->productServiceUrl = QStringLiteral("//api/mirel-service/v4/");
    Page page;
    page.initData();
    QSignalSpy changes(&page, &MirelProjectsView::sigProjectTypeChanged);

    auto message = answerNextModal(QMessageBox::Ok);
    page.projectTypeBox()->setCurrentIndex(1);
    EXPECT_TRUE(message->seen);
    EXPECT_TRUE(message->text.contains(QStringLiteral("未配置产品服务地址"))) << message->text.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.projectTypeBox()->currentIndex() == 0; }, 2000));
    EXPECT_TRUE(departmentRequests().isEmpty());
    EXPECT_EQ(page.names(), QStringList{"own"});
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/Data/EnterpriseProjRecords.json")));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 0);
}

} // namespace
