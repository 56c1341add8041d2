/*
 * Creates, opens, saves, updates and closes a project made of four table models in one folder:
 * main, cost, consultation and ZyvView. openLocal() loads the folder of a descriptor into a new
 * object and makes that the current project, while open() prepares the files in the global project
 * folder for the object it is called on. Both routes pass through adoptModels() and then
 * becomeOpen(), which connects the models to the change log and the consultation server. The
 * lookups installed by instance() lead other code to the tables of the current project. Failure
 * texts are kept in one static string behind lastError().
 */
#include "MirelProject.h"

#include "ChangeLogSuspender.h"
#include "ProductionPlanDeriver.h"
#include "ConsultForMirelDataServer.h"
#include "K3pDescriptor.h"
#include "ModelFiles.h"
#include "ProjectHooks.h"
#include "ProjectUpgrade.h"
#include "MirelEdoManager.h"

#include <BehaviorLog.h>
#include <CommonServices.h>
#include <EdoPropertyAndQuantity.h>
#include <CostTableLookup.h>
#include <FileHelpers.h>
#include <IdHelpers.h>
#include <ScheduleRollUp.h>

#include <Global.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <QDir>
#include <QFileInfo>
#include <QVTDatabase.h>
#include <QVTRecord.h>
#include <QVTTables.h>
#include <QtDebug>
#include <ZYVException.h>

