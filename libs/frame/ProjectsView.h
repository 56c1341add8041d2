/*
 * A derived page sets up its sources through the protected setters, may override getWebProjects to
 * load its list differently, and then has initData called. Both the full list and the search go
 * through getWebProjects, so one override covers both. After a successful opening sigSelectProj
 * tells the rest of the program which project is current.
 */
#pragma once
// The project browser page: cards of the recent or of all cloud projects,
// a name search, a context menu on recent projects and the selection that
// opens a project.
#include "PanovaExport.h"
#include "ProjectData.h"

#include <QMap>
#include <QWidget>

class ProjectsHandler;
class QHBoxLayout;
class QLabel;
class QMenu;
class QModelIndex;
class QStandardItemModel;

namespace Ui {
class ProjectsView;
}

class PANOVA_EXPORT ProjectsView : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectsView(QWidget *parent = nullptr);
    ~ProjectsView() override;

    virtual void initData();
    void RefreshProjectRecords();
    void SetTitle(const QString &title);

signals:
    // The reference points to a local copy in selectProject and is valid only while the signal is
    // being emitted.
    void sigSelectProj(Kernova::ProjectData &projData);

public slots:
    void slotSelectProj(const QModelIndex &index);
    void slotAllProjects();
    void slotProjectRecords();
    void slotDeleteProject();
    void slotDeleteRecord();
    void slotOpenProjectDir();
    void slotShowRightMenu(const QPoint &);
    void slotQueryProject();

protected:
    void SetJsonFileName(const QString &name);
    void SetProjectsUrl(const QString &url);
    QLabel *TitleLabel();
    QHBoxLayout *WidgetToolLayout();
    // Called from slots, after construction, so an override in a derived class takes effect.
    virtual QMap<quint64, Kernova::ProjectData> getWebProjects();
    QMap<quint64, Kernova::ProjectData> getEnterpriseProjectList(const QString &authorization);

private:
    void updateViewList(QMap<quint64, Kernova::ProjectData> projects);
    bool currentEntry(QModelIndex &index, Kernova::ProjectData &entry) const;
    bool checkedProjectFolder(const Kernova::ProjectData &entry, QString &folder) const;
    bool currentProject(QModelIndex &index, Kernova::ProjectData &entry, QString &folder) const;
    void removeCard(const QModelIndex &index, quint64 projectId);
    void selectProject(Kernova::ProjectData entry);

    Ui::ProjectsView *ui;
    // True while the cloud list was chosen; selectProject then prepares a new local folder before
    // opening.
    bool m_showAll;
    QMenu *m_menu;
    QStandardItemModel *m_model;
    ProjectsHandler *m_handler;
};
