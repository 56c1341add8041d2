/*
 * Ages a new project, upgrades it and compares the result with the template models. Most tests
 * edit the stored model files back to an older shape first, then open the project, run the upgrade
 * and look at tables, fields, records and change log rows. Replies to the id-mapping request come
 * from a fetch function that a test sets. The project, the upgrade object, the fetch function and
 * the Global settings are shared by the whole process, so what a test changes there has to be
 * reset before the next one.
 */
#include "ProjectFixture.h"

#include <ChangeLogSuspender.h>
#include <MirelProject.h>
#include <ModelFiles.h>
#include <ProjectUpgrade.h>

#include <Global.h>
#include <IdHelpers.h>
#include <QFileInfo>
#include <QJsonArray>
#include <QVT.h>
#include <functional>

namespace {

// Returns a null table when the name is missing, so helpers that read records or fields from the
// result need a table that exists.
QVTTable tableOf(const QVTModel &m, const char *name)
{
    return m.findTable(QStringLiteral("DB"), QLatin1String(name));
}

// Works on the stored file and not on an open project, so it has to run before openLocal for the
// project to see the edit. A failed ASSERT leaves only this helper; the calling test goes on.
void editModel(const QString &path, const std::function<void(QVTModel &)> &edit)
{
    QVTModel model = loadTableModel(path);
    edit(model);
    ASSERT_TRUE(saveModelFiles({ModelFile{model, path}}));
}

void setVersion(QVTModel &m, const QString &version)
{
    tableOf(m, "mirel_project").records(0).setAsString(QStringLiteral("version"), version);
}

// The id is fixed by the caller so that tests can find the record again with findByID64. On an
// open project the append is also written to the change log, unless logging is suspended.
QVTRecord add(QVTModel &m, const char *table, quint64 id, const QVariantMap &values = {})
{
    QVTRecord r = tableOf(m, table).newRecord();
    r.setID64(id);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        r.setAsVariant(it.key(), it.value());
    tableOf(m, table).append(r);
    return r;
}

// Counts the change log rows of one record with one action; action 1 is what the tests expect for
// an inserted record. The three-argument arg() replaces its places in one pass, so a "%1" inside a
// quoted table name would stay as it is.
int logRows(MirelProject *p, const QString &table, quint64 id, int action)
{
    return p->table(QStringLiteral("change_log"))
        .createRecordList(QStringLiteral("(name = %1) and (record_id = %2) and (action = %3)")
                              .arg(QVTFilterText::quote(table), QVTFilterText::number(id), QString::number(action)))
        .count();
}

} // namespace

class ProjectUpgradeTest : public ProjectFixture
{
protected:
    void TearDown() override
    {
        // The fetch function and the project type outlive the test, so both are put back before
        // the base fixture closes the project. A lambda left behind could also refer to local
        // variables of a finished test.
        ProjectUpgrade::setFetch(nullptr);
        project()->setProjectType(0);
        ProjectFixture::TearDown();
    }

    // A project of the given data version: a quillon field, a table and a
    // dictionary row missing, and an unnumbered crane model.
    QString oldProject(const QString &version)
    {
        const QString descriptor = MirelProject::createLocal(workSpace(), QStringLiteral("old"));
        EXPECT_FALSE(descriptor.isEmpty());
        const QString main = QFileInfo(descriptor).absolutePath() + QStringLiteral("/MirelProjectTemplate.qvt");
        editModel(main, [&](QVTModel &m) {
            setVersion(m, version);
            // Fields and tables are removed in mode 0, records are changed after the switch to
            // mode 2, which is also the mode expected of the main model after an upgrade.
            m.setMode(0);
            QVTFieldSchemas fields = tableOf(m, "quillon").tableSchema().fieldSchemas();
            fields.remove(fields.indexOf(QStringLiteral("qemt_edited_path")));
            m.findDatabase(QStringLiteral("DB")).tables().remove(tableOf(m, "element_type_quantity"));
            m.setMode(2);
            tableOf(m, "schedule_status_dict").remove(tableOf(m, "schedule_status_dict").findByID64(2));
            // Three ways to a unique_id: 500 has none and a crane name, and ends with 2; 501 has
            // none and another name, and ends with its own id 501; 502 already has 77 and keeps
            // it.
            add(m, "max3d_file", 500, {{"name", "塔吊"}});
            add(m, "max3d_file", 501, {{"name", "other"}});
            add(m, "max3d_file", 502, {{"name", "吊车"}, {"unique_id", 77}});
            // Row 600 belongs to a default table and row 601 does not, so the pair shows whether
            // an upgrade drops revisions by table or drops them all.
            add(m, "table_revision", 600, {{"table_name", "schedule_status_dict"}});
            add(m, "table_revision", 601, {{"table_name", "quillon"}});
            // Kept or dropped depending on the version: a project at 1040 loses this log row.
            add(m, "change_log", 700, {{"name", "element_order_default"}, {"record_id", 1}, {"action", 2}});
        });
        return descriptor;
    }

