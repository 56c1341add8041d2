#pragma once
// Quillon's top-level window on the frameless frame: local projects (new,
// open, open recent, save, close), the signed-in account and the page of
// the open project.
#include "AnimationWorkspace.h"

#include <AbstractMainWindow.h>
#include <LogonAndinHalvicMode.h>

#include <QMessageBox>
#include <QStringList>

#include <memory>

class QAction;
class QVTRecord;
class SyncMaterial;
class QMenu;
class QPushButton;
class QToolButton;

class MainWindow : public AbstractMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMessageBox::StandardButton askToSave();
    bool openProject(const QString &descriptorPath);
    // False when the user cancelled.
    bool closeProject();
    void openLastProject();
    void applyLoginInfo(const LoginRecord &record);
    void updateAccountButton(bool loggedIn, const QString &name);
    void deletePages();

    static QStringList loadRecentProjects(const QString &key);
    static bool saveRecentProjects(const QString &key, const QString &path, bool remove);

    // 0 start page, 1 project page, 2 before any page was chosen.
    int currentPage() const { return m_currentPage; }
    QWidget *animationPage() const { return m_animationPage; }
    // The workspace behind the animation page; null while none exists.
    AnimationWorkspace *workspace() const { return m_workspace; }
    // Installs how the animation page is made (the program does, at start-up).
    static void setAnimationWorkspaceFactory(AnimationWorkspaceFactory factory);
    // Ctrl+Z and Ctrl+Y: to the workspace while its page is current.
    void undoInWorkspace();
    void redoInWorkspace();
    QToolButton *openButton() const { return m_openBtn; }
    QPushButton *accountButton() const { return m_accountBtn; }
    QAction *saveAction() const { return m_saveAction; }
    SyncMaterial *materialSubmitter() const { return m_syncMaterial.get(); }
    // Whether the regional-data item belongs to a project: configured on,
    // or a project outside enterprise mode whose city is in the region.
    static bool regionalItemShown(int chongQingShow, bool enterprise, const QString &city);
    QString getPointURL() override;

public slots:
    void turnPage(int index);
    void slotNewLocalProject();
    void slotOpenLocalProject();
    void slotOpenRecentProject(QAction *action);
    void slotRecentProjectsChanged(const QString &userId);
    void slotSaveClicked();
    // Updates the project, then commits its change log to the cloud.
    void slotSyncServer();
    void slotCommitData();
    // Computes and submits the material quantities of the open project.
    bool slotCommitMaterialData();
    void slotCommitChongQingData();
    void slotUpdateCommitIcon();
    void slotUpdateUpdateIcon();
    // For a cloud project chosen in a project list; nothing connects it.
    void slotOpenProject(const QVTRecord &project);
    void slotProjectTypeChanged(int index);
    void slotClose() override;
    void slotExitCurProject();
    void slotAccountBtnLogin();
    void slotExitCurAccount();
    void slotVersion();
    void slotHelp();
    void slotSystemMenu() {}
    void slotSetting() {}

protected:
    // The descriptor chosen in the open dialog; "" when none was chosen.
    virtual QString chooseProjectFile(const QString &folder);
    // The new-project dialog; false when it was not accepted.
    virtual bool askNewProject(QString *folder, QString *name);

private:
    void initUI();
    void connectTitleBar();
    void disconnectTitleBar();
    void showStartPage();
    void replaceProjectPage(QWidget *page);
    void createAnimationPage();
    void saveWorkspace();
    // Notes the page's open animation for the project just saved.
    void keepOpenAnimation();
    void releaseCurrentProject();

    QWidget *m_animationPage = nullptr;
    AnimationWorkspace *m_workspace = nullptr;
    int m_currentPage = 2;
    QPushButton *m_moduleBtn = nullptr;
    QPushButton *m_accountBtn = nullptr;
    QMenu *m_accountMenu = nullptr;
    QAction *m_saveAction = nullptr;
    QPushButton *m_newBtn = nullptr;
    QToolButton *m_openBtn = nullptr;
    QString m_workSpace;
    QMetaObject::Connection m_loginConnection;
    QList<QMetaObject::Connection> m_titleConnections;
    std::unique_ptr<SyncMaterial> m_syncMaterial;
};

// The main window once main has made it; null before and after.
extern MainWindow *g_pMainWindow;
