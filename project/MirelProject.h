#pragma once
// The application's current project: the four table-engine models of a
// project folder ("MirelProjectTemplate.qvt" main data, "CostData.qvt",
// "ConsultTemplate.qvt", "ZyvView.qvt"), its change log and the path of
// its ".k3p" descriptor. Tables are handed out by name to every folder that asks.
#include "ChangeLog.h"

#include <Project.h>
#include <QString>
#include <QVTModel.h>
#include <QVTTable.h>

class MirelProject : public Project
{
public:
    // The current project; an empty one is created (and made Kernova's
    // current project) when there is none. Never null.
    static MirelProject *instance();

    // Creates parent/name from the program's "Template" folder with a new
    // project id and writes its descriptor. The descriptor path, or "" on
    // failure (lastError() says why). The project is not opened.
    static QString createLocal(const QString &parentFolder, const QString &name);
    // Opens the project of the descriptor into a new current project. On
    // failure nothing changes and lastError() says why.
    static bool openLocal(const QString &descriptorPath);
    // Why the last create, open or save failed.
    static QString lastError();
    // What the user should be told of the last open although it succeeded
    // (model files that loaded with faults); empty when nothing.
    static QString lastNotice();

    // Loads the four model files of the descriptor's folder; all or nothing.
    bool loadModels(const QString &descriptorPath);

    // A failure is told through ProjectHooks::reportOpenFailure.
    bool open(ProgressCallback callback) override;
    // Writes the four models; false (nothing replaced) when any cannot be written.
    bool save() override;
    bool close() override;
    bool updateProject(ProgressCallback callback) override;
    bool isModified() const;

    QVTTable table(const QString &name);
    // The base's table lookup answers from this project's models too, so
    // its queries (work-space id, element types) see the open project.
    QVTTable getQVTTable(const QString &name) override { return table(name); }
    QVTTable costTable(const QString &name) const;
    QVTTable consultTable(const QString &name) const;
    QVTTable zyvViewTable(const QString &name) const;
    QVTModel mainModel() const { return m_mainModel; }
    QVTModel costModel() const { return m_costModel; }
    QVTModel consultModel() const { return m_consultModel; }
    QVTModel zyvViewModel() const { return m_zyvViewModel; }
    bool isLoaded() const { return !m_mainModel.isNull(); }

    QString projectIdText() const;
    QString filePath() const { return m_descriptorPath; }
    // The project folder with a trailing "/".
    QString folder() const;

    void suspendChangeLog() { m_changeLog.setSuspended(true); }
    void resumeChangeLog() { m_changeLog.setSuspended(false); }
    bool changeLogSuspended() const { return m_changeLog.suspended(); }
    ChangeLog &changeLog() { return m_changeLog; }

    // 0 project mode, 1 enterprise mode.
    void setProjectType(int type) { m_projectType = type; }
    int projectType() const { return m_projectType; }
    bool isEnterpriseMode() const { return m_projectType == 1; }
    void setEnterpriseMode(bool on) { m_projectType = on ? 1 : 0; }
    bool isEnterprise() const { return isEnterpriseMode(); }
    bool enterpriseLevel() const { return isEnterpriseMode(); }

    // The program folder (user context, else this program's) with a trailing "/".
    static QString programFolder();

    // Points the common services (table and cost-table lookups, change-log
    // suspension) at the current project. Done by instance().
    static void installCommonServices();

protected:
    MirelProject();
    ~MirelProject() override;

private:
    bool prepareProjectFiles(bool *mainCopied);
    QVTModel openOrCopyModel(const QString &fileName, bool *copied);
    bool updateFromCloud(ProgressCallback callback);
    void becomeOpen();
    void adoptModels(const QVTModel &main, const QVTModel &cost, const QVTModel &consult, const QVTModel &zyvView,
                     const QString &folder);

    ChangeLog m_changeLog;
    QVTModel m_mainModel;
    QVTModel m_costModel;
    QVTModel m_consultModel;
    QVTModel m_zyvViewModel;
    int m_projectType = 0;
    QString m_descriptorPath;
    QString m_folder;
};

// The work-space folder "WorkSpace" beside the program folder, created when missing.
QString workSpaceFolder();
// "新建项目", or with the first free number when such folders exist.
QString newDefaultProjectName();
