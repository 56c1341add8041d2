/*
 * Drives a real main window through its slots on project folders in a temporary directory, then
 * checks the files, the project singleton and the texts of the boxes. The fixture copies the
 * program's template into a private program folder and points the globals there before it builds
 * the window. TestWindow answers the file choices from fields, and a modal answer has to be set up
 * before the call that opens the box. The project, the globals and the workspace factory are
 * shared by the whole process, so they are put back after use. Further tests cover keys, window
 * edges and Chinese start-up texts.
 */
#include "ModalAnswer.h"

#include <BehaviorLog.h>
#include <ChangeLogDlg.h>
#include <ContextMenuTableView.h>
#include <DlgSelectNewProjectPath.h>
#include <FileHelpers.h>
#include <Global.h>
#include <MessageBoxes.h>
#include <MainWindow.h>
#include <MirelApplication.h>
#include <MirelProject.h>
#include <QVTRecord.h>
#include <RecentProjects.h>
#include <ShellStartup.h>
#include <TempDir.h>
#include <TestPaths.h>
#include <XCMCom.h>

#include <QCalendarWidget>
#include <QDir>
#include <QLocale>
#include <QLineEdit>
#include <KorvanHeaderView.h>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTranslator>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The main window with the two file choices answered by the test.
class TestWindow : public MainWindow
{
public:
    QString chosenFile;
    // False stands for a cancelled dialog; the folder and name are handed over either way.
    bool newAccepted = false;
    QString newFolder;
    QString newName;
    // Lets a test prove that a flow stopped before it reached the file choice.
    int fileDialogs = 0;

protected:
    QString chooseProjectFile(const QString &) override
    {
        ++fileDialogs;
        return chosenFile;
    }
    bool askNewProject(QString *folder, QString *name) override
    {
        *folder = newFolder;
        *name = newName;
        return newAccepted;
    }
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(programFolder()));
        // Creating a project depends on this copy: once it is removed, creation fails, which the
        // new-project test uses.
        ASSERT_TRUE(GlobalUtils::copyDirectory(testsupport::programDir() + QStringLiteral("/Template"),
                                               programFolder() + QStringLiteral("Template"), true));
        // Set before the window is built, so that it starts without the user or the folders of an
        // earlier test.
        Global *g = Singleton<Global>::instance();
        g->appDir = programFolder();
        g->userID.clear();
        g->projectAppDir.clear();
        g->projectDir.clear();
        BehaviorLog::instance()->setFolder(m_dir.path() + QStringLiteral("/behavior"));
        m_window = new TestWindow;
        g_pMainWindow = m_window;
        // The record holds display name, user id and account, followed by two strings these tests
        // leave empty.
        m_window->applyLoginInfo({QStringLiteral("测试用户"), QStringLiteral("user-1"), QStringLiteral("tester"),
                                  QString(), QString()});
    }
    void TearDown() override
    {
        // Cleared before the window is deleted, so nobody can follow the global pointer to a dead
        // object.
        g_pMainWindow = nullptr;
        // The project singleton outlives the window and would carry its rows into the next test.
        MirelProject::instance()->close();
        delete m_window;
        Global *g = Singleton<Global>::instance();
        g->appDir.clear();
        g->projectAppDir.clear();
        BehaviorLog::instance()->setFolder(QString());
    }

    // Ends in a slash because callers append names to it directly.
    QString programFolder() const { return m_dir.path() + QStringLiteral("/bin/"); }
    QString workSpace() const { return m_dir.path() + QStringLiteral("/WorkSpace"); }
    QString create(const QString &name) { return MirelProject::createLocal(workSpace(), name); }
    // Reads the list kept under the shared local key, although SetUp signs a user in.
    QStringList recent() const { return MainWindow::loadRecentProjects(QStringLiteral("AllLocalUser")); }
    // Leaves the open project modified by appending one row, which also enters the change log. A
    // project must be open.
    void modify()
    {
        QVTTable quillon = MirelProject::instance()->table(QStringLiteral("quillon"));
        QVTRecord r = quillon.newRecord();
        r.setAsString(QStringLiteral("name"), QStringLiteral("edit"));
        quillon.append(r);
        ASSERT_TRUE(MirelProject::instance()->isModified());
    }
    QString openFolder() const { return Singleton<Global>::instance()->projectAppDir; }

    testsupport::TempDir m_dir;
    TestWindow *m_window = nullptr;
};

