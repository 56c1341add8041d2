/*
 * Brings an opened project up to the template version in upgrade(), and gives a newly copied
 * project its own ids in initNewProject(). upgrade() compares the two versions, then changes the
 * schemas, copies in missing template rows, and only after that runs the conversions chosen by the
 * project's old version, which rely on the new fields and rows being there. Both paths renumber
 * rows through remapIds(), driven by a map of table name, old id and new id, which also corrects
 * the change log. Failures are returned as false with the reason left in m_errorText.
 */
#include "ProjectUpgrade.h"

#include "ChangeLog.h"
#include "ChangeLogSuspender.h"
#include "MirelProject.h"
#include "ModelFiles.h"
#include "ProjectHooks.h"

#include <IdHelpers.h>
#include <ProductConfig.h>

#include <Global.h>
#include <KRVCommon.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <HttpRequest.h>
#include <QVTDatabase.h>
#include <QVTFieldSchemas.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>

template <>
ProjectUpgrade *Singleton<ProjectUpgrade>::m_psInstance = nullptr;

namespace {

const QString kDB = QStringLiteral("DB");
const QString kMirelProject = QStringLiteral("mirel_project");
const QString kChangeLog = QStringLiteral("change_log");
const QString kVersion = QStringLiteral("version");

// Through the program's HTTP client: the user's token goes only to the
// configured services, and redirects are followed only where safe.
bool fetchThroughClient(const QString &url, QJsonObject *reply, QString *error)
{
    HttpCall call;
    call.url = url;
    call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const QString authorization = Singleton<Global>::instance()->token;
    // Without a token the header is left out altogether rather than sent empty.
    if (!authorization.isEmpty())
        call.headers.append(qMakePair(QByteArray("Authorization"), authorization.toUtf8()));
    call.timeoutMs = 0;
    call.idleTimeoutMs = 60000;
    const HttpResult answer = HttpRequest::send(call);
    if (!answer.ok()) {
        *error = answer.errorString;
        return false;
    }
    *reply = QJsonDocument::fromJson(answer.body).object();
    // A body that isn't a JSON object still gives true here, with an empty reply. readIdMapping()
    // then finds no "code", reads it as -1 and reports the failure.
    return true;
}

// The function-local static is built on first use and returned by reference, so setFetch() can
// assign to it and every later fetchIdMapping() uses the new function.
ProjectUpgrade::Fetch &fetcher()
{
    static ProjectUpgrade::Fetch fetch = fetchThroughClient;
    return fetch;
}

// The version is read from the first row only. A null model, a missing table or an empty table
// gives an empty string, which upgrade() takes as nothing to upgrade.
QString firstVersion(const QVTModel &model)
{
    const QVTTable t = model.isNull() ? QVTTable() : model.findTable(kDB, kMirelProject);
    return t.isNull() || t.recordCount() == 0 ? QString() : t.records(0).asString(kVersion);
}

// Names must match exactly, including case. A null schema means not found, so callers test
// isNull() before using the result.
QVTFieldSchema exactField(const QVTFieldSchemas &fields, const QString &name)
{
    for (int i = 0; i < fields.count(); ++i) {
        if (fields.items(i).fieldName() == name)
            return fields.items(i);
    }
    return QVTFieldSchema();
}

void removeFieldIfPresent(const QVTTable &table, const QString &name)
{
    QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    const QVTFieldSchema field = exactField(fields, name);
    if (!field.isNull())
        fields.remove(field);
}

// Data version 1063 stored the consult resource's specification (规格型号)
// under the name "spec"; the field takes its own name again, values kept.
void renameResourceSpec(QVTModel consult)
{
    // Must run before upgradeSchema(): once that has added a "specification" field from the
    // template, the test below would stop the rename and the values would stay under "spec".
    const QVTTable resource = consult.isNull() ? QVTTable() : consult.findTable(kDB, QStringLiteral("resource"));
    if (resource.isNull())
        return;
    const QVTFieldSchemas fields = resource.tableSchema().fieldSchemas();
    QVTFieldSchema spec = exactField(fields, QStringLiteral("spec"));
    // Renames only when "spec" exists and "specification" doesn't, so a second run changes nothing
    // and two fields never end up with the same name.
    if (spec.isNull() || !exactField(fields, QStringLiteral("specification")).isNull())
        return;
    consult.setMode(0);
    spec.setFieldName(QStringLiteral("specification"));
}

} // namespace