    // Edits the copy that SetUp placed in the program folder, so the next test starts again from
    // the built template. An empty function for further edits is skipped.
    void templateVersion(const QString &version, const std::function<void(QVTModel &)> &more = {})
    {
        editModel(programFolder() + QStringLiteral("Template/MirelProjectTemplate.qvt"), [&](QVTModel &m) {
            setVersion(m, version);
            if (more)
                more(m);
        });
    }
};

TEST_F(ProjectUpgradeTest, SchemaAndRecordsComeFromTheTemplate)
{
    const QString descriptor = oldProject(QStringLiteral("1044"));
    // The project is created before the template changes, so quillon row 99 can reach it only
    // through the upgrade.
    templateVersion(QStringLiteral("1062"), [](QVTModel &m) { add(m, "quillon", 99, {{"name", "模板动画"}}); });
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    ProjectUpgrade *upgrade = ProjectUpgrade::instance();
    ASSERT_TRUE(upgrade->upgrade()) << upgrade->errorText().toStdString();
    EXPECT_EQ(upgrade->templateVersion(), QStringLiteral("1062"));
    MirelProject *p = project();
    EXPECT_EQ(p->mainModel().mode(), 2);
    EXPECT_FALSE(p->table(QStringLiteral("element_type_quantity")).isNull());
    // indexOf is negative for a missing field, so zero or more means that the removed field is
    // back.
    EXPECT_GE(p->table(QStringLiteral("quillon")).tableSchema().fieldSchemas().indexOf(QStringLiteral("qemt_edited_path")), 0);
    EXPECT_EQ(p->table(QStringLiteral("quillon")).findByID64(99).asString(QStringLiteral("name")), QStringLiteral("模板动画"));
    EXPECT_FALSE(p->table(QStringLiteral("schedule_status_dict")).findByID64(2).isNull());
    // Both records came from the template and are logged once as inserts, while the project's own
    // row gets no insert entry.
    EXPECT_EQ(logRows(p, QStringLiteral("quillon"), 99, 1), 1);
    EXPECT_EQ(logRows(p, QStringLiteral("schedule_status_dict"), 2, 1), 1);
    EXPECT_EQ(logRows(p, QStringLiteral("mirel_project"), 1, 1), 0);
    // Not older than 1044: the default tables keep their revisions.
    EXPECT_FALSE(p->table(QStringLiteral("table_revision")).findByID64(600).isNull());
    const QVTTable files = p->table(QStringLiteral("max3d_file"));
    EXPECT_EQ(files.findByID64(500).asUInt64(QStringLiteral("unique_id")), 2u);
    EXPECT_EQ(files.findByID64(501).asUInt64(QStringLiteral("unique_id")), 501u);
    EXPECT_EQ(files.findByID64(502).asUInt64(QStringLiteral("unique_id")), 77u);
}

// Below 1044 the revision of the default table goes and that of quillon stays, and the old log row
// 700 is dropped. The restored dictionary record 2 leaves no insert entry here, whereas at 1044 it
// leaves one.
TEST_F(ProjectUpgradeTest, OlderThan1044DropsDefaultTableRevisions)
{
    ASSERT_TRUE(MirelProject::openLocal(oldProject(QStringLiteral("1040"))));
    ASSERT_TRUE(ProjectUpgrade::instance()->upgrade());
    MirelProject *p = project();
    EXPECT_TRUE(p->table(QStringLiteral("table_revision")).findByID64(600).isNull());
    EXPECT_FALSE(p->table(QStringLiteral("table_revision")).findByID64(601).isNull());
    EXPECT_TRUE(p->table(QStringLiteral("change_log")).findByID64(700).isNull());
    EXPECT_EQ(logRows(p, QStringLiteral("schedule_status_dict"), 2, 1), 0);
}

