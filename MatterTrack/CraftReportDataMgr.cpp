/*
 * Builds an in-memory model for the craft report of one tracking item and hands it to the report
 * view. loadReportStructure creates the tables from the item's craft tree, its expand columns, the
 * report's properties and the control points, and records column indexes on the way.
 * refreshReportData then fills rows through those indexes, so it needs the structure loaded first.
 * The class also creates and deletes report records together with their .jkq template files, and
 * maintains the mapping from element types to properties behind each report property.
 */
#include "CraftReportDataMgr.h"

#include "ControlPointItemKeys.h"
#include "CraftReportView.h"
#include "MatterReportParam.h"
#include "TrackDetailTable.h"
#include "TrackTables.h"

#include <Edo.h>
#include <EdoManager.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTField.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <stdexcept>

// The built-in master template, compiled into this library.
static void initTemplateResourceOnce()
{
    // The macro declares a function of its own and must be expanded outside any namespace, which
    // is why this helper is not in the anonymous one below.
    Q_INIT_RESOURCE(CraftReportTemplate);
}

namespace {

const QString kRowTable = QStringLiteral("CraftReport");
const QString kOneItemTable = QStringLiteral("CraftReportOneItem");
const QString kInvalidName = QStringLiteral("非法名称");
// A path of 200 characters still passes; addCraftColumns replaces a longer one with kInvalidName.
constexpr int kMaxPathLength = 200;

QString craftType(const QVTRecord &craft)
{
    return craft.asString(QStringLiteral("craft_type"));
}

QVTRecordList craftChildren(const QVTRecord &craft)
{
    return craft.detailRecords(QStringLiteral("craft_library"), QStringLiteral("~parent_id"));
}

// An empty prefix still leaves the underscore: item A holding stage B gives "_A" and then "_A_B".
QString pathOf(const QString &prefix, const QVTRecord &record)
{
    return QStringLiteral("%1_%2").arg(prefix, record.asString(QStringLiteral("name")));
}

// Id 42 gives "_42". Columns are created and later addressed in this one form, and the value
// tables store it as the item key, so a change here has to suit both sides.
QString idField(quint64 id)
{
    return QStringLiteral("_%1").arg(id);
}

// Id 42 with "tracker" gives "_42_tracker", which keeps a procedure's four columns apart.
QString procedureField(quint64 id, const char *suffix)
{
    return QStringLiteral("_%1_%2").arg(id).arg(QLatin1String(suffix));
}

// The item's procedures, breadth first: stages open their children at the
// end of the queue.
QVTRecordList proceduresBreadthFirst(const QVTRecord &item)
{
    // Taken from the front and added at the back: for an item with stage S (holding P2) followed
    // by procedure P1, the result is P1, P2. A null item gives an empty list.
    QVTRecordList out = QVTRecordList::create();
    QList<QVTRecord> queue;
    if (!item.isNull())
        queue.append(item);
    QSet<quint64> seen;
    while (!queue.isEmpty()) {
        const QVTRecord r = queue.takeFirst();
        // A craft tree that loops back on itself is walked once.
        if (seen.contains(r.id64()))
            continue;
        seen.insert(r.id64());
        // A procedure ends its branch; records of other types are opened and do not appear in the
        // result.
        if (craftType(r) != QLatin1String("Procedure")) {
            const QVTRecordList kids = craftChildren(r);
            for (int i = 0; i < kids.count(); ++i)
                queue.append(kids.records(i));
        } else {
            out.add(r);
        }
    }
    return out;
}

QVTRecordList relationsOf(const QVTRecord &procedure)
{
    return procedure.detailRecords(QStringLiteral("craft_control_point_relation"), QStringLiteral("~craft_id"));
}

QVTRecord controlPoint(quint64 id)
{
    const QVTTable points = TrackTables::table(QStringLiteral("control_point"));
    // A missing table and id 0 both give a null record, which stands for no control point.
    return points.isNull() || id == 0 ? QVTRecord() : points.findByID64(id);
}

QVTRecordList itemsOf(const QVTRecord &point)
{
    return point.detailRecords(QStringLiteral("control_point_item"), QStringLiteral("~control_point_id"));
}

void initTemplateResource()
{
    // The static initializer runs once per process, though both the constructor and
    // createCraftReport come through here.
    static const bool done = (initTemplateResourceOnce(), true);
    Q_UNUSED(done);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString reportFolder()
{
    return craftReportFilePath(QString());
}

} // namespace

CraftReportDataMgr::CraftReportDataMgr(QObject *parent) : QObject(parent)
{
    initTemplateResource();
    initModel();
}

CraftReportDataMgr::~CraftReportDataMgr() = default;

// The kind is fixed when the field is added; name and type follow. The order of these calls sets
// the field indexes, which the fixed indexes in fillDetailFields depend on.
QVTFieldSchema CraftReportDataMgr::addField(QVTTable &table, const QString &name, int dataType, int kind)
{
    QVTFieldSchema f = table.tableSchema().fieldSchemas().add(kind);
    f.setFieldName(name);
    f.setDataType(dataType);
    return f;
}

// Leaves the model with a database holding one small table, which loadReportStructure clears away
// when it builds the real ones. Changes to the structure are framed by setMode(0) and setMode(2),
// here and there.
void CraftReportDataMgr::initModel()
{
    m_model = qvtEngine().createModel(false, EVLEngine());
    m_model.setMode(0);
    QVTDatabase db = m_model.New(QStringLiteral("DB"));
    m_model.add(db);
    QVTTables tables = m_model.databases(0).tables();
    QVTTable t = tables.New(qtkNormal);
    t.setName(QStringLiteral("craft_report"));
    addField(t, QStringLiteral("MatterReportID"), qdtUInt64, qfkPrimaryKey);
    addField(t, QStringLiteral("Name"), qdtString, qfkData);
    tables.add(t);
    m_model.setMode(2);
}

// Null as long as the model has no database; callers test the result before they use it.
QVTTable CraftReportDataMgr::table(const QString &name) const
{
    if (m_model.isNull() || m_model.databaseCount() == 0)
        return QVTTable();
    return m_model.databases(0).tables().find(name);
}

// The craft_library record that the loaded report belongs to. When it is null, the craft and
// control-item columns are not built and no rows are filled.
QVTRecord CraftReportDataMgr::trackItem() const
{
    const QVTTable crafts = TrackTables::table(QStringLiteral("craft_library"));
    const quint64 id = m_report.asUInt64(QStringLiteral("craft_id"));
    return crafts.isNull() || id == 0 ? QVTRecord() : crafts.findByID64(id);
}

// ---------------------------------------------------------------------------
// Creating and deleting reports

QVTRecord CraftReportDataMgr::createCraftReport(quint64 trackItemId, QString *error)
{
    // Record and template file are made together: a KRVException or standard exception below rolls
    // the record back, so that no report is left without its file. The caller then gets a null
    // record and, if it passed a string for it, the error text.
    initTemplateResource();
    MirelProject *project = MirelProject::instance();
    QVTModel main = project->mainModel();
    if (main.isNull()) {
        setError(error, tr("没有打开的项目"));
        return QVTRecord();
    }
    // Observers are locked around the whole transaction and unlocked after it has ended or been
    // rolled back.
    main.beginLockObservers();
    main.beginTransaction();
    try {
        QVTTable reports = project->table(QStringLiteral("craft_report"));
        if (reports.isNull())
            throw std::runtime_error("no table craft_report");
        QVTRecord r = reports.newRecord();
        r.setAsString(QStringLiteral("name"), QStringLiteral("新建报表"));
        r.setAsUInt64(QStringLiteral("craft_id"), trackItemId);
        reports.append(r);
        const QString master = craftReportFilePath(QStringLiteral("template.jkq"));
        // The record's id names its file: report 17 gets 17.jkq, and deleteCraftReport and
        // slotDesignReport rebuild the same name.
        const QString target = craftReportFilePath(QStringLiteral("%1.jkq").arg(r.id64()));
        // On first use the master is copied out of the resources into the report folder. Later
        // reports are copied from that file on disk, with whatever changes it has by then.
        if (!QFile::exists(master)) {
            QDir().mkpath(reportFolder());
            if (!QFile::copy(QStringLiteral(":/MatterTrack/Res/JKQ/template.jkq"), master))
                throw std::runtime_error("could not copy template.jkq from src");
        }
        // QFile::copy does not overwrite, so a leftover file of the same name also ends in the
        // rollback.
        if (!QFile::copy(master, target))
            throw std::runtime_error("could not copy template.jkq file!");
        // Files copied out of Qt resources are read-only, and a copy takes over its source's
        // permissions; without the owner's write right the report's template could not be changed
        // afterwards.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        main.endTransaction();
        main.endLockObservers();
        return r;
    } catch (const KRVException &e) {
        setError(error, e.message());
    } catch (const std::exception &e) {
        setError(error, QString::fromUtf8(e.what()));
    }
    // Takes back the appended record. A master file copied on the way stays and serves the next
    // attempt.
    main.rollback();
    main.endLockObservers();
    return QVTRecord();
}

void CraftReportDataMgr::deleteCraftReport(const QVTRecord &report)
{
    if (report.isNull())
        return;
    // Built before the removal, while the record is still in its table and has its id.
    const QString file = craftReportFilePath(QStringLiteral("%1.jkq").arg(report.id64()));
    // The row goes first: should its removal fail, the template stays.
    QVTTable reports = report.table();
    // A record no longer in its table skips the removal, yet its file is still deleted below.
    if (!reports.isNull() && report.isInTable())
        reports.remove(report);
    QFile::remove(file);
}

// ---------------------------------------------------------------------------
// Report properties

namespace {

QVTRecordList mappingsOf(const QVTRecord &property)
{
    return property.detailRecords(QStringLiteral("craft_report_prop_value"), QStringLiteral("~craft_report_prop_id"));
}

} // namespace

// Changes the mapping for this element type if there is one, else appends a new one, then rebuilds
// the alias text so that it matches. Returns the mapping, or a null record without a property or
// table.
QVTRecord CraftReportDataMgr::setPropValue(const QVTRecord &property, qint64 elementTypeId, quint64 elementTypePropertyId)
{
    QVTTable values = TrackTables::besideRecord(property, QStringLiteral("craft_report_prop_value"));
    if (property.isNull() || values.isNull())
        return QVTRecord();
    QVTRecord row;
    const QVTRecordList mappings = mappingsOf(property);
    // Searched from the end, so that among duplicates the last is changed. That one also counts in
    // fillPropValues, where a later match overwrites an earlier one.
    for (int i = mappings.count() - 1; i >= 0 && row.isNull(); --i) {
        if (mappings.records(i).asInt64(QStringLiteral("element_type_id")) == elementTypeId)
            row = mappings.records(i);
    }
    if (!row.isNull()) {
        row.setAsUInt64(QStringLiteral("element_type_property_id"), elementTypePropertyId);
    } else {
        row = values.newRecord();
        row.setAsUInt64(QStringLiteral("craft_report_prop_id"), property.id64());
        row.setAsInt64(QStringLiteral("element_type_id"), elementTypeId);
        row.setAsUInt64(QStringLiteral("element_type_property_id"), elementTypePropertyId);
        values.append(row);
    }
    updatePropAliasName(property);
    return row;
}

// Rebuilds the readable list of mappings from scratch, for example "Beam : Name,Wall : Code".
// Mappings whose element type or property is not found are left out, and with none remaining the
// text becomes empty.
void CraftReportDataMgr::updatePropAliasName(const QVTRecord &property)
{
    if (property.isNull())
        return;
    const QVTTable types = TrackTables::besideRecord(property, QStringLiteral("element_type"));
    const QVTTable typeProperties = TrackTables::besideRecord(property, QStringLiteral("element_type_property"));
    QString text;
    const QVTRecordList mappings = mappingsOf(property);
    for (int i = 0; i < mappings.count(); ++i) {
        const QVTRecord m = mappings.records(i);
        // Looked up by value: the type number never becomes filter text.
        const QVTRecord type = types.isNull() ? QVTRecord()
                                              : types.locate(QStringLiteral("element_type_id"),
                                                             QVariant::fromValue<qint64>(m.asInt64(QStringLiteral("element_type_id"))));
        if (type.isNull())
            continue;
        const quint64 tp = m.asUInt64(QStringLiteral("element_type_property_id"));
        const QVTRecord typeProperty = typeProperties.isNull() || tp == 0 ? QVTRecord() : typeProperties.findByID64(tp);
        if (typeProperty.isNull())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QStringLiteral("%1 : %2").arg(type.asString(QStringLiteral("name")), typeProperty.asString(QStringLiteral("name")));
    }
    QVTRecord(property).setAsString(QStringLiteral("alias_name"), text);
}

// ---------------------------------------------------------------------------
// Structure

void CraftReportDataMgr::loadReportStructure(const QVTRecord &report)
{
    // The maps below hold column indexes of the previous structure, so they are emptied before the
    // tables are rebuilt; refreshReportData later writes through the new ones.
    m_report = report;
    m_expandFields.clear();
    m_procedureFields.clear();
    m_propertyFields.clear();
    m_pointTables.clear();
    m_model.setMode(0);
    if (m_model.databaseCount() == 0)
        m_model.add(m_model.New(QStringLiteral("DB")));
    QVTTables tables = m_model.databases(0).tables();
    tables.clear();

    // Cleared once for both tables, so the counts run on: an expand column captioned "_A_B" in the
    // first table is "_A_B_1" in the second. Field names and indexes are the same in both.
    m_captionCounts.clear();
    tables.add(buildRowTable(kRowTable));
    tables.add(buildRowTable(kOneItemTable));

    // A control point related to several procedures gets its set of tables once, as their names
    // hold nothing but its id.
    QSet<quint64> handled;
    const QVTRecordList procedures = proceduresBreadthFirst(trackItem());
    for (int i = 0; i < procedures.count(); ++i) {
        const QVTRecordList relations = relationsOf(procedures.records(i));
        for (int k = 0; k < relations.count(); ++k) {
            const quint64 pointId = relations.records(k).asUInt64(QStringLiteral("control_point_id"));
            if (handled.contains(pointId))
                continue;
            handled.insert(pointId);
            const QVTRecord point = controlPoint(pointId);
            // A relation to a control point that is gone gives no tables.
            if (!point.isNull())
                addControlPointTables(point);
        }
    }
    m_model.setMode(2);
}

// Both row tables go through the same steps, so a column has the same index in each and one set of
// index maps serves both. Craft columns come first, which puts the fixed fields at 0 to 5. The
// caller still has to add the returned table to the model.
QVTTable CraftReportDataMgr::buildRowTable(const QString &name)
{
    QVTTable t = m_model.databases(0).tables().New(qtkNormal);
    t.setName(name);
    // Emptied per table, or the second walk would find the item already visited and add no craft
    // columns.
    m_craftsWalked.clear();
    addCraftColumns(t, trackItem(), QString());
    addPropertyColumns(t);
    addControlItemColumns(t);
    return t;
}

// Walks the craft tree depth first and adds columns by craft_type: the tracking item brings the
// fixed and the expand columns, a stage just lengthens the caption path, and a procedure adds four
// columns and ends its branch. Null records, records already visited and other types add nothing.
void CraftReportDataMgr::addCraftColumns(QVTTable &t, const QVTRecord &craft, const QString &prefix)
{
    if (craft.isNull() || m_craftsWalked.contains(craft.id64()))
        return;
    m_craftsWalked.insert(craft.id64());
    QString path = pathOf(prefix, craft);
    // Children build on the replaced path, so their captions start from the short text again.
    if (path.length() > kMaxPathLength)
        path = kInvalidName;
    const QString type = craftType(craft);
    const QVTFieldSchemas fields = t.tableSchema().fieldSchemas();
    if (type == QLatin1String("TrackItem")) {
        // These six must come first and in this order: fillDetailFields writes to the indexes 1 to
        // 5, and fillReportRows returns early unless MatterTrackDetailID is at 1.
        addField(t, QStringLiteral("CraftReportID"), qdtInteger, qfkPrimaryKey).setDisplayName(tr("工艺报表ID"));
        addField(t, QStringLiteral("MatterTrackDetailID"), qdtUInt64, qfkData).setDisplayName(tr("跟踪明细ID"));
        addField(t, QStringLiteral("Code"), qdtString, qfkData).setDisplayName(tr("跟踪编号"));
        addField(t, QStringLiteral("Name"), qdtString, qfkData).setDisplayName(tr("跟踪名称"));
        addField(t, QStringLiteral("Floor"), qdtString, qfkData).setDisplayName(tr("楼层"));
        addField(t, QStringLiteral("Segment"), qdtString, qfkData).setDisplayName(tr("流水段"));
        const QVTRecordList columns =
            craft.detailRecords(QStringLiteral("matter_track_expand_column"), QStringLiteral("~craft_id"));
        for (int i = 0; i < columns.count(); ++i) {
            const QVTRecord c = columns.records(i);
            QString caption = pathOf(path, c);
            // Equal captions are numbered from the second on: X, X_1, X_2. Field names need no
            // such step, as they are made from the record id.
            auto it = m_captionCounts.find(caption);
            if (it != m_captionCounts.end()) {
                ++*it;
                caption += QStringLiteral("_%1").arg(*it);
            } else {
                m_captionCounts.insert(caption, 0);
            }
            QVTFieldSchema f = addField(t, idField(c.id64()), qdtMemo, qfkData);
            f.setDisplayName(caption);
            m_expandFields.insert(c.id64(), f.index());
        }
    } else if (type == QLatin1String("Procedure")) {
        const quint64 id = craft.id64();
        ProcedureFields p;
        // The index is kept rather than the name, so that filling a row needs no lookup of four
        // names per procedure.
        p.tracker = addField(t, procedureField(id, "tracker"), qdtString, qfkData).index();
        fields.items(p.tracker).setDisplayName(path + QStringLiteral("_跟踪人"));
        p.planEnd = addField(t, procedureField(id, "plan_end_date"), qdtDateTime, qfkData).index();
        fields.items(p.planEnd).setDisplayName(path + QStringLiteral("_计划完成时间"));
        p.realEnd = addField(t, procedureField(id, "real_end_date"), qdtDateTime, qfkData).index();
        fields.items(p.realEnd).setDisplayName(path + QStringLiteral("_实际完成时间"));
        p.realStart = addField(t, procedureField(id, "real_start_date"), qdtDateTime, qfkData).index();
        fields.items(p.realStart).setDisplayName(path + QStringLiteral("_实际开始时间"));
        m_procedureFields.insert(id, p);
        return;
    } else if (type != QLatin1String("Stage")) {
        return;
    }
    const QVTRecordList kids = craftChildren(craft);
    for (int i = 0; i < kids.count(); ++i)
        addCraftColumns(t, kids.records(i), path);
}

// Captions start with an underscore, since the prefix is empty. fillReportRows ties a property's
// mappings to the index recorded here.
void CraftReportDataMgr::addPropertyColumns(QVTTable &t)
{
    const QVTRecordList props = m_report.detailRecords(QStringLiteral("craft_report_prop"), QStringLiteral("~craft_report_id"));
    for (int i = 0; i < props.count(); ++i) {
        const QVTRecord p = props.records(i);
        QVTFieldSchema f = addField(t, idField(p.id64()), qdtString, qfkData);
        f.setDisplayName(pathOf(QString(), p));
        m_propertyFields.insert(p.id64(), f.index());
    }
}

namespace {

// Collects the procedures below the record, keyed and sorted by caption path. Two procedures with
// equal paths share a key, and the one walked later stays.
void collectProcedures(const QVTRecord &record, const QString &prefix, QMap<QString, QVTRecord> &out,
                       QSet<quint64> &seen)
{
    if (seen.contains(record.id64()))
        return;
    seen.insert(record.id64());
    const QString path = pathOf(prefix, record);
    if (craftType(record) == QLatin1String("Procedure")) {
        out.insert(path, record);
        return;
    }
    const QVTRecordList kids = craftChildren(record);
    for (int i = 0; i < kids.count(); ++i)
        collectProcedures(kids.records(i), path, out, seen);
}

} // namespace

void CraftReportDataMgr::addControlItemColumns(QVTTable &t)
{
    const QVTRecord item = trackItem();
    if (item.isNull())
        return;
    QMap<QString, QVTRecord> procedures;
    QSet<quint64> seen;
    collectProcedures(item, QString(), procedures, seen);
    // Procedures are visited in path order, so the items of a control point shared by several get
    // their columns once, captioned with the first of those paths.
    QSet<quint64> handled;
    for (auto it = procedures.cbegin(); it != procedures.cend(); ++it) {
        const QVTRecordList relations = relationsOf(it.value());
        for (int k = 0; k < relations.count(); ++k) {
            const quint64 pointId = relations.records(k).asUInt64(QStringLiteral("control_point_id"));
            if (handled.contains(pointId))
                continue;
            handled.insert(pointId);
            const QVTRecordList items = itemsOf(controlPoint(pointId));
            for (int i = 0; i < items.count(); ++i) {
                const QVTRecord ci = items.records(i);
                addField(t, idField(ci.id64()), qdtString, qfkData)
                    .setDisplayName(QStringLiteral("%1_%2").arg(it.key(), ci.asString(QStringLiteral("name"))));
            }
        }
    }
}

// Makes four tables for one control point. Id 42 gives ctrlPoint_42 for its checks,
// ctrlItemArray_42 for the positions within a value of several parts, ctrlItemValue_42 for the
// single parts, and ctrlItem_42 with a column per item. A value row refers to its check and its
// position by foreign key, and to its item by column name.
void CraftReportDataMgr::addControlPointTables(const QVTRecord &point)
{
    using namespace ControlPointItemKeys;
    const quint64 x = point.id64();
    QString n = point.asString(QStringLiteral("name"));
    n.remove(QLatin1Char(' '));
    QVTTables tables = m_model.databases(0).tables();
    const auto make = [&](const char *format, const char *caption) {
        QVTTable t = tables.New(qtkNormal);
        t.setName(QLatin1String(format) + QString::number(x));
        t.setDisplayName(QStringLiteral("%1-%2").arg(n, QString::fromUtf8(caption)));
        return t;
    };
    // The master is given by table name, so it has to be the exact name set in make, or
    // kOneItemTable.
    const auto link = [](QVTTable &t, const QString &name, const QString &master) {
        addField(t, name, qdtInteger, qfkForeignKey).foreignKeySchema().setMasterTableName(master);
    };

    QVTTable checks = make("ctrlPoint_", "管控点表");
    addField(checks, pointId, qdtInteger, qfkPrimaryKey);
    link(checks, QStringLiteral("CraftReportOneItemID"), kOneItemTable);
    addField(checks, QStringLiteral("CreateDate"), qdtDateTime, qfkData);
    addField(checks, QStringLiteral("Editor"), qdtString, qfkData);
    tables.add(checks);

    QVTTable arrays = make("ctrlItemArray_", "管控项数组表");
    addField(arrays, arrayId, qdtInteger, qfkPrimaryKey);
    tables.add(arrays);

    QVTTable values = make("ctrlItemValue_", "管控项数据表");
    addField(values, valueId, qdtInteger, qfkPrimaryKey);
    link(values, pointId, checks.name());
    link(values, arrayId, arrays.name());
    // Text, since it holds a column name of the ctrlItem_ table such as "_42", not a record id.
    addField(values, itemId, qdtString, qfkData);
    addField(values, value, qdtString, qfkData);
    tables.add(values);

    QVTTable items = make("ctrlItem_", "管控项列表");
    addField(items, itemId, qdtInteger, qfkPrimaryKey);
    const QVTRecordList list = itemsOf(point);
    for (int i = 0; i < list.count(); ++i) {
        const QVTRecord ci = list.records(i);
        addField(items, idField(ci.id64()), qdtString, qfkData).setDisplayName(ci.asString(QStringLiteral("name")));
    }
    tables.add(items);
    // Lets fillControlPointTables find the tables to clear without walking the craft tree for
    // them.
    m_pointTables.append(x);
}

// ---------------------------------------------------------------------------
// Rows

bool CraftReportDataMgr::refreshReportData(const QVTRecord &chosenDetail, QString *error)
{
    try {
        // The order is needed: fillControlPointTables looks up the chosen component's row, which
        // fillReportRows writes. A KRVException becomes an error text and false; other exceptions
        // go on to the caller.
        fillReportRows(chosenDetail);
        fillControlPointTables(chosenDetail);
    } catch (const KRVException &e) {
        setError(error, e.message());
        return false;
    }
    return true;
}

// Lookups that stay the same through one refresh.
struct CraftReportDataMgr::RefreshCache
{
    // Keyed by the id text as stored, so the same ids in another order are looked up anew.
    QHash<QString, QString> memberNames;
    QHash<quint64, QString> floorNames;
    QVTTable floors;
    struct Mapping
    {
        int elementType;
        QString code;
    };
    struct Property
    {
        // Column index in the row tables, taken from m_propertyFields.
        int field;
        QVector<Mapping> mappings;
    };
    QVector<Property> properties;