ProjectUpgrade::Fetch ProjectUpgrade::defaultFetch()
{
    return fetchThroughClient;
}

void ProjectUpgrade::setFetch(Fetch fetch)
{
    fetcher() = fetch ? std::move(fetch) : Fetch(fetchThroughClient);
}

// The shorter version is padded with "0" parts, so "1.2" equals "1.2.0". Numeric parts compare by
// value: "999" comes before "1033", although text order would put it after.
int ProjectUpgrade::compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const QString x = i < pa.size() ? pa.at(i) : QStringLiteral("0");
        const QString y = i < pb.size() ? pb.at(i) : QStringLiteral("0");
        bool okX = false, okY = false;
        const qulonglong nx = x.toULongLong(&okX);
        const qulonglong ny = y.toULongLong(&okY);
        if (okX && okY) {
            if (nx != ny)
                return nx < ny ? -1 : 1;
        } else if (const int c = QString::compare(x, y)) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

// Hashes a text built from the tenant, the project and n; for tenant 5, project 9 and n 1 it ends
// in '5',ProjectID:'9',1. Changing a single character of the text, even the two U+FFFD marks,
// gives different ids from those computed before.
quint64 ProjectUpgrade::deterministicId(quint64 n)
{
    const Global *g = Singleton<Global>::instance();
    const QString text = QStringLiteral("TenantID") + QChar(0xFFFD) + QChar(0xFFFD)
        + QStringLiteral("'%1',ProjectID:'%2',%3").arg(g->tenantID).arg(g->projectId).arg(n);
    const QByteArray bytes = text.toUtf8();
    return GlobalUtils::hashText64(bytes.constData(), size_t(bytes.size()));
}

// A project without the project table, a template that lacks it, or a missing version on either
// side counts as nothing to do and returns true with an empty error text.
bool ProjectUpgrade::upgrade()
{
    m_errorText.clear();
    MirelProject *project = MirelProject::instance();
    if (project->table(kMirelProject).isNull())
        return true;
    const QString folder = MirelProject::programFolder() + QStringLiteral("Template/");
    const QVTModel templateMain = loadTableModel(folder + QStringLiteral("MirelProjectTemplate.qvt"));
    if (templateMain.findTable(kDB, kMirelProject).isNull())
        return true;
    const QString projectVersion = firstVersion(project->mainModel());
    const QString version = firstVersion(templateMain);
    if (projectVersion.isEmpty() || version.isEmpty())
        return true;
    // The template is the first argument, so a negative order means the project is newer than the
    // program: template 1047 against project 1050 gives -1 and the project is refused unchanged.
    const int order = compareVersions(version, projectVersion);
    if (order < 0) {
        m_errorText = QStringLiteral("软件版本太低,请使用最新版本打开此工程!");
        return false;
    }
    if (order == 0)
        return true;

    if (compareVersions(projectVersion, QStringLiteral("1063")) == 0)
        renameResourceSpec(project->consultModel());
    // Each template file is paired with the project model it updates. The first entry must stay
    // the main template, because the loop below reuses the already loaded templateMain for it.
    const QVector<QPair<QString, QVTModel>> pairs{
        {QStringLiteral("MirelProjectTemplate.qvt"), project->mainModel()},
        {QStringLiteral("CostData.qvt"), project->costModel()},
        {QStringLiteral("ConsultTemplate.qvt"), project->consultModel()},
        {QStringLiteral("ZyvView.qvt"), project->zyvViewModel()}};
    for (const auto &pair : pairs) {
        if (pair.second.isNull())
            continue;
        const QVTModel templateModel =
            pair.first == pairs.first().first ? templateMain : loadTableModel(folder + pair.first);
        // The schema goes first: copyTemplateRecords() skips a table the project doesn't have, so
        // new tables must exist before their rows can be copied.
        upgradeSchema(templateModel, pair.second);
        copyTemplateRecords(templateModel, pair.second);
    }
    // The mode is changed only after all models are through both steps, since upgradeSchema() sets
    // mode 0 and copyTemplateRecords() mode 1 on each model.
    for (const auto &pair : pairs) {
        QVTModel model = pair.second;
        if (!model.isNull())
            model.setMode(2);
    }
    // Set only when an upgrade really takes place; the early returns above leave templateVersion()
    // as it was.
    m_templateVersion = version;

    // From here each step depends on the version the project had on opening, not on the
    // template's. A project at 1040 skips the steps for 1033 and 1034 and runs those for 1044 and
    // 1047; one at 1030 runs all four.
    if (compareVersions(projectVersion, QStringLiteral("1033")) < 0 && !applyCloudIdMapping())
        return false;
    if (compareVersions(projectVersion, QStringLiteral("1034")) < 0)
        deriveScheduleCustomerCodes();
    if (compareVersions(projectVersion, QStringLiteral("1044")) < 0)
        dropDefaultTableRevisions();
    if (compareVersions(projectVersion, QStringLiteral("1047")) < 0)
        refreshScheduleStates(templateMain);
    // Has no version limit because it touches only rows whose unique_id is still null, so
    // repeating it does no harm to filled rows.
    fillMax3dUniqueIds();
    return true;
}

