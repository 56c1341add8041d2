/*
 * Runs the main window: the title bar and its menus, the page stack, and the opening, saving,
 * syncing and closing of the one project held by the MirelProject singleton. Page 0 of the stack
 * is an empty start page, and page 1 is a placeholder or the page of the open project. Opening
 * goes through openProject(), which first tears down the old page and project; user actions that
 * replace or close a project call askToSave() beforehand. Global's folder paths tell whether a
 * project is open, so they are cleared together with it. Signing in or out changes the account
 * button and, for a new user id, the XCMCom connection.
 */
#include "MainWindow.h"

#include "BehaviorLog.h"
#include "ChongQingDataDlg.h"
#include "DlgSelectNewProjectPath.h"
#include "ProductConfig.h"
#include "ProjectPage.h"
#include "RecentProjects.h"
#include "ShellStartup.h"
#include <SyncMaterial.h>
#include "UsageStats.h"
#include "XCMCom.h"

#include <ControlResources.h>
#include <FileHelpers.h>
#include <Global.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <SyncServer.h>
#include <WinTitleWidget.h>
#include <ZYVProgressBar.h>

#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

MainWindow *g_pMainWindow = nullptr;

namespace {

// Empty until setAnimationWorkspaceFactory is called; createAnimationPage then falls back to a
// plain ProjectPage.
AnimationWorkspaceFactory &workspaceFactory()
{
    static AnimationWorkspaceFactory factory;
    return factory;
}

// One recent list under one key, the same for whichever account is signed in.
const QString kRecentKey = QStringLiteral("AllLocalUser");
const QString kLogo = QStringLiteral(":/Res/Mirelon.ico");
// Look of the open button without a menu. It is set at start and again whenever the recent list
// runs empty.
const QString kOpenStyle = QStringLiteral(" QToolButton { border: none; image: url(:/Res/Pic/open_project.png); } ");
const char kProductCode[] = "VRQ2020";

Global *global()
{
    return Singleton<Global>::instance();
}

// Borrowed pointer that can be null, so callers test it before use.
ZYVProgressBar *progress()
{
    return Global::s_pProgressBar.get();
}

// Empty widget that fills a stack position, so that indexes 0 and 1 stay valid while no project
// page exists.
QWidget *placeholder(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("placeholder"));
    return page;
}

} // namespace

// Kept outside the unnamed namespace because Q_INIT_RESOURCE declares a function of the global
// namespace and can't be used inside another one.
static void initShellResources()
{
    // The resources live in a static library: register them explicitly.
    Q_INIT_RESOURCE(QuillonShell);
}

MainWindow::MainWindow(QWidget *parent) : AbstractMainWindow(parent)
{
    // Must run before initUI, which loads its icons from resource paths.
    initShellResources();
    setObjectName(QStringLiteral("MainWindow"));
    m_syncMaterial = std::make_unique<SyncMaterial>();
    // Creates the widgets that connectTitleBar and the slots rely on, so it comes before both.
    initUI();
    BehaviorLog::instance()->open();
    UsageStats::create();
    UsageStats::init(QString::fromLatin1(kProductCode), ProductConfig::instance()->version());
    // The sync engine takes the project's update and consultation model over.
    SyncServer::instance();
    connectTitleBar();
}

MainWindow::~MainWindow()
{
    // Clears the global pointer only if it refers to this window, so destroying another one leaves
    // it valid.
    if (g_pMainWindow == this)
        g_pMainWindow = nullptr;
}

