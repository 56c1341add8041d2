/*
 * Turns tracking plans into an in-memory query table, a grid layout over it and its rows, and also
 * gives the label lines and the web page address of a single detail. The craft tree of the first
 * plan's item drives both structures: one recursive walk adds the fields, a second one adds the
 * columns, and they meet only through field names such as "_7_tracker". buildTableSchema comes
 * first because it sets m_currentItem, without which buildGridSetting and fillRows return at once.
 * Flag changes afterwards need only refreshProcedureExpressions, since the rows already hold every
 * value. Labels and the page address read the project tables, settings or arguments instead of the
 * query table.
 */
#include "QueryTrackDetailDataMgr.h"

#include "TrackDetailTable.h"
#include "TrackTables.h"

#include <Global.h>
#include <Int64Processor.h>
#include <KRVCellFormat.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTFilterText.h>
#include <QVTGridSetting.h>
#include <QVTRecordList.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>
#include <QVTView.h>

#include <QDesktopServices>
#include <QHash>
#include <QSet>
#include <QUrlQuery>

namespace {

QString projectIdText()
{
    return MirelProject::instance() ? MirelProject::instance()->projectIdText() : QString();
}

// One function shared by the whole process and created on first use. It is returned by reference
// so that setUrlOpener can assign to it and showDetail can test and call it.
std::function<bool(const QString &, const QStringList &)> &urlOpener()
{
    static std::function<bool(const QString &, const QStringList &)> f;
    return f;
}

// Builds expression text for the grid, not a finished date. For id 7 and "plan_end_date" the
// result tests DataIsNull(_7_plan_end_date) and formats the same field. The doubled backslash
// leaves a backslash and an n in the expression, inside its quotes. The caption goes between
// single quotes as it is, so it must not contain one.
QString datePart(const QString &caption, quint64 id, const char *field)
{
    return QStringLiteral("'%1:\\n' + IIF(DataIsNull(_%2_%3), '', FormatDatetime('yyyy-MM-dd', _%2_%3)+'\\n')")
        .arg(caption)
        .arg(id)
        .arg(QLatin1String(field));
}

} // namespace

namespace {

// The project has a table of the same name. tempTable() finds the one in m_model,
// TrackTables::table() the one with the stored details, so the two must not be swapped.
const QString kQueryTable = QStringLiteral("matter_track_detail");

// Gives a null record for a missing table or for id 0, so callers can pass an unset reference
// without checking it first.
QVTRecord byId(const QString &table, quint64 id)
{
    const QVTTable t = TrackTables::table(table);
    return t.isNull() || id == 0 ? QVTRecord() : t.locate(QStringLiteral("id"), QVariant::fromValue<quint64>(id));
}


QVTFieldSchema addField(QVTFieldSchemas &fields, int kind, const QString &name, int type,
                        const QString &display = QString())
{
    QVTFieldSchema f = fields.add(kind);
    f.setFieldName(name);
    f.setDataType(type);
    if (!display.isEmpty())
        f.setDisplayName(display);
    return f;
}

// Id 7 with "tracker" gives "_7_tracker". datePart and procedureDisplayExpr spell the same pattern
// out in their expressions, so a change here has to be made there too.
QString procedureField(quint64 id, const char *suffix)
{
    return QStringLiteral("_%1_%2").arg(id).arg(QLatin1String(suffix));
}

// A field of the query table by position, with its name for a missing one.
struct Slot {
    // Stays -1 when the schema has no such field; put() then falls back to the name, and fillRows
    // uses it to tell that a procedure has no column.
    int index = -1;
    QString name;
};

// Writes by position; a missing field is written by name, which fails as
// such a write does.
void put(QVTRecord &r, const Slot &to, const QVariant &value)
{
    if (to.index >= 0)
        r.setAsVariant(to.index, value);
    else
        r.setAsVariant(to.name, value);
}

// A missing table gives an empty list rather than a null one, so the recursive walks simply stop
// there.
QVTRecordList childCrafts(const QVTRecord &craft)
{
    const QVTTable crafts = TrackTables::table(QStringLiteral("craft_library"));
    if (crafts.isNull())
        return QVTRecordList::create();
    return crafts.createRecordList(QStringLiteral("parent_id = %1").arg(QVTFilterText::number(craft.id64())));
}

QVTRecordList expandColumnsOf(const QVTRecord &item)
{
    const QVTTable t = TrackTables::table(QStringLiteral("matter_track_expand_column"));
    if (t.isNull())
        return QVTRecordList::create();
    return t.createRecordList(QStringLiteral("craft_id = %1").arg(QVTFilterText::number(item.id64())));
}

} // namespace