TEST_F(MainWindowTest, FirstStartCreatesTheDefaultProjectAndOpensIt)
{
    // With no recent project to open, this creates the default one in WorkSpace beside the program
    // folder and enters it as the first recent project.
    m_window->openLastProject();
    EXPECT_EQ(m_window->currentPage(), 1);
    EXPECT_TRUE(m_window->saveAction()->isEnabled());
    ASSERT_EQ(recent().size(), 1);
    EXPECT_EQ(recent().first(), workSpace() + QStringLiteral("/新建项目/新建项目.k3p"));
    EXPECT_TRUE(MirelProject::instance()->isLoaded());
    // A single recent project gives no menu and a button 32 pixels wide; with a second one the
    // button grows to 42 and gets its menu.
    EXPECT_EQ(m_window->openButton()->size(), QSize(32, 32));
    EXPECT_EQ(m_window->openButton()->menu(), nullptr);
}

TEST_F(MainWindowTest, ScreenshotAfterSignIn)
{
    m_window->openLastProject();
    m_window->resize(1280, 800);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    // A short pause lets pending layout and paint events finish before the picture is taken.
    QTest::qWait(50);
    const QString path = testsupport::artifactPath(QStringLiteral("quillon-mainwindow.png"));
    EXPECT_TRUE(m_window->grab().save(path));
    EXPECT_EQ(m_window->accountButton()->text(), QStringLiteral("测试用户"));
}

