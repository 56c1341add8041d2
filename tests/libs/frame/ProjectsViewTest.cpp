// The project list page against a loopback project service and a small
// project object of its own.
#include "DialogAnswerer.h"
#include "PictureMatch.h"
#include "SilentRoute.h"
#include "ProjectItemDelegate.h"
#include "ProjectsView.h"
#include "TempDir.h"
#include "TestPaths.h"

#include "Global.h"
#include "HttpRequest.h"
#include "Project.h"
#include "ZYVException.h"
#include "ZYVProgressBar.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QUrl>

#include "CaseNames.h"

#include <gmock/gmock.h>

using Kernova::ProjectData;
using frametest::Answer;
using frametest::DialogAnswerer;

namespace {

// The current project as the page sees it: records what the user context
// said when it was opened.
class FakeProject : public Project
{
public:
    bool openResult = true;
    bool throwOnOpen = false;
    // Raised on entry, so it counts attempts, including those that fail or throw; 0 proves the
    // page gave up before opening.
    int opens = 0;
    // Copies of the user context taken inside open(). Tests compare these and not Global itself,
    // because they show that the paths were set before the project was opened and not just
    // afterwards.
    QString projectDirAtOpen;
    QString filesDirAtOpen;
    QString appDirAtOpen;

    bool open(ProgressCallback progress) override
    {
        ++opens;
        const Global *global = Singleton<Global>::instance();
        projectDirAtOpen = global->projectDir;
        filesDirAtOpen = global->projectFilesDir;
        appDirAtOpen = global->projectAppDir;
        // The callback may be empty. Stopping at half leaves the progress unfinished, so a hidden
        // progress window after a failed open is the page's own doing.
        if (progress)
            progress(L"下载项目文件", 0.5);
        if (throwOnOpen)
            throw ZYVException(QStringLiteral("打开项目失败！"), 0);
        return openResult;
    }
};

// Opens up the protected parts and finds the widgets by object name, so a renamed widget gives
// null at run time and not a compile error. The accessors do not check: list() and model() must
// succeed before entry(), names() and setCurrent() can be used.
class Page : public ProjectsView
{
public:
    using ProjectsView::SetJsonFileName;
    using ProjectsView::SetProjectsUrl;
    using ProjectsView::TitleLabel;
    using ProjectsView::WidgetToolLayout;

    QListView *list() const { return findChild<QListView *>(QStringLiteral("projectList")); }
    QStandardItemModel *model() const { return qobject_cast<QStandardItemModel *>(list()->model()); }
    QPushButton *all() const { return findChild<QPushButton *>(QStringLiteral("pushButton_All")); }
    QPushButton *records() const { return findChild<QPushButton *>(QStringLiteral("pushButton_Records")); }
    QLineEdit *search() const { return findChild<QLineEdit *>(QStringLiteral("lineEdit")); }
    QMenu *menu() const { return list()->findChild<QMenu *>(); }

    // A card carries its whole ProjectData under Qt::UserRole. The row must exist, as item()
    // returns null past the end.
    ProjectData entry(int row) const { return model()->item(row)->data(Qt::UserRole).value<ProjectData>(); }
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < model()->rowCount(); ++row)
            result << entry(row).ProjName;
        return result;
    }
    // NoUpdate moves the current index without selecting the card or sending a click. That is
    // enough for the delete and open-folder slots.
    void setCurrent(int row) { list()->selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate); }
};

// Keeps the entries the page announces (the signal passes a reference,
// which QSignalSpy cannot store).
class SelectionRecorder : public QObject
{
public:
    // With this as the context object the connection ends with the recorder. Create it before the
    // selection, since a signal sent earlier is lost.
    explicit SelectionRecorder(ProjectsView *page)
    {
        connect(page, &ProjectsView::sigSelectProj, this, [this](ProjectData &entry) { entries << entry; });
    }
    int count() const { return entries.size(); }
    QList<ProjectData> entries;
};