// Works from the template's side: tables that only the project has are left as they are, and
// nothing is done when either model lacks the database.
void ProjectUpgrade::upgradeSchema(const QVTModel &templateModel, QVTModel projectModel)
{
    projectModel.setMode(0);
    const QVTDatabase source = templateModel.findDatabase(kDB);
    const QVTDatabase target = projectModel.findDatabase(kDB);
    if (source.isNull() || target.isNull())
        return;
    const QVTTables templateTables = source.tables();
    QVTTables tables = target.tables();
    for (int i = 0; i < templateTables.count(); ++i) {
        const QVTTable t = templateTables.items(i);
        QVTTable u = tables.find(t.name());
        // A table found under a name that isn't identical counts as missing, and a new one is made
        // with the template's exact name.
        if (u.isNull() || u.name() != t.name()) {
            u = tables.New(t.tableSchema().tableKind());
            u.setName(t.name());
            upgradeTableFields(t, u);
            // Added only once its name and fields are complete.
            tables.add(u);
        } else {
            upgradeTableFields(t, u);
        }
        u.tableSchema().setPrimaryKeyMinVal(t.tableSchema().primaryKeyMinVal());
        // Fields unknown to the template normally stay in the project. These two are removed by
        // name, after the fields were brought up to date.
        if (t.name() == QLatin1String("craft_library"))
            removeFieldIfPresent(u, QStringLiteral("full_path"));
        else if (t.name() == QLatin1String("quality_safety"))
            removeFieldIfPresent(u, QStringLiteral("level"));
    }
}

void ProjectUpgrade::upgradeTableFields(const QVTTable &templateTable, QVTTable projectTable)
{
    const QVTFieldSchemas source = templateTable.tableSchema().fieldSchemas();
    QVTFieldSchemas target = projectTable.tableSchema().fieldSchemas();
    for (int i = 0; i < source.count(); ++i) {
        const QVTFieldSchema f = source.items(i);
        QVTFieldSchema u = exactField(target, f.fieldName());
        if (u.isNull()) {
            // A template field of kind 0 takes the place of the project's present primary key
            // field, which has to go before the new one is added so that the table doesn't hold
            // two.
            if (f.fieldKind() == 0 && projectTable.tableSchema().primaryKeyFieldIndex() >= 0)
                target.remove(projectTable.tableSchema().primaryKeyFieldIndex());
            u = target.add(f.fieldKind());
            u.setFieldName(f.fieldName());
        }
        // changeKind() returns the field to go on with, so u must be replaced before assign()
        // below.
        if (u.fieldKind() != f.fieldKind())
            u = target.changeKind(u.index(), f.fieldKind());
        // Runs for new and existing fields alike, which is what makes the template's definition
        // win over the project's.
        u.assign(f);
    }
}

