/*
 * Shows projects as cards in a list view and carries out the actions on them. Data comes from the
 * handler as a map of id to project; updateViewList stores each whole project in its item's user
 * role, and the slots read it back from the clicked or current index. Selecting a card fills the
 * shared Global paths first, then opens the project, then records it and emits sigSelectProj. Most
 * failures are thrown and end as a message box in runReported, so helpers below the slots may
 * throw freely. initData must run once after construction to fill the list and the context menu.
 */
#include "ProjectsView.h"
#include "MsgDialog.h"
#include "ProjectFolders.h"
#include "ProjectItemDelegate.h"
#include "ProjectsHandler.h"
#include "ui_ProjectsView.h"

#include "Global.h"
#include "Project.h"
#include "ZYVException.h"
#include "ProgressScope.h"
#include "ZYVProgressBar.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QUrl>

#include <exception>
#include <functional>

using Kernova::ProjectData;

namespace {

Global *context()
{
    return Singleton<Global>::instance();
}

// A function, not a constant, so the text is translated when it is used and follows a translator
// installed later.
QString listTitle()
{
    return ProjectsView::tr("项目列表");
}

// Runs one user action; whatever it throws is shown, never passed on.
void runReported(const std::function<void()> &action)
{
    // Qt does not support exceptions that leave a slot, so the last handler also takes types that
    // match neither of the two before it.
    try {
        action();
    } catch (const ZYVException &e) {
        MsgDialog::showError(listTitle(), e.message());
    } catch (const std::exception &e) {
        MsgDialog::showError(listTitle(), QString::fromUtf8(e.what()));
    } catch (...) {
        MsgDialog::showError(listTitle(), ProjectsView::tr("发生未知错误！"));
    }
}

// A step of the project opening on the shared progress window; a value
// below 0 keeps the bar where it is.
void showOpenStep(int value, const wchar_t *text)
{
    // Without a progress window the step is dropped, so callers need no check of their own.
    if (const auto &bar = Global::s_pProgressBar) {
        if (value >= 0)
            bar->UpdateValue(value);
        bar->SetDescription(text);
    }
}

// Turns a fraction into whole percent, cutting off the rest: 0.5 becomes 50 and 0.999 becomes 99.
// A negative fraction of at least one percent leaves the bar where it is, and a null text becomes
// an empty one.
void reportOpenProgress(const wchar_t *text, double fraction)
{
    showOpenStep(static_cast<int>(fraction * 100), text ? text : L"");
}

const wchar_t *const kOpeningText = L"打开项目...";

// For use inside an action run by runReported, which shows the text as it is given here.
[[noreturn]] void throwMessage(QString message)
{
    throw ZYVException(message, 0);
}

} // namespace

ProjectsView::ProjectsView(QWidget *parent)
    : QWidget(parent), ui(new Ui::ProjectsView), m_showAll(false), m_menu(nullptr), m_model(nullptr),
      m_handler(nullptr)
{
    // Creates the child widgets; the ui pointers used below are not set before this call.
    ui->setupUi(this);

    // The menu and the model are children of the list and are destroyed with it. The handler gets
    // no parent, so the destructor deletes it.
    m_menu = new QMenu(ui->projectList);
    m_model = new QStandardItemModel(ui->projectList);
    ui->projectList->setModel(m_model);
    ui->projectList->setItemDelegate(new ProjectItemDelegate(ui->projectList));
    m_handler = new ProjectsHandler;

    connect(ui->projectList, &QListView::clicked, this, &ProjectsView::slotSelectProj);
    connect(ui->pushButton_All, &QPushButton::clicked, this, &ProjectsView::slotAllProjects);
    connect(ui->pushButton_Records, &QPushButton::clicked, this, &ProjectsView::slotProjectRecords);
    ui->projectList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->projectList, &QWidget::customContextMenuRequested, this, &ProjectsView::slotShowRightMenu);
    connect(ui->pb_Query, &QPushButton::clicked, this, &ProjectsView::slotQueryProject);
    connect(ui->lineEdit, &QLineEdit::returnPressed, this, &ProjectsView::slotQueryProject);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area.x() + area.width() / 2 - 1048 / 2, area.y() + area.height() / 2 - 800 / 2, area.width(),
                    area.height());
    }
}