// Gives a test a temporary data directory and workspace, a loopback service with three projects
// and a fake current project. The page reaches these through Global and other statics, so SetUp()
// must fill them before a page is made, and the page must be gone before TearDown() clears them. A
// page local to the test body meets both.
class ProjectPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global *global = Singleton<Global>::instance();
        // Both directories end in a slash because paths are made by plain concatenation:
        // workspace() + "nine" gives .../WorkSpace/nine.
        global->dataDir = dir.path() + QStringLiteral("/Data/");
        global->workspaceDir = dir.path() + QStringLiteral("/WorkSpace/");
        // The records helpers below use the same u1 and t1. Records of another tenant are left out
        // of the recent list, so these ids must change together.
        global->userID = QStringLiteral("u1");
        global->tenantID = QStringLiteral("t1");
        global->appName = QStringLiteral("Quillon");
        global->productCode = QStringLiteral("MIREL");
        global->projectService = server.baseUrl();
        QDir().mkpath(global->workspaceDir);
        HttpRequest::setTimeoutInterval(20000); // silent routes shorten it
        // Project::s_pSelf has to point to the fake before a page opens a project. The member is a
        // second pointer for the tests to steer and read it; the fixture does not delete it but
        // leaves that to Project::destory().
        project = new FakeProject;
        Project::s_pSelf = project;
        Global::s_pProgressBar = std::make_shared<ZYVProgressBar>();
        // The names serve the search cases: ABC and xabcx differ in case. Only project 3 has a
        // yeskarOrgId, so 1 and 2 show the fallback to the project id.
        listReply(R"({"code":0,"data":[{"id":1,"name":"ABC"},{"id":2,"name":"xabcx"},{"id":3,"name":"塔楼","yeskarOrgId":9}]})");
        for (int id : {1, 2, 3})
            server.setJson(QStringLiteral("/projects/%1/effectPictures/cover/get").arg(id), R"({"code":0,"data":{}})");
    }
    // The progress bar, the project pointer, the time-out and Global are process-wide, so what one
    // test leaves there would reach the next. The time-out is set back here because silence()
    // shortens it to 1000 ms and does not restore it.
    void TearDown() override
    {
        Global::s_pProgressBar.reset();
        Project::destory();
        HttpRequest::setTimeoutInterval(1000000);
        Singleton<Global>::destory();
    }

    void listReply(const QByteArray &json) { server.setJson(QStringLiteral("/projects/tenant/subSystem/get"), json); }
    QString workspace() const { return Singleton<Global>::instance()->workspaceDir; }

    void writeRecords(const QList<ProjectData> &entries)
    {
        QJsonArray list;
        for (const ProjectData &e : entries) {
            // Ids are written as strings because recordedIds() reads them with toString(); a JSON
            // number would come back as 0 there. The tenant comes from the entry, which lets a
            // test write a record of another tenant.
            list.append(QJsonObject{{"ProjID", QString::number(e.ProjID)}, {"UserID", "u1"}, {"TenantID", e.TenantID},
                                    {"ProjName", e.ProjName}, {"ThumbnailFilePath", e.ThumbnailFilePath},
                                    {"yeskarOrgId", QString::number(e.yeskarOrgId)}, {"Location", e.Location},
                                    {"ConstructType", e.ConstructType}, {"ConstructPurpose", e.ConstructPurpose}});
        }
        const QJsonObject top{{"RecordList", QJsonArray{QJsonObject{{"UserID", "u1"}, {"ProjectList", list}}}}};
        dir.write(QStringLiteral("Data/ProjRecords.json"), QJsonDocument(top).toJson());
    }
    static ProjectData recent(quint64 id, const QString &name, const QString &tenant = QStringLiteral("t1"))
    {
        ProjectData e;
        e.ProjID = id;
        e.ProjName = name;
        e.TenantID = tenant;
        return e;
    }
    // Reads the ids of u1 back from the file and not from the page, in file order. A missing or
    // unparsable file gives an empty list too.
    QList<quint64> recordedIds() const
    {
        QFile file(dir.path() + QStringLiteral("/Data/ProjRecords.json"));
        file.open(QIODevice::ReadOnly);
        QList<quint64> ids;
        const QJsonArray users = QJsonDocument::fromJson(file.readAll()).object().value("RecordList").toArray();
        for (const QJsonValue &user : users) {
            if (user.toObject().value("UserID").toString() != QLatin1String("u1"))
                continue;
            for (const QJsonValue &p : user.toObject().value("ProjectList").toArray())
                ids << p.toObject().value("ProjID").toString().toULongLong();
        }
        return ids;
    }

    testsupport::TempDir dir;
    LoopbackHttpServer server;
    FakeProject *project = nullptr;
};

TEST_F(ProjectPage, WithoutRecordsOfTheTenantAllProjectsAreShown)
{
    // Record 50 belongs to t2 while the context says t1, so it does not count and initData() falls
    // back to the full list from the service.
    writeRecords({recent(50, QStringLiteral("elsewhere"), QStringLiteral("t2"))});
    Page page;
    page.initData();
    EXPECT_TRUE(page.all()->isChecked());
    EXPECT_EQ(page.names(), (QStringList{"ABC", "xabcx", "塔楼"}));
    EXPECT_EQ(page.model()->item(0)->toolTip(), QStringLiteral("ABC"));
    ASSERT_NE(page.menu(), nullptr);
    QStringList entries;
    for (QAction *action : page.menu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{"删除项目", "删除项目记录", "打开项目所在目录"}));
}