// Compared as text, "999" would sort after "1064" and the project would be refused as newer than
// the template; by number it is older and is upgraded.
TEST_F(ProjectUpgradeTest, VersionsOrderNumerically)
{
    ASSERT_TRUE(MirelProject::openLocal(oldProject(QStringLiteral("999"))));
    project()->setProjectType(1); // no cloud id mapping in enterprise mode
    ProjectUpgrade *upgrade = ProjectUpgrade::instance();
    EXPECT_TRUE(upgrade->upgrade()) << upgrade->errorText().toStdString();
    // The template is left unedited here, so this is the version of the built one and has to be
    // raised together with it.
    EXPECT_EQ(upgrade->templateVersion(), QStringLiteral("1064"));

    struct Case
    {
        const char *a, *b;
        int expected;
    };
    // Parts compare as numbers, so 10 is above 5 in the last place, and a missing part counts as
    // zero, which makes "1.2" equal to "1.2.0". Parts that are not numbers still have an order:
    // "b" comes after "a".
    for (const Case &c : {Case{"999", "1044", -1}, Case{"1044", "1044", 0}, Case{"1.0.0.10", "1.0.0.5", 1},
                          Case{"1.2", "1.2.0", 0}, Case{"1.b", "1.a", 1}, Case{"1033", "1034", -1}})
        EXPECT_EQ(ProjectUpgrade::compareVersions(QLatin1String(c.a), QLatin1String(c.b)), c.expected) << c.a << " " << c.b;
}

// Data version 1063 named the consult resource's specification "spec";
// only that exact name of that version is taken back, nothing else that
// merely looks alike.
TEST_F(ProjectUpgradeTest, ResourceSpecificationTakesBackItsNameFromVersion1063Only)
{
    struct Case
    {
        const char *version, *storedAs, *other;
        const char *specification, *otherAfter; // values after the upgrade
    };
    // In the first case "spec" gets its old name back while "specimen" stays. The other two start
    // from 1062, where "specification" was never renamed, so a field "spec_old" or even a separate
    // "spec" has to survive with its own value.
    for (const Case &c : {Case{"1063", "spec", "specimen", "Φ12", "x"}, Case{"1062", "specification", "spec_old", "Φ12", "x"},
                          Case{"1062", "specification", "spec", "Φ12", "x"}}) {
        SCOPED_TRACE(c.version + std::string(" ") + c.storedAs + " " + c.other);
        // The same project name is used in each round, so the model files are found through the
        // returned descriptor and not through a fixed path.
        const QString descriptor = oldProject(QLatin1String(c.version));
        const QString consult = QFileInfo(descriptor).absolutePath() + QStringLiteral("/ConsultTemplate.qvt");
        editModel(consult, [&](QVTModel &m) {
            m.setMode(0);
            QVTFieldSchemas fields = tableOf(m, "resource").tableSchema().fieldSchemas();
            // Renames the field in place; in the two 1062 cases the new name equals the old one
            // and nothing changes.
            fields.items(fields.indexOf(QStringLiteral("specification"))).setFieldName(QLatin1String(c.storedAs));
            // Kind 2 is a plain data field, so the extra column holds a value of its own.
            fields.add(2).setFieldName(QLatin1String(c.other));
            m.setMode(2);
            add(m, "resource", 5, {{"code", "R5"}, {c.storedAs, "Φ12"}, {c.other, "x"}});
            add(m, "resource", 6, {{"code", "R6"}});
        });
        ASSERT_TRUE(MirelProject::openLocal(descriptor));
        project()->setProjectType(1);
        ASSERT_TRUE(ProjectUpgrade::instance()->upgrade()) << ProjectUpgrade::instance()->errorText().toStdString();
        const QVTTable resource = project()->consultTable(QStringLiteral("resource"));
        const QVTFieldSchemas fields = resource.tableSchema().fieldSchemas();
        // After the upgrade "spec" may exist only where the test added it as a separate field. In
        // the 1063 case it must be gone, since it became "specification".
        EXPECT_EQ(fields.indexOf(QStringLiteral("spec")) >= 0, std::string(c.other) == "spec");
        EXPECT_EQ(resource.findByID64(5).asString(QStringLiteral("specification")), QString::fromUtf8(c.specification));
        EXPECT_EQ(resource.findByID64(5).asString(QLatin1String(c.other)), QLatin1String(c.otherAfter));
        EXPECT_EQ(resource.findByID64(5).asString(QStringLiteral("code")), QStringLiteral("R5"));
        // Record 6 was stored without a specification, so the renaming must not fill it from
        // another record or field.
        EXPECT_TRUE(resource.findByID64(6).asString(QStringLiteral("specification")).isEmpty());
        // Ends the round, so that the next case ages and opens its files with no project open.
        MirelProject::instance()->close();
    }
}

