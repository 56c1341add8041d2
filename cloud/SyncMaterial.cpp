/*
 * Builds the material and bar quantity tables of a project in an in-memory model and hands them
 * over for submission. commitMaterialData is the entry: it empties the cache and the tables, has
 * buildMaterialTables fill them from the loaded elements, then submits and turns any exception
 * into a message. Data sits in four pairs of tables, a dimension table (where, what type, when)
 * and a quantity table pointing at it, once per floor and once per flow segment, for materials and
 * for bars. Schedule dates reach the elements through the schedule_edo rows. splitByWorkDays can
 * afterwards spread a dimension table and its quantities over single work days.
 */
#include "SyncMaterial.h"

#include "BarNames.h"
#include "QuantityTypeEvaluation.h"

#include <CommonServices.h>
#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <EdoQueries.h>
#include <Global.h>
#include <Int64Processor.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <MessageBoxes.h>
#include <MirelEdoManager.h>
#include <PXMRestDay.h>
#include <ProgressScope.h>
#include <EVLEngine.h>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTRecordList.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <ScheduleQueries.h>
#include <SyncError.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Shared by the whole process, not by one SyncMaterial; while it is empty, dataRoot falls back to
// the application's folder.
QString g_dataRoot;

// One column of a table. With master set, the column becomes a foreign key to the table of that
// name; with a null master it is a plain data field.
struct Field
{
    const char *name;
    int type;
    const char *master = nullptr;
};

// The order of the entries is part of the contract: the constructor pairs them by position with
// its array of table handles, so an entry moved or added here needs the same change there. Each
// quantity table names the dimension table before it as its master. The list is built on the first
// call and kept.
const QList<QPair<QString, QList<Field>>> &schemas()
{
    static const QList<Field> dimension{{"building_id", qdtUInt64},     {"floor_id", qdtUInt64},
                                        {"element_type_id", qdtInteger}, {"plan_start_date", qdtDateTime},
                                        {"plan_end_date", qdtDateTime},  {"real_start_date", qdtDateTime},
                                        {"real_end_date", qdtDateTime}};
    static const QList<Field> segmentDimension{{"building_id", qdtUInt64},      {"floor_id", qdtUInt64},
                                               {"element_type_id", qdtInteger}, {"segment_id", qdtUInt64},
                                               {"plan_start_date", qdtDateTime}, {"plan_end_date", qdtDateTime},
                                               {"real_start_date", qdtDateTime}, {"real_end_date", qdtDateTime}};
    auto quantity = [](const char *fk, const char *master) {
        return QList<Field>{{fk, qdtUInt64, master}, {"material", qdtMemo}, {"spec", qdtMemo},
                            {"system_type", qdtMemo}, {"quantity_type", qdtMemo}, {"unit", qdtMemo},
                            {"quantity", qdtFloat}};
    };
    auto bar = [](const char *fk, const char *master) {
        return QList<Field>{{fk, qdtUInt64, master}, {"type", qdtInteger},     {"type_name", qdtString},
                            {"diam", qdtFloat},      {"level", qdtString},     {"weight", qdtFloat},
                            {"join_type", qdtString}, {"join_int", qdtFloat},  {"sizing", qdtString},
                            {"number", qdtInteger},  {"bar_lb", qdtInteger}};
    };
    static const QList<QPair<QString, QList<Field>>> all{
        {QStringLiteral("materialDimension"), dimension},
        {QStringLiteral("materialQuantity"), quantity("material_dimension_id", "materialDimension")},
        {QStringLiteral("materialDimensionSegment"), segmentDimension},
        {QStringLiteral("materialQuantitySegment"),
         quantity("material_dimension_segment_id", "materialDimensionSegment")},
        {QStringLiteral("barMaterialDimension"), dimension},
        {QStringLiteral("barMaterialQuantity"), bar("bar_material_dimension_id", "barMaterialDimension")},
        {QStringLiteral("barMaterialDimensionSegment"), segmentDimension},
        {QStringLiteral("barMaterialQuantitySegment"),
         bar("bar_material_dimension_segment_id", "barMaterialDimensionSegment")},
    };
    return all;
}

// May return null when neither manager exists, so callers test the result before using it.
EdoManager *elementManager()
{
    return EdoManager::instance() ? EdoManager::instance() : MirelEdoManager::instance();
}