TEST_F(ProjectPage, WithRecordsTheRecentProjectsAreShown)
{
    // Written as 7, 5 and expected as five, seven: the cards are sorted and do not follow the
    // file. Records 8 and 9 in a later test keep their order, so it is no plain reversal.
    writeRecords({recent(7, QStringLiteral("seven")), recent(5, QStringLiteral("five"))});
    Page page;
    page.initData();
    EXPECT_TRUE(page.records()->isChecked());
    EXPECT_FALSE(page.all()->isChecked());
    EXPECT_EQ(page.names(), (QStringList{"five", "seven"}));
    // The recent list comes from the file alone. Check this before the click on All below, which
    // does ask the service.
    EXPECT_EQ(server.targets().size(), 0);

    QTest::mouseClick(page.all(), Qt::LeftButton);
    EXPECT_EQ(page.names().size(), 3);
    QTest::mouseClick(page.records(), Qt::LeftButton);
    EXPECT_EQ(page.names(), (QStringList{"five", "seven"}));
}

TEST_F(ProjectPage, FormAndProtectedParts)
{
    Page page;
    EXPECT_EQ(page.minimumSize(), QSize(1048, 800));
    EXPECT_EQ(page.TitleLabel()->text(), QStringLiteral("现场生产管理-项目列表"));
    page.SetTitle(QStringLiteral("项目"));
    EXPECT_EQ(page.TitleLabel()->text(), QStringLiteral("项目"));
    EXPECT_EQ(page.WidgetToolLayout()->objectName(), QStringLiteral("horizontalLayout_3"));
    EXPECT_EQ(page.search()->placeholderText(), QStringLiteral("请输入项目名称"));
    EXPECT_EQ(page.list()->gridSize(), QSize(246, 220));
    EXPECT_EQ(page.list()->viewMode(), QListView::IconMode);
    EXPECT_TRUE(page.all()->isChecked());
}

TEST_F(ProjectPage, OwnListAddressAndRecordsFile)
{
    LoopbackHttpServer other;
    other.setJson(QStringLiteral("/mine"), R"({"code":0,"data":[{"id":11,"name":"mine"}]})");
    other.setJson(QStringLiteral("/projects/11/effectPictures/cover/get"), R"({"code":0,"data":{}})");
    // The cover route of project 11 is prepared on the second server as well, so the service
    // address moves there too and not just the list address.
    Singleton<Global>::instance()->projectService = other.baseUrl();
    Page page;
    // baseUrl() ends in a slash, so this asks for /mine. Address and file name have to be set
    // before RefreshProjectRecords() uses them.
    page.SetProjectsUrl(other.baseUrl() + QStringLiteral("mine"));
    page.SetJsonFileName(QStringLiteral("Mine.json"));
    page.RefreshProjectRecords();
    EXPECT_EQ(page.names(), QStringList{"mine"});
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Data/Mine.json")));
}

TEST_F(ProjectPage, UnreachableServiceShowsAMessageNotJustAnEmptyList)
{
    Singleton<Global>::instance()->projectService = LoopbackHttpServer::unreachableUrl();
    Page page;
    DialogAnswerer answerer;
    page.initData();
    EXPECT_EQ(page.model()->rowCount(), 0);
    ASSERT_EQ(answerer.messages.size(), 1);
    EXPECT_EQ(answerer.titles.first(), QStringLiteral("项目列表"));
    EXPECT_EQ(answerer.messages.first(), QStringLiteral("无法连接项目服务，请检查网络后重试！"));
    EXPECT_EQ(frametest::visibleOverlays(), 0);
}

TEST_F(ProjectPage, ServiceErrorsAreShown)
{
    struct Case
    {
        // Run just before its page is made. Both cases change the same route, so preparing them in
        // advance would leave just the last one in force.
        std::function<void()> prepare;
        QString message;
    };
    const QList<Case> cases = {
        {[&] { listReply(R"({"code":401,"message":"未授权"})"); }, QStringLiteral("401: 未授权")},
        {[&] { silence(server, QStringLiteral("/projects/tenant/subSystem/get")); }, QStringLiteral("网络超时！")},
    };
    for (const Case &c : cases) {
        c.prepare();
        Page page;
        DialogAnswerer answerer;
        page.slotAllProjects();
        EXPECT_EQ(page.model()->rowCount(), 0);
        EXPECT_EQ(answerer.messages, QStringList{c.message});
    }
}