ProjectsView::~ProjectsView()
{
    delete m_handler;
    delete ui;
}

// Call it once, after the records file name and the projects address are set, because it reads the
// records at once. Each further call would append the three menu actions again.
void ProjectsView::initData()
{
    runReported([this] {
        RefreshProjectRecords();
        QAction *deleteProject = m_menu->addAction(tr("删除项目"));
        connect(deleteProject, &QAction::triggered, this, &ProjectsView::slotDeleteProject);
        QAction *deleteRecord = m_menu->addAction(tr("删除项目记录"));
        connect(deleteRecord, &QAction::triggered, this, &ProjectsView::slotDeleteRecord);
        QAction *openFolder = m_menu->addAction(tr("打开项目所在目录"));
        connect(openFolder, &QAction::triggered, this, &ProjectsView::slotOpenProjectDir);
    });
}

// Drops the cached data and reads the file again, then shows the cloud list if this user has no
// records. ReadRecords may throw and nothing is caught here, so a direct caller must handle it.
void ProjectsView::RefreshProjectRecords()
{
    m_model->clear();
    m_handler->ClearCache();
    m_handler->ReadRecords();
    if (m_handler->GetUserRecords().isEmpty())
        slotAllProjects();
    else
        slotProjectRecords();
}

void ProjectsView::SetTitle(const QString &title)
{
    ui->label->setText(title);
}

void ProjectsView::SetJsonFileName(const QString &name)
{
    m_handler->SetJsonFileName(name);
}

void ProjectsView::SetProjectsUrl(const QString &url)
{
    m_handler->SetProjectsUrl(url);
}

QLabel *ProjectsView::TitleLabel()
{
    return ui->label;
}

QHBoxLayout *ProjectsView::WidgetToolLayout()
{
    return ui->horizontalLayout_3;
}

QMap<quint64, ProjectData> ProjectsView::getWebProjects()
{
    return m_handler->LoadWebProjects();
}

QMap<quint64, ProjectData> ProjectsView::getEnterpriseProjectList(const QString &authorization)
{
    return m_handler->LoadWebProjects(authorization);
}

// The list is emptied before loading, so a failed load leaves it empty instead of showing the
// other page's cards. setChecked does not emit clicked, so the slot does not trigger itself.
void ProjectsView::slotAllProjects()
{
    m_showAll = true;
    m_model->clear();
    ui->pushButton_All->setChecked(true);
    runReported([this] { updateViewList(getWebProjects()); });
}

// Reads only the records already held by the handler; the file itself is read in
// RefreshProjectRecords.
void ProjectsView::slotProjectRecords()
{
    m_showAll = false;
    m_model->clear();
    ui->pushButton_Records->setChecked(true);
    runReported([this] { updateViewList(m_handler->GetUserRecords()); });
}

void ProjectsView::slotQueryProject()
{
    m_model->clear();
    const QString text = ui->lineEdit->text().trimmed();
    // Blank input, also after trimming spaces, brings back the whole cloud list.
    if (text.isEmpty()) {
        slotAllProjects();
        return;
    }
    runReported([this, &text] {
        QMap<quint64, ProjectData> matches;
        const QMap<quint64, ProjectData> all = getWebProjects();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // Matches any part of the name and respects case: "Ab" finds "xAby" but not "xaby".
            if (it.value().ProjName.contains(text, Qt::CaseSensitive))
                matches.insert(it.key(), it.value());
        }
        updateViewList(matches);
    });
}