// Rows are matched by id alone. With template ids 1, 2, 3 and project ids 1, 3, only row 2 is
// copied; rows 1 and 3 keep the project's values even where the template's differ.
void ProjectUpgrade::copyTemplateRecords(const QVTModel &templateModel, QVTModel projectModel)
{
    projectModel.setMode(1);
    const QVTDatabase source = templateModel.findDatabase(kDB);
    if (source.isNull())
        return;
    QVTTable changeLogTable = MirelProject::instance()->table(kChangeLog);
    // Rows of these tables belong to the single project, so the template's are never copied,
    // though upgradeSchema() still updates the tables' fields.
    static const QStringList skipped{kChangeLog, kMirelProject, QStringLiteral("chongqing_project"),
                                     QStringLiteral("user_animation")};
    const QVTTables tables = source.tables();
    for (int i = 0; i < tables.count(); ++i) {
        const QVTTable t = tables.items(i);
        if (skipped.contains(t.name()))
            continue;
        QVTTable u = projectModel.findTable(kDB, t.name());
        if (u.isNull())
            continue;
        // The missing rows are gathered first so that the same list serves both the log entries
        // and the append below.
        QVTRecordList missing = QVTRecordList::create();
        for (int r = 0; r < t.recordCount(); ++r) {
            const QVTRecord record = t.records(r);
            if (u.findByID64(record.id64()).isNull())
                missing.add(record);
        }
        if (missing.isEmpty())
            continue;
        // The "_default" tables hold the template's own rows, which never
        // go to the cloud.
        if (t.name() != QLatin1String("table_revision") && t.name() != QLatin1String("project_member")
            && !t.name().endsWith(QLatin1String("_default")) && !changeLogTable.isNull()) {
            // One log row is written for each copied record, naming its table and id. Without a
            // change_log table the records are still copied, just not logged.
            for (const QVTRecord &record : missing) {
                QVTRecord row = changeLogTable.newRecord();
                row.setAsString(QStringLiteral("name"), t.name());
                row.setAsUInt64(QStringLiteral("record_id"), record.id64());
                row.setAsInteger(QStringLiteral("action"), ChangeLog::Inserted);
                changeLogTable.append(row);
            }
        }
        u.appendFrom(missing);
    }
}

bool ProjectUpgrade::applyCloudIdMapping()
{
    // Projects of type 1 skip the request, and this counts as success, so the later steps of
    // upgrade() still run.
    if (MirelProject::instance()->projectType() == 1)
        return true;
    IdMap map;
    if (!fetchIdMapping(map))
        return false;
    remapIds(map);
    return true;
}

bool ProjectUpgrade::fetchIdMapping(IdMap &map)
{
    // No slash is put between the two parts, so the service URL has to end with one. Project 42
    // gives that URL followed by "projects/42/srcDestIdMapping".
    const QString url = QStringLiteral("%1projects/%2/srcDestIdMapping")
                            .arg(ProductConfig::instance()->mirelServiceUrl(), MirelProject::instance()->projectIdText());
    QJsonObject reply;
    QString error;
    if (!fetcher()(url, &reply, &error)) {
        m_errorText = QStringLiteral("数据升级失败！") + QLatin1Char('\n') + error;
        return false;
    }
    return readIdMapping(reply, map);
}

bool ProjectUpgrade::readIdMapping(const QJsonObject &reply, IdMap &map)
{
    // A missing or non-numeric code becomes -1 and so counts as an error; only an explicit 0
    // passes.
    const int code = reply.value(QStringLiteral("code")).toInt(-1);
    if (code != 0) {
        m_errorText = QStringLiteral("数据升级失败！") + QLatin1Char('\n')
            + QStringLiteral("result code: %1").arg(code) + QLatin1Char('\n')
            + QStringLiteral("message:%1").arg(reply.value(QStringLiteral("message")).toString());
        return false;
    }
    for (const QJsonValue &entry : reply.value(QStringLiteral("data")).toArray()) {
        const QJsonObject o = entry.toObject();
        bool okOld = false, okNew = false;
        // The ids are read as strings, since a JSON number held as a double can't keep every
        // 64-bit value exact. An id sent as a number reads as an empty string, and its entry is
        // skipped.
        const quint64 oldId = o.value(QStringLiteral("srcId")).toString().toULongLong(&okOld);
        const quint64 newId = o.value(QStringLiteral("destId")).toString().toULongLong(&okNew);
        const QString table = o.value(QStringLiteral("tableName")).toString();
        // An incomplete entry is passed over without failing the reply. Source "7" with
        // destination "9001" for table "t" becomes map["t"][7] = 9001; a repeated source id keeps
        // the last destination.
        if (okOld && okNew && !table.isEmpty())
            map[table][oldId] = newId;
    }
    return true;
}