TEST_F(ProjectPage, UnreadableRecordsFileIsReportedAndTheMenuStaysEmpty)
{
    // The file can be opened but not parsed. The page reports this with the same text as a records
    // file that it cannot write.
    dir.write(QStringLiteral("Data/ProjRecords.json"), "{broken");
    Page page;
    DialogAnswerer answerer;
    page.initData();
    EXPECT_EQ(answerer.messages, QStringList{"打开文件失败"});
    // After a good initData() the menu has three entries; a failed read ends it before they are
    // added.
    EXPECT_TRUE(page.menu()->actions().isEmpty());
}

struct SearchCase
{
    const char *text;
    QStringList expected;
};

void PrintTo(const SearchCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class Search : public ProjectPage, public ::testing::WithParamInterface<SearchCase>
{
};

// "abc" typed over the recent list finds xabcx from the service and not the record "recent abc",
// while Records stays checked. A text of blanks is no search: it leads to the full list and
// unchecks Records.
TEST_P(Search, RunsOverAllProjectsWithoutChangingTheMode)
{
    writeRecords({recent(9, QStringLiteral("recent abc"))});
    Page page;
    page.initData();
    ASSERT_TRUE(page.records()->isChecked());
    page.search()->setText(QString::fromUtf8(GetParam().text));
    QTest::keyClick(page.search(), Qt::Key_Return);
    EXPECT_EQ(page.names(), GetParam().expected);
    const bool emptySearch = page.search()->text().trimmed().isEmpty();
    EXPECT_EQ(page.records()->isChecked(), !emptySearch);
}

// Matching is by substring, respects case and ignores blanks at the ends: "  abc " finds xabcx but
// not ABC. CaseIndex() names the cases, as a text like 楼 is no valid GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Texts, Search,
                         ::testing::Values(SearchCase{"abc", {"xabcx"}}, SearchCase{"  abc ", {"xabcx"}},
                                           SearchCase{"ABC", {"ABC"}}, SearchCase{"楼", {"塔楼"}},
                                           SearchCase{"none", {}}, SearchCase{"   ", {"ABC", "xabcx", "塔楼"}},
                                           SearchCase{"", {"ABC", "xabcx", "塔楼"}}),
                         frametest::CaseIndex());

TEST_F(ProjectPage, SearchButtonSearchesToo)
{
    Page page;
    page.search()->setText(QStringLiteral("xab"));
    page.show();
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("pb_Query")), Qt::LeftButton);
    EXPECT_EQ(page.names(), QStringList{"xabcx"});
}

// Runs the context menu slot and reports whether a menu popped up.
bool menuShows(Page &page)
{
    bool shown = false;
    // Set up before the slot is called, since the slot may not return while the menu is open. The
    // lambda can then run in the menu's own event loop and close it, which lets the slot finish.
    QTimer::singleShot(50, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            shown = popup == page.menu();
            popup->close();
        }
    });
    page.slotShowRightMenu(QPoint());
    // Without a menu the slot returns with the timer still pending. Waiting 80 ms lets the 50 ms
    // timer fire while the locals it refers to are alive.
    QTest::qWait(80);
    return shown;
}

TEST_F(ProjectPage, ContextMenuOnlyOnTheRecentList)
{
    writeRecords({recent(9, QStringLiteral("nine"))});
    Page page;
    page.show();
    page.initData();
    EXPECT_TRUE(menuShows(page));
    page.slotAllProjects();
    EXPECT_FALSE(menuShows(page));
}

// Loading the list makes no card current, so the three slots have nothing to work on. The folder
// nine exists on disk so that a deletion without a card would be noticed.
TEST_F(ProjectPage, MenuEntriesWithoutACurrentCardDoNothing)
{
    writeRecords({recent(9, QStringLiteral("nine"))});
    QDir().mkpath(workspace() + QStringLiteral("nine"));
    Page page;
    page.initData();
    DialogAnswerer answerer;
    page.slotDeleteRecord();
    page.slotDeleteProject();
    page.slotOpenProjectDir();
    EXPECT_EQ(page.model()->rowCount(), 1);
    EXPECT_EQ(recordedIds(), QList<quint64>{9});
    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_TRUE(QDir(workspace() + QStringLiteral("nine")).exists());
}