void MainWindow::initUI()
{
    QIcon saveIcon(QStringLiteral(":/SystemMenu/Res/Pic/SystemMenu/menu_Save.png"));
    QIcon versionIcon(QStringLiteral(":/SystemMenu/Res/Pic/SystemMenu/version.png"));
    QIcon quitIcon(QStringLiteral(":/SystemMenu/Res/Pic/SystemMenu/CloseWindow.png"));
    m_saveAction = m_titleWidget->addSysMenu(QStringLiteral("保存"), saveIcon);
    QAction *version = m_titleWidget->addSysMenu(QStringLiteral("版本号"), versionIcon);
    QAction *quit = m_titleWidget->addSysMenu(QStringLiteral("退出"), quitIcon);
    connect(m_saveAction, &QAction::triggered, this, &MainWindow::slotSaveClicked);
    connect(version, &QAction::triggered, this, &MainWindow::slotVersion);
    connect(quit, &QAction::triggered, this, &MainWindow::slotClose);

    m_titleWidget->setCloudWidgetVisible(false);
    initControlResources();
    m_accountBtn = new QPushButton(QIcon(QStringLiteral(":/TextToSpeech/Res/Pic/TextToSpeech/hunh.png")),
                                   QStringLiteral("登录"), this);
    m_accountBtn->setObjectName(QStringLiteral("accountButton"));
    m_accountBtn->setToolTip(m_accountBtn->text());
    m_accountBtn->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_accountBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid rgba(85, 170, 255, 150); color:white; padding-left:10px; padding-right:10px;}"
        "QPushButton::menu-indicator{image:none;}"
        "QPushButton:hover{border:2px solid rgba(85, 170, 255, 150);}"
        "QMenu{background:rgba(236, 244, 251, 1);}"
        "QMenu::item:selected{background:rgba(85, 170, 255, 90); border:1px solid rgba(85, 170, 255, 150);}"));
    m_titleWidget->InsertRightMenuButton(m_accountBtn, 0);
    // Only prepared here. updateAccountButton attaches it to the button while a user is signed in.
    m_accountMenu = new QMenu(m_accountBtn);
    QAction *switchUser = m_accountMenu->addAction(QStringLiteral("切换用户"));
    connect(switchUser, &QAction::triggered, this, &MainWindow::slotExitCurAccount);

    // These items start hidden. slotProjectTypeChanged shows the material item for projects that
    // aren't in enterprise mode, and slotOpenProject decides about the regional one.
    m_titleWidget->setSettingVisible(false);
    m_titleWidget->setUpdateVisible(false);
    m_titleWidget->setCloseProjectVisible(false);
    m_titleWidget->setCommitMaterialVisible(false);
    m_titleWidget->setChongQingDataVisible(false);
    m_titleWidget->setCommitVisible(false);

    m_titleWidget->setAppName(QStringLiteral("澜岳ZYVQuillon制作软件2020"));
    // Neither 0 nor 1, so undo and redo do nothing until a page has been chosen.
    m_currentPage = 2;
    m_titleWidget->setAccountName(global()->account);

    addModule(0, placeholder(this));
    addModule(1, placeholder(this));

    m_moduleBtn = m_titleWidget->addModule(QStringLiteral("Quillon"), 1);
    m_titleWidget->setTitleMenuVisible(false, false);

    m_newBtn = new QPushButton(QIcon(QStringLiteral(":/Res/Pic/new_project.png")), QString(), this);
    m_newBtn->setObjectName(QStringLiteral("newProjectButton"));
    m_newBtn->setToolTip(QStringLiteral("新建项目"));
    m_newBtn->setFixedSize(32, 32);
    m_newBtn->setIconSize(QSize(24, 24));
    m_newBtn->setStyleSheet(QStringLiteral("border:none;"));
    m_openBtn = new QToolButton(this);
    m_openBtn->setObjectName(QStringLiteral("openProjectButton"));
    m_openBtn->setToolTip(QStringLiteral("打开项目"));
    m_openBtn->setStyleSheet(kOpenStyle);
    m_openBtn->setFixedSize(32, 32);
    // With no recent projects there is no menu, so the button is a plain one;
    // slotRecentProjectsChanged switches the mode.
    m_openBtn->setPopupMode(QToolButton::DelayedPopup);
    m_titleWidget->InsertLeftMenuButton(m_newBtn, 0);
    m_titleWidget->InsertLeftMenuButton(m_openBtn, 1);

    // buttonClicked has two overloads in this Qt API; QOverload<int> picks the one whose button id
    // turnPage takes as page index.
    connect(m_titleWidget->buttonGroup(), QOverload<int>::of(&QButtonGroup::buttonClicked), this,
            &MainWindow::turnPage);
    connect(m_newBtn, &QPushButton::clicked, this, &MainWindow::slotNewLocalProject);
    connect(m_openBtn, &QToolButton::clicked, this, &MainWindow::slotOpenLocalProject);

    m_saveAction->setEnabled(false);
    updateAccountButton(false, QString());
}