void setText(QVTRecord &r, const QString &field, const QString &text)
{
    // Empty text is stored as null and not as an empty string; splitByWorkDays depends on this,
    // since it tests the plan dates with dataIsNull to find rows it cannot split.
    if (text.isEmpty())
        r.setDataIsNull(field, true);
    else
        r.setAsString(field, text);
}

void setDates(QVTRecord &r, const ScheduleDates &d)
{
    setText(r, QStringLiteral("plan_start_date"), d.planStart);
    setText(r, QStringLiteral("plan_end_date"), d.planEnd);
    setText(r, QStringLiteral("real_start_date"), d.realStart);
    setText(r, QStringLiteral("real_end_date"), d.realEnd);
}

// What makes a dimension row: building, floor, element type, flow segment
// (0 in the floor tables) and the start dates (their pair by number).
struct DimensionKey
{
    // The end dates take no part in the key. Elements that agree in all five values share one row,
    // and that row keeps the dates of the element that created it.
    quint64 building;
    quint64 floor;
    int type;
    quint64 segment;
    int starts;
    bool operator==(const DimensionKey &o) const
    {
        return building == o.building && floor == o.floor && type == o.type && segment == o.segment &&
               starts == o.starts;
    }
};

uint qHash(const DimensionKey &k, uint seed = 0)
{
    // Has to use the same fields as operator==, so that equal keys hash equally; a field added to
    // one must be added to the other, or lookups create duplicate rows or merge different ones.
    return ::qHash(k.building, seed) ^ ::qHash(k.floor, seed * 31 + 1) ^ ::qHash(k.type, seed * 17 + 3) ^
           ::qHash(k.segment, seed * 13 + 5) ^ ::qHash(k.starts, seed * 7 + 11);
}

// The dates of an element (or of its part in a segment), with the number
// of their pair of start dates: equal starts, equal numbers.
struct ElementDates
{
    // Two sets may carry the same number and still differ in their end dates, because only
    // planStart and realStart decide it.
    ScheduleDates dates;
    int starts = 0; // 0: both empty
};

// Texts of the same characters are equal when they are as long.
bool sameSizes(const ScheduleDates &a, const ScheduleDates &b)
{
    // Called once the addresses of the four texts have matched, so comparing the lengths completes
    // the test for equality without reading a character.
    return a.planStart.size() == b.planStart.size() && a.planEnd.size() == b.planEnd.size() &&
           a.realStart.size() == b.realStart.size() && a.realEnd.size() == b.realEnd.size();
}

using DimensionRows = QHash<DimensionKey, quint64>; // the row's id

int column(const QVTTable &table, const char *name)
{
    return table.tableSchema().fieldSchemas().indexOf(QLatin1String(name));
}

// Field positions of the detail rows, found once per computation.
struct QuantityColumns
{
    // In the first initializer the argument is the parameter, the name of the foreign key column,
    // which hides the member of the same name. That name is the only one that differs between the
    // floor table and the segment table.
    QuantityColumns(const QVTTable &t, const char *dimension)
        : dimension(column(t, dimension)), material(column(t, "material")), grade(column(t, "spec")),
          systemType(column(t, "system_type")), quantityType(column(t, "quantity_type")), unit(column(t, "unit")),
          quantity(column(t, "quantity"))
    {
    }
    int dimension, material, grade, systemType, quantityType, unit, quantity; // grade: the "spec" column
};

struct BarColumns
{
    BarColumns(const QVTTable &t, const char *dimension)
        : dimension(column(t, dimension)), type(column(t, "type")), typeName(column(t, "type_name")),
          barLb(column(t, "bar_lb")), diam(column(t, "diam")), level(column(t, "level")), weight(column(t, "weight")),
          joinType(column(t, "join_type")), joinInt(column(t, "join_int"))
    {
    }
    int dimension, type, typeName, barLb, diam, level, weight, joinType, joinInt;
};