TEST_F(ProjectPage, DeletingARecordKeepsTheFolder)
{
    writeRecords({recent(8, QStringLiteral("eight")), recent(9, QStringLiteral("nine"))});
    QDir().mkpath(workspace() + QStringLiteral("nine"));
    Page page;
    page.initData();
    page.setCurrent(1);
    page.slotDeleteRecord();
    EXPECT_EQ(page.names(), QStringList{"eight"});
    EXPECT_EQ(recordedIds(), QList<quint64>{8});
    EXPECT_TRUE(QDir(workspace() + QStringLiteral("nine")).exists());
}

TEST_F(ProjectPage, DeletingAProjectAsksFirst)
{
    writeRecords({recent(9, QStringLiteral("nine"))});
    const QString folder = workspace() + QStringLiteral("nine");
    dir.write(QStringLiteral("WorkSpace/nine/Common/u1/Quillon/a.qvt"), "data");
    Page page;
    page.initData();
    page.setCurrent(0);
    {
        // Each answerer lives in its own block, so the first is gone before the second takes over
        // with another answer.
        DialogAnswerer answerer({Answer::Cancel});
        page.slotDeleteProject();
        EXPECT_EQ(answerer.messages.size(), 1);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Common/u1/Quillon/a.qvt")));
    EXPECT_EQ(recordedIds(), QList<quint64>{9});

    {
        DialogAnswerer answerer({Answer::Ok});
        page.slotDeleteProject();
        EXPECT_EQ(answerer.messages.size(), 1);
    }
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(recordedIds().isEmpty());
    EXPECT_EQ(page.model()->rowCount(), 0);
    // Deleting leaves the folder in the context, without a slash at the end; selecting a project
    // sets projectDir with one.
    EXPECT_EQ(Singleton<Global>::instance()->projectDir, folder);
    EXPECT_TRUE(QDir(workspace()).exists());
}

class UnsafeName : public ProjectPage, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(UnsafeName, IsRefusedWithAMessageAndNothingIsRemoved)
{
    // A folder beside the workspace that a careless path could reach.
    dir.write(QStringLiteral("outside/keep.txt"), "keep");
    dir.write(QStringLiteral("WorkSpace/keep.txt"), "keep");
    writeRecords({recent(9, QString::fromUtf8(GetParam()))});
    Page page;
    page.initData();
    page.setCurrent(0);
    // Both slots have the same member-function type, which the braced list needs. Two Ok answers
    // are ready, so a confirmation asked before the refusal would be accepted and would show up as
    // a second message.
    for (auto slot : {&ProjectsView::slotDeleteProject, &ProjectsView::slotOpenProjectDir}) {
        DialogAnswerer answerer({Answer::Ok, Answer::Ok});
        (page.*slot)();
        ASSERT_EQ(answerer.messages.size(), 1);
        EXPECT_THAT(answerer.messages.first().toStdString(), ::testing::HasSubstr("不是有效的文件夹名称"));
    }
    {
        DialogAnswerer answerer({Answer::Ok, Answer::Ok});
        page.slotSelectProj(page.model()->index(0, 0));
        EXPECT_EQ(answerer.messages.size(), 1);
    }
    EXPECT_EQ(project->opens, 0);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/outside/keep.txt")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/WorkSpace/keep.txt")));
    EXPECT_EQ(recordedIds(), QList<quint64>{9});
}

// Joined to the workspace path, "../outside" is the folder beside it and ".." is its parent, which
// holds both keep.txt files. "a/b" and "a\\b" carry a path separator.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeName, ::testing::Values("../outside", "..", "a/b", "a\\b", "", " "),
                         frametest::CaseIndex());