QueryTrackDetailDataMgr::QueryTrackDetailDataMgr()
{
    initModel();
}

QueryTrackDetailDataMgr::~QueryTrackDetailDataMgr() = default;

// Creates the model with a placeholder query table, so that tempTable() finds one even before the
// first buildTableSchema. Structure changes, here and there, are made between setMode(0) and
// setMode(2).
void QueryTrackDetailDataMgr::initModel()
{
    m_model = qvtEngine().createModel(true, EVLEngine());
    m_model.setMode(0);
    m_model.add(m_model.New(QStringLiteral("DB")));
    Kernova::Int64Processor::instance()->upgradeInt64Fields(m_model);
    m_model.setMode(0);
    QVTTables tables = m_model.databases(0).tables();
    if (tables.find(kQueryTable).isNull()) {
        QVTTable t = tables.New(qtkNormal);
        t.setName(kQueryTable);
        QVTFieldSchemas fields = t.tableSchema().fieldSchemas();
        addField(fields, qfkPrimaryKey, QStringLiteral("TempID"), qdtUInt64);
        // New() only prepares the table; it gets its name and fields first and joins the database
        // here.
        tables.add(t);
    }
    m_model.setMode(2);
}

QVTTable QueryTrackDetailDataMgr::tempTable(const QString &name) const
{
    return m_model.isNull() ? QVTTable() : m_model.databases(0).tables().find(name);
}

// The minimum applies up to 55 pixels: 40 gives 80, while 100 gives 125. A caption without a
// measure counts as 0 and so gets 80.
int QueryTrackDetailDataMgr::captionWidth(int pixels)
{
    return std::max(80, pixels + 25);
}