// The id of the dimension row of the key in the map, created when new.
quint64 dimensionRow(DimensionRows &rows, QVTRecordList &created, const QVTTable &table, const DimensionKey &key,
                     quint64 building, quint64 floor, int storedType, const ScheduleDates &dates,
                     const quint64 *segment)
{
    // A hit returns the existing id and ignores the remaining arguments. The type in the key and
    // storedType are passed separately because they can differ for a child element, whose row
    // shows its parent's type.
    auto it = rows.constFind(key);
    if (it != rows.constEnd())
        return it.value();
    QVTRecord r = table.newRecord();
    r.setAsUInt64(QStringLiteral("building_id"), building);
    r.setAsUInt64(QStringLiteral("floor_id"), floor);
    r.setAsInteger(QStringLiteral("element_type_id"), storedType);
    // Null for the floor tables, which have no segment_id column.
    if (segment)
        r.setAsUInt64(QStringLiteral("segment_id"), *segment);
    setDates(r, dates);
    created.add(r);
    // The id is available before the row reaches its table, so quantity rows can refer to it at
    // once while the row itself still waits in the created list.
    const quint64 id = r.id64();
    rows.insert(key, id);
    return id;
}

bool isSkipped(const Edo *edo)
{
    return edo->isSlice() || edo->isSite() || edo->elementTypeID() == 50000;
}

QString dateKey(quint64 segment, quint64 id)
{
    // Segment first, for example "0-17" for element 17 as a whole and "5-17" for its part in
    // segment 5.
    return QStringLiteral("%1-%2").arg(segment).arg(id);
}

} // namespace

SyncMaterial::SyncMaterial(QObject *parent) : QObject(parent)
{
    m_model = qvtEngine(QString()).createModel(false, EVLEngine());
    m_model.setMode(0);
    QVTDatabase db = m_model.New(QStringLiteral("db"), QStringLiteral("mydb"));
    m_model.add(db);
    for (const auto &table : schemas()) {
        QVTTable t = db.tables().New(qtkNormal);
        t.setName(table.first);
        // The primary key is named after its table, such as materialDimensionID, and is a 64-bit
        // id like the foreign keys that refer to it.
        QVTFieldSchema key = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
        key.setFieldName(table.first + QStringLiteral("ID"));
        key.setDataType(qdtUInt64);
        for (const Field &f : table.second) {
            QVTFieldSchema s = t.tableSchema().fieldSchemas().add(f.master ? qfkForeignKey : qfkData);
            s.setFieldName(QLatin1String(f.name));
            s.setDataType(f.type);
            if (f.master) {
                s.foreignKeySchema().setMasterTableName(QLatin1String(f.master));
                s.foreignKeySchema().setOption(true);
            }
        }
        db.tables().add(t);
    }
    // Runs when all tables and fields are declared and before the handles below are looked up.
    Kernova::Int64Processor::instance()->upgradeInt64Fields(m_model);
    m_model.setMode(2);
    // Same order as schemas(), because the loop assigns by index; a swapped pair would put rows
    // into a table with other columns.
    QVTTable *handles[] = {&materialDimension,    &materialQuantity,    &materialDimensionSegment,
                           &materialQuantitySegment, &barMaterialDimension, &barMaterialQuantity,
                           &barMaterialDimensionSegment, &barMaterialQuantitySegment};
    for (int i = 0; i < 8; ++i)
        *handles[i] = db.findTable(schemas().at(i).first);
    m_cacheGeneration = EdoManager::unloadGeneration();
}

SyncMaterial::~SyncMaterial() = default;

void SyncMaterial::setDataRoot(const QString &folder)
{
    g_dataRoot = folder;
}