TEST_F(ProjectUpgradeTest, NewerProjectIsRefusedAndEmptyVersionSkips)
{
    // 1065 is one above the template's 1064, the smallest step that has to be refused.
    ASSERT_TRUE(MirelProject::openLocal(oldProject(QStringLiteral("1065"))));
    EXPECT_FALSE(ProjectUpgrade::instance()->upgrade());
    EXPECT_EQ(ProjectUpgrade::instance()->errorText(), QStringLiteral("软件版本太低,请使用最新版本打开此工程!"));

    // The version is emptied in the open model, not in the file, because the project stays open
    // after the refusal.
    tableOf(project()->mainModel(), "mirel_project").records(0).setAsString(QStringLiteral("version"), QString());
    EXPECT_TRUE(ProjectUpgrade::instance()->upgrade());
    // Success here means that nothing was done: the table removed by oldProject is still missing.
    EXPECT_TRUE(project()->table(QStringLiteral("element_type_quantity")).isNull());
}

TEST_F(ProjectUpgradeTest, FailedIdMappingRequest)
{
    ASSERT_TRUE(MirelProject::openLocal(oldProject(QStringLiteral("1030"))));
    QString askedUrl;
    // Returning true says that the transport worked; the failure lies in the reply's code, so the
    // message has to show the code and the text of the reply.
    ProjectUpgrade::setFetch([&](const QString &url, QJsonObject *reply, QString *) {
        askedUrl = url;
        *reply = QJsonObject{{"code", 500}, {"message", "x"}};
        return true;
    });
    EXPECT_FALSE(ProjectUpgrade::instance()->upgrade());
    EXPECT_EQ(ProjectUpgrade::instance()->errorText(), QStringLiteral("数据升级失败！\nresult code: 500\nmessage:x"));
    EXPECT_TRUE(askedUrl.endsWith(QStringLiteral("projects/%1/srcDestIdMapping").arg(project()->projectIdText())));

    // Here the transport itself fails, and its own text takes the place of the code and message.
    // The second upgrade must ask again, so the first failure must not have marked the project as
    // upgraded.
    ProjectUpgrade::setFetch([](const QString &, QJsonObject *, QString *error) {
        *error = QStringLiteral("timeout");
        return false;
    });
    EXPECT_FALSE(ProjectUpgrade::instance()->upgrade());
    EXPECT_EQ(ProjectUpgrade::instance()->errorText(), QStringLiteral("数据升级失败！\ntimeout"));
}