// "linked" is a valid folder name, so the refusal must come from where the link leads. The file
// behind the link has to survive.
TEST_F(ProjectPage, ProjectFolderLinkedOutsideTheWorkspaceIsNotDeleted)
{
    dir.write(QStringLiteral("outside/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), workspace() + QStringLiteral("linked")));
    writeRecords({recent(9, QStringLiteral("linked"))});
    Page page;
    page.initData();
    page.setCurrent(0);
    DialogAnswerer answerer({Answer::Ok, Answer::Ok});
    page.slotDeleteProject();
    EXPECT_EQ(answerer.messages.size(), 1);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/outside/keep.txt")));
}

// Takes over file URLs for as long as it lives, so that opening a folder starts no file manager.
// The handler is process-wide and called by slot name, which is why the class needs Q_OBJECT.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

TEST_F(ProjectPage, OpensTheProjectFolder)
{
    writeRecords({recent(9, QStringLiteral("九号"))});
    Page page;
    page.initData();
    page.setCurrent(0);
    UrlCatcher browser;
    page.slotOpenProjectDir();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl::fromLocalFile(workspace() + QStringLiteral("九号")));
}

TEST_F(ProjectPage, SelectingInRecentModePointsTheContextOpensRecordsAndSignals)
{
    writeRecords({recent(9, QStringLiteral("nine"))});
    Page page;
    page.initData();
    SelectionRecorder selected(&page);
    DialogAnswerer answerer;
    page.show();
    // The click goes to the viewport, whose coordinates visualRect() uses. The page is shown first
    // so that the cards are laid out.
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page.list()->visualRect(page.model()->index(0, 0)).center());

    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_EQ(project->opens, 1);
    const Global *global = Singleton<Global>::instance();
    const QString projectDir = workspace() + QStringLiteral("nine/");
    EXPECT_EQ(global->projectId, 9u);
    EXPECT_EQ(global->projectName, QStringLiteral("nine"));
    // Taken from the copies made in open(), so this proves the order: context first, then open.
    EXPECT_EQ(project->projectDirAtOpen, projectDir);
    EXPECT_EQ(project->filesDirAtOpen, projectDir + QStringLiteral("Common/u1/files/"));
    EXPECT_EQ(project->appDirAtOpen, projectDir + QStringLiteral("Common/u1/Quillon/"));
    EXPECT_EQ(global->projectCommonDir, projectDir + QStringLiteral("Common/"));
    EXPECT_EQ(global->orgId, 9u); // no organisation given: the project id
    ASSERT_EQ(selected.count(), 1);
    EXPECT_FALSE(selected.entries.first().IsWebProject);
    EXPECT_EQ(recordedIds(), QList<quint64>{9});
    EXPECT_FALSE(Global::s_pProgressBar->isVisible());
}

TEST_F(ProjectPage, SelectingACloudProjectAsksBeforeOverwritingTheLocalCopy)
{
    Page page;
    page.initData();
    ASSERT_TRUE(page.all()->isChecked());
    const int row = page.names().indexOf(QStringLiteral("塔楼"));
    const QString appFolder = workspace() + QStringLiteral("塔楼/Common/u1/Quillon");
    // Makes a local copy exist, which brings up the question. Its loss further down shows that the
    // copy was cleared.
    dir.write(QStringLiteral("WorkSpace/塔楼/Common/u1/Quillon/old.qvt"), "old");
    SelectionRecorder selected(&page);

    {
        DialogAnswerer answerer({Answer::Cancel});
        page.slotSelectProj(page.model()->index(row, 0));
        EXPECT_EQ(answerer.titles, QStringList{"项目视图"});
        EXPECT_EQ(answerer.messages, QStringList{"工作空间已经存在该项目，是否覆盖本地项目？"});
    }
    // Cancel stops the selection before it has side effects: no file is lost, nothing is opened,
    // signalled or recorded.
    EXPECT_TRUE(QFile::exists(appFolder + QStringLiteral("/old.qvt")));
    EXPECT_EQ(project->opens, 0);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(recordedIds().isEmpty());

    {
        DialogAnswerer answerer({Answer::Ok});
        page.slotSelectProj(page.model()->index(row, 0));
        EXPECT_EQ(answerer.messages.size(), 1);
    }
    EXPECT_FALSE(QFile::exists(appFolder + QStringLiteral("/old.qvt")));
    EXPECT_TRUE(QDir(appFolder).exists());
    EXPECT_EQ(project->opens, 1);
    ASSERT_EQ(selected.count(), 1);
    const ProjectData sent = selected.entries.first();
    EXPECT_TRUE(sent.IsWebProject);
    // 9 is the yeskarOrgId from the reply; the project id would be 3.
    EXPECT_EQ(Singleton<Global>::instance()->orgId, 9u);
    EXPECT_EQ(recordedIds(), QList<quint64>{3});
    EXPECT_FALSE(Global::s_pProgressBar->isVisible());
}

TEST_F(ProjectPage, CloudProjectWithoutLocalCopyOpensWithoutAsking)
{
    Page page;
    page.initData();
    DialogAnswerer answerer;
    page.slotSelectProj(page.model()->index(0, 0));
    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_TRUE(QDir(workspace() + QStringLiteral("ABC/Common/u1/Quillon")).exists());
    EXPECT_EQ(project->opens, 1);
    EXPECT_EQ(Singleton<Global>::instance()->orgId, 1u);
}