QString SyncMaterial::dataRoot()
{
    QString root = g_dataRoot;
    // The folder set by setDataRoot wins, then the application folder of Global, then that of the
    // executable. The result ends with a slash, so callers can append a relative path directly:
    // "/data/app" gives "/data/app/".
    if (root.isEmpty())
        root = Global::instance()->appDir;
    if (root.isEmpty())
        root = QCoreApplication::applicationDirPath();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

void SyncMaterial::clearTables()
{
    // buildMaterialTables only appends, so without this step a second commit would send the rows
    // of the first one again.
    for (QVTTable t : {materialDimension, materialQuantity, materialDimensionSegment, materialQuantitySegment,
                       barMaterialDimension, barMaterialQuantity, barMaterialDimensionSegment,
                       barMaterialQuantitySegment})
        t.clear();
}

void SyncMaterial::collectScheduleDates(QMap<QString, ScheduleDates> &dates, QVTTable elementRows)
{
    // A later schedule row for the same segment and element replaces the earlier dates, as
    // QMap::insert overwrites. buildMaterialTables follows the same rule with its numeric keys.
    forEachElementDates(elementRows, [&dates](quint64 segment, quint64 id, const ScheduleDates &d) {
        dates.insert(dateKey(segment, id), d);
    });
}

void SyncMaterial::forEachElementDates(const QVTTable &elementRows,
                                       const std::function<void(quint64, quint64, const ScheduleDates &)> &take)
{
    // Calls take once for each schedule row whose element can be found, with segment 0 for the
    // whole element, and a second time with the element's own segment if it has one. Rows without
    // a matching element are passed over.
    if (elementRows.isNull())
        return;
    EdoManager *manager = elementManager();
    QHash<quint64, ScheduleDates> taskDates;
    const QVTFieldSchemas fields = elementRows.tableSchema().fieldSchemas();
    const int edoColumn = fields.indexOf(QStringLiteral("edo_id"));
    const int floorColumn = fields.indexOf(QStringLiteral("floor_id"));
    const int taskColumn = fields.indexOf(QStringLiteral("schedule_id"));
    const int n = elementRows.recordCount();
    for (int i = 0; i < n; ++i) {
        const QVTRecord r = elementRows.records(i);
        const quint64 edoId = r.asUInt64(edoColumn);
        const quint64 floorId = r.asUInt64(floorColumn);
        const Edo *edo = manager ? manager->getEdo(floorId, edoId) : nullptr;
        if (!edo)
            continue;
        // rows of one task share its dates
        const quint64 task = r.asUInt64(taskColumn);
        // The four expressions are evaluated once per task and reused for its other rows. The
        // reused texts also share their character data, which lets buildMaterialTables recognise a
        // repeated set of dates by address.
        auto known = task != 0 ? taskDates.constFind(task) : taskDates.constEnd();
        if (known == taskDates.constEnd()) {
            ScheduleDates d;
            d.planStart = r.evalExpr(QStringLiteral("~schedule_id.start_date_plan")).asString();
            d.realStart = r.evalExpr(QStringLiteral("~schedule_id.start_date_real")).asString();
            d.planEnd = r.evalExpr(QStringLiteral("~schedule_id.end_date_plan")).asString();
            d.realEnd = r.evalExpr(QStringLiteral("~schedule_id.end_date_real")).asString();
            // Zero means no task, so the result is passed on directly and not stored; otherwise
            // unrelated rows would share an entry.
            if (task == 0) {
                take(0, edoId, d);
                if (edo->segmentID() != 0)
                    take(edo->segmentID(), edoId, d);
                continue;
            }
            known = taskDates.insert(task, d);
        }
        take(0, edoId, known.value());
        if (edo->segmentID() != 0)
            take(edo->segmentID(), edoId, known.value());
    }
}

void SyncMaterial::splitByWorkDays(PXMRestDay &calendar, QVTTable dimension, QVTTable quantity,
                                   const QString &relation, const QString &foreignKey,
                                   const QStringList &quantityFields)
{
    // New and removed rows are gathered first and applied after the loop, so the count n and the
    // positions used by records(i) stay valid while the table is being read.
    QVTRecordList removed = QVTRecordList::create();
    QVTRecordList newDimensions = QVTRecordList::create();
    QVTRecordList newQuantities = QVTRecordList::create();
    const int n = dimension.recordCount();
    for (int i = 0; i < n; ++i) {
        const QVTRecord source = dimension.records(i);
        // Rows without both plan dates stay as they are, as do those whose period holds no work
        // day; there is nothing to divide them by.
        if (source.dataIsNull(QStringLiteral("plan_start_date")) || source.dataIsNull(QStringLiteral("plan_end_date")))
            continue;
        const QDateTime start =
            QDateTime::fromString(source.asString(QStringLiteral("plan_start_date")), Qt::ISODate);
        const QDateTime end = QDateTime::fromString(source.asString(QStringLiteral("plan_end_date")), Qt::ISODate);
        const int days = calendar.workDayCount(start.date(), end.date());
        if (days == 0)
            continue;
        const QVTRecordList details = source.detailRecords(quantity.name(), relation);
        // Each work day gets an equal part. A row from Friday to Tuesday with a free weekend has 3
        // work days, so a quantity of 12 becomes three rows of 4, on Friday, Monday and Tuesday.
        const float share = float(1.0 / days);
        QDateTime at = start;
        for (int k = 0; k < days; ++k) {
            QVTRecord row = dimension.newRecord();
            // The id is read before assign and set again after it, so the copy keeps its own
            // identity and not the source's. The detail rows below do the same and then point
            // their foreign key at this id.
            const quint64 id = row.id64();
            row.assign(source);
            row.setID64(id);
            // Moves on to the next work day. The limit of 3660 steps ends the search if the
            // calendar reports nothing but rest days.
            for (int guard = 0; calendar.isRestDay(at.date()) && guard < 3660; ++guard)
                at = at.addDays(1);
            // Start and end become the same moment, so each new row covers a single day.
            row.setAsFloat(QStringLiteral("plan_start_date"), dateTimeToDouble(at));
            row.setAsFloat(QStringLiteral("plan_end_date"), dateTimeToDouble(at));
            newDimensions.add(row);
            at = at.addDays(1);
            for (int d = 0; d < details.count(); ++d) {
                const QVTRecord detail = details.items(d);
                QVTRecord q = quantity.newRecord();
                const quint64 qid = q.id64();
                q.assign(detail);
                q.setID64(qid);
                q.setAsUInt64(foreignKey, id);
                // Only the listed fields are divided; everything else in the detail row, such as
                // names and units, is repeated for each day.
                for (const QString &f : quantityFields)
                    q.setAsFloat(f, detail.asFloat(f) * double(share));
                newQuantities.add(q);
            }
        }
        // the source's detail rows go with it (they would count twice)
        for (int d = 0; d < details.count(); ++d)
            removed.add(details.items(d));
        removed.add(source);
    }
    dimension.append(newDimensions);
    quantity.append(newQuantities);
    if (removed.count() > 0)
        m_model.batchRemoveRecord(removed);
}

void SyncMaterial::buildMaterialTables()
{
    // All new rows wait in these lists and enter the tables at the very end. If the calculation
    // throws on the way, none of them has been appended.
    QVTRecordList lists[8];
    for (QVTRecordList &l : lists)
        l = QVTRecordList::create();
    QVTRecordList &mDim = lists[0], &mQty = lists[1], &mDimSeg = lists[2], &mQtySeg = lists[3];
    QVTRecordList &bDim = lists[4], &bQty = lists[5], &bDimSeg = lists[6], &bQtySeg = lists[7];

    const QVTTable scheduleEdo = CommonServices::table(QStringLiteral("schedule_edo"));
    const QVTTable floors = CommonServices::table(QStringLiteral("floor"));

    // Six steps, matching the six advance calls in this method; a stage added or removed needs
    // both changed.
    ProgressScope progress(tr("准备物资数据..."), 6);
    progress.setPrompt(QStringLiteral("准备物资数据..."));
    progress.advance();

    // The cache belongs to the elements it was filled from.
    if (m_cacheGeneration != EdoManager::unloadGeneration()) {
        materialFieldValueCache.clear();
        m_cacheGeneration = EdoManager::unloadGeneration();
    }

    EdoManager *manager = elementManager();
    if (manager)
        manager->ensureLoaded();
    EdoManager::AllEdos empty;
    const EdoManager::AllEdos &all = manager ? manager->getAllEdo() : empty;
    progress.advance();
    EdoPropertyAndQuantity *store = EdoPropertyAndQuantity::instance();
    const EdoPropertyAndQuantity::QuantityMap &quantities = store->getAllNoBarQuanity();
    progress.advance();
    const EdoPropertyAndQuantity::BarMap &bars = store->getAllBarQuantity();
    progress.advance();
    // Read once before the loop: the first insertion makes the cache non-empty, so testing it per
    // element would stop the filling after one. A cache that already has entries is used as it
    // stands, and elements missing from it get no material rows.
    const bool fillCache = materialFieldValueCache.isEmpty();

    // Each element once (the first listed of its id; one listed on its
    // floor and as a child elsewhere counts once), floor by floor, each
    // followed by its children.
    std::vector<Edo *> elements;
    QSet<quint64> listed;
    auto list = [&](Edo *edo) {
        if (isSkipped(edo))
            return;
        const quint64 id = edo->ID();
        // The set grows only for a new id, so comparing its size before and after detects a
        // duplicate with a single hash operation.
        const int before = listed.size();
        listed.insert(id);
        if (listed.size() == before)
            return;
        elements.push_back(edo);
        if (fillCache && !materialFieldValueCache.contains(id)) {
            MaterialFieldValues values;
            evaluateMaterialFieldValues(edo, values);
            materialFieldValueCache.insert(id, values);
        }
    };
    for (auto f = all.cbegin(); f != all.cend(); ++f) {
        for (Edo *edo : f.value()) {
            // Tested here as well as in list, so that the children of an excluded element are not
            // reached through it.
            if (!edo || isSkipped(edo))
                continue;
            list(edo);
            for (int c = 0; c < edo->getChildCount(); ++c)
                if (Edo *child = edo->getChild(c))
                    list(child);
        }
    }

    // the dates of collectScheduleDates by (segment, element id), without
    // the texts of its keys: each set of dates kept once (0: none), found
    // by its texts' characters, which the kept sets hold on to
    std::vector<ElementDates> dateSets(1);
    QHash<QPair<quint64, quint64>, int> dates;
    using TextsKey = QPair<QPair<const QChar *, const QChar *>, QPair<const QChar *, const QChar *>>;
    QHash<TextsKey, int> setsByTexts;
    QHash<QPair<QString, QString>, int> startPairs;
    // Reserves number 0 for two empty start dates, the same number the empty set carries, so
    // unscheduled elements and elements whose task has no start dates share a dimension row.
    startPairs.insert(qMakePair(QString(), QString()), 0);
    forEachElementDates(scheduleEdo, [&](quint64 segment, quint64 id, const ScheduleDates &d) {
        // The key is made of addresses, not of text. It holds only because every set found here is
        // kept in dateSets: if the texts were released, their memory could be reused and a
        // different date would match. Equal texts at different addresses merely produce a second
        // set, and startPairs still gives both the same number.
        const TextsKey texts(qMakePair(d.planStart.constData(), d.planEnd.constData()),
                             qMakePair(d.realStart.constData(), d.realEnd.constData()));
        auto set = setsByTexts.constFind(texts);
        if (set == setsByTexts.constEnd() || !sameSizes(dateSets[size_t(set.value())].dates, d)) {
            const QPair<QString, QString> starts(d.planStart, d.realStart);
            auto known = startPairs.constFind(starts);
            // The size is taken before the insertion, so numbers run on without gaps: the first
            // real pair gets 1, the next 2.
            if (known == startPairs.constEnd())
                known = startPairs.insert(starts, startPairs.size());
            dateSets.push_back(ElementDates{d, known.value()});
            set = setsByTexts.insert(texts, int(dateSets.size()) - 1);
        }
        dates.insert(qMakePair(segment, id), set.value());
    });
    // Returns a reference into dateSets, which is valid because the vector no longer grows after
    // the schedule rows have been read.
    auto datesOf = [&](quint64 segment, quint64 id) -> const ElementDates & {
        return dateSets[size_t(dates.value(qMakePair(segment, id)))];
    };
    QHash<quint64, quint64> buildings; // by floor
    progress.advance();

    DimensionRows mDims, mDimSegs, bDims, bDimSegs;
    const QuantityColumns quantityColumns(materialQuantity, "material_dimension_id"),
        quantitySegmentColumns(materialQuantitySegment, "material_dimension_segment_id");
    const BarColumns barColumns(barMaterialQuantity, "bar_material_dimension_id"),
        barSegmentColumns(barMaterialQuantitySegment, "bar_material_dimension_segment_id");
    // Named empty containers let the conditional expressions below yield a reference in both
    // cases, without copying the element's entries.
    const QVector<EdoBarQuantity> noBars;
    const QMap<QString, EdoQuantity> noQuantities;
    const QStringList summable = GlobalUtils::summableQuantityKeys();
    QHash<QPair<int, QString>, bool> summableCodes; // by element type and code
    for (Edo *edo : elements) {
        const quint64 id = edo->ID();
        const int ownType = edo->elementTypeID();
        const Edo *parent = nullptr;
        if (edo->parentID() != 0 && manager)
            parent = manager->getEdo(edo->parentID());
        // A child is reported under its parent's type, or under its own when the parent cannot be
        // found. Quantities are still evaluated with ownType.
        const int storedType = parent ? parent->elementTypeID() : ownType;
        GlobalUtils::SegmentShareMap shares;
        GlobalUtils::addEdoSegmentShares(edo, shares);
        const quint64 floorId = edo->floorID();
        auto knownBuilding = buildings.constFind(floorId);
        if (knownBuilding == buildings.constEnd()) {
            const QVTRecord floorRow = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
            // A floor that is not in the table counts as building 0, and that answer is remembered
            // too, so each floor is looked up once.
            knownBuilding = buildings.insert(
                floorId, floorRow.isNull() ? 0 : floorRow.asUInt64(QStringLiteral("building_id")));
        }
        const quint64 building = knownBuilding.value();
        const ElementDates &whole = datesOf(0, id);
        // the id of the element's dimension row in a segment's table
        auto segmentDimension = [&](DimensionRows &rows, QVTRecordList &created, const QVTTable &table,
                                    quint64 segment) {
            const ElementDates &sd = datesOf(segment, id);
            const DimensionKey key{building, floorId, ownType, segment, sd.starts};
            return dimensionRow(rows, created, table, key, building, floorId, storedType, sd.dates, &segment);
        };

        if (edo->specialtyID() == 2 || edo->hasBar()) {
            const auto barsOf = bars.constFind(id);
            const QVector<EdoBarQuantity> &entries = barsOf == bars.constEnd() ? noBars : barsOf.value();
            for (const EdoBarQuantity &b : entries) {
                const DimensionKey key{building, floorId, storedType, 0, whole.starts};
                // Requested inside the loop, so an element without bar entries leaves no dimension
                // row behind; later entries of the element find the same row through the map.
                const quint64 dim = dimensionRow(bDims, bDim, barMaterialDimension, key, building, floorId,
                                                   storedType, whole.dates, nullptr);
                // Weight and joint number scale with the share, while type, diameter and grade
                // describe the bar and stay the same. A weight of 120 with a share of 0.25 is
                // stored as 30. Without a joint type the joint number is null, not zero.
                auto fill = [&](QVTRecord &q, const BarColumns &c, double share) {
                    q.setAsInteger(c.type, b.typeCode);
                    q.setAsString(c.typeName, barTypeName(b.typeCode));
                    q.setAsInteger(c.barLb, b.classCode);
                    q.setAsFloat(c.diam, b.diameter);
                    q.setAsString(c.level, b.grade);
                    q.setAsFloat(c.weight, b.weight * share);
                    q.setAsString(c.joinType, joinTypeName(b.jointTypeCode));
                    if (b.jointTypeCode == 0)
                        q.setDataIsNull(c.joinInt, true);
                    else
                        q.setAsFloat(c.joinInt, b.count * b.multiplier * share);
                };
                QVTRecord q = barMaterialQuantity.newRecord();
                q.setAsUInt64(barColumns.dimension, dim);
                fill(q, barColumns, 1.0);
                bQty.add(q);
                for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
                    // Written as a negation so that a share that is not a number is dropped along
                    // with zero and negative ones.
                    if (!(s.value().second > 0))
                        continue;
                    const quint64 sdim =
                        segmentDimension(bDimSegs, bDimSeg, barMaterialDimensionSegment, s.key());
                    QVTRecord sq = barMaterialQuantitySegment.newRecord();
                    sq.setAsUInt64(barSegmentColumns.dimension, sdim);
                    fill(sq, barSegmentColumns, double(s.value().second));
                    bQtySeg.add(sq);
                }
            }
        }

        const auto cached = materialFieldValueCache.constFind(id);
        if (cached == materialFieldValueCache.constEnd() || cached.value().isEmpty())
            continue;
        const auto quantitiesOf = quantities.constFind(id);
        const QMap<QString, EdoQuantity> &qmap =
            quantitiesOf == quantities.constEnd() ? noQuantities : quantitiesOf.value();
        for (auto grp = cached.value().cbegin(); grp != cached.value().cend(); ++grp) {
            const QHash<QString, QString> &fields = grp.value();
            const QString qtyText = fields.value(QStringLiteral("QuantityType"));
            QString unit, code, display = qtyText;
            const double v = evaluateQuantityType(qtyText, ownType, qmap, unit, code, display);
            // One bad formula stops the whole build, and commitMaterialData shows this text. The
            // formula is cut to 200 characters to keep the message readable.
            if (!std::isfinite(v))
                throw KRVException(tr("构件 %1 的工程量“%2”不是有限的数值（除以零或超出范围），无法提交物资数据")
                                       .arg(id)
                                       .arg(qtyText.size() > 200 ? qtyText.left(200) + QStringLiteral("…") : qtyText));
            // Values closer to zero than one millionth produce no row; larger negative values are
            // kept. As the dimension row is requested only afterwards, an element whose quantities
            // are all zero leaves none.
            if (v > -1e-06 && v < 1e-06)
                continue;
            // Only the displayed name loses its brackets, for example "[Area]" becomes "Area"; the
            // evaluation above has already used the original text.
            display.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            const ElementDates &md = datesOf(0, edo->edoID());
            const DimensionKey key{building, floorId, ownType, 0, md.starts};
            const quint64 dim =
                dimensionRow(mDims, mDim, materialDimension, key, building, floorId, storedType, md.dates, nullptr);
            const QString material = fields.value(QStringLiteral("Material"));
            const QString grade = fields.value(QStringLiteral("Spec"));
            const QString systemType = fields.value(QStringLiteral("SystemType"));
            auto fill = [&](QVTRecord &q, const QuantityColumns &c, double value) {
                q.setAsString(c.material, material);
                q.setAsString(c.grade, grade);
                q.setAsString(c.systemType, systemType);
                q.setAsString(c.quantityType, display);
                q.setAsString(c.unit, unit);
                q.setAsFloat(c.quantity, value);
            };
            QVTRecord q = materialQuantity.newRecord();
            q.setAsUInt64(quantityColumns.dimension, dim);
            fill(q, quantityColumns, v);
            mQty.add(q);
            // Whether a code can be summed depends only on type and code, so the answer is kept
            // for the other elements of this run.
            auto summableCode = summableCodes.constFind(qMakePair(ownType, code));
            if (summableCode == summableCodes.constEnd())
                summableCode = summableCodes.insert(qMakePair(ownType, code),
                                                    GlobalUtils::isSummableQuantity(summable, ownType, code));
            const bool split = summableCode.value();
            for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
                if (!(s.value().second > 0))
                    continue;
                const quint64 sdim = segmentDimension(mDimSegs, mDimSeg, materialDimensionSegment, s.key());
                QVTRecord sq = materialQuantitySegment.newRecord();
                sq.setAsUInt64(quantitySegmentColumns.dimension, sdim);
                // A summable quantity is divided: 40 with a share of 0.25 and getPercent of 1
                // gives 10. Any other quantity is repeated in full in each segment, so adding up
                // its segment rows does not give the floor value.
                fill(sq, quantitySegmentColumns, split ? double(s.value().second) * v * double(edo->getPercent()) : v);
                mQtySeg.add(sq);
            }
        }
    }
    progress.advance();
    // Each dimension list goes in before the quantity list whose foreign keys refer to its rows.
    materialDimension.append(mDim);
    materialQuantity.append(mQty);
    materialDimensionSegment.append(mDimSeg);
    materialQuantitySegment.append(mQtySeg);
    barMaterialDimension.append(bDim);
    barMaterialQuantity.append(bQty);
    barMaterialDimensionSegment.append(bDimSeg);
    barMaterialQuantitySegment.append(bQtySeg);
}

void SyncMaterial::inform(const QString &text)
{
    // Kept as well as shown, so the last message remains in the object after the display.
    m_lastMessage = text;
    showInformation(text);
}

bool SyncMaterial::commitMaterialData()
{
    try {
        // Emptying the cache makes buildMaterialTables evaluate every element afresh, so a commit
        // does not send values from before an edit. Clearing, building and submitting must keep
        // this order.
        materialFieldValueCache.clear();
        clearTables();
        buildMaterialTables();
        submitMaterialData();
        return true;
    } catch (const KRVException &e) {
        inform(tr("Sync ScheduleCost failed:") + e.message());
    } catch (...) {
        // Catches whatever is not a KRVException, so no exception leaves the try block; the caller
        // learns of a failure from the false result and the message.
        inform(tr("Sync ScheduleCost failed"));
    }
    return false;
}