    QString memberNamesOf(const QString &ids)
    {
        auto it = memberNames.constFind(ids);
        if (it == memberNames.constEnd())
            it = memberNames.insert(ids, TrackTables::memberNames(ids));
        return *it;
    }
    QString floorName(quint64 floorId)
    {
        if (floors.isNull() || floorId == 0)
            return QString();
        auto it = floorNames.constFind(floorId);
        if (it == floorNames.constEnd()) {
            const QVTRecord f = floors.findByID64(floorId);
            // A floor that is not found is remembered as empty text, so that it is not searched
            // for again.
            it = floorNames.insert(floorId, f.isNull() ? QString() : f.asString(QStringLiteral("name")));
        }
        return *it;
    }
};

namespace {

quint64 firstElementId(const QVTRecord &detail)
{
    const QVTRecordList edos = detail.detailRecords(QStringLiteral("matter_track_detail_edo"), QStringLiteral("~matter_track_detail_id"));
    // 0 stands for a component without elements; elementOf turns it into a null pointer.
    return edos.isEmpty() ? 0 : edos.records(0).asUInt64(QStringLiteral("edo_id"));
}

const Edo *elementOf(quint64 edoId)
{
    const EdoManager *manager = EdoManager::instance();
    return manager && edoId != 0 ? manager->getEdo(edoId) : nullptr;
}

void copyDate(const QVTRecord &from, int fromIndex, QVTRecord &to, int toIndex)
{
    // A negative index means that the column does not exist on that side. A null date is skipped,
    // so that the target cell is not given a number in its place.
    if (fromIndex < 0 || toIndex < 0 || from.dataIsNull(fromIndex))
        return;
    to.setAsFloat(toIndex, from.asFloat(fromIndex));
}

} // namespace

void CraftReportDataMgr::fillReportRows(const QVTRecord &chosenDetail)
{
    QVTTable rows = table(kRowTable);
    QVTTable oneItem = table(kOneItemTable);
    if (rows.isNull() || oneItem.isNull())
        return;
    // Cleared before the next check, so that a return there leaves empty tables rather than the
    // rows of an earlier refresh.
    rows.clear();
    oneItem.clear();
    const QVTRecord item = trackItem();
    // Without a tracking item the tables have none of the component fields.
    if (item.isNull() || rows.tableSchema().fieldSchemas().indexOf(QStringLiteral("MatterTrackDetailID")) != 1)
        return;

    RefreshCache cache;
    cache.floors = TrackTables::table(QStringLiteral("floor"));
    const QVTTable typeProperties = TrackTables::table(QStringLiteral("element_type_property"));
    const QVTRecordList props = m_report.detailRecords(QStringLiteral("craft_report_prop"), QStringLiteral("~craft_report_id"));
    for (int i = 0; i < props.count(); ++i) {
        const QVTRecord p = props.records(i);
        RefreshCache::Property property;
        // -1 for a property added since the structure was loaded: it has no column yet and is
        // dropped below, as is one without a usable mapping.
        property.field = m_propertyFields.value(p.id64(), -1);
        const QVTRecordList maps = p.detailRecords(QStringLiteral("craft_report_prop_value"), QStringLiteral("~craft_report_prop_id"));
        for (int k = 0; k < maps.count(); ++k) {
            const QVTRecord m = maps.records(k);
            const quint64 tp = m.asUInt64(QStringLiteral("element_type_property_id"));
            const QVTRecord typeProperty = typeProperties.isNull() || tp == 0 ? QVTRecord() : typeProperties.findByID64(tp);
            if (typeProperty.isNull())
                continue;
            property.mappings.append({m.asInteger(QStringLiteral("element_type_id")), typeProperty.asString(QStringLiteral("code"))});
        }
        if (property.field >= 0 && !property.mappings.isEmpty())
            cache.properties.append(property);
    }
    m_cache = &cache;
    // Resets m_cache when the function is left, also by an exception, because it points to a
    // local. Being declared after cache, it is destroyed first.
    struct Reset
    {
        RefreshCache *&cache;
        ~Reset() { cache = nullptr; }
    } reset{m_cache};

    const quint64 chosenId = chosenDetail.isNull() ? 0 : chosenDetail.id64();
    QVTRecordList all = QVTRecordList::create();
    QVTRecordList chosen = QVTRecordList::create();
    const QVTRecordList plans = item.detailRecords(QStringLiteral("matter_track"), QStringLiteral("~craft_id"));
    for (int pi = 0; pi < plans.count(); ++pi) {
        const QVTRecordList details =
            plans.records(pi).detailRecords(QStringLiteral("matter_track_detail"), QStringLiteral("~matter_track_id"));
        // Each component of the item's plans gives a row. The chosen one is filled a second time,
        // into a record made by the other table.
        for (int di = 0; di < details.count(); ++di) {
            const QVTRecord d = details.records(di);
            const quint64 edoId = firstElementId(d);
            QVTRecord r = rows.newRecord();
            fillDetailFields(d, r);
            fillPropValues(r, edoId);
            all.add(r);
            if (chosenId != 0 && d.id64() == chosenId) {
                QVTRecord one = oneItem.newRecord();
                fillDetailFields(d, one);
                fillPropValues(one, edoId);
                chosen.add(one);
            }
        }
    }
    rows.append(all);
    oneItem.append(chosen);
}

// Writes to the fixed indexes 1 to 5 and then through the index maps of loadReportStructure. Reads
// m_cache, so it has to be called while fillReportRows has it set.
void CraftReportDataMgr::fillDetailFields(const QVTRecord &detail, QVTRecord &row)
{
    row.setAsUInt64(1, detail.id64());
    row.setAsString(2, detail.asString(QStringLiteral("code")));
    row.setAsString(3, detail.asString(QStringLiteral("name")));
    // floor_id is read as text; an empty or non-numeric one becomes 0 and gives an empty name.
    row.setAsString(4, m_cache->floorName(detail.asString(QStringLiteral("floor_id")).toULongLong()));
    // A segment is given just for a component of type Single with exactly one element; otherwise
    // the cell is not written.
    if (detail.asString(QStringLiteral("type")) == QLatin1String("Single")) {
        const QVTRecordList edos =
            detail.detailRecords(QStringLiteral("matter_track_detail_edo"), QStringLiteral("~matter_track_detail_id"));
        if (edos.count() == 1)
            row.setAsString(5, TrackDetailTable::segmentNames(0, edos.records(0).asUInt64(QStringLiteral("edo_id"))));
    }
    const QVTRecordList values =
        detail.detailRecords(QStringLiteral("matter_track_detail_expand_data"), QStringLiteral("~matter_track_detail_id"));
    for (int i = 0; i < values.count(); ++i) {
        const QVTRecord v = values.records(i);
        // -1 for a value whose expand column is not among the loaded columns.
        const int f = m_expandFields.value(v.asUInt64(QStringLiteral("expand_column_id")), -1);
        if (f >= 0)
            row.setAsString(f, v.asString(QStringLiteral("value")));
    }
    const QVTRecordList procs =
        detail.detailRecords(QStringLiteral("matter_track_detail_procedure"), QStringLiteral("~matter_track_detail_id"));
    if (procs.isEmpty())
        return;
    // Looked up once from the first record, since all of them come from the same table; the loop
    // then reads by index.
    const QVTFieldSchemas source = procs.records(0).tableSchema().fieldSchemas();
    const int procedureIndex = source.indexOf(QStringLiteral("craft_procedure_id"));
    const int userIndex = source.indexOf(QStringLiteral("track_user"));
    const int planIndex = source.indexOf(QStringLiteral("plan_finish_time"));
    const int realIndex = source.indexOf(QStringLiteral("real_finish_time"));
    const int startIndex = source.indexOf(QStringLiteral("real_start_time"));
    for (int i = 0; i < procs.count(); ++i) {
        const QVTRecord q = procs.records(i);
        // Recorded procedures that the craft tree does not hold have no columns and are passed
        // over.
        const auto it = m_procedureFields.constFind(q.asUInt64(procedureIndex));
        if (it == m_procedureFields.constEnd())
            continue;
        row.setAsString(it->tracker, m_cache->memberNamesOf(q.asString(userIndex)));
        copyDate(q, planIndex, row, it->planEnd);
        copyDate(q, realIndex, row, it->realEnd);
        copyDate(q, startIndex, row, it->realStart);
    }
}

// Writes the element's properties into the columns whose mappings name its type. With several
// mappings for that type, the last one that the element carries as shown wins. Without an element
// the cells are not written.
void CraftReportDataMgr::fillPropValues(QVTRecord &row, quint64 edoId)
{
    const Edo *edo = elementOf(edoId);
    if (!edo || !m_cache)
        return;
    const QMap<QString, EdoProperty> &properties = edo->getProperty();
    const int type = edo->elementTypeID();
    for (const RefreshCache::Property &p : qAsConst(m_cache->properties)) {
        for (const RefreshCache::Mapping &m : p.mappings) {
            if (m.elementType != type)
                continue;
            const auto found = properties.constFind(m.code);
            if (found != properties.constEnd() && found->shown)
                row.setAsString(p.field, found->value);
        }
    }
}

void CraftReportDataMgr::fillControlPointTables(const QVTRecord &chosenDetail)
{
    using namespace ControlPointItemKeys;
    const QVTRecord item = trackItem();
    const QVTRecordList procedures = proceduresBreadthFirst(item);
    // Check rows of an earlier refresh go, so a second refresh repeats none.
    for (quint64 x : qAsConst(m_pointTables)) {
        // Values go before the checks they refer to. The ctrlItem_ and ctrlItemArray_ tables are
        // kept, as they do not depend on the chosen component, and are filled below when empty.
        for (const char *name : {"ctrlItemValue_", "ctrlPoint_"}) {
            QVTTable t = table(QLatin1String(name) + QString::number(x));
            if (!t.isNull())
                t.clear();
        }
    }
    for (int i = 0; i < procedures.count(); ++i) {
        const QVTRecordList relations = relationsOf(procedures.records(i));
        for (int k = 0; k < relations.count(); ++k) {
            const QVTRecord point = controlPoint(relations.records(k).asUInt64(QStringLiteral("control_point_id")));
            if (point.isNull())
                continue;
            const QString x = QString::number(point.id64());
            const QVTRecordList items = itemsOf(point);
            QVTTable keys = table(QStringLiteral("ctrlItem_") + x);
            // A single row in which the cell of column "_42" holds the text "_42", the same key
            // that value rows carry in ctrlItemID.
            if (!keys.isNull() && keys.recordCount() == 0) {
                QVTRecord r = keys.newRecord();
                for (int n = 0; n < items.count(); ++n) {
                    const QString key = idField(items.records(n).id64());
                    r.setAsString(key, key);
                }
                keys.append(r);
            }
            QVTTable arrays = table(QStringLiteral("ctrlItemArray_") + x);
            if (!arrays.isNull() && arrays.recordCount() == 0) {
                int count = 0;
                // The largest array_num sets the number of positions, with one as the least: items
                // with 3 and 5 give the rows 0 to 4.
                for (int n = 0; n < items.count(); ++n)
                    count = std::max(count, items.records(n).asInteger(QStringLiteral("array_num")));
                count = std::max(count, 1);
                QVTRecordList list = QVTRecordList::create();
                for (int n = 0; n < count; ++n) {
                    QVTRecord r = arrays.newRecord();
                    r.setAsInteger(arrayId, n);
                    list.add(r);
                }
                arrays.append(list);
            }
        }
    }

    // The chosen component is taken as it is, whichever plan holds it.
    if (chosenDetail.isNull())
        return;
    const QVTTable oneItem = table(kOneItemTable);
    const QVTRecord row = oneItem.isNull() || oneItem.tableSchema().fieldSchemas().indexOf(QStringLiteral("MatterTrackDetailID")) < 0
                              ? QVTRecord()
                                           : oneItem.locate(QStringLiteral("MatterTrackDetailID"),
                                                            QVariant::fromValue<quint64>(chosenDetail.id64()));
    // Checks are filled in just for a component that has a row and whose first element can be
    // found.
    if (row.isNull() || !elementOf(firstElementId(chosenDetail)))
        return;
    // Gathers the checks of all the component's procedures; fillControlPointRows sorts them into
    // tables by control point.
    QVTRecordList checks = QVTRecordList::create();
    const QVTRecordList procs =
        chosenDetail.detailRecords(QStringLiteral("matter_track_detail_procedure"), QStringLiteral("~matter_track_detail_id"));
    for (int i = 0; i < procs.count(); ++i) {
        const QVTRecordList recorded = procs.records(i).detailRecords(QStringLiteral("matter_track_control_point"),
                                                                       QStringLiteral("~matter_track_detail_procedure_id"));
        for (int k = 0; k < recorded.count(); ++k)
            checks.add(recorded.records(k));
    }
    fillControlPointRows(row, checks);
}

// Turns a check into one row of its ctrlPoint_ table and one row of ctrlItemValue_ per
// comma-separated part of its item values. Both tables are picked by control point id, so checks
// of different points land in different tables.
void CraftReportDataMgr::fillControlPointRows(const QVTRecord &oneItemRow, const QVTRecordList &checks)
{
    using namespace ControlPointItemKeys;
    for (int i = 0; i < checks.count(); ++i) {
        const QVTRecord c = checks.records(i);
        const QString x = QString::number(c.asUInt64(QStringLiteral("control_point_id")));
        QVTTable points = table(QStringLiteral("ctrlPoint_") + x);
        QVTTable values = table(QStringLiteral("ctrlItemValue_") + x);
        // A check of a control point without tables (no longer related to a
        // procedure) is passed over.
        if (points.isNull() || values.isNull())
            continue;
        QVTRecord p = points.newRecord();
        p.setAsInt64(QStringLiteral("CraftReportOneItemID"), qint64(oneItemRow.id64()));
        if (!c.dataIsNull(QStringLiteral("create_date")))
            p.setAsFloat(QStringLiteral("CreateDate"), c.asFloat(QStringLiteral("create_date")));
        // Appended before the value rows are built, as they store its id as their foreign key.
        points.append(p);

        QMap<QString, QStringList> filed;
        const QVTRecordList itemValues = c.detailRecords(QStringLiteral("matter_track_control_point_item_value"),
                                                         QStringLiteral("~matter_track_control_point_id"));
        for (int k = 0; k < itemValues.count(); ++k) {
            const QVTRecord v = itemValues.records(k);
            // Several value records of one item are joined into one list. Empty parts are kept
            // because the position counts: "a,,c" stays three parts, and an empty value gives one
            // empty part.
            filed[idField(v.asUInt64(QStringLiteral("control_point_item_id")))] +=
                v.asString(QStringLiteral("value")).split(QLatin1Char(','), Qt::KeepEmptyParts);
        }
        QVTRecordList list = QVTRecordList::create();
        for (auto it = filed.cbegin(); it != filed.cend(); ++it) {
            const QStringList &parts = it.value();
            for (int j = 0; j < parts.size(); ++j) {
                QVTRecord r = values.newRecord();
                // Positions run from the back: "a,b,c" puts c at 0, b at 1 and a at 2.
                r.setAsString(value, parts.at(parts.size() - 1 - j));
                r.setAsInt64(pointId, qint64(p.id64()));
                r.setAsString(itemId, it.key());
                r.setAsInteger(arrayId, j);
                list.add(r);
            }
        }
        values.append(list);
    }
}

// ---------------------------------------------------------------------------
// Views (on the window's report view)

void CraftReportDataMgr::updateReportView()
{
    if (m_report.isNull() || !m_reportView)
        return;
    // The view is given a bare pointer, so the member has to keep the object alive for as long as
    // the view uses it.
    m_reportParam = std::make_shared<MatterReportParam>(m_model, m_report);
    m_reportView->updateReportWidget(m_reportParam.get());
}

void CraftReportDataMgr::setReportVisible(bool visible)
{
    if (m_reportView)
        m_reportView->setReportVisible(visible);
}

void CraftReportDataMgr::printReport()
{
    if (m_reportView)
        m_reportView->print();
}

void CraftReportDataMgr::slotDesignReport(const QVTRecord &iCraftReportR)
{
    if (!m_reportView || iCraftReportR.isNull())
        return;
    // File and parameters come from the report passed in, which need not be the loaded one, while
    // the model is whatever was loaded last.
    const QString file = craftReportFilePath(QStringLiteral("%1.jkq").arg(iCraftReportR.id64()));
    m_reportParam = std::make_shared<MatterReportParam>(m_model, iCraftReportR);
    m_reportView->updateReportWidget(m_reportParam.get());
    setReportVisible(false);
    // The hidden preview needs no pages; its build would keep the designer shut.
    m_reportView->cancelBuild();
    m_reportView->designReport(file);
}