TEST_F(ProjectPage, CoverIsCopiedIntoTheProjectFolder)
{
    dir.write(QStringLiteral("Data/9_cover.jpg"), "new picture");
    dir.write(QStringLiteral("WorkSpace/nine/Common/u1/Quillon/ProjectImage.jpg"), "old picture");
    ProjectData entry = recent(9, QStringLiteral("nine"));
    entry.ThumbnailFilePath = dir.path() + QStringLiteral("/Data/9_cover.jpg");
    ProjectData plain = recent(10, QStringLiteral("ten"));
    // The shared default picture is not copied into the project: this entry must arrive with its
    // path unchanged.
    plain.ThumbnailFilePath = dir.path() + QStringLiteral("/Data/Images/defaultThumbnail.png");
    writeRecords({entry, plain});
    Page page;
    page.initData();
    SelectionRecorder selected(&page);
    page.slotSelectProj(page.model()->index(0, 0));
    page.slotSelectProj(page.model()->index(1, 0));

    const QString target = workspace() + QStringLiteral("nine/Common/u1/Quillon/ProjectImage.jpg");
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("new picture"));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.entries.at(0).ThumbnailFilePath, target);
    EXPECT_EQ(selected.entries.at(1).ThumbnailFilePath, plain.ThumbnailFilePath);

    // Selecting again: the cover already lies at the target.
    page.RefreshProjectRecords();
    // When source and target are the same file, removing the old target before copying would
    // destroy the picture. The entry must still point to the target.
    page.slotSelectProj(page.model()->index(0, 0));
    ASSERT_EQ(selected.count(), 3);
    EXPECT_EQ(selected.entries.at(2).ThumbnailFilePath, target);
}

TEST_F(ProjectPage, FailedOpenRecordsAndSignalsNothing)
{
    // An empty record list sends initData() to the full list, so row 0 is the cloud project ABC.
    writeRecords({});
    Page page;
    page.initData();
    project->openResult = false;
    SelectionRecorder selected(&page);
    DialogAnswerer answerer;
    page.slotSelectProj(page.model()->index(0, 0));
    EXPECT_EQ(project->opens, 1);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(recordedIds().isEmpty());
    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_FALSE(Global::s_pProgressBar->isVisible());
}

TEST_F(ProjectPage, OpenThatThrowsIsShownAndTheProgressWindowHidden)
{
    Page page;
    page.initData();
    project->throwOnOpen = true;
    SelectionRecorder selected(&page);
    DialogAnswerer answerer;
    page.slotSelectProj(page.model()->index(0, 0));
    EXPECT_EQ(answerer.messages, QStringList{"打开项目失败！"});
    EXPECT_EQ(selected.count(), 0);
    EXPECT_FALSE(Global::s_pProgressBar->isVisible());
    EXPECT_EQ(frametest::visibleOverlays(), 0);
}