TEST_F(ProjectUpgradeTest, IdMappingMovesRecordsDetailsAndLogRows)
{
    ASSERT_TRUE(MirelProject::openLocal(oldProject(QStringLiteral("1030"))));
    MirelProject *p = project();
    QVTModel m = p->mainModel();
    add(m, "quillon", 10, {{"name", "before"}});
    add(m, "node_model_file", 20, {{"file_name", "f.rvt"}});
    add(m, "quillon", 11, {{"name", "after"}});
    // The history row points to file 20 through node_model_file_id, so it has to follow when that
    // file gets another id.
    add(m, "node_model_file_history", 30, {{"node_model_file_id", 20}});
    add(m, "change_log", 800, {{"name", "node_model_file"}, {"record_id", 20}, {"action", 2}});
    // The name contains quotes that would change the meaning of a filter if it were inserted
    // unquoted. No table has this name, so the mapping entry for it must leave the row alone.
    add(m, "change_log", 801, {{"name", "x' or '1'='1"}, {"record_id", 20}, {"action", 2}});

    ProjectUpgrade::setFetch([](const QString &, QJsonObject *reply, QString *) {
        QJsonArray data;
        // Ids arrive as text. This one is above 9223372036854775807, the largest signed 64-bit
        // value, so it survives only if it is parsed and stored as unsigned.
        data.append(QJsonObject{{"tableName", "node_model_file"}, {"srcId", "20"}, {"destId", "18446744073709551557"}});
        // No record has the id 21; such an entry must be passed over without making the upgrade
        // fail.
        data.append(QJsonObject{{"tableName", "node_model_file"}, {"srcId", "21"}, {"destId", "5"}});
        data.append(QJsonObject{{"tableName", "x' or '1'='1"}, {"srcId", "20"}, {"destId", "6"}});
        *reply = QJsonObject{{"code", 0}, {"data", data}};
        return true;
    });
    ASSERT_TRUE(ProjectUpgrade::instance()->upgrade()) << ProjectUpgrade::instance()->errorText().toStdString();
    const quint64 moved = Q_UINT64_C(18446744073709551557);
    const QVTTable files = p->table(QStringLiteral("node_model_file"));
    EXPECT_TRUE(files.findByID64(20).isNull());
    ASSERT_FALSE(files.findByID64(moved).isNull());
    EXPECT_EQ(files.findByID64(moved).asString(QStringLiteral("file_name")), QStringLiteral("f.rvt"));
    EXPECT_EQ(p->table(QStringLiteral("node_model_file_history")).findByID64(30).asUInt64(QStringLiteral("node_model_file_id")), moved);
    EXPECT_EQ(p->table(QStringLiteral("change_log")).findByID64(800).asUInt64(QStringLiteral("record_id")), moved);
    // The log row keeps 20 and does not become 6, although the mapping names exactly its text.
    EXPECT_EQ(p->table(QStringLiteral("change_log")).findByID64(801).asUInt64(QStringLiteral("record_id")), 20u);
    // The remap itself is not logged: the insert row and row 800 now carry the new id.
    EXPECT_EQ(p->table(QStringLiteral("change_log")).createRecordList(QStringLiteral("record_id = %1").arg(moved)).count(), 2);
    EXPECT_EQ(logRows(p, QStringLiteral("node_model_file"), moved, 1), 1);
    // The remap suspends logging while it runs; if the suspension stayed on, later edits of the
    // project would go unrecorded.
    EXPECT_FALSE(p->changeLogSuspended());
}

TEST_F(ProjectUpgradeTest, RemapKeepsPosition)
{
    createAndOpen();
    MirelProject *p = project();
    QVTModel m = p->mainModel();
    add(m, "quillon", 10);
    add(m, "quillon", 11);
    add(m, "quillon", 12);
    // The map leads from the table name to the old id and from there to the new one, here 11 to
    // 99.
    ProjectUpgrade::IdMap map;
    map[QStringLiteral("quillon")][11] = 99;
    ProjectUpgrade::instance()->remapIds(map);
    const QVTTable q = p->table(QStringLiteral("quillon"));
    ASSERT_EQ(q.recordCount(), 3);
    // 99 is larger than 12, so a record removed and appended again, or sorted by id, would stand
    // last. It has to stay in the middle, at index 1.
    EXPECT_EQ(q.records(1).id64(), 99u);
}

TEST_F(ProjectUpgradeTest, InitNewProjectGivesTemplateRowsProjectIds)
{
    createAndOpen();
    Global *g = Singleton<Global>::instance();
    g->projectId = 4242;
    g->tenantID = QStringLiteral("T");
    MirelProject *p = project();
    QVTModel m = p->mainModel();
    {
        // Logging is off in this block only, so the prepared records leave no rows of their own
        // and row 900 below is the entry the test looks for.
        ChangeLogSuspender quiet;
        tableOf(m, "mirel_project").records(0).setID64(1);
        add(m, "user_animation", 1);
    }
    add(m, "change_log", 900, {{"name", "user_animation"}, {"record_id", 1}, {"action", 1}});
    ProjectUpgrade::instance()->initNewProject();
    // The rows that came with the template get the project's id: 1 becomes 4242.
    EXPECT_EQ(p->table(QStringLiteral("mirel_project")).records(0).id64(), 4242u);
    EXPECT_EQ(p->table(QStringLiteral("chongqing_project")).records(0).id64(), 4242u);
    // The template's animation is removed instead of renumbered, and its log entry goes with it.
    EXPECT_EQ(p->table(QStringLiteral("user_animation")).recordCount(), 0);
    EXPECT_TRUE(p->table(QStringLiteral("change_log")).findByID64(900).isNull());

    // The six escaped bytes are two U+FFFD replacement characters in UTF-8. They are part of the
    // hashed text, so the literal must match byte for byte; a "corrected" text would give other
    // ids. The last part is the argument 2.
    const QByteArray text = QByteArray("TenantID\xEF\xBF\xBD\xEF\xBF\xBD'T',ProjectID:'4242',2");
    EXPECT_EQ(ProjectUpgrade::deterministicId(2), GlobalUtils::hashText64(text.constData(), size_t(text.size())));
    // SetUp does not reset the tenant, so it is cleared here for the tests that follow.
    g->tenantID.clear();
}

