// The frameless main-window base: layout, module area, the sign-on address
// and the cloud portal jump against a loopback service.
#include "AbstractMainWindow.h"
#include "CoutCapture.h"
#include "SilentRoute.h"
#include "TestPaths.h"
#include "WinTitleWidget.h"

#include "Global.h"
#include "HttpRequest.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "CaseNames.h"

#include <gmock/gmock.h>

namespace {

// A host window as an application derives it: reaches the protected parts.
class MainWindow : public AbstractMainWindow
{
public:
    MainWindow() : AbstractMainWindow(nullptr) {}
    QStackedWidget *stack() const { return m_stackedWidget; }
    WinTitleWidget *title() const { return m_titleWidget; }
    QVBoxLayout *centralLayout() const { return m_centralLayout; }
};

// Catches what would go to the default browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // The handler table belongs to the whole process and calls the slot by its name, so open has
    // to stay a public slot. With file registered too, an attempt to open a local address is
    // recorded and not passed to the desktop.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class MainWindowBase : public ::testing::Test
{
protected:
    // The server is a fixture member and thus already exists, so its address can go into the
    // shared Global before a test makes a window. Project 42 and tenant 7001 reappear in the
    // addresses that the tests expect.
    void SetUp() override
    {
        Global *global = Singleton<Global>::instance();
        global->collaborationService = server.baseUrl();
        global->projectId = 42;
        global->tenantID = QStringLiteral("7001");
        global->token = QStringLiteral("Bearer test");
        HttpRequest::setTimeoutInterval(20000); // silent routes shorten it
    }
    // The timeout and the Global singleton are shared by the whole process. Both are reset after
    // the test body, when the windows and catchers declared in it are already gone.
    void TearDown() override
    {
        HttpRequest::setTimeoutInterval(1000000);
        Singleton<Global>::destory();
    }

    // The 42 in the path is the project id from SetUp; a test that changes the id would no longer
    // hit this reply.
    void replyToSignOn(const QByteArray &json) { server.setJson(QStringLiteral("/identity/sso/42/url/get"), json); }

    LoopbackHttpServer server;
};

TEST_F(MainWindowBase, FramelessWithTitleBarAboveTheModuleArea)
{
    MainWindow window;
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.minimumSize(), QSize(1024, 768));
    ASSERT_NE(window.title(), nullptr);
    ASSERT_NE(window.stack(), nullptr);
    EXPECT_EQ(window.centralLayout()->itemAt(0)->widget(), window.title());
    EXPECT_EQ(window.centralLayout()->itemAt(1)->widget(), window.stack());
    EXPECT_EQ(window.centralLayout()->spacing(), 0);
    EXPECT_EQ(window.stack()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(window.testAttribute(Qt::WA_MouseTracking));

    window.show();
    window.resize(800, 600);
    EXPECT_GE(window.width(), 1024);
    EXPECT_GE(window.height(), 768);
    EXPECT_TRUE(window.testAttribute(Qt::WA_Mapped));
}

TEST_F(MainWindowBase, AddModuleFollowsInsertWidget)
{
    MainWindow window;
    auto *a = new QLabel(QStringLiteral("a"));
    auto *b = new QLabel(QStringLiteral("b"));
    auto *c = new QLabel(QStringLiteral("c"));
    auto *d = new QLabel(QStringLiteral("d"));
    // Indexes outside the stack append. Step by step: [a], then -1 gives [a b], 99 gives [a b c],
    // and the second 0 pushes everything right to [d a b c].
    window.addModule(0, a);
    window.addModule(-1, b);
    window.addModule(99, c);
    window.addModule(0, d);
    ASSERT_EQ(window.stack()->count(), 4);
    EXPECT_EQ(window.stack()->widget(0), d);
    EXPECT_EQ(window.stack()->widget(1), a);
    EXPECT_EQ(window.stack()->widget(2), b);
    EXPECT_EQ(window.stack()->widget(3), c);
}

TEST_F(MainWindowBase, ModuleTabsAndButtonsSwitchTheStackedArea)
{
    MainWindow window;
    auto *animation = new QLabel(QStringLiteral("animation"));
    auto *models = new QLabel(QStringLiteral("models"));
    window.addModule(0, animation);
    window.addModule(1, models);
    window.title()->addModule(QStringLiteral("动画"), 0);
    window.title()->addModule(QStringLiteral("模型"), 1);
    // The id given to the title's addModule doubles as the page index in the stack, so the two
    // sets of numbers have to agree.
    QObject::connect(window.title()->buttonGroup(), &QButtonGroup::idClicked, window.stack(),
                     &QStackedWidget::setCurrentIndex);
    auto *projects = new QPushButton(QStringLiteral("项目"));
    // A menu button stays outside the button group, which is why two tabs are counted below and
    // the click needs its own connection.
    window.title()->InsertLeftMenuButton(projects, 0);
    QObject::connect(projects, &QPushButton::clicked, window.stack(), [&] { window.stack()->setCurrentIndex(0); });
    window.show();

    QList<QAbstractButton *> tabs = window.title()->buttonGroup()->buttons();
    ASSERT_EQ(tabs.size(), 2);
    QTest::mouseClick(window.title()->buttonGroup()->button(1), Qt::LeftButton);
    EXPECT_EQ(window.stack()->currentWidget(), models);
    EXPECT_TRUE(window.title()->buttonGroup()->button(1)->isChecked());
    QTest::mouseClick(projects, Qt::LeftButton);
    EXPECT_EQ(window.stack()->currentWidget(), animation);
    // Page 0 is already showing after the previous click, so here the telling result is the check
    // mark leaving button 1.
    QTest::mouseClick(window.title()->buttonGroup()->button(0), Qt::LeftButton);
    EXPECT_EQ(window.stack()->currentWidget(), animation);
    EXPECT_FALSE(window.title()->buttonGroup()->button(1)->isChecked());
}

struct UrlCase
{
    const char *base;
    quint64 projectId;
    const char *tenant;
    const char *expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of UrlCase; it
// makes a failed case print its address and not raw bytes.
void PrintTo(const UrlCase &c, std::ostream *os) { *os << c.expected; }

class SignOnAddress : public MainWindowBase, public ::testing::WithParamInterface<UrlCase>
{
};

TEST_P(SignOnAddress, IsBuiltFromTheUserContext)
{
    Global *global = Singleton<Global>::instance();
    global->collaborationService = QString::fromUtf8(GetParam().base);
    global->projectId = GetParam().projectId;
    global->tenantID = QString::fromUtf8(GetParam().tenant);
    MainWindow window;
    EXPECT_EQ(window.getPointURL(), QString::fromUtf8(GetParam().expected));
}

// The base is joined as it stands, so it has to bring its own final slash, and an empty one leaves
// a relative address. The largest quint64 would come out wrong if the id passed through a signed
// or smaller type. In the tenant, & and = are expected as %26 and %3D, since they would otherwise
// split the query.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignOnAddress,
    ::testing::Values(UrlCase{"https://co.example/", 42, "7001", "https://co.example/identity/sso/42/url/get?tenantId=7001"},
                      UrlCase{"https://co.example/api/", 0, "t", "https://co.example/api/identity/sso/0/url/get?tenantId=t"},
                      UrlCase{"", 5, "t", "identity/sso/5/url/get?tenantId=t"},
                      UrlCase{"https://co.example/", 18446744073709551615ull, "a&b=c",
                              "https://co.example/identity/sso/18446744073709551615/url/get?tenantId=a%26b%3Dc"}),
                         frametest::CaseIndex());

TEST_F(MainWindowBase, OpensTheAddressTheServiceGives)
{
    replyToSignOn(R"({"code":0,"message":"","data":"https://portal.example/sso?ticket=abc"})");
    UrlCatcher browser;
    frametest::CoutCapture log;
    MainWindow window;
    window.slotOpenCloud();
    // No event loop is run between the call and this check, so slotOpenCloud has to wait for the
    // reply itself and open the address before it returns.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://portal.example/sso?ticket=abc")));
    EXPECT_EQ(log.lines(), 0);
    EXPECT_EQ(server.targets().value(0), QStringLiteral("/identity/sso/42/url/get?tenantId=7001"));
    // The token in Global already contains the word Bearer and is expected in the header
    // unchanged.
    EXPECT_EQ(server.lastHeader("Authorization"), QByteArray("Bearer test"));
}

TEST_F(MainWindowBase, TheCloudButtonUsesTheDerivedAddress)
{
    class Derived : public MainWindow
    {
    public:
        QString address;
        QString getPointURL() override { return address; }
    };
    server.setJson(QStringLiteral("/own/sso"), R"({"code":0,"data":"https://portal.example/own"})");
    UrlCatcher browser;
    Derived window;
    // baseUrl ends in a slash, so the result matches the path /own/sso registered above. Clicking
    // the button covers both its connection to the slot and the virtual call to getPointURL.
    window.address = server.baseUrl() + QStringLiteral("own/sso");
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pb_Cloud")), Qt::LeftButton);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first().toString(), QStringLiteral("https://portal.example/own"));
}

struct FailureCase
{
    const char *name;
    const char *reply;  // nullptr: the service never answers
    const char *logged; // nullptr: nothing is logged
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class CloudFailure : public MainWindowBase, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CloudFailure, OpensNothing)
{
    if (GetParam().reply)
        replyToSignOn(GetParam().reply);
    else
        silence(server, QStringLiteral("/identity/sso/42/url/get"));
    UrlCatcher browser;
    frametest::CoutCapture log;
    MainWindow window;
    window.slotOpenCloud();
    EXPECT_TRUE(browser.opened.isEmpty());
    if (GetParam().logged) {
        EXPECT_EQ(log.lines(), 1) << log.text();
        // The row number is part of the expected prefix, so it has to be changed here whenever the
        // logged one changes.
        EXPECT_THAT(log.text(), ::testing::HasSubstr("[AbstractMainWindow row:73 "));
        EXPECT_THAT(log.text(), ::testing::HasSubstr(GetParam().logged));
    } else {
        EXPECT_EQ(log.lines(), 0) << log.text();
    }
}

// Nothing is opened in these cases, but only some leave a log line: a refusal logs code and
// message, a file address is turned down, and a service that stays silent logs the timeout text. A
// reply without data or one that is not JSON passes quietly. The lambda supplies the test names,
// so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, CloudFailure,
    ::testing::Values(FailureCase{"NoData", R"({"code":0,"message":"ok"})", nullptr},
                      FailureCase{"Refused", R"({"code":401,"message":"未登录"})", "401: 未登录"},
                      FailureCase{"NotJson", "<html>oops</html>", nullptr},
                      FailureCase{"FileAddress", R"({"code":0,"data":"file:///etc/passwd"})", "not a web address"},
                      FailureCase{"NoAnswer", nullptr, "网络超时！"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(MainWindowBase, UnreachableOrRelativeServiceOpensAndLogsNothing)
{
    UrlCatcher browser;
    frametest::CoutCapture log;
    MainWindow window;
    // An empty base makes the address relative, without a scheme or host. Like the unreachable
    // address below, it is expected to end quietly, unlike the timeout case, which logs.
    Singleton<Global>::instance()->collaborationService = QString();
    window.slotOpenCloud();
    Singleton<Global>::instance()->collaborationService = LoopbackHttpServer::unreachableUrl();
    window.slotOpenCloud();
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(log.lines(), 0) << log.text();
}

TEST_F(MainWindowBase, CloseQuitsTheEventLoop)
{
    MainWindow window;
    // Queued so that it runs inside exec below; a quit before the loop starts would have no
    // effect.
    QTimer::singleShot(0, &window, &AbstractMainWindow::slotClose);
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    // Ends a loop that slotClose failed to stop: after 5 seconds exec returns 1 and timedOut is
    // set, so the test fails and does not hang.
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

TEST_F(MainWindowBase, Screenshot)
{
    MainWindow window;
    WinTitleWidget *title = window.title();
    title->setAppName(QStringLiteral("Quillon 1.0"));
    title->setProjectName(QStringLiteral("新建项目"));
    title->setAccountName(QStringLiteral("演示账户"));
    title->setMirelIcon();
    title->setUpdateIcon(true);
    title->setCommitVisible(true);
    QPushButton *first = title->addModule(QStringLiteral("施工动画"), 0);
    title->addModule(QStringLiteral("模型浏览"), 1);
    title->addModule(QStringLiteral("视频导出"), 2);
    first->setChecked(true);
    auto *page = new QLabel(QStringLiteral("施工动画工作区"));
    page->setAlignment(Qt::AlignCenter);
    page->setStyleSheet(QStringLiteral("background:#f1f5f8;font:24px \"Microsoft YaHei UI\";color:#555555;"));
    window.addModule(0, page);
    window.resize(1280, 800);
    window.show();
    // Lets the pending show, layout and paint events run before the window is grabbed.
    QTest::qWait(100);
    const QString path = testsupport::artifactPath(QStringLiteral("panova-mainwindow.png"));
    // QPixmap::save does not create folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(window.grab().save(path));
}

} // namespace

#include "AbstractMainWindowTest.moc"