// Keeps the connection handles so that disconnectTitleBar can remove exactly these. Calling it
// twice in a row would run each slot twice per click, so the two methods must alternate.
void MainWindow::connectTitleBar()
{
    m_titleConnections << connect(m_titleWidget, &WinTitleWidget::sigSaveClicked, this, &MainWindow::slotSaveClicked);
    m_titleConnections << connect(m_titleWidget, &WinTitleWidget::sigUpdateChicked, this, &MainWindow::slotSyncServer);
    m_titleConnections << connect(m_titleWidget, &WinTitleWidget::sigCommitChicked, this, &MainWindow::slotCommitData);
    m_titleConnections << connect(m_titleWidget, &WinTitleWidget::sigCommitMaterialDataClicked, this,
                                  &MainWindow::slotCommitMaterialData);
    m_titleConnections << connect(m_titleWidget, &WinTitleWidget::sigCommitChongQingData, this,
                                  &MainWindow::slotCommitChongQingData);
    m_titleConnections << connect(m_titleWidget, &WinTitleWidget::sigCloseProClicked, this,
                                  &MainWindow::slotExitCurProject);
}

void MainWindow::disconnectTitleBar()
{
    for (const QMetaObject::Connection &c : qAsConst(m_titleConnections))
        disconnect(c);
    // Old handles are dropped, so the list holds just the connections made by the next
    // connectTitleBar.
    m_titleConnections.clear();
}

// The tenant is percent-encoded first, so "a/b" becomes "a%2Fb". All three values go into a single
// arg() call, which replaces the markers in one pass; with chained calls the "%2" inside an
// encoded value could be taken for a marker.
QString MainWindow::getPointURL()
{
    const QString tenant = QString::fromLatin1(QUrl::toPercentEncoding(global()->tenantID));
    return QStringLiteral("%1identity/sso/%2/url/get?tenantId=%3")
        .arg(ProductConfig::instance()->collaborationServiceUrl(), QString::number(global()->projectId), tenant);
}