TEST_F(ProjectUpgradeTest, FieldDefinitionsFollowTheTemplate)
{
    // Loads a model from JSON text in memory, so the schema step can be tested with small tables
    // and without an open project.
    auto model = [](const QByteArray &tables) {
        QVTModel m = qvtEngine().createModel(true, EVLEngine());
        QVTModelPersistent(m).loadFromData("{\"qvt\": 1, \"databases\": [{\"name\": \"DB\", \"tables\": [" + tables + "]}]}");
        return m;
    };
    const QVTModel templ = model(
        "{\"name\": \"craft_library\", \"primaryKeyMinVal\": 1000, \"fields\": ["
        " {\"name\": \"id\", \"kind\": 0, \"dataType\": 15},"
        " {\"name\": \"parent_id\", \"kind\": 1, \"dataType\": 15, \"masterTableName\": \"craft_library\"},"
        " {\"name\": \"order_no\", \"kind\": 2, \"dataType\": 2, \"caption\": \"序号\"},"
        " {\"name\": \"full_path\", \"kind\": 2, \"dataType\": 0}]},"
        "{\"name\": \"added\", \"fields\": [{\"name\": \"id\", \"kind\": 0, \"dataType\": 15}, {\"name\": \"x\", \"kind\": 2}]}");
    // Differs from the template in four ways: the key has another name, parent_id is a plain
    // field, order_no holds text, and "keep" is unknown to the template. The row holds 5, 0, "7"
    // and "k" in field order.
    QVTModel project = model(
        "{\"name\": \"craft_library\", \"fields\": ["
        " {\"name\": \"key\", \"kind\": 0, \"dataType\": 15},"
        " {\"name\": \"parent_id\", \"kind\": 2, \"dataType\": 15},"
        " {\"name\": \"order_no\", \"kind\": 2, \"dataType\": 0},"
        " {\"name\": \"keep\", \"kind\": 2, \"dataType\": 0}],"
        " \"rows\": [[5, 0, \"7\", \"k\"]]}");
    ProjectUpgrade::instance()->upgradeSchema(templ, project);
    project.setMode(2);
    const QVTTable t = project.findTable(QStringLiteral("DB"), QStringLiteral("craft_library"));
    const QVTFieldSchemas fields = t.tableSchema().fieldSchemas();
    QStringList names;
    for (int i = 0; i < fields.count(); ++i)
        names << fields.items(i).fieldName();
    // The project's fields keep their order, the old key "key" is gone and the template's "id" is
    // added at the end. The template's full_path is not taken over.
    EXPECT_EQ(names, (QStringList{QStringLiteral("parent_id"), QStringLiteral("order_no"), QStringLiteral("keep"),
                                  QStringLiteral("id")}));
    EXPECT_EQ(fields.find(QStringLiteral("parent_id")).fieldKind(), 1);
    EXPECT_EQ(fields.find(QStringLiteral("order_no")).dataType(), 2);
    EXPECT_EQ(fields.find(QStringLiteral("order_no")).caption(), QStringLiteral("序号"));
    EXPECT_EQ(t.tableSchema().primaryKeyFieldSchema().fieldName(), QStringLiteral("id"));
    EXPECT_EQ(t.tableSchema().primaryKeyMinVal(), 1000u);
    // The stored text "7" has to come through the change of data type as the number 7, and "keep"
    // must not lose its value.
    EXPECT_EQ(t.records(0).asInteger(QStringLiteral("order_no")), 7);
    EXPECT_EQ(t.records(0).asString(QStringLiteral("keep")), QStringLiteral("k"));
    EXPECT_FALSE(project.findTable(QStringLiteral("DB"), QStringLiteral("added")).isNull());
}