void ProjectUpgrade::remapIds(const IdMap &map)
{
    MirelProject *project = MirelProject::instance();
    {
        // The block limits the suspender to the renumbering of rows. It is destroyed before
        // remapChangeLogIds() edits the log itself.
        ChangeLogSuspender suspender(true);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QVTTable table = project->table(it.key());
            if (table.isNull())
                continue;
            const QList<QVTForeignKeySchema> links = table.tableSchema().directDetailTableForeignKeys();
            for (auto pair = it.value().cbegin(); pair != it.value().cend(); ++pair) {
                const QVTRecord old = table.findByID64(pair.key());
                // Ids the project doesn't hold are skipped, so a map may list more rows than are
                // present; initNewProject() relies on this.
                if (old.isNull())
                    continue;
                // For 7 -> 9001, a copy with id 9001 goes in at the old row's position, the detail
                // rows that pointed to 7 are set to 9001, and row 7 is removed. The removal comes
                // last because the details are looked up through the old row.
                QVTRecord copy = table.newRecord();
                copy.assign(old);
                copy.setID64(pair.value());
                table.insert(old.recNo(), copy);
                for (const QVTForeignKeySchema &link : links) {
                    const QString field = link.fieldName();
                    const QVTRecordList details =
                        old.detailRecords(link.tableSchema().name(), QStringLiteral("~") + field, false);
                    for (QVTRecord detail : details)
                        detail.setAsUInt64(field, pair.value());
                }
                table.remove(old);
            }
        }
        // History rows are found by a filter on node_model_file_id, not through a declared foreign
        // key. They are updated even when the file row itself is no longer in the project.
        const QVTTable history = project->table(QStringLiteral("node_model_file_history"));
        const auto files = map.constFind(QStringLiteral("node_model_file"));
        if (!history.isNull() && files != map.cend()) {
            for (auto pair = files->cbegin(); pair != files->cend(); ++pair) {
                const QVTRecordList rows = history.createRecordList(
                    QStringLiteral("node_model_file_id=%1").arg(QVTFilterText::number(pair.key())));
                for (QVTRecord row : rows)
                    row.setAsUInt64(QStringLiteral("node_model_file_id"), pair.value());
            }
        }
    }
    remapChangeLogIds(map);
}

void ProjectUpgrade::remapChangeLogIds(const IdMap &map)
{
    MirelProject *project = MirelProject::instance();
    const QVTTable log = project->table(kChangeLog);
    if (log.isNull())
        return;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Names from the server count only when such a table exists.
        if (project->table(it.key()).isNull())
            continue;
        // The same id can occur in several tables, as id 1 does in initNewProject(), so log rows
        // are picked by table name before their ids are looked up.
        const QVTRecordList rows = log.createRecordList(QStringLiteral("name=%1").arg(QVTFilterText::quote(it.key())));
        for (QVTRecord row : rows) {
            // Each row is looked up once, so a new id that also appears as an old id isn't mapped
            // a second time.
            const auto found = it.value().constFind(row.asUInt64(QStringLiteral("record_id")));
            if (found != it.value().cend())
                row.setAsUInt64(QStringLiteral("record_id"), found.value());
        }
    }
}

void ProjectUpgrade::deriveScheduleCustomerCodes()
{
    // The work is done by a hook set elsewhere; with none set, the step is skipped and the upgrade
    // goes on.
    if (ProjectHooks::deriveScheduleCustomerCodes)
        ProjectHooks::deriveScheduleCustomerCodes();
}