// Cancel means the caller must stop. Ok means nothing needed saving, No means go on without
// saving, and Yes means the project has been saved.
QMessageBox::StandardButton MainWindow::askToSave()
{
    if (m_workspace && m_workspace->isModelBeingEdited() &&
        askQuestion(QStringLiteral("当前Quillon模型正在编辑，是否结束编辑？"), QMessageBox::Yes | QMessageBox::No, this) ==
            QMessageBox::No)
        return QMessageBox::Cancel;
    MirelProject *project = MirelProject::instance();
    // The open animation's edits live in the workspace until it writes
    // them into their record, so they count as unsaved project changes.
    saveWorkspace();
    if (!project->isLoaded() || !project->isModified())
        return QMessageBox::Ok;
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(this, QString(), QStringLiteral("当前项目已经修改，是否保存?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Closing the box in another way counts as Cancel, so just an explicit No discards changes.
    if (answer != QMessageBox::Yes)
        return answer == QMessageBox::No ? QMessageBox::No : QMessageBox::Cancel;
    if (!project->save()) {
        // Nothing is lost: the caller stops and the project stays open.
        showWarning(QStringLiteral("保存失败！") + MirelProject::lastError(), this);
        return QMessageBox::Cancel;
    }
    // Runs after a successful save only, so the remembered animation matches what is on disk.
    keepOpenAnimation();
    return QMessageBox::Yes;
}

// Shows page 0 before the project page is deleted, then puts a new placeholder at position 1,
// which replaceProjectPage expects to find.
void MainWindow::showStartPage()
{
    m_currentPage = 0;
    m_titleWidget->setLogoPath(kLogo);
    m_saveAction->setEnabled(false);
    m_stackedWidget->setCurrentIndex(0);
    deletePages();
    m_stackedWidget->insertWidget(1, placeholder(this));
}

// Swaps the widget at position 1. QStackedWidget doesn't delete what it removes, so the old
// placeholder is deleted here.
void MainWindow::replaceProjectPage(QWidget *page)
{
    QWidget *old = m_stackedWidget->widget(1);
    m_stackedWidget->removeWidget(old);
    if (old != m_animationPage)
        delete old;
    m_animationPage = page;
    m_stackedWidget->insertWidget(1, page);
}

// Affects pages built from now on; a page that already exists stays until deletePages removes it.
void MainWindow::setAnimationWorkspaceFactory(AnimationWorkspaceFactory factory)
{
    workspaceFactory() = std::move(factory);
}

// Returns at once if the page exists, so both openProject and turnPage can call it.
void MainWindow::createAnimationPage()
{
    if (m_animationPage)
        return;
    // The factory may be unset or return null. The page is then a ProjectPage and m_workspace
    // stays null, which is why its users test it first.
    AnimationWorkspace *workspace = workspaceFactory() ? workspaceFactory()() : nullptr;
    replaceProjectPage(workspace ? workspace->workspaceWidget() : new ProjectPage);
    m_workspace = workspace;
}

// Stores the animation id under the project's file path in the recent-projects file; openProject
// reads it back to reopen that animation.
void MainWindow::keepOpenAnimation()
{
    if (m_workspace)
        RecentProjects::saveOpenAnimation(RecentProjects::recentProjectsFilePath(),
                                          MirelProject::instance()->filePath(), m_workspace->openAnimationId());
}

// Moves the open animation's edits into the project's data. Writing them to disk still takes
// project->save().
void MainWindow::saveWorkspace()
{
    if (m_workspace)
        m_workspace->saveAnimation();
}

void MainWindow::undoInWorkspace()
{
    // Ignored while the start page is shown, so a shortcut can't change an animation that isn't
    // visible.
    if (m_currentPage == 1 && m_workspace)
        m_workspace->slotUndo();
}

void MainWindow::redoInWorkspace()
{
    if (m_currentPage == 1 && m_workspace)
        m_workspace->slotRedo();
}

// Updates the open project from the server and reports the outcome in one message. Without a
// loaded project it does nothing.
void MainWindow::slotSyncServer()
{
    MirelProject *project = MirelProject::instance();
    if (!project->isLoaded())
        return;
    // A title-bar click handled while the update runs would start a save or a second update in the
    // middle of it, so the slots are detached until it has finished.
    disconnectTitleBar();
    ZYVProgressBar *bar = progress();
    if (bar) {
        bar->UpdatePrompt(QStringLiteral("更新项目..."));
        bar->SetMaxRange(100);
        bar->ShowImmediately();
    }
    // Hides the bar on whatever way the function is left, an exception included.
    struct HideGuard
    {
        ZYVProgressBar *bar;
        ~HideGuard()
        {
            if (bar)
                bar->hide();
        }
    } guard{bar};
    // The step callback reports a fraction, scaled to the bar's range of 100: 0.25 shows as 25. It
    // fetches the bar again at each step rather than keeping the pointer.
    const bool updated = project->updateProject([](const wchar_t *step, double fraction) {
        if (ZYVProgressBar *shared = progress()) {
            shared->UpdatePrompt(QString::fromWCharArray(step));
            shared->UpdateProgress(int(fraction * 100));
        }
    });
    if (updated)
        m_titleWidget->setUpdateIcon(false);
    connectTitleBar();
    // Hidden before the messages below, so the bar doesn't stay up behind them; the guard's later
    // hide has no further effect.
    if (bar)
        bar->hide();
    SyncServer *sync = SyncServer::instance();
    if (const SyncError *error = sync->lastError()) {
        showInformation(error->message(), this);
        return;
    }
    if (!updated) {
        // A failure the sync engine did not record still reaches the user.
        showInformation(MirelProject::lastError().isEmpty() ? QStringLiteral("更新失败") : MirelProject::lastError(), this);
        return;
    }
    showInformation(QStringLiteral("下载成功!"), this);
}

// Brings the project up to date first and then commits, so local changes go on top of the current
// server state. Each way out after the disconnect has to connect the title bar again.
void MainWindow::slotCommitData()
{
    MirelProject *project = MirelProject::instance();
    if (!project->isLoaded())
        return;
    disconnectTitleBar();
    SyncServer *sync = SyncServer::instance();
    ZYVProgressBar *bar = progress();
    if (bar) {
        bar->SetMaxRange(4);
        bar->ShowImmediately();
    }
    // The open animation's edits must be in the project before the update and the commit, or they
    // would be left out.
    saveWorkspace();
    if (!project->updateProject(nullptr)) {
        if (bar)
            bar->hide();
        connectTitleBar();
        // Nothing is committed on top of an update that failed; say why.
        const QString why = sync->lastError() ? sync->lastError()->message() : MirelProject::lastError();
        if (!why.isEmpty())
            showInformation(why, this);
        return;
    }
    m_titleWidget->setUpdateIcon(false);
    // Removes an error left from earlier, so the checks below see just what this commit reports.
    sync->setLastError(nullptr);
    const bool committed = project->isEnterpriseMode() ? sync->commitEnterprise() : sync->commit();
    // The project is saved to disk only if the commit went through.
    if (committed)
        project->save();
    if (bar)
        bar->hide();
    // On an error the commit icon keeps its present state.
    if (!sync->lastError())
        slotUpdateCommitIcon();
    connectTitleBar();
    if (const SyncError *error = sync->lastError()) {
        showInformation(error->message(), this);
        return;
    }
    showInformation(QStringLiteral("上传成功!"), this);
}

bool MainWindow::slotCommitMaterialData()
{
    // The tables are computed afresh before they travel.
    return m_syncMaterial->commitMaterialData();
}

void MainWindow::slotCommitChongQingData()
{
    // Lives on the stack and runs modally. Its result isn't needed, as the dialog tells the user
    // itself how the submission went.
    ChongQingDataDlg dialog;
    dialog.exec();
}

void MainWindow::slotUpdateCommitIcon()
{
    MirelProject *project = MirelProject::instance();
    if (!project->isLoaded())
        return;
    const QVTTable log = project->table(QStringLiteral("change_log"));
    // The icon is on while change_log holds at least one row; a missing table counts as no
    // changes.
    m_titleWidget->setCommintIcon(!log.isNull() && log.recordCount() > 0);
}

void MainWindow::slotUpdateUpdateIcon()
{
    SyncServer::instance()->refreshUpdateIcon(m_titleWidget);
}

// A nonzero setting shows the item for any project. With 0 it takes a non-enterprise project whose
// city contains "重庆": "重庆市" shows it, but not in enterprise mode.
bool MainWindow::regionalItemShown(int chongQingShow, bool enterprise, const QString &city)
{
    return chongQingShow != 0 || (!enterprise && city.contains(QStringLiteral("重庆")));
}

// The record argument is unused; what is shown comes from the project already loaded and from
// Global.
void MainWindow::slotOpenProject(const QVTRecord &)
{
    turnPage(1);
    if (m_moduleBtn)
        m_moduleBtn->setChecked(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QRect(QPoint(0, 0), screen->availableGeometry().size()));
    // Drops the last character, turning "D:/Work/A/" into "D:/Work/A". qMin makes the count 0 for
    // an empty text, since chopped() must not get more than the length.
    m_titleWidget->setProjectName(global()->projectDir.chopped(qMin(1, global()->projectDir.size())));
    slotUpdateUpdateIcon();
    slotUpdateCommitIcon();
    MirelProject *project = MirelProject::instance();
    QString city;
    const QVTTable projects = project->isLoaded() ? project->table(QStringLiteral("project")) : QVTTable();
    // Taken from the first project row. Without a row the city stays empty and only the product
    // setting can show the regional item.
    if (!projects.isNull() && projects.recordCount() > 0)
        city = projects.createRecordList().at(0).asString(QStringLiteral("city"));
    m_titleWidget->setChongQingDataVisible(
        regionalItemShown(ProductConfig::instance()->ChongQingShow, project->isEnterpriseMode(), city));
}

// Index 1 means enterprise and other indexes don't. The material item is hidden in enterprise
// mode.
void MainWindow::slotProjectTypeChanged(int index)
{
    const bool enterprise = index == 1;
    m_titleWidget->setCommitMaterialVisible(!enterprise);
    MirelProject::instance()->setEnterpriseMode(enterprise);
}

// Both callers show the start page first, so the workspace page is gone before its project closes.
// The paths are cleared because openProject and slotOpenLocalProject read projectAppDir as the
// sign of an open project.
void MainWindow::releaseCurrentProject()
{
    MirelProject *project = MirelProject::instance();
    if (project->isLoaded())
        project->close();
    Global *g = global();
    g->projectAppDir.clear();
    g->projectDir.clear();
    g->projectCommonDir.clear();
    g->projectFilesDir.clear();
}

// Replaces the current project without asking about unsaved changes, so callers with a project
// open run askToSave() first. If the file can't be opened, the old project is already closed, the
// start page stays and false is returned.
bool MainWindow::openProject(const QString &descriptorPath)
{
    ZYVProgressBar *bar = progress();
    if (bar) {
        bar->UpdatePrompt(QStringLiteral("正在打开 \"%1\"...").arg(QFileInfo(descriptorPath).completeBaseName()));
        // Four steps, matched by the four GotoNextPos calls on the successful path; adding a stage
        // means changing both.
        bar->SetMaxRange(4);
        bar->GotoNextPos();
        bar->ShowImmediately();
        bar->raise();
    }
    ShellStartup::mark("open: progress shown");
    // Destroys the old page while its project is still loaded; the project is released afterwards.
    showStartPage();
    if (!global()->projectAppDir.isEmpty())
        releaseCurrentProject();

    if (bar)
        bar->GotoNextPos();
    if (!MirelProject::openLocal(descriptorPath)) {
        if (bar)
            bar->hide();
        showWarning(QStringLiteral("打开项目失败！"), this);
        return false;
    }
    if (bar)
        bar->GotoNextPos();
    ShellStartup::mark("open: project read");
    // Built after the project has been read, and always new here, because showStartPage removed
    // the previous page.
    createAnimationPage();
    ShellStartup::mark("open: workspace page built");
    m_currentPage = 1;
    m_titleWidget->setLogoPath(kLogo);
    m_saveAction->setEnabled(true);
    m_stackedWidget->setCurrentIndex(1);
    // The trailing separator has to go first: for "D:/Work/A/" fileName() would be empty, while
    // "D:/Work/A" gives "A".
    QString folder = global()->projectAppDir;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    // The project's own folder name, not the whole path to it.
    m_titleWidget->setProjectName(QFileInfo(folder).fileName());
    ShellStartup::mark("open: workspace page shown");
    if (bar) {
        bar->GotoNextPos();
        bar->hide();
    }
    ShellStartup::mark("open: workspace page painted");
    // the project opened, but some of its files hold values it could not read
    if (!MirelProject::lastNotice().isEmpty())
        showWarning(MirelProject::lastNotice(), this);
    // Records the project before the menu is rebuilt, since the menu is made from the stored list.
    saveRecentProjects(kRecentKey, descriptorPath, false);
    slotRecentProjectsChanged(global()->userID);
    // The animation that was open at the last save opens again.
    if (const quint64 animation =
            RecentProjects::openAnimation(RecentProjects::recentProjectsFilePath(), MirelProject::instance()->filePath());
        animation && m_workspace)
        m_workspace->reopenAnimation(animation);
    SyncServer::instance()->refreshUpdateIcon(m_titleWidget);
    return true;
}

// Returns false when the user cancels or the save fails, and the project then stays open.
bool MainWindow::closeProject()
{
    if (askToSave() == QMessageBox::Cancel)
        return false;
    showStartPage();
    releaseCurrentProject();
    m_titleWidget->setProjectName(QString());
    return true;
}

// Opens the first entry of the recent list, or a newly created default project if there is none.
// If creation fails too, the window stays on the start page.
void MainWindow::openLastProject()
{
    const QStringList recent = loadRecentProjects(kRecentKey);
    QString path = recent.isEmpty() ? QString() : recent.first();
    if (path.isEmpty())
        path = MirelProject::createLocal(workSpaceFolder(), newDefaultProjectName());
    if (!path.isEmpty())
        openProject(path);
}

// Leaves page 0 alone and deletes what lies above it, whether a project page or a placeholder.
void MainWindow::deletePages()
{
    if (m_animationPage) {
        m_stackedWidget->removeWidget(m_animationPage);
        // Reset before the page is deleted, so a call that arrives during its destruction finds no
        // workspace.
        m_workspace = nullptr;
        delete m_animationPage;
        m_animationPage = nullptr;
    }
    // The placeholder of the project page goes too; callers insert a new one.
    while (m_stackedWidget->count() > 1) {
        QWidget *page = m_stackedWidget->widget(1);
        m_stackedWidget->removeWidget(page);
        delete page;
    }
}

// Page 1 is built on demand. An index other than 0 or 1 leaves the current page as it was.
void MainWindow::turnPage(int index)
{
    if (index == 0) {
        m_currentPage = 0;
    } else if (index == 1) {
        createAnimationPage();
        m_currentPage = 1;
    }
    m_titleWidget->setLogoPath(kLogo);
    m_saveAction->setEnabled(m_currentPage == 1);
    // The starting value 2 isn't a stack position and must not reach the stack.
    if (m_currentPage == 0 || m_currentPage == 1)
        m_stackedWidget->setCurrentIndex(m_currentPage);
}

QString MainWindow::chooseProjectFile(const QString &folder)
{
    return QFileDialog::getOpenFileName(this, QStringLiteral("打开项目"), folder,
                                        QStringLiteral("MirelProject (*.k3p)"));
}

// The outputs are written only on acceptance; after a cancel the caller's strings are unchanged.
bool MainWindow::askNewProject(QString *folder, QString *name)
{
    DlgSelectNewProjectPath dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *folder = dialog.projectDir();
    *name = dialog.projectName();
    return true;
}

void MainWindow::slotNewLocalProject()
{
    // Unsaved changes are asked about first, as for every other open.
    if (askToSave() == QMessageBox::Cancel)
        return;
    QString folder;
    QString name;
    if (!askNewProject(&folder, &name))
        return;
    const QString path = MirelProject::createLocal(folder, name);
    // An empty path means the creation failed. The previous project hasn't been touched yet and
    // remains open.
    if (path.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("新建项目"),
                             QStringLiteral("新建\"%1\"项目失败！\n请检查文件夹是否被占用！").arg(name),
                             QMessageBox::Ok);
        return;
    }
    openProject(path);
}

void MainWindow::slotOpenLocalProject()
{
    if (askToSave() == QMessageBox::Cancel)
        return;
    // Looked up at the first use and then kept for later open dialogs.
    if (m_workSpace.isEmpty())
        m_workSpace = workSpaceFolder();
    const QString file = chooseProjectFile(m_workSpace);
    if (file.isEmpty())
        return;
    const QString open = global()->projectAppDir;
    // Choosing the project that is already open does nothing. Comparing QDir objects instead of
    // strings makes "D:/Work/A/" and "D:/Work/A" equal.
    if (!open.isEmpty() && QDir(QFileInfo(file).absolutePath()) == QDir(open))
        return;
    openProject(file);
}

void MainWindow::slotOpenRecentProject(QAction *action)
{
    if (!action)
        return;
    if (askToSave() == QMessageBox::Cancel)
        return;
    const QString path = action->data().toString();
    const bool opened = openProject(path);
    // A project that failed to open is taken off the list, so the menu doesn't keep offering it.
    saveRecentProjects(kRecentKey, path, !opened);
    slotRecentProjectsChanged(global()->userID);
}

// Rebuilds the open button's menu from the stored list. Calls for a user other than the current
// one are ignored.
void MainWindow::slotRecentProjectsChanged(const QString &userId)
{
    if (userId != global()->userID)
        return;
    QStringList recent = loadRecentProjects(kRecentKey);
    // The first entry is the project opened last, so it isn't offered again.
    if (!recent.isEmpty())
        recent.removeFirst();
    QMenu *old = m_openBtn->menu();
    m_openBtn->setMenu(nullptr);
    // Deleted later and not at once, because this can run inside the old menu's own triggered
    // signal: slotOpenRecentProject was called by it.
    if (old)
        old->deleteLater();
    if (!recent.isEmpty()) {
        auto *menu = new QMenu(m_openBtn);
        menu->setObjectName(QStringLiteral("recentProjectsMenu"));
        // At most ten entries: of 12 stored paths the first is dropped and the last is cut off.
        // The path is also kept as action data, which slotOpenRecentProject reads.
        for (int i = 0; i < recent.size() && i < 10; ++i)
            menu->addAction(recent.at(i))->setData(recent.at(i));
        connect(menu, &QMenu::triggered, this, &MainWindow::slotOpenRecentProject);
        m_openBtn->setMenu(menu);
        m_openBtn->setFixedSize(42, 32);
        // The button itself still opens the file dialog, and just its arrow part shows the menu.
        m_openBtn->setPopupMode(QToolButton::MenuButtonPopup);
        m_openBtn->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; border-left: 1px solid rgba(255, 255, 255, 40); "
            "border-right: 1px solid rgba(255, 255, 255, 40); image: url(:/Res/Pic/open_project.png); }"
            "QToolButton::menu-indicator { image: url(:/MatterTrack/Res/Pic/MatterTrack/ArrowDown.png); }"
            "QToolButton::menu-button { width: 12px; background: rgb(0, 86, 148); }"
            "QMenu::item { height: 18px; }"));
    } else {
        // Undoes the size, mode and style of the menu form, so an emptied list leaves a plain
        // button.
        m_openBtn->setFixedSize(32, 32);
        m_openBtn->setPopupMode(QToolButton::DelayedPopup);
        m_openBtn->setStyleSheet(kOpenStyle);
    }
}

