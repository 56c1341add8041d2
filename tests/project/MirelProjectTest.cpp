/*
 * Tests the life of a project: creating its folder from a template, opening, editing, saving and
 * closing. A project is one descriptor plus four model files, and opening fills the shared Global
 * object with its ID, name and folders. Save and open are checked to work as a whole: a failure in
 * one model must leave the files on disk, or the project already open, as they were. Further tests
 * cover table lookup, change log suspension, default names, hooks and the notice about bad number
 * texts.
 */
#include "ProjectFixture.h"

#include <AxisManager.h>
#include <ChangeLogSuspender.h>
#include <ConsultForMirelDataServer.h>
#include <K3pDescriptor.h>
#include <MirelProject.h>
#include <ProjectHooks.h>

#include <CommonServices.h>
#include <CostTableLookup.h>
#include <Global.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVT.h>

namespace {

// The four model files of a project folder. Tests go through this list to check that all of them
// exist or that none has changed.
const char *const kModelFiles[] = {"MirelProjectTemplate.qvt", "CostData.qvt", "ConsultTemplate.qvt", "ZyvView.qvt"};

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MirelProjectTest : public ProjectFixture
{
};

TEST_F(MirelProjectTest, CreateLocalMakesFolderWithDescriptorAndNewId)
{
    const QString descriptor = MirelProject::createLocal(workSpace(), QStringLiteral("工程A"));
    ASSERT_FALSE(descriptor.isEmpty());
    EXPECT_EQ(QFileInfo(descriptor).fileName(), QStringLiteral("工程A.k3p"));
    for (const char *file : kModelFiles)
        EXPECT_TRUE(QFileInfo::exists(workSpace() + QStringLiteral("/工程A/") + QLatin1String(file))) << file;

    K3pDescriptor d;
    ASSERT_TRUE(readK3pDescriptor(descriptor, d));
    EXPECT_EQ(d.product, 1);
    EXPECT_EQ(d.projectName, QStringLiteral("工程A"));
    EXPECT_EQ(d.userId, QStringLiteral("user-1"));
    ASSERT_FALSE(d.projectId.isEmpty());
    // A new project needs an ID of its own; 1 is what opening falls back to when the project table
    // is empty.
    EXPECT_NE(d.projectId, QStringLiteral("1"));

    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    const Global *g = Singleton<Global>::instance();
    // The ID is a number in Global and text in the descriptor and the project; the forms must
    // agree.
    EXPECT_EQ(QString::number(g->projectId), d.projectId);
    EXPECT_EQ(project()->projectIdText(), d.projectId);
    EXPECT_EQ(g->projectName, QStringLiteral("工程A"));
    // The folder ends with a slash, so file names can be appended directly.
    EXPECT_EQ(g->projectAppDir, QFileInfo(descriptor).absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(g->projectDir, g->projectAppDir);
    EXPECT_EQ(project()->filePath(), descriptor);
    EXPECT_EQ(project()->table(QStringLiteral("mirel_project")).records(0).asString(QStringLiteral("version")),
              QStringLiteral("1064"));
    // The project record the regional data dialog reads.
    const QVTFieldSchemas fields = project()->table(QStringLiteral("project")).tableSchema().fieldSchemas();
    // indexOf gives -1 for a field that is not there, so the check is for presence, not position.
    for (const char *name : {"city", "location", "contract_start_date", "investor_company", "supervision_company",
                             "construction_company", "design_company", "area"})
        EXPECT_GE(fields.indexOf(QLatin1String(name)), 0) << name;
    // Opening alone must not count as an edit.
    EXPECT_FALSE(project()->isModified());
}

TEST_F(MirelProjectTest, CreateLocalRefusesNamesLeavingTheWorkSpace)
{
    // An empty name, the parent folder, and names with either kind of slash would not give a
    // folder directly inside the work space. Refusal is an empty path, with the reason in
    // lastError.
    for (const QString &name : {QStringLiteral(""), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("..\\x")}) {
        EXPECT_TRUE(MirelProject::createLocal(workSpace(), name).isEmpty()) << name.toStdString();
        EXPECT_FALSE(MirelProject::lastError().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/a")));
}

TEST_F(MirelProjectTest, CreateLocalWithoutTemplateFails)
{
    // With the template gone there is nothing to copy the model files from, so no descriptor path
    // may be returned.
    QDir(programFolder() + QStringLiteral("Template")).removeRecursively();
    EXPECT_TRUE(MirelProject::createLocal(workSpace(), QStringLiteral("p")).isEmpty());
}

TEST_F(MirelProjectTest, EditSaveReopenKeepsValuesAndOrder)
{
    const QString descriptor = createAndOpen();
    MirelProject *p = project();
    QVTTable quillon = p->table(QStringLiteral("quillon"));
    const QVTRecord a = appendRow(quillon, {{"name", "A"}, {"order_no", 3}, {"animation", "x\ny"}});
    const QVTRecord b = appendRow(quillon, {{"name", "B"}, {"order_no", 1}});
    QVTRecord c = quillon.newRecord();
    c.setAsString(QStringLiteral("name"), QStringLiteral("C"));
    // 2^64 - 59 would round to 2^64 if it passed through a double anywhere between table and file.
    c.setAsUInt64(QStringLiteral("node_model_history_id"), Q_UINT64_C(18446744073709551557));
    // C is made last but inserted in front, so the rows must come back as C, A, B. The order_no
    // values, 3 for A and 1 for B, play no part in this.
    quillon.insert(0, c);
    appendRow(p->costTable(QStringLiteral("xbq_bqitem_edo_relation")), {{"edo_id", 77}, {"bq_amount", 12.5}});
    // 1e9 + 0.25 is exact in a double, while single precision would lose the quarter.
    appendRow(p->consultTable(QStringLiteral("capital_summary")), {{"remark", "月"}, {"current_plan_amount", 1e9 + 0.25}});
    appendRow(p->zyvViewTable(QStringLiteral("quality_safety")), {{"name", "q"}, {"type", 2}});
    EXPECT_TRUE(p->isModified());
    ASSERT_TRUE(p->save()) << MirelProject::lastError().toStdString();
    EXPECT_FALSE(p->isModified());

    p->close();
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    // The project pointer and the table handle are fetched again, because both were taken before
    // the close.
    p = project();
    quillon = p->table(QStringLiteral("quillon"));
    ASSERT_EQ(quillon.recordCount(), 3);
    EXPECT_EQ(quillon.records(0).asString(QStringLiteral("name")), QStringLiteral("C"));
    EXPECT_EQ(quillon.records(0).asUInt64(QStringLiteral("node_model_history_id")), Q_UINT64_C(18446744073709551557));
    EXPECT_EQ(quillon.records(1).id64(), a.id64());
    EXPECT_EQ(quillon.records(1).asString(QStringLiteral("animation")), QStringLiteral("x\ny"));
    EXPECT_EQ(quillon.records(1).asInteger(QStringLiteral("order_no")), 3);
    EXPECT_EQ(quillon.records(2).id64(), b.id64());
    // A field that was never set must come back as null, which differs from a stored 0.
    EXPECT_TRUE(quillon.records(2).dataIsNull(QStringLiteral("node_model_history_id")));
    EXPECT_DOUBLE_EQ(p->costTable(QStringLiteral("xbq_bqitem_edo_relation")).records(0).asFloat(QStringLiteral("bq_amount")), 12.5);
    const QVTRecord summary = p->consultTable(QStringLiteral("capital_summary")).records(0);
    EXPECT_EQ(summary.asString(QStringLiteral("remark")), QStringLiteral("月"));
    EXPECT_DOUBLE_EQ(summary.asFloat(QStringLiteral("current_plan_amount")), 1e9 + 0.25);
    EXPECT_EQ(p->zyvViewTable(QStringLiteral("quality_safety")).records(0).asInteger(QStringLiteral("type")), 2);
    // The inserts were logged in the main model only.
    EXPECT_EQ(p->table(QStringLiteral("change_log")).recordCount(), 3);
}

TEST_F(MirelProjectTest, FailedSaveKeepsPreviousFilesAndReportsFailure)
{
    const QString descriptor = createAndOpen();
    const QString folder = QFileInfo(descriptor).absolutePath() + QLatin1Char('/');
    appendRow(project()->table(QStringLiteral("quillon")), {{"name", "saved"}});
    ASSERT_TRUE(project()->save());
    // The bytes after one good save are the state the failed save must leave behind.
    QMap<QString, QByteArray> before;
    for (const char *file : kModelFiles)
        before[QLatin1String(file)] = readFile(folder + QLatin1String(file));

    // Two models are changed, so there is new content that could wrongly reach the folder before
    // the last model fails.
    appendRow(project()->table(QStringLiteral("quillon")), {{"name", "lost"}});
    appendRow(project()->costTable(QStringLiteral("xbq_file")), {{"name", "lost"}});
    // The new file of the last model cannot be written.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("ZyvView.qvt.saving/x")));
    // The folder lying at ZyvView.qvt.saving blocks that one file. Whatever was written for the
    // other models must not have replaced their current files.
    EXPECT_FALSE(project()->save());
    EXPECT_FALSE(MirelProject::lastError().isEmpty());
    // The edits are still unsaved, so the project must go on reporting them; otherwise the retry
    // below could be skipped by a caller.
    EXPECT_TRUE(project()->isModified());
    for (const char *file : kModelFiles)
        EXPECT_EQ(readFile(folder + QLatin1String(file)), before[QLatin1String(file)]) << file;
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("MirelProjectTemplate.qvt.saving")));

    // Once the obstacle is gone the same save works without redoing the edits, and the reopened
    // table holds both rows, "saved" and "lost".
    QDir(folder + QStringLiteral("ZyvView.qvt.saving")).removeRecursively();
    EXPECT_TRUE(project()->save());
    project()->close();
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    EXPECT_EQ(project()->table(QStringLiteral("quillon")).recordCount(), 2);
}

TEST_F(MirelProjectTest, SaveRefusesAFolderInPlaceOfAModelFile)
{
    const QString descriptor = createAndOpen();
    const QString folder = QFileInfo(descriptor).absolutePath() + QLatin1Char('/');
    const QByteArray main = readFile(folder + QStringLiteral("MirelProjectTemplate.qvt"));
    QFile::remove(folder + QStringLiteral("CostData.qvt"));
    // A folder now has the name of the cost model file, so that file cannot be replaced. The main
    // model must then stay old too, or the project would mix models from different saves.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("CostData.qvt")));
    appendRow(project()->table(QStringLiteral("quillon")), {{"name", "x"}});
    EXPECT_FALSE(project()->save());
    EXPECT_EQ(readFile(folder + QStringLiteral("MirelProjectTemplate.qvt")), main);
}

TEST_F(MirelProjectTest, FailedOpenLeavesCurrentProjectUntouched)
{
    const QString good = createAndOpen(QStringLiteral("good"));
    MirelProject *current = project();
    const quint64 id = Singleton<Global>::instance()->projectId;
    // The second project is only created, not opened, so the first one stays current.
    const QString bad = MirelProject::createLocal(workSpace(), QStringLiteral("bad"));
    ASSERT_FALSE(bad.isEmpty());

    // Two models are damaged in turn, so that the open fails at different files. Each pass puts
    // the good bytes back at its end, leaving a single damaged file in the next pass.
    for (const char *file : {"CostData.qvt", "ZyvView.qvt"}) {
        const QString path = QFileInfo(bad).absolutePath() + QLatin1Char('/') + QLatin1String(file);
        const QByteArray saved = readFile(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a model");
        f.close();
        EXPECT_FALSE(MirelProject::openLocal(bad)) << file;
        EXPECT_FALSE(MirelProject::lastError().isEmpty());
        // The same object, path, ID and name must remain, so nothing may be handed over to the
        // shared state before all models have loaded.
        EXPECT_EQ(project(), current);
        EXPECT_TRUE(project()->isLoaded());
        EXPECT_EQ(project()->filePath(), good);
        EXPECT_EQ(Singleton<Global>::instance()->projectId, id);
        EXPECT_EQ(Singleton<Global>::instance()->projectName, QStringLiteral("good"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved);
        f.close();
    }
    // A missing model file makes a local open fail as well; it is not filled in from the template.
    QFile::remove(QFileInfo(bad).absolutePath() + QStringLiteral("/ConsultTemplate.qvt"));
    EXPECT_FALSE(MirelProject::openLocal(bad));
    EXPECT_EQ(project(), current);
}

TEST_F(MirelProjectTest, ProjectNameKeepsInnerDotsAndEmptyProjectTableGivesIdOne)
{
    const QString descriptor = MirelProject::createLocal(workSpace(), QStringLiteral("a.b"));
    ASSERT_FALSE(descriptor.isEmpty());
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    // Only the last extension is cut from "a.b.k3p"; cutting at the first dot would give "a".
    EXPECT_EQ(Singleton<Global>::instance()->projectName, QStringLiteral("a.b"));

    // All rows of the project table are removed and the empty table is saved, so the next open
    // finds no ID there and uses 1.
    project()->mainModel().batchRemoveRecord(project()->table(QStringLiteral("mirel_project")).createRecordList());
    ASSERT_TRUE(project()->save());
    project()->close();
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    EXPECT_EQ(Singleton<Global>::instance()->projectId, 1u);
}

TEST_F(MirelProjectTest, TableLookupOrderAndCommonServices)
{
    createAndOpen();
    MirelProject *p = project();
    // A lookup without a model name also reaches tables of the ZyvView model and gives the same
    // table as the direct lookup. The lookups bound to one model do not look elsewhere: the cost
    // model gives a null table for quillon.
    EXPECT_EQ(p->table(QStringLiteral("quality_safety")), p->zyvViewTable(QStringLiteral("quality_safety")));
    EXPECT_EQ(p->table(QStringLiteral("quillon")), p->mainModel().findTable(QStringLiteral("DB"), QStringLiteral("quillon")));
    EXPECT_TRUE(p->table(QStringLiteral("no_such_table")).isNull());
    EXPECT_TRUE(p->costTable(QStringLiteral("quillon")).isNull());
    EXPECT_FALSE(p->consultTable(QStringLiteral("bqitem")).isNull());

    EXPECT_EQ(CommonServices::table(QStringLiteral("quillon")), p->table(QStringLiteral("quillon")));
    EXPECT_EQ(GlobalUtils::costTable(QStringLiteral("xbq_file")), p->costTable(QStringLiteral("xbq_file")));
    {
        // The guard holds the change log off until the end of its scope; no call is needed to turn
        // it on again.
        const auto guard = CommonServices::suspendChangeLog(true);
        EXPECT_TRUE(p->changeLogSuspended());
    }
    EXPECT_FALSE(p->changeLogSuspended());
    // The consult server works on the project's own consult model, so edits through either are
    // seen by both.
    EXPECT_EQ(ConsultForMirelDataServer::instance()->model(), p->consultModel());
}

TEST_F(MirelProjectTest, IsModifiedCountsMainCostConsultAndAnimation)
{
    createAndOpen();
    MirelProject *p = project();
    EXPECT_FALSE(p->isModified());
    // A change in the ZyvView model alone does not make the project modified, though a save writes
    // that model too. Code that asks isModified before saving will not hear of such a change.
    appendRow(p->zyvViewTable(QStringLiteral("model_point")), {{"name", "m"}});
    EXPECT_FALSE(p->isModified());
    appendRow(p->consultTable(QStringLiteral("bqitem")), {{"code", "1"}});
    EXPECT_TRUE(p->isModified());
    ASSERT_TRUE(p->save());
    EXPECT_FALSE(p->isModified());
    // Unsaved animation work is known only through this hook. It counts as a change even right
    // after a save, when the models report none. The hook is global, so it is cleared again for
    // the tests that follow.
    ProjectHooks::animationModified = [] { return true; };
    EXPECT_TRUE(p->isModified());
    ProjectHooks::animationModified = nullptr;
}

TEST_F(MirelProjectTest, CloseEmptiesTheProject)
{
    createAndOpen();
    int released = 0;
    const auto release = ProjectHooks::releaseAxisGrids;
    ProjectHooks::releaseAxisGrids = [&] { ++released; };
    EXPECT_TRUE(project()->close());
    ProjectHooks::releaseAxisGrids = release;
    EXPECT_EQ(released, 1);
    // The project object can still be asked after closing: it answers with null models and tables,
    // and the consult server has let go of its model too.
    EXPECT_FALSE(project()->isLoaded());
    EXPECT_TRUE(project()->costModel().isNull());
    EXPECT_TRUE(ConsultForMirelDataServer::instance()->model().isNull());
    EXPECT_TRUE(project()->table(QStringLiteral("quillon")).isNull());
}

TEST_F(MirelProjectTest, CloseReleasesTheAxisGrids)
{
    createAndOpen();
    ZYVAxisNet::AxisManager *manager = ZYVAxisNet::AxisManager::Instence();
    ASSERT_NE(manager, nullptr);
    manager->LoadAxisEdoInfo();
    EXPECT_TRUE(project()->close());
    // The static pointer is read directly, so the check itself makes no call that could touch the
    // manager.
    EXPECT_EQ(ZYVAxisNet::AxisManager::s_pIns, nullptr);
}

TEST_F(MirelProjectTest, DefaultProjectNames)
{
    struct Case
    {
        QStringList folders;
        QString expected;
    };
    const QString base = QStringLiteral("新建项目");
    // The plain name is used while no folder starts with it. After that the highest number plus
    // one is taken: 3 gives 4 without filling gaps, and 2 and 10 give 11, so numbers are compared
    // as numbers and not as text. A folder with "abc" after the name counts as taken but has no
    // number, which gives 1.
    const QList<Case> cases{{{}, base},
                            {{base}, base + "1"},
                            {{base, base + "3"}, base + "4"},
                            {{base + "abc"}, base + "1"},
                            {{base + "2", base + "10", QStringLiteral("other")}, base + "11"}};
    for (const Case &c : cases) {
        // Each case starts from an empty work space, so folders of the case before cannot raise
        // the number.
        QDir(workSpace()).removeRecursively();
        QDir().mkpath(workSpace());
        for (const QString &f : c.folders)
            QDir().mkpath(workSpace() + QLatin1Char('/') + f);
        EXPECT_EQ(newDefaultProjectName(), c.expected) << c.folders.join(',').toStdString();
    }
    EXPECT_EQ(workSpaceFolder(), workSpace());
}

TEST_F(MirelProjectTest, SuspenderRestoresWhatItFound)
{
    createAndOpen();
    MirelProject *p = project();
    {
        ChangeLogSuspender outer(true);
        EXPECT_TRUE(p->changeLogSuspended());
        {
            // The inner object turns logging on inside a suspended stretch. When it ends, the
            // suspension it found must return, rather than a fixed "not suspended".
            ChangeLogSuspender inner(false);
            EXPECT_FALSE(p->changeLogSuspended());
            appendRow(p->table(QStringLiteral("quillon")), {{"name", "logged"}});
        }
        EXPECT_TRUE(p->changeLogSuspended());
        appendRow(p->table(QStringLiteral("quillon")), {{"name", "not logged"}});
    }
    EXPECT_FALSE(p->changeLogSuspended());
    // Of the two rows added, only the one inside the inner scope was logged.
    EXPECT_EQ(p->table(QStringLiteral("change_log")).recordCount(), 1);
}

TEST_F(MirelProjectTest, CloudOpenPreparesFilesFromTheTemplate)
{
    Global *g = Singleton<Global>::instance();
    const QString folder = m_dir.path() + QStringLiteral("/cloud/");
    // This way of opening takes the folder and the ID from Global, so both must be set before open
    // is called. The folder has no model files yet; they come from the template.
    g->projectAppDir = folder;
    g->projectId = 777;
    // Models in the template's Animation folder must arrive in the project's max3d_file folder
    // under the same subfolder and name.
    QDir().mkpath(programFolder() + QStringLiteral("Template/Animation/1"));
    QFile model(programFolder() + QStringLiteral("Template/Animation/1/1.3ds"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write("3ds");
    model.close();

    MirelProject *p = project();
    p->setProjectType(1); // enterprise: no platform base data
    ASSERT_TRUE(p->open(nullptr)) << MirelProject::lastError().toStdString();
    for (const char *file : kModelFiles)
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1String(file))) << file;
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("max3d_file/1/1.3ds")));
    // The template's records get the new project's ID, and both tables must carry the same one.
    EXPECT_EQ(p->table(QStringLiteral("mirel_project")).records(0).id64(), 777u);
    EXPECT_EQ(p->table(QStringLiteral("chongqing_project")).records(0).id64(), 777u);
    EXPECT_FALSE(p->isModified()); // saved after the new ids
    // Logging must be attached once open returns, so that later edits are recorded.
    EXPECT_TRUE(p->changeLog().isAttached());
    p->setProjectType(0);
}

// The project shows no box of its own: a failed open is told to the hook
// the program installs, and goes unheard without one.
TEST_F(MirelProjectTest, FailedOpenIsToldThroughTheHook)
{
    Global *g = Singleton<Global>::instance();
    const QString folder = g->projectAppDir;
    g->projectAppDir.clear(); // no folder to prepare the files in
    MirelProject *p = project();
    p->setProjectType(1);
    // The first failure happens with no hook set and must pass quietly, since calling an empty
    // function object would throw.
    EXPECT_FALSE(p->open(nullptr));
    QStringList told;
    // The hook writes to a local list by reference, so it must be cleared before the test returns.
    ProjectHooks::reportOpenFailure = [&](const QString &message) { told << message; };
    EXPECT_FALSE(p->open(nullptr));
    ProjectHooks::reportOpenFailure = nullptr;
    // Comparing the whole list checks the text and also that the failure is told just once.
    EXPECT_EQ(told, QStringList{QStringLiteral("创建项目失败，请检查项目路径是否被占用!")});
    p->setProjectType(0);
    g->projectAppDir = folder;
}

// The integration tables the record panels read come with the new project,
// state fields with the captions their grids show.
TEST_F(MirelProjectTest, IntegrationTablesOfTheRecordPanels)
{
    createAndOpen();
    MirelProject *p = project();
    // Null captions mean that only the field's presence is checked. Otherwise the captions list
    // each stored value with its text, as value=text joined by bars, and must match exactly.
    const struct {
        const char *table, *field, *captions;
    } cases[] = {
        {"virtual_disclosure_integration", "status", "0=待交底|1=交底完成|2=执行完成"},
        {"virtual_zyv_integrate", "sign_status", "1=待签字|2=已签字|3=已执行"},
        {"quality_safety", "update_time", nullptr},
        {"disclosure_category", "name", nullptr},
        {"blueprint_category", "name", nullptr},
        {"blueprint_major", "name", nullptr},
        {"t_yeskar_user", "name", nullptr},
        {"virtual_zyv_integration_mark", "description", nullptr},
    };
    for (const auto &c : cases) {
        // Table and field names are plain ASCII, but the captions hold Chinese text and must be
        // decoded as UTF-8.
        const QVTTable t = p->zyvViewTable(QString::fromLatin1(c.table));
        ASSERT_FALSE(t.isNull()) << c.table;
        const QVTFieldSchema f = t.tableSchema().fieldSchemas().find(QString::fromLatin1(c.field));
        ASSERT_FALSE(f.isNull()) << c.table << "." << c.field;
        if (c.captions) {
            EXPECT_EQ(f.enumNames(), QString::fromUtf8(c.captions)) << c.table;
        }
    }
}

// A model file whose number field holds texts that are no number: the
// project opens with those cells read as 0, and the open names the file,
// table, field, row and text of the first few and counts them all.
TEST_F(MirelProjectTest, OpenTellsOfTextsInNumberFields)
{
    const QString descriptor = MirelProject::createLocal(workSpace(), QStringLiteral("文字"));
    ASSERT_FALSE(descriptor.isEmpty());
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    // An open without bad texts must leave the notice empty, so a caller can test for that.
    EXPECT_TRUE(MirelProject::lastNotice().isEmpty());

    const QString path = QFileInfo(descriptor).absolutePath() + QStringLiteral("/ZyvView.qvt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Six of the eight texts count as bad: "abc", "4 m", "五", "1e400", "x" and "y". The 3 with
    // spaces around it is read as 3, and the empty text is not counted.
    f.write(R"({"qvt": 1, "mode": 2, "databases": [{"name": "DB", "tables": [{"name": "zyv_scale",
        "fields": [{"name": "id", "kind": 0, "dataType": 15}, {"name": "scale", "kind": 2, "dataType": 2}],
        "rows": [[7, "abc"], [8, " 3 "], [9, "4 m"], [10, "五"], [11, "1e400"], [12, "x"], [13, "y"], [14, ""]]}]}]})");
    f.close();
    // Bad cells do not make the open fail; the row count stays 8 and the finding is passed on
    // through lastNotice.
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    const QVTTable t = project()->zyvViewTable(QStringLiteral("zyv_scale"));
    ASSERT_TRUE(t);
    ASSERT_EQ(t.recordCount(), 8);
    EXPECT_EQ(t.records(0).asInteger(QStringLiteral("scale")), 0);
    EXPECT_EQ(t.records(1).asInteger(QStringLiteral("scale")), 3);
    const QString notice = MirelProject::lastNotice();
    EXPECT_TRUE(notice.contains(QStringLiteral("ZyvView.qvt"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("有 6 个数字字段的值不是数字"))) << notice.toStdString();
    // Rows are counted from 1 in the notice, so the first row is ID 7 and the fourth is ID 10.
    EXPECT_TRUE(notice.contains(QStringLiteral("表“zyv_scale”字段“scale”第 1 行（ID 7）：“abc”"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("第 4 行（ID 10）：“五”"))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("ID 8"))) << notice.toStdString();
    // Five of the six bad texts are named one by one, which leaves one for the closing count.
    EXPECT_TRUE(notice.contains(QStringLiteral("另有 1 处"))) << notice.toStdString();
}