// Walks the craft tree depth first. A procedure is a leaf with three fields, a tracking item adds
// its fixed and expand fields before its children, and a stage adds nothing of its own. The
// parent_id links must form a tree, as nothing else ends the recursion.
void QueryTrackDetailDataMgr::addCraftFields(const QVTRecord &craft, QVTTable &table)
{
    QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    const QString type = craft.asString(QStringLiteral("craft_type"));
    if (type == QLatin1String("Procedure")) {
        const quint64 id = craft.id64();
        addField(fields, qfkData, procedureField(id, "tracker"), qdtString, tr("跟踪人"));
        addField(fields, qfkData, procedureField(id, "plan_end_date"), qdtDateTime, tr("计划完成时间"));
        addField(fields, qfkData, procedureField(id, "real_end_date"), qdtDateTime, tr("实际完成时间"));
        return;
    }
    if (type == QLatin1String("TrackItem")) {
        addField(fields, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(fields, qfkData, QStringLiteral("matter_track_id"), qdtUInt64);
        addField(fields, qfkData, QStringLiteral("edo_id"), qdtUInt64);
        addField(fields, qfkData, QStringLiteral("code"), qdtString, tr("跟踪编号"));
        addField(fields, qfkData, QStringLiteral("name"), qdtString, tr("跟踪名称"));
        addField(fields, qfkData, QStringLiteral("position"), qdtString, tr("位置"));
        addField(fields, qfkData, QStringLiteral("floor_id"), qdtUInt64);
        addField(fields, qfkData, QStringLiteral("floor"), qdtString, tr("楼层"));
        addField(fields, qfkData, QStringLiteral("segment_id"), qdtUInt64);
        addField(fields, qfkData, QStringLiteral("segment"), qdtString, tr("流水段"));
        addField(fields, qfkData, QStringLiteral("real_no"), qdtInteger, tr("位置编号"));
        const QVTRecordList expand = expandColumnsOf(craft);
        for (int i = 0; i < expand.count(); ++i) {
            const QVTRecord c = expand.records(i);
            // Named after the expand column's id, for example "_15". addCraftColumns shows the
            // field and fillRows looks it up under that same name.
            addField(fields, qfkData, QStringLiteral("_%1").arg(c.id64()), qdtMemo, c.asString(QStringLiteral("name")));
        }
    } else if (type != QLatin1String("Stage")) {
        // Any other craft type drops its whole branch. addCraftColumns and craftColumnCount stop
        // at the same point, and the three must keep agreeing or the columns no longer match
        // fields and count.
        return;
    }
    const QVTRecordList children = childCrafts(craft);
    for (int i = 0; i < children.count(); ++i)
        addCraftFields(children.records(i), table);
}

void QueryTrackDetailDataMgr::buildTableSchema(const QVTRecordList &plans)
{
    // Cleared before anything else, so an empty plan list or an unknown craft leaves it null and
    // the later build steps do nothing instead of using the previous item.
    m_currentItem = QVTRecord();
    m_model.setMode(0);
    QVTTables tables = m_model.databases(0).tables();
    const QVTTable old = tables.find(kQueryTable);
    // The old table is replaced as a whole, because its procedure and expand fields belong to the
    // previous item.
    if (!old.isNull())
        tables.remove(old);
    QVTTable t = tables.New(qtkNormal);
    t.setName(kQueryTable);
    if (!plans.isEmpty()) {
        const QVTTable crafts = TrackTables::table(QStringLiteral("craft_library"));
        // Only the first plan decides the columns. Plans of another item can still be filled in,
        // but their values show only where a field exists for them.
        const quint64 itemId = plans.records(0).asUInt64(QStringLiteral("craft_id"));
        m_currentItem = crafts.isNull() || itemId == 0 ? QVTRecord() : crafts.findByID64(itemId);
        if (!m_currentItem.isNull())
            addCraftFields(m_currentItem, t);
    }
    tables.add(t);
    m_model.setMode(2);
}

// On entry column is the last one in use; define() moves it forward before writing, so after each
// call it is the index of the column just made. Recursive calls share it by reference, which keeps
// numbering continuous across stages.
void QueryTrackDetailDataMgr::addCraftColumns(const QVTRecord &craft, int &column, const CaptionMeasure &captionPixels)
{
    KRVTableSetting *ts = m_grid->tableSettings(0);
    const auto define = [&](const QString &caption, const QString &expr) {
        ++column;
        m_grid->colSettings(column)->setDisplayWidth(captionWidth(captionPixels ? captionPixels(caption) : 0));
        m_grid->titleRows(0)->cells(column)->setCaption(caption);
        // The "详情" and "二维码" columns pass no expression: their cells show no field, and only their
        // column numbers are kept for later use.
        if (!expr.isEmpty())
            ts->fieldSettings(column)->setDisplayExpr(expr);
        return ts->fieldSettings(column);
    };
    const QString type = craft.asString(QStringLiteral("craft_type"));
    if (type == QLatin1String("Procedure")) {
        const QString caption = TrackDetailTable::procedureCaption(craft);
        define(caption, QLatin1Char('=') + procedureDisplayExpr(craft));
        m_grid->colSettings(column)->setAutoWrapType(cstSuitColWidth);
        // Keeps the craft under its column number, so refreshProcedureExpressions can rewrite the
        // expression without walking the tree again.
        m_procedureColumns.insert(column, craft);
        return;
    }
    if (type == QLatin1String("TrackItem")) {
        struct Fixed { const char *caption, *field; };
        // These six columns are the 6 counted in craftColumnCount; adding or removing one means
        // changing that number as well.
        const Fixed fixed[] = {{"跟踪编号", "code"}, {"跟踪名称", "name"}, {"位置", "position"},
                               {"位置编号", "real_no"}, {"楼层", "floor"}, {"流水段", "segment"}};
        for (const Fixed &f : fixed) {
            KRVFieldSetting *field = define(tr(f.caption), QStringLiteral("=%1").arg(QLatin1String(f.field)));
            if (qstrcmp(f.field, "real_no") == 0) {
                auto *format = new KRVCellFormat;
                format->setHorzAlignment(1);
                field->setCellFormat(format);
            }
        }
        define(tr("详情"), QString());
        m_detailColumn = column;
        const QVTRecordList expand = expandColumnsOf(craft);
        for (int i = 0; i < expand.count(); ++i) {
            const QVTRecord c = expand.records(i);
            define(c.asString(QStringLiteral("name")), QStringLiteral("=_%1").arg(c.id64()));
        }
    } else if (type != QLatin1String("Stage")) {
        return;
    }
    const QVTRecordList children = childCrafts(craft);
    for (int i = 0; i < children.count(); ++i)
        addCraftColumns(children.records(i), column, captionPixels);
    // Runs after the children, so the QR column comes behind all procedure columns.
    if (type == QLatin1String("TrackItem")) {
        define(tr("二维码"), QString());
        m_qrColumn = column;
    }
}

void QueryTrackDetailDataMgr::buildGridSetting(const QVTRecordList &plans, const CaptionMeasure &captionPixels)
{
    // The item was already chosen from the plans by buildTableSchema, so they are not read again
    // here.
    Q_UNUSED(plans)
    if (m_currentItem.isNull())
        return;
    // The old column numbers mean nothing in the new layout; entries left behind would make a
    // later refresh write procedure expressions into the wrong columns.
    m_procedureColumns.clear();
    m_detailColumn = m_qrColumn = -1;
    // Frees the previous layout if it was never handed over. After takeGridSetting the pointer is
    // empty, and the layout then belongs to its new owner and is left alone.
    m_ownedGrid.reset(QVTGridSetting::createQVTGridSetting());
    m_grid = m_ownedGrid.get();
    const int n = craftColumnCount(m_currentItem);
    m_grid->setCellFilling(true);
    m_grid->setTitleRowCount(1);
    KRVTableSetting *ts = m_grid->addTableSetting();
    // The three extra columns are the row number, "详情" and "二维码". With 2 expand columns and 3
    // procedures n is 6 + 2 + 3 = 11 and the grid has 14: 0 row number, 1 to 6 fixed, 7 details, 8
    // and 9 expand, 10 to 12 procedures, 13 QR. The count is set before addCraftColumns addresses
    // columns by index.
    m_grid->setColCount(n + 3);
    m_grid->colSettings(0)->setDisplayWidth(30);
    ts->setIsTreeWithMasterView(true);
    ts->setRefTableName(kQueryTable);
    ts->setRefDatabaseName(QStringLiteral("DB"));
    ts->setDefRowHeight(30);
    ts->fieldSettings(0)->setDisplayExpr(QStringLiteral("=@RowNo"));
    int column = 0;
    addCraftColumns(m_currentItem, column, captionPixels);
}

// Gives up ownership but leaves m_grid pointing at the layout, so that display flags can still be
// applied to it. The new owner must therefore keep it alive for as long as gridSetting() or
// refreshProcedureExpressions() is used. A second call returns null until the next build.
QVTGridSetting *QueryTrackDetailDataMgr::takeGridSetting()
{
    return m_ownedGrid.release();
}

// Call after changing the show flags. Only the expressions change; rows, column widths and
// captions stay as they are.
void QueryTrackDetailDataMgr::refreshProcedureExpressions()
{
    if (!m_grid)
        return;
    KRVTableSetting *ts = m_grid->tableSettings(0);
    for (auto it = m_procedureColumns.cbegin(); it != m_procedureColumns.cend(); ++it)
        ts->fieldSettings(it.key())->setDisplayExpr(QLatin1Char('=') + procedureDisplayExpr(it.value()));
}

QString QueryTrackDetailDataMgr::segmentText(quint64 edoId)
{
    return TrackDetailTable::segmentNames(0, edoId);
}

// Needs a fresh table from buildTableSchema: rows are appended, so a second call on the same table
// would add them again. Each stored detail is joined with its floor, segment, procedure and expand
// records into one flat row. Rows and outdated procedure records are collected first and written
// at the end, once every plan has been read.
void QueryTrackDetailDataMgr::fillRows(const QVTRecordList &plans)
{
    if (m_currentItem.isNull())
        return;
    QVTTable query = tempTable();
    const QVTTable details = TrackTables::table(QStringLiteral("matter_track_detail"));
    QVTTable procedureRows = TrackTables::table(QStringLiteral("matter_track_detail_procedure"));
    const QVTTable crafts = TrackTables::table(QStringLiteral("craft_library"));
    const QVTTable floors = TrackTables::table(QStringLiteral("floor"));
    if (query.isNull() || details.isNull() || crafts.isNull())
        return;
    const QVTFieldSchemas schema = query.tableSchema().fieldSchemas();
    // Positions worked out once per build: in the query table, in the
    // detail rows and in the procedure rows.
    const auto at = [&schema](const QString &name) { return Slot{schema.indexOf(name), name}; };
    const Slot planId = at(QStringLiteral("matter_track_id")), rowId = at(QStringLiteral("id")),
               floorName = at(QStringLiteral("floor")), floorKey = at(QStringLiteral("floor_id")),
               segment = at(QStringLiteral("segment"));
    const char *const copied[] = {"code", "name", "position", "real_no"};
    Slot copiedTo[4];
    int copiedFrom[4];
    const QVTFieldSchemas detailFields = details.tableSchema().fieldSchemas();
    for (int c = 0; c < 4; ++c) {
        copiedTo[c] = at(QLatin1String(copied[c]));
        copiedFrom[c] = detailFields.indexOf(QLatin1String(copied[c]));
    }
    const int detailPlan = detailFields.indexOf(QStringLiteral("matter_track_id")),
              detailFloor = detailFields.indexOf(QStringLiteral("floor_id")),
              detailType = detailFields.indexOf(QStringLiteral("type"));
    const QVTFieldSchemas procedureFields =
        procedureRows.isNull() ? QVTFieldSchemas() : procedureRows.tableSchema().fieldSchemas();
    const auto procedureAt = [&](const char *name) {
        return procedureRows.isNull() ? -1 : procedureFields.indexOf(QLatin1String(name));
    };
    const int craftProcedure = procedureAt("craft_procedure_id"), planFinish = procedureAt("plan_finish_time"),
              realFinish = procedureAt("real_finish_time"), trackUser = procedureAt("track_user"),
              realTrackUser = procedureAt("real_track_user");
    // A procedure's three cells; no plan cell: the procedure has no column.
    struct Cells {
        Slot tracker, plan, real;
    };
    // Caches the three positions per procedure id, since the same few procedures come back in
    // every row. The returned reference is used before the next lookup, because an insert may
    // rehash.
    QHash<quint64, Cells> cellsOf;
    const auto cells = [&](quint64 p) -> const Cells & {
        auto it = cellsOf.constFind(p);
        if (it == cellsOf.constEnd())
            it = cellsOf.insert(p, {at(procedureField(p, "tracker")), at(procedureField(p, "plan_end_date")),
                                    at(procedureField(p, "real_end_date"))});
        return *it;
    };
    // Names per distinct member-id text.
    QHash<QString, QString> namesOf;
    // Keyed by the raw id text, so "u1,u2" and "u2,u1" are two entries; rows with the same
    // trackers cost one lookup of the names.
    const auto names = [&](const QString &ids) -> const QString & {
        auto it = namesOf.constFind(ids);
        if (it == namesOf.constEnd())
            it = namesOf.insert(ids, memberNames(ids));
        return *it;
    };
    QHash<quint64, int> expandSlot;
    // Gives -1 when the expand column has no definition any more or no field in this table. That
    // answer is cached too, so such a column is looked up once.
    const auto expandAt = [&](quint64 column) {
        auto it = expandSlot.constFind(column);
        if (it == expandSlot.constEnd())
            it = expandSlot.insert(column, byId(QStringLiteral("matter_track_expand_column"), column).isNull()
                                               ? -1
                                               : schema.indexOf(QStringLiteral("_%1").arg(column)));
        return *it;
    };
    QVTRecordList rows = QVTRecordList::create();
    QVTRecordList orphans = QVTRecordList::create();
    for (int pi = 0; pi < plans.count(); ++pi) {
        const QVTRecord plan = plans.records(pi);
        // Collected anew for each plan from that plan's own craft, not from m_currentItem, because
        // plans may follow different items and records are deleted on the strength of this set.
        QSet<quint64> procedures;
        const QVTRecordList found =
            crafts.createRecordList(TrackTables::procedureFilter(plan.asUInt64(QStringLiteral("craft_id"))));
        for (int i = 0; i < found.count(); ++i)
            procedures.insert(found.records(i).id64());
        QVTView view =
            details.createView(QStringLiteral("matter_track_id=%1").arg(QVTFilterText::number(plan.id64())));
        view.sort(QStringLiteral("order_no"));
        for (int i = 0; i < view.recordCount(); ++i) {
            const QVTRecord d = view.records(i);
            QVTRecord r = query.newRecord();
            put(r, planId, QVariant(d.asUInt64(detailPlan)));
            put(r, rowId, QVariant(d.id64()));
            for (int c = 0; c < 4; ++c)
                put(r, copiedTo[c], QVariant(d.asString(copiedFrom[c])));
            // The floor key is read as text; an empty or non-numeric value converts to 0 and
            // counts as no floor. Both floor fields then stay unset, as they do when the floor is
            // not found.
            const quint64 floorId = d.asString(detailFloor).toULongLong();
            const QVTRecord floor = floors.isNull() || floorId == 0 ? QVTRecord() : floors.findByID64(floorId);
            if (!floor.isNull()) {
                put(r, floorName, QVariant(floor.asString(QStringLiteral("name"))));
                put(r, floorKey, QVariant(floorId));
            }
            // Segment is filled only for a "Single" detail with exactly one element; in other
            // cases the cell stays unset.
            if (d.asString(detailType) == QLatin1String("Single")) {
                const QVTRecordList edos = d.detailRecords(QStringLiteral("matter_track_detail_edo"));
                if (edos.count() == 1)
                    put(r, segment, QVariant(segmentText(edos.records(0).asUInt64(QStringLiteral("edo_id")))));
            }
            const QVTRecordList procs = d.detailRecords(QStringLiteral("matter_track_detail_procedure"));
            for (int k = 0; k < procs.count(); ++k) {
                const QVTRecord q = procs.records(k);
                const quint64 p = q.asUInt64(craftProcedure);
                if (!procedures.contains(p)) {
                    // An item without procedures (craft library not synchronised
                    // yet) deletes nothing, so recorded dates survive.
                    if (!procedures.isEmpty())
                        orphans.add(q);
                    continue;
                }
                const Cells &to = cells(p);
                // Reached when the procedure belongs to this plan's item but not to the first
                // plan's. If the first item has procedures 11 and 12 and this one has 21, there is
                // no "_21_plan_end_date", so the record is skipped but not deleted.
                if (to.plan.index < 0)
                    continue;
                // A missing date is left unset rather than written, so that DataIsNull in the
                // display expression yields an empty text.
                if (!q.dataIsNull(planFinish))
                    put(r, to.plan, q.asVariant(planFinish));
                // Until the procedure is really finished the cell names the planned trackers,
                // afterwards those who actually did it.
                if (q.dataIsNull(realFinish)) {
                    put(r, to.tracker, QVariant(names(q.asString(trackUser))));
                } else {
                    put(r, to.real, q.asVariant(realFinish));
                    put(r, to.tracker, QVariant(names(q.asString(realTrackUser))));
                }
            }
            const QVTRecordList values = d.detailRecords(QStringLiteral("matter_track_detail_expand_data"));
            for (int k = 0; k < values.count(); ++k) {
                const QVTRecord e = values.records(k);
                const int to = expandAt(e.asUInt64(QStringLiteral("expand_column_id")));
                if (to >= 0)
                    r.setAsString(to, e.asString(QStringLiteral("value")));
            }
            rows.add(r);
        }
    }
    query.append(rows);
    // This removes records from the project itself, not from the query table.
    if (!orphans.isEmpty() && !procedureRows.isNull())
        procedureRows.model().batchRemoveRecord(orphans);
}

// Joins the parts in the fixed order plan date, real date, tracker. The date parts end with their
// own line break and the tracker part has none, so it has to stay last.
QString QueryTrackDetailDataMgr::procedureDisplayExpr(const QVTRecord &procedure) const
{
    const quint64 id = procedure.id64();
    QStringList parts;
    if (showPlanFinish)
        parts.append(datePart(tr("计划完成时间"), id, "plan_end_date"));
    if (showRealFinish)
        parts.append(datePart(tr("实际完成时间"), id, "real_end_date"));
    if (showTracker)
        parts.append(QStringLiteral("'%1:\\n'+ _%2_tracker").arg(tr("跟踪人")).arg(id));
    // An empty literal rather than no text, because callers put "=" in front and need a complete
    // expression after it.
    if (parts.isEmpty())
        return QStringLiteral("''");
    return parts.join(QLatin1Char('+'));
}

// Follows the same walk as addCraftColumns but counts grid columns, not fields: a procedure counts
// 1 although it has three fields. The row number, "详情" and "二维码" columns are left out and added by
// buildGridSetting.
int QueryTrackDetailDataMgr::craftColumnCount(const QVTRecord &trackItem)
{
    const QVTTable crafts = TrackTables::table(QStringLiteral("craft_library"));
    // A std::function because the lambda has to call itself by name, which a plain auto variable
    // would not allow.
    const std::function<int(const QVTRecord &)> count = [&](const QVTRecord &r) -> int {
        const QString type = r.asString(QStringLiteral("craft_type"));
        if (type == QLatin1String("Procedure"))
            return 1;
        int n = 0;
        if (type == QLatin1String("TrackItem")) {
            n = 6 + TrackTables::table(QStringLiteral("matter_track_expand_column"))
                        .createRecordList(QStringLiteral("craft_id = %1").arg(QVTFilterText::number(r.id64())))
                        .count();
        } else if (type != QLatin1String("Stage")) {
            return 0;
        }
        const QVTRecordList children =
            crafts.createRecordList(QStringLiteral("parent_id = %1").arg(QVTFilterText::number(r.id64())));
        for (int i = 0; i < children.count(); ++i)
            n += count(children.records(i));
        return n;
    };
    return trackItem.isNull() || crafts.isNull() ? 0 : count(trackItem);
}

QStringList QueryTrackDetailDataMgr::memberNameList(const QString &memberIds)
{
    return TrackTables::memberNameList(memberIds);
}

QString QueryTrackDetailDataMgr::memberNames(const QString &memberIds)
{
    return TrackTables::memberNames(memberIds);
}

namespace {

// Dates are stored as floating point day values. A null one gives an empty text, so the label
// keeps its line with nothing after the caption.
QString dayText(const QVTRecord &r, const QString &field)
{
    return r.dataIsNull(field) ? QString() : doubleToDateTime(r.asFloat(field)).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Works on a query row because fillRows stores the id of the project's detail in the row's "id"
// field.
bool QueryTrackDetailDataMgr::labelLines(const QVTRecord &row, QVector<QPair<QString, QString>> &lines)
{
    return !row.isNull() && labelLines(row.id64(), lines);
}

// Reads the project tables directly, so the display flags and the columns of the current item have
// no effect here. Lines are appended to what the caller passes in, and nothing is added when the
// result is false.
bool QueryTrackDetailDataMgr::labelLines(quint64 detailId, QVector<QPair<QString, QString>> &lines)
{
    const QVTRecord d = byId(QStringLiteral("matter_track_detail"), detailId);
    if (d.isNull())
        return false;
    const QVTRecord floor = byId(QStringLiteral("floor"), d.asString(QStringLiteral("floor_id")).toULongLong());
    if (!floor.isNull()) {
        const QVTRecord building = byId(QStringLiteral("building"), floor.asUInt64(QStringLiteral("building_id")));
        lines.append({tr("楼层"), building.asString(QStringLiteral("name")) + QLatin1Char('-') +
                                      floor.asString(QStringLiteral("name"))});
    }
    lines.append({tr("跟踪名称"), d.asString(QStringLiteral("name"))});
    lines.append({tr("跟踪编号"), d.asString(QStringLiteral("code"))});
    lines.append({tr("位置"), d.asString(QStringLiteral("position"))});
    lines.append({tr("位置编号"), d.asString(QStringLiteral("real_no"))});
    const QVTRecordList procedures = d.detailRecords(QStringLiteral("matter_track_detail_procedure"));
    for (int i = 0; i < procedures.count(); ++i) {
        const QVTRecord q = procedures.records(i);
        const QString n =
            byId(QStringLiteral("craft_library"), q.asUInt64(QStringLiteral("craft_procedure_id"))).asString(QStringLiteral("name"));
        // Makes the same choice as fillRows, but here the caption changes too. Each procedure
        // gives three lines: tracker, planned date and real date.
        if (q.dataIsNull(QStringLiteral("real_finish_time")))
            lines.append({n + tr("-跟踪人"), memberNames(q.asString(QStringLiteral("track_user")))});
        else
            lines.append({n + tr("-实际跟踪人"), memberNames(q.asString(QStringLiteral("real_track_user")))});
        lines.append({n + tr("-计划完成时间"), dayText(q, QStringLiteral("plan_finish_time"))});
        lines.append({n + tr("-实际完成时间"), dayText(q, QStringLiteral("real_finish_time"))});
    }
    const QVTRecordList values = d.detailRecords(QStringLiteral("matter_track_detail_expand_data"));
    for (int i = 0; i < values.count(); ++i) {
        const QVTRecord e = values.records(i);
        lines.append({byId(QStringLiteral("matter_track_expand_column"), e.asUInt64(QStringLiteral("expand_column_id")))
                           .asString(QStringLiteral("name")),
                      e.asString(QStringLiteral("value"))});
    }
    return true;
}

QUrl QueryTrackDetailDataMgr::detailPageUrl(const QString &serviceUrl, const QString &projectId, quint64 detailId,
                                            const QString &token, const QString &tenantId)
{
    QString base = serviceUrl;
    // Cuts the service path including both of its slashes; the page path added next brings its own
    // leading slash.
    base.remove(QStringLiteral("/api/mirel-collaboration-service/v4/"));
    QUrl url(base + QStringLiteral("/mirel/embed-page/task_track_detail/index.html"), QUrl::StrictMode);
    // StrictMode makes a malformed address invalid instead of repairing it. An empty result is the
    // signal for showDetail to open nothing.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty())
        return QUrl();
    QString bare = token;
    // The page expects the bare token in the query, so "Bearer abc" becomes "abc"; a token without
    // the prefix stays unchanged.
    bare.remove(QStringLiteral("Bearer "));
    QUrlQuery query;
    const auto add = [&query](const char *key, const QString &value) {
        // QUrlQuery leaves "+" as it is and reads percent sequences as already encoded, so values
        // are encoded beforehand: "a+b" goes in as "a%2Bb".
        query.addQueryItem(QLatin1String(key), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("projectId", projectId);
    add("detailId", QString::number(detailId));
    add("access_token", bare);
    add("tenantId", tenantId);
    url.setQuery(query);
    return url;
}

// Applies to all instances and stays in force until replaced; passing an empty function brings the
// desktop browser back.
void QueryTrackDetailDataMgr::setUrlOpener(std::function<bool(const QString &, const QStringList &)> opener)
{
    urlOpener() = std::move(opener);
}

bool QueryTrackDetailDataMgr::showDetail(quint64 detailId, const QString &serviceUrl) const
{
    // Without a Global instance the token and tenant are empty, but the page is still opened.
    const Global *g = Global::instance();
    const QUrl url = detailPageUrl(serviceUrl, projectIdText(), detailId, g ? g->token : QString(), g ? g->tenantID : QString());
    if (url.isEmpty())
        return false;
    // One argument; the address carries the token and is never logged.
    const QString address = url.toString(QUrl::FullyEncoded);
    // The program name matters only to a replaced opener; the normal way goes through
    // QDesktopServices. In both cases the result is what the opener reports.
    if (urlOpener())
        return urlOpener()(QStringLiteral("xdg-open"), {address});
    return QDesktopServices::openUrl(url);
}