TEST_F(ProjectPage, RecordsWriteFailureDuringSelectionIsShown)
{
    writeRecords({recent(9, QStringLiteral("nine"))});
    Page page;
    page.initData();
    // The records file turns into a folder: the write cannot replace it.
    const QString records = dir.path() + QStringLiteral("/Data/ProjRecords.json");
    // This has to follow initData(), which still needs the file to fill the list.
    QFile::remove(records);
    QDir().mkpath(records);
    SelectionRecorder selected(&page);
    DialogAnswerer answerer;
    page.slotSelectProj(page.model()->index(0, 0));
    EXPECT_EQ(answerer.messages, QStringList{"打开文件失败"});
    // The record is written before the signal is sent, so a failed write keeps the selection from
    // being announced.
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(ProjectPage, Screenshot)
{
    QImage cover(320, 180, QImage::Format_RGB32);
    cover.fill(qRgb(120, 160, 210));
    QPainter painter(&cover);
    painter.fillRect(QRect(40, 60, 60, 120), qRgb(230, 230, 230));
    painter.fillRect(QRect(130, 30, 70, 150), qRgb(250, 250, 250));
    painter.fillRect(QRect(230, 90, 50, 90), qRgb(210, 210, 210));
    painter.end();
    const QString coverPath = dir.file(QStringLiteral("Data/1_cover.png"));
    QDir().mkpath(QFileInfo(coverPath).absolutePath());
    ASSERT_TRUE(cover.save(coverPath));
    QList<ProjectData> entries;
    for (int i = 1; i <= 5; ++i) {
        ProjectData e = recent(i, QStringLiteral("城市中心综合体%1号楼").arg(i));
        e.ThumbnailFilePath = coverPath;
        e.ConstructType = QStringLiteral("公共建筑");
        e.ConstructPurpose = QStringLiteral("新建");
        e.Location = QStringLiteral("重庆市渝北区");
        entries << e;
    }
    writeRecords(entries);
    Page page;
    page.initData();
    page.resize(1048, 800);
    page.show();
    QTest::qWait(100);
    const QString path = testsupport::artifactPath(QStringLiteral("panova-projects.png"));
    ASSERT_TRUE(page.grab().save(path));
}

// --- cards --------------------------------------------------------------

QImage paintCard(const ProjectData &entry, bool hover)
{
    // The delegate gets its entry through the model, so a model with one item is enough and no
    // view is needed. Hovering is just a state flag.
    QStandardItemModel model;
    auto *item = new QStandardItem;
    item->setData(QVariant::fromValue(entry), Qt::UserRole);
    model.appendRow(item);
    ProjectItemDelegate delegate(nullptr);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 216, 200);
    if (hover)
        option.state |= QStyle::State_MouseOver;
    // The image is 20 pixels taller than the option's rect, since the card is drawn past the lower
    // edge of that rect. Black around it shows where the white card begins and ends.
    QImage image(216, 220, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    return image;
}

// At rest the card begins between y = 5 and y = 15, under the mouse at 5 or above. Both end
// between 205 and 215, so the card grows upwards and does not move as a whole.
TEST(ProjectCard, RisesUnderTheMouseWithTheSameBottomEdge)
{
    ProjectData entry;
    entry.ProjName = QStringLiteral("卡片");
    // No picture can be loaded from here, so the picture band stays white and y = 15 can stand for
    // the card itself.
    entry.ThumbnailFilePath = QStringLiteral("/no/such/file.png");
    const QImage still = paintCard(entry, false);
    const QImage hover = paintCard(entry, true);
    const QRgb white = qRgb(255, 255, 255);
    // Colours are matched within 2 units a channel.
    // Sample the middle column: the card's white begins at its top.
    EXPECT_FALSE(testsupport::colourNear(still.pixel(108, 5), white, 2));
    EXPECT_TRUE(testsupport::colourNear(still.pixel(108, 15), white, 2));
    EXPECT_TRUE(testsupport::colourNear(hover.pixel(108, 5), white, 2));
    EXPECT_TRUE(testsupport::colourNear(still.pixel(108, 205), white, 2));
    EXPECT_TRUE(testsupport::colourNear(hover.pixel(108, 205), white, 2));
    EXPECT_FALSE(testsupport::colourNear(still.pixel(108, 215), white, 2));
    EXPECT_FALSE(testsupport::colourNear(hover.pixel(108, 215), white, 2));
    EXPECT_EQ(ProjectItemDelegate(nullptr).sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(216, 200));
}

TEST(ProjectCard, DrawsTheCoverAndTheTextLines)
{
    testsupport::TempDir dir;
    QImage cover(32, 18, QImage::Format_RGB32);
    cover.fill(qRgb(200, 30, 30));
    const QString path = dir.file(QStringLiteral("cover.png"));
    ASSERT_TRUE(cover.save(path));
    ProjectData entry;
    entry.ProjName = QString(60, QLatin1Char('W')); // far wider than the card
    entry.ConstructType = QStringLiteral("住宅");
    entry.Location = QStringLiteral("重庆");
    entry.ThumbnailFilePath = path;
    const QImage card = paintCard(entry, false);
    // The cover's colour, scaled, within 2 units a channel.
    EXPECT_TRUE(testsupport::colourNear(card.pixel(108, 60), qRgb(200, 30, 30), 2)); // inside the picture band (height 121)
    // Name line: dark text somewhere in its band, nothing past the card.
    bool darkInName = false;
    // The name line covers y = 131 to 156: 10 above the card, 121 for the picture, then 26 rows.
    // One pixel darker than grey 150 is enough, as the letter shapes depend on the font.
    for (int x = 10; x < 206 && !darkInName; ++x)
        for (int y = 10 + 121; y < 10 + 121 + 26 && !darkInName; ++y)
            darkInName = qGray(card.pixel(x, y)) < 150;
    EXPECT_TRUE(darkInName);
    // x = 212 is still on the card but right of the text area. White over the whole band shows
    // that the long name is cut off.
    for (int y = 10 + 121; y < 10 + 121 + 26; ++y)
        EXPECT_TRUE(testsupport::colourNear(card.pixel(212, y), qRgb(255, 255, 255), 2)) << y;
}

} // namespace

#include "ProjectsViewTest.moc"