// Appends cards in ascending order of project id, the order of the map. It does not clear the
// model, so callers do that first to avoid duplicate cards.
void ProjectsView::updateViewList(QMap<quint64, ProjectData> projects)
{
    for (const ProjectData &entry : projects) {
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue(entry), Qt::UserRole);
        item->setToolTip(entry.ProjName);
        item->setEditable(false);
        m_model->appendRow(item);
    }
}

// The position argument is relative to the widget, while exec needs screen coordinates, hence the
// cursor position. The menu opens only on the records page.
void ProjectsView::slotShowRightMenu(const QPoint &)
{
    if (ui->projectList->selectionModel() && ui->pushButton_Records->isChecked())
        m_menu->exec(QCursor::pos());
}

// Returns false when nothing is current; entry is then unchanged, but index may have been set to
// an invalid one.
bool ProjectsView::currentEntry(QModelIndex &index, ProjectData &entry) const
{
    if (!ui->projectList->selectionModel())
        return false;
    index = ui->projectList->selectionModel()->currentIndex();
    if (!index.isValid())
        return false;
    entry = index.data(Qt::UserRole).value<ProjectData>();
    return true;
}

// The project's folder in the workspace, refused with a message when the
// name could point anywhere else.
bool ProjectsView::checkedProjectFolder(const ProjectData &entry, QString &folder) const
{
    if (!ProjectFolders::isPlainName(entry.ProjName)) {
        MsgDialog::showError(listTitle(), tr("项目名称“%1”不是有效的文件夹名称（不能为空，不能含有“/”、“\\”或“..”）。")
                                              .arg(entry.ProjName));
        return false;
    }
    // Joined without a separator, so workspaceDir must end with one. The result has no trailing
    // slash, unlike Global's projectDir when a project is opened.
    folder = context()->workspaceDir + entry.ProjName;
    return true;
}

bool ProjectsView::currentProject(QModelIndex &index, ProjectData &entry, QString &folder) const
{
    return currentEntry(index, entry) && checkedProjectFolder(entry, folder);
}

// The record goes first: if DeleteRecord throws, the card stays in the list.
void ProjectsView::removeCard(const QModelIndex &index, quint64 projectId)
{
    m_handler->DeleteRecord(projectId);
    m_model->removeRow(index.row());
}

void ProjectsView::slotDeleteRecord()
{
    QModelIndex index;
    ProjectData entry;
    if (!currentEntry(index, entry))
        return;
    runReported([&] { removeCard(index, entry.ProjID); });
}

void ProjectsView::slotDeleteProject()
{
    QModelIndex index;
    ProjectData entry;
    QString folder;
    if (!currentProject(index, entry, folder))
        return;
    const QString workspace = context()->workspaceDir;
    // A folder that does not exist passes this check, so the entry of a project whose files are
    // already gone can still be removed.
    if (QFileInfo::exists(folder) && !ProjectFolders::liesInsideWorkspace(folder, workspace)) {
        MsgDialog::showError(listTitle(), tr("项目文件夹“%1”不在工作空间目录内，不能删除。").arg(folder));
        return;
    }
    // Only the answer 1 confirms; any other result leaves record and files untouched.
    if (MsgDialog::showPrompt(listTitle(), tr("确定删除项目“%1”及其本地文件吗？删除后不能恢复。").arg(entry.ProjName)) != 1)
        return;
    runReported([&] {
        removeCard(index, entry.ProjID);
        // clear() takes no path, so the project to be deleted is made the current project
        // directory before the call.
        context()->projectDir = folder;
        Project *project = Project::instance();
        if (QFileInfo::exists(folder) && (!project || !project->clear()))
            throwMessage(tr("删除项目文件夹失败！请检查并解除项目内文件的占用后再试一次。"));
    });
}