namespace {

const QString kMainFile = QStringLiteral("MirelProjectTemplate.qvt");
const QString kCostFile = QStringLiteral("CostData.qvt");
const QString kConsultFile = QStringLiteral("ConsultTemplate.qvt");
const QString kZyvViewFile = QStringLiteral("ZyvView.qvt");
const QString kDB = QStringLiteral("DB");
const QString kMirelProject = QStringLiteral("mirel_project");
const QString kDefaultName = QStringLiteral("新建项目");

// Good only while Project::s_pSelf points to the same object; instance() and openLocal() compare
// the two before relying on it.
MirelProject *s_current = nullptr;

// The text is static and not a member, so it outlives a project object that failed to load and was
// deleted. Callers write through the reference.
QString &lastErrorText()
{
    static QString text;
    return text;
}

QString &lastNoticeText()
{
    static QString text;
    return text;
}

Global *global()
{
    return Singleton<Global>::instance();
}

// A null model gives a null table, so lookups before opening or after close() need no check of
// their own.
QVTTable findIn(const QVTModel &model, const QString &name)
{
    return model.isNull() ? QVTTable() : model.findTable(kDB, name);
}

void report(ProgressCallback callback, const wchar_t *step, double fraction)
{
    if (callback)
        callback(step, fraction);
}

// A project name that stays one folder inside its parent.
bool validProjectName(const QString &name)
{
    // The name is appended to the parent folder: "." and ".." would name the parent or the folder
    // above it, and a slash or backslash could lead to another level. A name such as "a.b" passes.
    return !name.trimmed().isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

void reportOpenFailure(const QString &message)
{
    if (ProjectHooks::reportOpenFailure)
        ProjectHooks::reportOpenFailure(message);
}

} // namespace

MirelProject::MirelProject() = default;

MirelProject::~MirelProject()
{
    // The change log is attached to m_mainModel, so it has to let go before the members are
    // destroyed.
    m_changeLog.detach();
    if (s_current == this)
        s_current = nullptr;
}

MirelProject *MirelProject::instance()
{
    // A new, empty project is made when there is none or when Project::s_pSelf no longer matches.
    // The result is never null, but a new object has null models until one of the opening methods
    // adopts some.
    if (!s_current || Project::s_pSelf != s_current) {
        static bool servicesInstalled = false;
        if (!servicesInstalled) {
            installCommonServices();
            servicesInstalled = true;
        }
        // The old object may already be gone, so only the pointer is dropped and nothing is
        // deleted.
        if (s_current && Project::s_pSelf != s_current)
            s_current = nullptr; // destroyed through the base or replaced
        s_current = new MirelProject;
        Project::s_pSelf = s_current;
    }
    return s_current;
}

// The lookups ask instance() at each call and hold no project pointer, so they follow a switch of
// project and need installing only once.
void MirelProject::installCommonServices()
{
    CommonServices::setTableLookup([](const QString &name) { return MirelProject::instance()->table(name); });
    GlobalUtils::setCostTableLookup([](const QString &name) { return MirelProject::instance()->costTable(name); });
    // The shared_ptr<void> hides the type but still runs the ChangeLogSuspender destructor when
    // the last holder lets go.
    CommonServices::setChangeLogSuspend(
        [](bool suspend) -> std::shared_ptr<void> { return std::make_shared<ChangeLogSuspender>(suspend); });
}

QString MirelProject::programFolder()
{
    QString dir = global()->appDir.isEmpty() ? exePath() : global()->appDir;
    // Callers append names such as "Template" directly, so the result must end with a slash.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Called only once all four models have loaded, so a failed load leaves the previous models and
// folder in place.
void MirelProject::adoptModels(const QVTModel &main, const QVTModel &cost, const QVTModel &consult,
                               const QVTModel &zyvView, const QString &folder)
{
    m_mainModel = main;
    m_costModel = cost;
    m_consultModel = consult;
    m_zyvViewModel = zyvView;
    m_folder = folder;
}

QString MirelProject::lastError()
{
    return lastErrorText();
}

QString MirelProject::lastNotice()
{
    return lastNoticeText();
}

QString MirelProject::folder() const
{
    return m_folder.isEmpty() ? global()->projectAppDir : m_folder;
}

// Works in the order folder, template copy, new id, descriptor. The first failure returns an empty
// string with the reason in lastError(); what was created up to then stays on disk.
QString MirelProject::createLocal(const QString &parentFolder, const QString &name)
{
    QString &error = lastErrorText();
    error.clear();
    if (!validProjectName(name)) {
        error = QObject::tr("Invalid project name \"%1\"").arg(name);
        return QString();
    }
    const QString folder = QDir(parentFolder).absoluteFilePath(name);
    if (!QDir().mkpath(folder)) {
        error = QObject::tr("Cannot create the folder \"%1\"").arg(folder);
        return QString();
    }
    if (!GlobalUtils::copyDirectory(programFolder() + QStringLiteral("Template"), folder, true)) {
        error = QObject::tr("Cannot copy the project template into \"%1\"").arg(folder);
        return QString();
    }
    const QString mainPath = folder + QLatin1Char('/') + kMainFile;
    // The same id goes into the mirel_project record and, as decimal text, into the descriptor.
    const quint64 id = GlobalUtils::newId64();
    try {
        QVTModel model = loadTableModel(mainPath);
        QVTTable project = model.findTable(kDB, kMirelProject);
        if (!project.isNull() && project.recordCount() > 0) {
            // A copy under the new id replaces the first record of the template. setID64() follows
            // assign(), so the new id stands whatever assign() copies. The copy goes in at
            // position 0 because openLocal() reads the project id from there.
            const QVTRecord first = project.records(0);
            QVTRecord copy = project.newRecord();
            copy.assign(first);
            copy.setID64(id);
            project.remove(first);
            project.insert(0, copy);
        }
        if (!saveModelFiles({ModelFile{model, mainPath}}, &error))
            return QString();
    } catch (const KRVException &e) {
        error = e.message();
        qDebug() << error;
        return QString();
    }
    K3pDescriptor descriptor;
    descriptor.product = 1;
    descriptor.projectName = name;
    descriptor.projectId = QString::number(id);
    descriptor.userId = global()->userID;
    const QString descriptorPath = folder + QLatin1Char('/') + name + QStringLiteral(".k3p");
    // loadModels() refuses a descriptor it cannot read. Writing it last means that a failure in an
    // earlier step returns before this file is written.
    if (!writeK3pDescriptor(descriptorPath, descriptor)) {
        error = QObject::tr("Cannot write \"%1\"").arg(descriptorPath);
        return QString();
    }
    return QFileInfo(descriptorPath).absoluteFilePath();
}

bool MirelProject::loadModels(const QString &descriptorPath)
{
    const QString dir = QFileInfo(descriptorPath).absolutePath() + QLatin1Char('/');
    // A cut save is finished only in a folder its descriptor shows to be a
    // project: recovery replaces and removes files there.
    K3pDescriptor descriptor;
    if (!descriptorPath.endsWith(QStringLiteral(".k3p"), Qt::CaseInsensitive)
        || !readK3pDescriptor(descriptorPath, descriptor) || !QFileInfo(dir + kMainFile).isFile()) {
        lastErrorText() = QObject::tr("\"%1\" is not a project").arg(descriptorPath);
        return false;
    }
    // Recovery can replace files, so it has to finish before any of them is read.
    if (!recoverModelFiles(dir, &lastErrorText()))
        return false;
    // The models are loaded into local variables first: an exception from, say, the third file
    // then leaves the members as they were.
    QVTModel main, cost, consult, zyv;
    QString notices[4];
    try {
        main = loadTableModel(dir + kMainFile, &notices[0]);
        cost = loadTableModel(dir + kCostFile, &notices[1]);
        consult = loadTableModel(dir + kConsultFile, &notices[2]);
        zyv = loadTableModel(dir + kZyvViewFile, &notices[3]);
    } catch (const KRVException &e) {
        lastErrorText() = e.message();
        qDebug() << e.message();
        return false;
    }
    QStringList told;
    // Notices are passed on only when all four files have loaded, with a blank line between them.
    for (const QString &n : notices)
        if (!n.isEmpty())
            told << n;
    lastNoticeText() = told.join(QStringLiteral("\n\n"));
    adoptModels(main, cost, consult, zyv, dir);
    m_descriptorPath = descriptorPath;
    return true;
}

bool MirelProject::openLocal(const QString &descriptorPath)
{
    lastErrorText().clear();
    lastNoticeText().clear();
    K3pDescriptor descriptor;
    readK3pDescriptor(descriptorPath, descriptor);

    // The new project is loaded completely before the current one is touched, so after a failure
    // the current project is still in place.
    MirelProject *project = new MirelProject;
    if (!project->loadModels(descriptorPath)) {
        delete project;
        return false;
    }
    if (ProjectHooks::loadMaterialLibrary)
        ProjectHooks::loadMaterialLibrary();

    MirelProject *previous = s_current;
    // If the pointers differ, the previous object may already have been deleted through the base
    // class, so it is left alone.
    if (previous && Project::s_pSelf == previous)
        delete previous;
    s_current = project;
    Project::s_pSelf = project;

    Global *g = global();
    // The value 1 stands when the mirel_project table is missing or empty.
    g->projectId = 1;
    const QVTTable info = project->m_mainModel.findTable(kDB, kMirelProject);
    if (!info.isNull() && info.recordCount() > 0)
        g->projectId = info.records(0).id64();
    // The project name comes from the file name: "Plant.k3p" gives "Plant".
    QString name = QFileInfo(descriptorPath).fileName();
    if (name.endsWith(QStringLiteral(".k3p"), Qt::CaseInsensitive))
        name.chop(4);
    g->projectName = name;
    g->projectAppDir = project->m_folder;
    g->projectDir = project->m_folder;
    // This comes last, when the models, the current project pointers and the global folder are all
    // set for the code it starts.
    project->becomeOpen();
    return true;
}

// The models must have been adopted before: the main model goes to the change log, and the
// consultation model goes to the hook or, without one, to the data server.
void MirelProject::becomeOpen()
{
    MirelEdoManager::instance();
    BehaviorLog::instance()->markProjectStart();
    m_changeLog.attach(m_mainModel);
    if (ProjectHooks::setConsultModel)
        ProjectHooks::setConsultModel(m_consultModel);
    else
        ConsultForMirelDataServer::instance()->setModel(m_consultModel);
}

bool MirelProject::save()
{
    QString &error = lastErrorText();
    error.clear();
    const QString dir = folder();
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        error = QObject::tr("Cannot create the project folder \"%1\"").arg(dir);
        return false;
    }
    QVector<ModelFile> files;
    // Null models are left out of the list, so their files on disk stay as they are.
    if (!m_mainModel.isNull())
        files.append({m_mainModel, dir + kMainFile});
    if (!m_costModel.isNull())
        files.append({m_costModel, dir + kCostFile});
    // The consultation model is saved by the sync engine's consult data
    // server when one is installed, else in the same all-or-nothing save.
    const bool consultApart = bool(ProjectHooks::saveConsultModel);
    const QVTModel consult = ConsultForMirelDataServer::instance()->model();
    // Without the hook, the consultation file is written only while the data server still holds
    // the model of this project. If another model has been set there, the file is left out.
    if (!consultApart && !m_consultModel.isNull() && consult == m_consultModel)
        files.append({m_consultModel, dir + kConsultFile});
    if (!m_zyvViewModel.isNull())
        files.append({m_zyvViewModel, dir + kZyvViewFile});
    if (!saveModelFiles(files, &error)) {
        qDebug() << "Saving the project failed:" << error;
        return false;
    }
    // The other files are already written at this point, so false from here does not mean that
    // nothing was saved.
    if (consultApart && !ProjectHooks::saveConsultModel(&error)) {
        qDebug() << "Saving the consultation model failed:" << error;
        return false;
    }
    return true;
}

bool MirelProject::isModified() const
{
    for (const QVTModel &model : {m_mainModel, m_costModel, m_consultModel}) {
        if (!model.isNull() && model.hasCommand())
            return true;
    }
    // Without the hook, animations count as unmodified.
    return ProjectHooks::animationModified && ProjectHooks::animationModified();
}

bool MirelProject::close()
{
    // The log entry is made first, while the node_model_file records can still be counted. The
    // main model is null after closing, so a second call adds no entry.
    if (!m_mainModel.isNull()) {
        const Global *g = global();
        const int files = findIn(m_mainModel, QStringLiteral("node_model_file")).recordCount();
        BehaviorLog::instance()->logProjectClose(g->projectAppDir, QString::number(files),
                                                 QString::number(GlobalUtils::folderSize(g->projectAppDir)));
    }
    if (ProjectHooks::releaseAxisGrids)
        ProjectHooks::releaseAxisGrids();
    // The log is detached while the model it is attached to is still held.
    m_changeLog.detach();
    // The server is emptied only if it holds the model of this project; one set by someone else
    // stays.
    if (ConsultForMirelDataServer::instance()->model() == m_consultModel)
        ConsultForMirelDataServer::instance()->setModel(QVTModel());
    m_mainModel = QVTModel();
    m_costModel = QVTModel();
    m_consultModel = QVTModel();
    m_zyvViewModel = QVTModel();
    // The manager goes before EdoPropertyAndQuantity is destroyed, because its destructor may
    // still withdraw the database source there.
    MirelEdoManager::release();
    EdoPropertyAndQuantity::destroy();
    ProductionPlanDeriver::destory();
    return Project::close();
}

// Searches the main model, then ZyvView, then the base project, so a name found in several of them
// gives the table of the main model. Cost and consultation tables are not searched here; they have
// lookups of their own.
QVTTable MirelProject::table(const QString &name)
{
    QVTTable t = findIn(m_mainModel, name);
    if (t.isNull())
        t = findIn(m_zyvViewModel, name);
    if (!t.isNull())
        return t;
    try {
        return Project::getQVTTable(name);
    } catch (const ZYVException &) {
        return QVTTable(); // no base project data
    }
}

QVTTable MirelProject::costTable(const QString &name) const
{
    return findIn(m_costModel, name);
}

QVTTable MirelProject::consultTable(const QString &name) const
{
    return findIn(m_consultModel, name);
}

QVTTable MirelProject::zyvViewTable(const QString &name) const
{
    return findIn(m_zyvViewModel, name);
}

QString MirelProject::projectIdText() const
{
    return QString::number(global()->projectId);
}

// Sets *copied only when it copies and never resets it, so the caller has to start it at false. A
// project file that exists is loaded as it is and not replaced by the template.
QVTModel MirelProject::openOrCopyModel(const QString &fileName, bool *copied)
{
    const QString path = global()->projectAppDir + fileName;
    if (!QFileInfo::exists(path)) {
        copyFile(programFolder() + QStringLiteral("Template/") + fileName, path, false);
        if (copied)
            *copied = true;
    }
    return loadTableModel(path);
}

bool MirelProject::prepareProjectFiles(bool *mainCopied)
{
    const QString dir = global()->projectAppDir;
    // Recovery runs before openOrCopyModel() tests which files exist, so the template fills in
    // only what recovery has left missing.
    if (dir.isEmpty() || !QDir().mkpath(dir) || !recoverModelFiles(dir, &lastErrorText()))
        return false;
    *mainCopied = false;
    QVTModel main, cost, consult, zyv;
    try {
        main = openOrCopyModel(kMainFile, mainCopied);
        // The animation folder is copied at every opening, not only for a new project.
        const QString animations = programFolder() + QStringLiteral("Template/Animation");
        if (QFileInfo(animations).isDir())
            GlobalUtils::copyDirectory(animations, dir + QStringLiteral("max3d_file/"), true);
        cost = openOrCopyModel(kCostFile, nullptr);
        consult = openOrCopyModel(kConsultFile, nullptr);
        zyv = openOrCopyModel(kZyvViewFile, nullptr);
    } catch (const KRVException &e) {
        lastErrorText() = e.message();
        qDebug() << e.message();
        return false;
    }
    adoptModels(main, cost, consult, zyv, dir);
    becomeOpen();
    // Only a main file fresh from the template is initialised. That happens after adoption, with
    // the change log attached, and save() then writes the result to disk.
    if (*mainCopied) {
        ProjectUpgrade::instance()->initNewProject();
        save();
    }
    return true;
}

// Runs in a fixed order: base project data for type 0, the four models, the material library,
// cloud data for a fresh copy, then the upgrade. Each failing step is reported through the hook
// and ends the opening.
bool MirelProject::open(ProgressCallback callback)
{
    if (m_projectType == 0) {
        // The base project can fail by returning false or by throwing. Both put a text here, which
        // is never empty because of its fixed prefix, so empty means success.
        QString failure;
        try {
            if (!Project::open(callback))
                failure = QStringLiteral("打开基础模块数据失败,") + GetErrorMsg();
        } catch (const ZYVException &e) {
            failure = QStringLiteral("打开基础模块数据失败,") + e.message();
        }
        if (!failure.isEmpty()) {
            lastErrorText() = failure;
            reportOpenFailure(failure);
            return false;
        }
    }
    bool mainCopied = false;
    if (!prepareProjectFiles(&mainCopied)) {
        reportOpenFailure(QStringLiteral("创建项目失败，请检查项目路径是否被占用!"));
        return false;
    }
    if (ProjectHooks::loadMaterialLibrary)
        ProjectHooks::loadMaterialLibrary();
    // Only a project whose main file was just copied from the template fetches cloud data here;
    // others are updated through updateProject().
    if (mainCopied && !updateFromCloud(callback)) {
        reportOpenFailure(lastErrorText());
        return false;
    }
    ProjectUpgrade *upgrade = ProjectUpgrade::instance();
    // An exception leaves this false, so both kinds of failure take the same path below.
    bool upgraded = false;
    try {
        upgraded = upgrade->upgrade();
        lastErrorText() = upgrade->errorText();
    } catch (const KRVException &e) {
        lastErrorText() = e.message();
    }
    if (!upgraded) {
        reportOpenFailure(lastErrorText());
        return false;
    }
    const QVTTable info = findIn(m_mainModel, kMirelProject);
    // The version is set only after a successful upgrade. Nothing here writes it to disk; that is
    // left to the next save().
    if (!upgrade->templateVersion().isEmpty() && !info.isNull() && info.recordCount() > 0)
        info.records(0).setAsString(QStringLiteral("version"), upgrade->templateVersion());
    QVector<QString> names;
    if (m_mainModel.databaseCount() > 0) {
        const QVTTables tables = m_mainModel.databases(0).tables();
        for (int i = 0; i < tables.count(); ++i)
            names.append(tables.items(i).name());
    }
    GlobalUtils::sortTablesByOrderField(names);
    return true;
}

bool MirelProject::updateProject(ProgressCallback callback)
{
    report(callback, L"正在更新基础数据...", 0.1);
    // Type 1 skips the base data and goes straight to the cloud step. For other types, a failed
    // base update stops before that step.
    if (m_projectType != 1) {
        bool baseUpdated = false;
        QString platformError;
        try {
            baseUpdated = Project::updateProject(callback);
            platformError = GetErrorMsg();
        } catch (const ZYVException &e) {
            platformError = e.message();
        }
        if (!baseUpdated) {
            lastErrorText() = QStringLiteral("基础模块数据更新失败,") + platformError;
            if (ProjectHooks::reportUpdateFailure)
                ProjectHooks::reportUpdateFailure(lastErrorText());
            return false;
        }
    }
    return updateFromCloud(callback);
}

bool MirelProject::updateFromCloud(ProgressCallback callback)
{
    report(callback, L"保存技术数据...", 0.6);
    save();
    report(callback, L"更新技术数据...", 0.8);
    // The update's own result is not what counts: the sync engine's last error is.
    const QString error = ProjectHooks::updateFromCloud ? ProjectHooks::updateFromCloud(isEnterpriseMode()) : QString();
    getChangedDelta().clear();
    report(callback, L"保存技术数据...", 0.9);
    save();
    report(callback, L"更新结束...", 1.0);
    // Set last, because save() clears this same text. The local variable carries the message of
    // the sync engine past the second save; without a hook it is empty and the result is true.
    lastErrorText() = error;
    return error.isEmpty();
}

QString workSpaceFolder()
{
    // The folder lies beside the program folder: "/opt/app/bin/" gives "/opt/app/WorkSpace". It is
    // created if it is missing.
    QDir dir(MirelProject::programFolder());
    dir.cdUp();
    const QString path = dir.absoluteFilePath(QStringLiteral("WorkSpace"));
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

QString newDefaultProjectName()
{
    const QStringList names = QDir(workSpaceFolder())
                                  .entryList({kDefaultName + QLatin1Char('*')},
                                             QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    // The name without a number is used only while no folder starts with it.
    if (names.isEmpty())
        return kDefaultName;
    quint64 counter = 1;
    for (const QString &name : names) {
        bool ok = false;
        const quint64 number = name.mid(kDefaultName.size()).toULongLong(&ok, 10);
        // The counter ends one above the highest number found, so gaps are not filled: folders
        // with no suffix, 1 and 3 give 4. A suffix that is not a number counts as 0, so the plain
        // name alone gives 1.
        if ((ok ? number : 0) >= counter)
            counter = (ok ? number : 0) + 1;
    }
    return kDefaultName + QString::number(counter);
}