TEST_F(MainWindowTest, OpenRecentFromTheMenuAndFailedEntryLeavesTheList)
{
    const QString a = create(QStringLiteral("a"));
    const QString b = create(QStringLiteral("b"));
    ASSERT_TRUE(m_window->openProject(a));
    ASSERT_TRUE(m_window->openProject(b));
    // Newest first: b was opened last.
    EXPECT_EQ(recent(), (QStringList{b, a}));
    // The title names the project, not the path to its folder.
    auto *name = m_window->findChild<QLabel *>(QStringLiteral("label_ProjectName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("[工程-b]"));
    QMenu *menu = m_window->openButton()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(m_window->openButton()->size(), QSize(42, 32));
    // The menu leaves out the newest entry, so of b and a it offers just a.
    ASSERT_EQ(menu->actions().size(), 1);
    m_window->slotOpenRecentProject(menu->actions().first());
    // Reopening moves a to the front instead of listing it twice.
    EXPECT_EQ(recent(), (QStringList{a, b}));
    EXPECT_EQ(QDir(openFolder()), QDir(workSpace() + QStringLiteral("/a")));

    // b disappears; choosing it shows the failure and drops it.
    ASSERT_TRUE(QDir(workSpace() + QStringLiteral("/b")).removeRecursively());
    // Fetched again, because opening a changed the list and may have replaced the menu.
    menu = m_window->openButton()->menu();
    ASSERT_NE(menu, nullptr);
    auto box = answerNextModal(QMessageBox::Ok);
    m_window->slotOpenRecentProject(menu->actions().first());
    EXPECT_EQ(box->text, QStringLiteral("打开项目失败！"));
    // The failed entry is dropped and no project stays open, hence page 0. One entry is left, so
    // the menu disappears again.
    EXPECT_EQ(recent(), QStringList{a});
    EXPECT_EQ(m_window->currentPage(), 0);
    EXPECT_EQ(m_window->openButton()->menu(), nullptr);
}

// Standard error of the test process while alive.
class StderrCapture
{
public:
    // Redirects descriptor 2 itself, so text is caught whether it comes through the C stream or
    // straight from a write. The flush sends anything buffered earlier to the old target.
    StderrCapture() : m_file(m_dir.file(QStringLiteral("stderr.txt")))
    {
        std::fflush(stderr);
        // Keeps a duplicate of the real standard error, which restore() needs to put it back.
        m_saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so the file holds the complete text. Anything written
    // afterwards goes to the real standard error.
    QString text()
    {
        restore();
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void restore()
    {
        // -1 marks the descriptor as already restored, which lets the destructor run after text()
        // without a second restore.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points to the file; later, the buffered text would land
        // on the real standard error.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    // Declared before m_file, because members are initialised in this order and m_file asks the
    // folder for its path.
    testsupport::TempDir m_dir;
    QString m_file;
    int m_saved = -1;
};

TEST_F(MainWindowTest, UnattendedStartWithABrokenRecentProjectWaitsForNoBox)
{
    const QString a = create(QStringLiteral("a"));
    ASSERT_TRUE(m_window->openProject(a));
    // Closed first, so the next open has to read the damaged file from disk. Closing keeps the
    // project in the recent list.
    ASSERT_TRUE(m_window->closeProject());
    // the main model nested past the reader's limit: refused, not thrown through
    QFile model(workSpace() + QStringLiteral("/a/MirelProjectTemplate.qvt"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The 300 opening brackets are matched by 300 closing ones, so the text is well formed and its
    // depth is what gets it refused.
    model.write("{\"qvt\": 1, \"databases\": " + QByteArray(300, '[') + QByteArray(300, ']') + "}");
    model.close();
    ASSERT_EQ(recent().first(), a);

    setMessageBoxesUnattended(true);
    // Set up although no box is expected: if one came, it would be closed and noted as seen
    // instead of blocking the test.
    auto box = answerNextModal(QMessageBox::Ok);
    QString written;
    {
        // The inner scope ends the capture before the checks run, so their own failure messages
        // reach the real standard error.
        StderrCapture capture;
        m_window->openLastProject();
        written = capture.text();
    }
    // The switch is process-wide; left on, it would suppress the boxes that later tests wait for.
    setMessageBoxesUnattended(false);
    EXPECT_FALSE(box->seen) << box->text.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("打开项目失败！"))) << written.toStdString();
    EXPECT_EQ(m_window->currentPage(), 0);
    EXPECT_FALSE(MirelProject::instance()->isLoaded());
}

TEST_F(MainWindowTest, UnsavedChangesAreAskedAboutBeforeEveryOpen)
{
    const QString a = create(QStringLiteral("a"));
    const QString b = create(QStringLiteral("b"));
    ASSERT_TRUE(m_window->openProject(b));
    // Opened last, so a is the current project and b is the entry in the recent menu that the
    // third flow picks.
    ASSERT_TRUE(m_window->openProject(a));
    m_window->chosenFile = b;
    m_window->newAccepted = true;
    m_window->newFolder = workSpace();
    m_window->newName = QStringLiteral("c");

    using Flow = std::function<void()>;
    // Four ways to leave the open project. Cancel must stop each of them before it has any effect:
    // a stays open and modified, no file choice is asked for and the folder c is not created.
    const QList<QPair<const char *, Flow>> flows{
        {"open", [this] { m_window->slotOpenLocalProject(); }},
        {"new", [this] { m_window->slotNewLocalProject(); }},
        {"recent", [this] { m_window->slotOpenRecentProject(m_window->openButton()->menu()->actions().first()); }},
        {"close", [this] { m_window->slotExitCurProject(); }},
    };
    for (const auto &flow : flows) {
        modify();
        // Set up anew in each round, since an answer serves one box.
        auto box = answerNextModal(QMessageBox::Cancel);
        flow.second();
        EXPECT_EQ(box->text, QStringLiteral("当前项目已经修改，是否保存?")) << flow.first;
        EXPECT_EQ(QDir(openFolder()), QDir(workSpace() + QStringLiteral("/a"))) << flow.first;
        EXPECT_TRUE(MirelProject::instance()->isModified()) << flow.first;
        EXPECT_EQ(m_window->fileDialogs, 0) << flow.first;
        EXPECT_FALSE(QDir(workSpace() + QStringLiteral("/c")).exists()) << flow.first;
        // Clears the modified flag, so the next round starts from a saved project and its question
        // comes from its own edit.
        MirelProject::instance()->save();
    }
}

TEST_F(MainWindowTest, SaveAnswerSavesThenOpens)
{
    const QString a = create(QStringLiteral("a"));
    const QString b = create(QStringLiteral("b"));
    ASSERT_TRUE(m_window->openProject(a));
    modify();
    m_window->chosenFile = b;
    auto box = answerNextModal(QMessageBox::Yes);
    m_window->slotOpenLocalProject();
    EXPECT_TRUE(box->seen);
    EXPECT_EQ(QDir(openFolder()), QDir(workSpace() + QStringLiteral("/b")));
    // Opening a again reads it from disk, so the one row found shows that Yes saved before b was
    // opened.
    ASSERT_TRUE(m_window->openProject(a));
    EXPECT_EQ(MirelProject::instance()->table(QStringLiteral("quillon")).recordCount(), 1);
}

TEST_F(MainWindowTest, OpeningTheProjectThatIsOpenDoesNothing)
{
    const QString a = create(QStringLiteral("a"));
    ASSERT_TRUE(m_window->openProject(a));
    modify();
    m_window->chosenFile = a;
    // The question comes before the file choice, so it appears even though the chosen file turns
    // out to be the open project. No means the edit is not saved.
    auto box = answerNextModal(QMessageBox::No);
    m_window->slotOpenLocalProject();
    EXPECT_TRUE(box->seen);
    // Not reloaded: the unsaved row is still there.
    EXPECT_TRUE(MirelProject::instance()->isModified());
    // One file choice shows that the flow went past the question and stopped when it saw the same
    // project.
    EXPECT_EQ(m_window->fileDialogs, 1);
}

TEST_F(MainWindowTest, NewProjectIsCreatedAndOpenedAndFailureIsShown)
{
    m_window->newAccepted = true;
    m_window->newFolder = workSpace();
    m_window->newName = QStringLiteral("n1");
    m_window->slotNewLocalProject();
    EXPECT_EQ(QDir(openFolder()), QDir(workSpace() + QStringLiteral("/n1")));
    EXPECT_EQ(m_window->currentPage(), 1);

    // Without the template the second creation must fail.
    QDir(programFolder() + QStringLiteral("Template")).removeRecursively();
    m_window->newName = QStringLiteral("n2");
    auto box = answerNextModal(QMessageBox::Ok);
    m_window->slotNewLocalProject();
    EXPECT_EQ(box->text, QStringLiteral("新建\"n2\"项目失败！\n请检查文件夹是否被占用！"));
    // A failed creation leaves the project that was open in place.
    EXPECT_EQ(QDir(openFolder()), QDir(workSpace() + QStringLiteral("/n1")));
}

TEST_F(MainWindowTest, CancelledDialogsChangeNothing)
{
    const QString a = create(QStringLiteral("a"));
    ASSERT_TRUE(m_window->openProject(a));
    // Both ways of cancelling: a refused new-project dialog, and an empty path from the file
    // choice.
    m_window->newAccepted = false;
    m_window->slotNewLocalProject();
    m_window->chosenFile.clear();
    m_window->slotOpenLocalProject();
    EXPECT_EQ(QDir(openFolder()), QDir(workSpace() + QStringLiteral("/a")));
    EXPECT_EQ(m_window->currentPage(), 1);
}

TEST_F(MainWindowTest, SaveAndCloseFlows)
{
    auto none = answerNextModal(QMessageBox::Ok);
    m_window->slotSaveClicked(); // no project: nothing shown
    // Gives a box that might appear late the time to do so before its absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(none->seen);
    // The unused answer is dropped before the next one is set up, so that two do not wait for the
    // same box.
    none.reset();

    ASSERT_TRUE(m_window->openProject(create(QStringLiteral("a"))));
    modify();
    auto saved = answerNextModal(QMessageBox::Ok);
    m_window->slotSaveClicked();
    EXPECT_EQ(saved->text, QStringLiteral("保存成功!"));
    EXPECT_FALSE(MirelProject::instance()->isModified());

    // The save cleared the modified flag, so closing asks nothing and needs no answer here.
    ASSERT_TRUE(m_window->closeProject());
    EXPECT_EQ(m_window->currentPage(), 0);
    EXPECT_FALSE(m_window->saveAction()->isEnabled());
    EXPECT_TRUE(openFolder().isEmpty());
    EXPECT_FALSE(MirelProject::instance()->isLoaded());
}

TEST_F(MainWindowTest, AccountButtonFollowsTheLoginRecord)
{
    // The user id decides whether someone is signed in: without it the button offers the login and
    // has no menu. With it the text is the display name, else the account, else 无名, so an id with
    // account "acc" and no name shows "acc".
    const struct {
        QStringList record;
        const char *text;
        bool menu;
    } cases[] = {
        {{QString(), QString(), QString(), QString(), QString()}, "登陆", false},
        {{QString(), QStringLiteral("id"), QString(), QString(), QString()}, "无名", true},
        {{QString(), QStringLiteral("id"), QStringLiteral("acc"), QString(), QString()}, "acc", true},
        {{QStringLiteral("名"), QStringLiteral("id"), QStringLiteral("acc"), QString(), QString()}, "名", true},
    };
    for (const auto &c : cases) {
        m_window->applyLoginInfo(c.record);
        EXPECT_EQ(m_window->accountButton()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(m_window->accountButton()->toolTip(), QString::fromUtf8(c.text));
        EXPECT_EQ(m_window->accountButton()->menu() != nullptr, c.menu) << c.text;
    }
    EXPECT_EQ(Singleton<Global>::instance()->userID, QStringLiteral("id"));
}

TEST_F(MainWindowTest, PushClientIsRecreatedOnlyForAnotherUser)
{
    // Created by the login in SetUp. The same id under another name keeps the object; a new id
    // replaces it.
    XCMCom *first = g_pXCMCom;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->userId(), "user-1");
    m_window->applyLoginInfo({QStringLiteral("again"), QStringLiteral("user-1"), QStringLiteral("tester"), QString(),
                              QString()});
    EXPECT_EQ(g_pXCMCom, first);
    // From here on the old pointer is not used, since the client it named may be gone.
    m_window->applyLoginInfo({QString(), QStringLiteral("user-2"), QStringLiteral("other"), QString(), QString()});
    ASSERT_NE(g_pXCMCom, nullptr);
    EXPECT_EQ(g_pXCMCom->userId(), "user-2");
    EXPECT_FALSE(g_pXCMCom->isInstalled());
    // The record has no display name, so the account takes its place.
    EXPECT_EQ(Singleton<Global>::instance()->displayName, QStringLiteral("other"));
}

TEST_F(MainWindowTest, ChangeLogDialogShowsTheLoggedRows)
{
    ASSERT_TRUE(m_window->openProject(create(QStringLiteral("a"))));
    {
        // Built before the edit to show an empty log; the filled one is a second dialog built
        // afterwards, so neither has to refresh itself.
        ChangeLogDlg empty;
        EXPECT_EQ(empty.view()->model()->rowCount(), 0);
        EXPECT_EQ(empty.windowTitle(), QStringLiteral("模型关联"));
        EXPECT_EQ(empty.objectName(), QStringLiteral("ChangeLogDlg"));
    }
    modify();
    ChangeLogDlg dialog;
    ContextMenuTableView *grid = dialog.view();
    EXPECT_EQ(grid->objectName(), QStringLiteral("m_tvChangeLog"));
    QAbstractItemModel *model = grid->model();
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_EQ(model->columnCount(), 5);
    // The first column numbers the rows from 1; the fourth holds the action, which is 1 for the
    // appended row.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("quillon"));
    EXPECT_EQ(model->index(0, 3).data().toString(), QStringLiteral("1"));
    for (int column = 0; column < 5; ++column)
        EXPECT_FALSE(model->flags(model->index(0, column)) & Qt::ItemIsEditable) << column;
    const QStringList titles{QString(), "表名称", "记录ID", "动作", "内容"};
    const QList<int> widths{31, 151, 180, 100, 213};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), titles.at(column)) << column;
        EXPECT_EQ(grid->columnWidth(column), widths.at(column)) << column;
    }
}

TEST_F(MainWindowTest, ChangeLogTitlesAreDrawnAboveTheRows)
{
    ASSERT_TRUE(m_window->openProject(create(QStringLiteral("a"))));
    modify();
    ChangeLogDlg dialog;
    dialog.show();
    // Runs the pending layout and paint events, so that geometry and picture are final.
    QApplication::processEvents();
    ContextMenuTableView *grid = dialog.view();
    QHeaderView *header = grid->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    EXPECT_GE(header->height(), 16);
    const QImage picture = dialog.grab().toImage();
    picture.save(testsupport::artifactPath(QStringLiteral("change_log_dialog.png")));
    // The titles sit inside the grid, above its rows.
    EXPECT_GE(header->geometry().top(), 0);
    // The rows are drawn in the viewport, so a header that ends above its top edge does not cover
    // them.
    EXPECT_LE(header->geometry().bottom(), grid->viewport()->geometry().top());
    // The picture shows the whole dialog, so header positions are shifted into the dialog's
    // coordinates.
    const QPoint origin = header->mapTo(&dialog, QPoint(0, 0));
    // Column 0 has an empty title and would show no text, so it is left out.
    for (int column = 1; column < 5; ++column) {
        const QRect section(origin.x() + header->sectionViewportPosition(column), origin.y(),
                            header->sectionSize(column), header->height());
        ASSERT_TRUE(picture.rect().contains(section)) << column;
        // Text is recognised by contrast, not by reading it: the darkest and lightest grey of a
        // section must differ by at least 100. Letters of grey 40 on a ground of 240 give 200,
        // while an empty section of one colour gives 0.
        int darkest = 255, lightest = 0;
        // A margin inside the section keeps its border lines from being taken for text.
        for (int y = section.top() + 2; y < section.bottom() - 1; ++y)
            for (int x = section.left() + 2; x < section.right() - 1; ++x) {
                const int grey = qGray(picture.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        EXPECT_GE(lightest - darkest, 100) << "no title text in column " << column;
    }
}

TEST_F(MainWindowTest, GlobalKeysAreConsumedOnlyWhereTheyApply)
{
    // Hands the key straight to the handler, without the event loop. True means the key was
    // consumed; false lets it go on to the focused widget.
    auto key = [](int k, Qt::KeyboardModifiers mods) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        return MirelApplication::handleKey(&event);
    };
    // No project: F8 goes on; F9 without today's log goes on.
    EXPECT_FALSE(key(Qt::Key_F8, Qt::NoModifier));
    // The F9 check below depends on this: the key goes on because there is no log to show.
    EXPECT_FALSE(QFile::exists(MirelApplication::syncErrorLogPath()));
    EXPECT_FALSE(key(Qt::Key_F9, Qt::NoModifier));
    // Undo and redo are consumed even without a project or a workspace page.
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(key(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_FALSE(key(Qt::Key_A, Qt::ControlModifier));

    ASSERT_TRUE(m_window->openProject(create(QStringLiteral("a"))));
    modify();
    // With Shift held this is not the save key, so the edit stays unsaved.
    EXPECT_FALSE(key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(MirelProject::instance()->isModified());
    auto saved = answerNextModal(QMessageBox::Ok);
    EXPECT_TRUE(key(Qt::Key_S, Qt::ControlModifier));
    EXPECT_EQ(saved->text, QStringLiteral("保存成功!"));
    // F8 opens a modal window now that a project is open; the answer closes it, or the call would
    // not return.
    auto log = answerNextModal(QMessageBox::Ok);
    EXPECT_TRUE(key(Qt::Key_F8, Qt::NoModifier));
    EXPECT_TRUE(log->seen);
}

TEST_F(MainWindowTest, NewProjectDialogChecksTheFolder)
{
    QDir().mkpath(workSpace() + QStringLiteral("/full"));
    QFile f(workSpace() + QStringLiteral("/full/x"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QDir().mkpath(workSpace() + QStringLiteral("/empty"));
    const QString illegal = QStringLiteral("项目名称或项目位置非法！");
    const QString notEmpty =
        QStringLiteral("项目位置下已存在相同名称文件夹，且不为空！\n请修改项目名称或清空已存在文件夹。");
    // An empty warning marks input that must be accepted: a name whose folder exists but is empty,
    // and one whose folder does not exist yet. Names that would lead to another folder, such as
    // "a/b" and "..", are refused like empty ones.
    const struct {
        QString name;
        QString folder;
        QString warning;
    } cases[] = {
        {QString(), workSpace(), illegal},
        {QStringLiteral("x"), QString(), illegal},
        {QStringLiteral("a/b"), workSpace(), illegal},
        {QStringLiteral(".."), workSpace(), illegal},
        {QStringLiteral("full"), workSpace(), notEmpty},
        {QStringLiteral("empty"), workSpace(), QString()},
        {QStringLiteral("fresh"), workSpace(), QString()},
    };
    for (const auto &c : cases) {
        DlgSelectNewProjectPath dialog;
        // The suggested folder is WorkSpace beside the program folder, derived from the
        // application folder that SetUp stored.
        EXPECT_EQ(dialog.projectDir(), workSpace());
        dialog.findChild<QLineEdit *>(QStringLiteral("m_projectName"))->setText(c.name);
        dialog.findChild<QLineEdit *>(QStringLiteral("m_projectDir"))->setText(c.folder);
        auto box = answerNextModal(QMessageBox::Ok);
        dialog.accept();
        if (c.warning.isEmpty()) {
            QTest::qWait(30);
            EXPECT_FALSE(box->seen) << c.name.toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name.toStdString();
        } else {
            EXPECT_EQ(box->text, c.warning) << c.name.toStdString();
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name.toStdString();
        }
    }
    // Accepting the dialog creates the project's folder itself.
    EXPECT_TRUE(QDir(workSpace() + QStringLiteral("/fresh")).exists());
    EXPECT_FALSE(QDir(m_dir.path() + QStringLiteral("/b")).exists());
}

TEST(MirelApplicationEdges, EdgesWithinNinePixels)
{
    // The result is a sum of bits: 1 top, 2 bottom, 4 left, 8 right. On a window 1000 wide, x from
    // 991 to 1009 touches the right edge and 1010 no longer does. The corner at 1000,800 gives 8 +
    // 2 = 10.
    const struct {
        QPoint pos;
        quint8 edges;
    } cases[] = {
        {{500, 300}, 0},   {{1009, 300}, 8},  {{1010, 300}, 0}, {{991, 300}, 8}, {{-9, 300}, 4},
        {{500, 5}, 1},     {{500, 795}, 2},   {{1000, 800}, 10}, {{0, 0}, 5},    {{0, 800}, 6},
        {{1000, 0}, 9},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MirelApplication::edgesAt(c.pos, 1000, 800), c.edges) << c.pos.x() << "," << c.pos.y();
    // Bottom wins over top, right over left, on a tiny window.
    EXPECT_EQ(MirelApplication::edgesAt(QPoint(5, 5), 10, 10), 10);
}

TEST(MirelApplicationEdges, DragGeometry)
{
    const QRect start(100, 100, 1200, 900);
    const QSize minimum(1024, 768);
    // Movement across the dragged edge counts, movement along it is ignored: Right with 50,7
    // widens 1200 to 1250 and leaves the height. Dragging Left by 300 would leave 900, under the
    // minimum of 1024, so x stays at 100 while the width still becomes 900.
    const struct {
        quint8 edges;
        QPoint delta;
        QRect result;
    } cases[] = {
        {MirelApplication::Right, {50, 7}, {100, 100, 1250, 900}},
        {MirelApplication::Bottom, {7, -20}, {100, 100, 1200, 880}},
        {MirelApplication::Top, {0, 100}, {100, 200, 1200, 800}},
        // Past the minimum height the top stays; only the height shrinks.
        {MirelApplication::Top, {0, 200}, {100, 100, 1200, 700}},
        {MirelApplication::Left, {-30, 0}, {70, 100, 1230, 900}},
        {MirelApplication::Left, {300, 0}, {100, 100, 900, 900}},
        {MirelApplication::Bottom | MirelApplication::Right, {10, 20}, {100, 100, 1210, 920}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MirelApplication::resizedGeometry(c.edges, start, c.delta, minimum), c.result) << int(c.edges);
}

TEST(MirelApplicationEdges, TinyWindowPrefersBottomRight)
{
    EXPECT_EQ(MirelApplication::edgesAt(QPoint(5, 5), 10, 10), 10);
}

} // namespace

namespace {

// A workspace page that records what the main window asks of it; storing
// the animation writes a row, as the real page does when it has edits.
class RecordingWorkspace : public QWidget, public AnimationWorkspace
{
public:
    int undos = 0;
    int redos = 0;
    int saves = 0;
    // Stands for an animation held open in the outside editor; a test sets it to make the close
    // ask about it.
    bool editing = false;
    // Lets one call of saveAnimation() write a row. The call clears it, so a test sets it again to
    // simulate a new edit.
    bool pendingEdit = true;

    QWidget *workspaceWidget() override { return this; }
    void slotUndo() override { ++undos; }
    void slotRedo() override { ++redos; }
    // The row it appends marks the project as modified. A caller must therefore store the page
    // before it checks that flag or writes the file.
    void saveAnimation() override
    {
        ++saves;
        if (!pendingEdit)
            return;
        pendingEdit = false;
        QVTTable quillon = MirelProject::instance()->table(QStringLiteral("quillon"));
        QVTRecord r = quillon.newRecord();
        r.setAsString(QStringLiteral("name"), QStringLiteral("stored by the page"));
        quillon.append(r);
    }
    bool isModelBeingEdited() const override { return editing; }
    quint64 openAnimationId() const override { return openId; }
    // Notes the id and reports success, so a test can see which animation was asked for and how
    // often.
    bool reopenAnimation(quint64 id) override
    {
        reopened.append(id);
        return true;
    }
    // 0 means that no animation is open.
    quint64 openId = 0;
    QList<quint64> reopened;
};

} // namespace

TEST_F(MainWindowTest, WorkspacePageGetsKeysAndStoresBeforeEverySave)
{
    RecordingWorkspace *page = nullptr;
    // The factory holds a reference to the local variable and is stored process-wide, so it has to
    // be reset before the test returns.
    MainWindow::setAnimationWorkspaceFactory([&page] { return page = new RecordingWorkspace; });
    auto key = [](int k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::ControlModifier);
        return MirelApplication::handleKey(&event);
    };
    ASSERT_TRUE(m_window->openProject(create(QStringLiteral("a"))));
    // The page is built by opening the project; the checks below would follow a null pointer
    // without this.
    ASSERT_TRUE(page);
    EXPECT_EQ(m_window->animationPage(), page);
    EXPECT_EQ(m_window->workspace(), page);

    // The counts are running totals. On page 1 the keys reach the workspace; on page 0 they are
    // still consumed but change nothing, so the totals stay at 1 and 1 until page 1 returns.
    const struct
    {
        int page;
        int key;
        int undos, redos;
    } keys[] = {{1, Qt::Key_Z, 1, 0}, {1, Qt::Key_Y, 1, 1}, {0, Qt::Key_Z, 1, 1}, {0, Qt::Key_Y, 1, 1}, {1, Qt::Key_Z, 2, 1}};
    for (const auto &k : keys) {
        m_window->turnPage(k.page);
        EXPECT_TRUE(key(k.key));
        EXPECT_EQ(page->undos, k.undos) << k.page << " " << k.key;
        EXPECT_EQ(page->redos, k.redos) << k.page << " " << k.key;
    }

    // The save button stores the animation first, so its row is saved too.
    auto saved = answerNextModal(QMessageBox::Ok);
    m_window->slotSaveClicked();
    EXPECT_EQ(saved->text, QStringLiteral("保存成功!"));
    EXPECT_EQ(page->saves, 1);
    // The page wrote its row during the save, so an unmodified project shows that the row came
    // before the file was written.
    EXPECT_FALSE(MirelProject::instance()->isModified());

    // An animation still held by the outside editor: No keeps the project.
    page->editing = true;
    auto editing = answerNextModal(QMessageBox::No);
    // Refusing to end the editing makes the close fail and leaves the project open.
    EXPECT_FALSE(m_window->closeProject());
    EXPECT_EQ(editing->text, QStringLiteral("当前Quillon模型正在编辑，是否结束编辑？"));
    page->editing = false;

    // Unsaved animation edits make the close ask about saving.
    page->pendingEdit = true;
    // The close stores the page first, which adds a row and so brings up the question about
    // saving. No closes without saving.
    auto ask = answerNextModal(QMessageBox::No);
    EXPECT_TRUE(m_window->closeProject());
    EXPECT_EQ(ask->text, QStringLiteral("当前项目已经修改，是否保存?"));
    // Closing gives up the page, so the local pointer is not used from here on.
    EXPECT_EQ(m_window->workspace(), nullptr);
    MainWindow::setAnimationWorkspaceFactory({});
}

TEST_F(MainWindowTest, TheAnimationOpenAtTheSaveOpensAgainWithTheProject)
{
    RecordingWorkspace *page = nullptr;
    MainWindow::setAnimationWorkspaceFactory([&page] { return page = new RecordingWorkspace; });
    const QString a = create(QStringLiteral("a")), b = create(QStringLiteral("b"));
    ASSERT_TRUE(m_window->openProject(a));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->reopened.isEmpty()) << "nothing was open before";
    // Set after opening, so the save is what records the id with project a.
    page->openId = 4711;
    auto saved = answerNextModal(QMessageBox::Ok);
    m_window->slotSaveClicked();
    ASSERT_EQ(saved->text, QStringLiteral("保存成功!"));
    // Another project, then a (as after a restart): its animation comes back.
    ASSERT_TRUE(m_window->openProject(b));
    // Project b was saved with no open animation, so nothing is asked for. The pointer follows the
    // factory and names the latest page it built.
    EXPECT_TRUE(page->reopened.isEmpty());
    ASSERT_TRUE(m_window->openProject(a));
    // Exactly one entry: the animation is opened again once, and with the id from the save.
    EXPECT_EQ(page->reopened, QList<quint64>{4711});
    MainWindow::setAnimationWorkspaceFactory({});
}

// Qt's own buttons and dialogs speak Chinese even when the program folder
// holds no translation of Qt.
TEST(ShellStartupTest, QtsOwnTextsComeFromTheSystemTranslations)
{
    testsupport::TempDir empty;
    const QList<QTranslator *> installed = ShellStartup::installTranslators(empty.path());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    // Installed translators act on the whole process. The test removes and deletes them, and the
    // last check confirms that the English text is back.
    for (QTranslator *t : installed) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// Calendars and dates in Chinese whatever the system's locale; put back.
TEST(ShellStartupTest, DatesAndCalendarsAreChinese)
{
    // A copy of the current default, put back at the end because the default locale is
    // process-wide.
    const QLocale before;
    // Starting from English makes sure that a system already set to Chinese cannot make the test
    // pass.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ShellStartup::useChineseLocale();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().monthName(3), QStringLiteral("三月"));
    // Day 1 is Monday. The calendar is created after the change, so it takes up the new default
    // locale.
    EXPECT_EQ(QCalendarWidget().locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QLocale::setDefault(before);
}