void ProjectsView::slotOpenProjectDir()
{
    QModelIndex index;
    ProjectData entry;
    QString folder;
    if (!currentProject(index, entry, folder))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void ProjectsView::slotSelectProj(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const ProjectData entry = index.data(Qt::UserRole).value<ProjectData>();
    QString folder;
    if (!checkedProjectFolder(entry, folder))
        return;
    // Declared outside the action, so it lives until selectProject has ended and any error message
    // has been closed.
    ProgressScope progress(QString(), 100);
    runReported([&] { selectProject(entry); });
}

// Takes a copy because the flag and the thumbnail path are changed below without touching the
// card's data.
void ProjectsView::selectProject(ProjectData entry)
{
    Global *global = context();
    global->projectId = entry.ProjID;
    global->workspaceId = entry.WorkspaceID;
    global->projectName = entry.ProjName;
    // With workspace "W/", project "P", user "u" and application "A" this gives "W/P/",
    // "W/P/Common/", "W/P/Common/u/files/" and "W/P/Common/u/A/". They are set before open(),
    // which receives only the progress callback.
    global->projectDir = global->workspaceDir + entry.ProjName + QLatin1Char('/');
    global->projectCommonDir = global->projectDir + QStringLiteral("Common/");
    global->projectFilesDir = global->projectCommonDir + global->userID + QStringLiteral("/files/");
    global->projectAppDir = global->projectCommonDir + global->userID + QLatin1Char('/') + global->appName + QLatin1Char('/');
    // An organisation id of 0 counts as not set: project 17 with organisation 0 gets 17, with
    // organisation 5 it gets 5.
    global->orgId = entry.yeskarOrgId != 0 ? entry.yeskarOrgId : global->projectId;

    showOpenStep(5, kOpeningText);
    entry.IsWebProject = m_showAll;

    if (m_showAll) {
        // Only the folder of this user and this application is replaced; other users' data under
        // Common stays.
        const QString appFolder = global->workspaceDir + entry.ProjName + QStringLiteral("/Common/") + global->userID +
                                  QLatin1Char('/') + global->appName;
        if (QDir(appFolder).exists()) {
            if (MsgDialog::showPrompt(tr("项目视图"), tr("工作空间已经存在该项目，是否覆盖本地项目？")) != 1)
                return;
            // The location is tested before the recursive removal, since removed files cannot be
            // brought back.
            const bool inside = ProjectFolders::liesInsideWorkspace(appFolder, global->workspaceDir);
            if (!inside || !QDir(appFolder).removeRecursively()) {
                MsgDialog::showPrompt(tr("项目视图"), tr("删除本地项目失败！请检查并解除项目内文件的占用后再试一次。"));
                return;
            }
        }
        // Makes the folder anew, both after a removal and when the project was not there before.
        QDir().mkpath(appFolder);
    }

    showOpenStep(-1, kOpeningText);
    Project *project = Project::instance();
    if (!project)
        throwMessage(tr("打开项目失败！"));
    const bool opened = project->open(&reportOpenProgress);
    // A false result ends quietly: no record is added and no signal is sent. Exceptions from
    // open() are shown by runReported instead.
    if (!opened)
        return;

    const QString thumbnail = entry.ThumbnailFilePath;
    // The default picture and paths without an existing file are left as they are.
    if (!thumbnail.contains(QLatin1String("defaultThumbnail")) && QFileInfo(thumbnail).isFile()) {
        const QString target = global->projectAppDir + QStringLiteral("ProjectImage.") + QFileInfo(thumbnail).suffix();
        // When the picture is already the project's own copy, the removal below would delete the
        // source itself.
        if (target != thumbnail) {
            QDir().mkpath(global->projectAppDir);
            // QFile::copy does not overwrite, so an older copy has to go first. If the copy fails,
            // the entry keeps its former path.
            QFile::remove(target);
            if (QFile::copy(thumbnail, target))
                entry.ThumbnailFilePath = target;
        }
    }
    // Comes after the thumbnail step so that the record holds the final picture path.
    m_handler->AddRecord(entry);
    emit sigSelectProj(entry);
}