// Removes the revision and log entries of four tables. The log part also takes out the
// schedule_status_dict rows that copyTemplateRecords() has just logged, as that name doesn't end
// in "_default".
void ProjectUpgrade::dropDefaultTableRevisions()
{
    MirelProject *project = MirelProject::instance();
    const QVTTable revisions = project->table(QStringLiteral("table_revision"));
    const QVTTable log = project->table(kChangeLog);
    for (const char *name : {"simulate_display_config_default", "simulate_dynm_feature_default",
                             "element_order_default", "schedule_status_dict"}) {
        const QString literal = QVTFilterText::quote(QLatin1String(name));
        if (!revisions.isNull())
            revisions.model().batchRemoveRecord(
                revisions.createRecordList(QStringLiteral("table_name = %1").arg(literal)));
        if (!log.isNull())
            log.model().batchRemoveRecord(log.createRecordList(QStringLiteral("name = %1").arg(literal)));
    }
}

void ProjectUpgrade::refreshScheduleStates(const QVTModel &templateModel)
{
    const QVTTable source = templateModel.findTable(kDB, QStringLiteral("schedule_status_dict"));
    const QVTTable target = MirelProject::instance()->table(QStringLiteral("schedule_status_dict"));
    if (source.isNull() || target.isNull())
        return;
    for (int i = 0; i < source.recordCount(); ++i) {
        const QVTRecord row = source.records(i);
        QVTRecord own = target.findByID64(row.id64());
        // Rows are only overwritten here, never created; adding missing ones is the task of
        // copyTemplateRecords(), which has run before.
        if (own.isNull())
            continue;
        for (const char *field : {"code", "name", "order_no", "color"})
            own.setAsVariant(QLatin1String(field), row.asVariant(QLatin1String(field)));
    }
}

void ProjectUpgrade::fillMax3dUniqueIds()
{
    const QVTTable files = MirelProject::instance()->table(QStringLiteral("max3d_file"));
    if (files.isNull())
        return;
    for (int i = 0; i < files.recordCount(); ++i) {
        QVTRecord record = files.records(i);
        if (!record.dataIsNull(QStringLiteral("unique_id")))
            continue;
        const QString name = record.asString(QStringLiteral("name"));
        // The row's own id is the fallback. A row with id 57 named "塔吊" gets 2, while one with id
        // 58 and a name not listed below gets 58.
        quint64 id = record.id64();
        if (name == QStringLiteral("施工电梯"))
            id = 1;
        else if (name == QStringLiteral("塔吊"))
            id = 2;
        else if (name == QStringLiteral("吊车"))
            id = 3;
        record.setAsUInt64(QStringLiteral("unique_id"), id);
    }
}

// Expects the template's rows still under their small fixed ids, 1 and 2, and the Global project
// id already set, since both the map and deterministicId() use it.
void ProjectUpgrade::initNewProject()
{
    MirelProject *project = MirelProject::instance();
    const QVTTable log = project->table(kChangeLog);
    // Type 0 loses the user_animation rows along with their log entries. Other types lose only the
    // log entries of chongqing_project.
    const QString removedName = project->projectType() == 0 ? QStringLiteral("user_animation")
                                                            : QStringLiteral("chongqing_project");
    if (project->projectType() == 0) {
        const QVTTable animations = project->table(QStringLiteral("user_animation"));
        if (!animations.isNull())
            project->mainModel().batchRemoveRecord(animations.createRecordList());
    }
    if (!log.isNull())
        project->mainModel().batchRemoveRecord(
            log.createRecordList(QStringLiteral("name=%1").arg(QVTFilterText::quote(removedName))));
    const quint64 projectId = Singleton<Global>::instance()->projectId;
    // The map covers both kinds of project. Entries whose rows were removed above or never existed
    // have no effect in remapIds().
    IdMap map;
    map[kMirelProject][1] = projectId;
    map[QStringLiteral("chongqing_project")][1] = projectId;
    map[QStringLiteral("user_animation")][1] = deterministicId(1);
    map[QStringLiteral("user_animation")][2] = deterministicId(2);
    remapIds(map);
}