// A project whose integration model predates the integration tables and the
// newer fields of the marks, with one mark of its own.
class OldIntegrationModel : public ProjectUpgradeTest
{
protected:
    // Ages the integration model on top of what oldProject does to the main one. It sets zyvPath,
    // so tests read that path only after this call.
    QString oldIntegrationProject(const QString &version)
    {
        const QString descriptor = oldProject(version);
        zyvPath = QFileInfo(descriptor).absolutePath() + QStringLiteral("/ZyvView.qvt");
        editModel(zyvPath, [](QVTModel &m) {
            m.setMode(0);
            QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
            for (const char *name : kNewTables)
                tables.remove(tableOf(m, name));
            QVTFieldSchemas fields = tableOf(m, "virtual_zyv_integration_mark").tableSchema().fieldSchemas();
            // The index is looked up again for each name, because removing a field shifts those
            // behind it.
            for (const char *name : kNewMarkFields)
                fields.remove(fields.indexOf(QLatin1String(name)));
            m.setMode(2);
            add(m, "virtual_zyv_integration_mark", 41, {{"description", "crack"}, {"file_name", "a.png"}});
        });
        return descriptor;
    }
    static bool hasField(const QVTTable &t, const char *name)
    {
        return t.tableSchema().fieldSchemas().indexOf(QLatin1String(name)) >= 0;
    }

    // Static, so the lambda in oldIntegrationProject can use the names without capturing the
    // fixture.
    static constexpr const char *kNewTables[] = {"virtual_scheme_integration", "virtual_node_model_integration",
                                                 "virtual_project_file"};
    static constexpr const char *kNewMarkFields[] = {"order_no", "sys_creator_id", "edo_name", "floor_id", "position"};
    QString zyvPath;
};

TEST_F(OldIntegrationModel, GainsTheIntegrationTablesAndKeepsItsMarks)
{
    ASSERT_TRUE(MirelProject::openLocal(oldIntegrationProject(QStringLiteral("1049"))));
    // Makes sure that the table is missing before the upgrade; otherwise finding it afterwards
    // would prove nothing.
    ASSERT_TRUE(project()->zyvViewTable(QStringLiteral("virtual_scheme_integration")).isNull());
    ProjectUpgrade *upgrade = ProjectUpgrade::instance();
    ASSERT_TRUE(upgrade->upgrade()) << upgrade->errorText().toStdString();
    for (const char *name : kNewTables)
        EXPECT_FALSE(project()->zyvViewTable(QLatin1String(name)).isNull()) << name;
    const QVTTable marks = project()->zyvViewTable(QStringLiteral("virtual_zyv_integration_mark"));
    for (const char *name : kNewMarkFields)
        EXPECT_TRUE(hasField(marks, name)) << name;
    // Exactly one mark: the upgrade may neither drop the project's own record nor add others.
    ASSERT_EQ(marks.recordCount(), 1);
    EXPECT_EQ(marks.findByID64(41).asString(QStringLiteral("description")), QStringLiteral("crack"));
    EXPECT_EQ(marks.findByID64(41).asString(QStringLiteral("file_name")), QStringLiteral("a.png"));
    EXPECT_EQ(project()->zyvViewModel().mode(), 2);
}

TEST_F(OldIntegrationModel, AFailedUpgradeLeavesTheStoredProject)
{
    const QString descriptor = oldIntegrationProject(QStringLiteral("1030"));
    // Read after the aging and before the project is opened, so it is the state that a failed
    // upgrade has to leave.
    const QByteArray before = readFile(zyvPath);
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    ProjectUpgrade::setFetch([](const QString &, QJsonObject *, QString *error) {
        *error = QStringLiteral("timeout");
        return false;
    });
    ASSERT_FALSE(ProjectUpgrade::instance()->upgrade());
    // Closing comes before the comparison, so anything written while closing would show up as a
    // difference.
    project()->close();
    EXPECT_EQ(readFile(zyvPath), before);
    // Opens the project again to look at what is stored, since the failed upgrade may have changed
    // the models in memory.
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    for (const char *name : kNewTables)
        EXPECT_TRUE(project()->zyvViewTable(QLatin1String(name)).isNull()) << name;
    EXPECT_EQ(project()->table(QStringLiteral("mirel_project")).records(0).asString(QStringLiteral("version")),
              QStringLiteral("1030"));
}