void MainWindow::slotSaveClicked()
{
    MirelProject *project = MirelProject::instance();
    if (project->mainModel().isNull())
        return;
    // Comes before save(), or the open animation's latest edits would miss the file.
    saveWorkspace();
    if (!project->save()) {
        showWarning(QStringLiteral("保存失败！") + MirelProject::lastError(), this);
        return;
    }
    keepOpenAnimation();
    showInformation(QStringLiteral("保存成功!"), this);
}

void MainWindow::slotClose()
{
    // Without a main model there is nothing to ask about. A Cancel, which also stands for a failed
    // save, keeps the window open.
    if (!MirelProject::instance()->mainModel().isNull() && askToSave() == QMessageBox::Cancel)
        return;
    AbstractMainWindow::slotClose();
}

void MainWindow::slotExitCurProject()
{
    closeProject();
}

void MainWindow::slotAccountBtnLogin()
{
    ILogonAndinHalvicMode *login = LogonAndinHalvicModeSpace::GetInstance();
    // A dismissed login dialog leaves the account data and the button as they were.
    if (login && login->showLoginDialog(this))
        applyLoginInfo(login->loginInfo());
}

void MainWindow::slotExitCurAccount()
{
    if (QMessageBox::warning(this, QStringLiteral("退出账户"), QStringLiteral("退出当前账户将关闭项目，是否继续退出？"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The project is closed before the logout, so cancelling at the save question leaves the user
    // signed in.
    if (!closeProject())
        return;
    updateAccountButton(false, QString());
    ILogonAndinHalvicMode *login = LogonAndinHalvicModeSpace::GetInstance();
    if (!login)
        return;
    login->logout();
    if (!login->showLoginDialog(this)) {
        // Without a new login the program is closed rather than left running without an account.
        slotClose();
        return;
    }
    applyLoginInfo(login->loginInfo());
    openLastProject();
}

// Reads display name, user id and account from positions 0, 1 and 2, stores them in Global and
// updates the button.
void MainWindow::applyLoginInfo(const LoginRecord &record)
{
    const QString displayName = record.value(0);
    const QString userId = record.value(1);
    const QString account = record.value(2);
    Global *g = global();
    g->displayName = displayName.isEmpty() ? account : displayName;
    g->account = account;
    const QString newId = userId.isEmpty() ? QStringLiteral("0") : userId;
    // The connection object is tied to the user id, so it is replaced only when the id changes;
    // the same user signing in again keeps it. Deleting a null pointer on the first login is fine
    // in C++.
    if (newId != g->userID) {
        delete g_pXCMCom;
        const QString version = GlobalUtils::getFileVersion(QCoreApplication::applicationFilePath());
        g_pXCMCom = new XCMCom(kProductCode, version.toStdString(), newId.toStdString());
        g_pXCMCom->connect();
    }
    g->userID = newId;
    // Tests the id as received, not the "0" put in for an empty one, so a record without an id
    // still shows the login button.
    updateAccountButton(!userId.isEmpty(), g->displayName);
}

void MainWindow::updateAccountButton(bool loggedIn, const QString &name)
{
    // Removes the earlier click connection first; otherwise repeated signed-out updates would open
    // several login dialogs per click.
    disconnect(m_loginConnection);
    QString text;
    if (loggedIn) {
        // Signed in, a click opens the account menu; signed out, the menu is detached and a click
        // starts the login.
        m_accountBtn->setMenu(m_accountMenu);
        text = name.isEmpty() ? QStringLiteral("无名") : name;
    } else {
        m_accountBtn->setMenu(nullptr);
        text = name.isEmpty() ? QStringLiteral("登陆") : name;
        m_loginConnection = connect(m_accountBtn, &QPushButton::clicked, this, &MainWindow::slotAccountBtnLogin);
    }
    m_accountBtn->setText(text);
    m_accountBtn->setToolTip(text);
}

void MainWindow::slotVersion()
{
    const ProductConfig *config = ProductConfig::instance();
    showInformation(QStringLiteral("名称：") + config->name() + QStringLiteral("   \r\n") + QStringLiteral("\r\n") +
                        QStringLiteral("版本号：") + config->version() + QStringLiteral("\r\n") +
                        QStringLiteral("\r\n") + QStringLiteral("日期：") + config->date(),
                    this);
}

void MainWindow::slotHelp()
{
    const QUrl url(ProductConfig::instance()->helpPageUrl());
    const QString scheme = url.scheme().toLower();
    // The address comes from the configuration and goes to the desktop's handler, so anything
    // other than http or https is ignored without a message.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

QStringList MainWindow::loadRecentProjects(const QString &key)
{
    return RecentProjects::load(RecentProjects::recentProjectsFilePath(), key);
}

// With remove set the path is taken off the list, otherwise it is recorded; openProject passes
// false after a successful open.
bool MainWindow::saveRecentProjects(const QString &key, const QString &path, bool remove)
{
    return RecentProjects::save(RecentProjects::recentProjectsFilePath(), key, path, remove);
}
