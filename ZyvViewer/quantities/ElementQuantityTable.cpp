/*
 * Works out quantity rows for elements and sums them up. A model holds two tables: Meterage takes
 * rows per element, segment share and quantity, and Summary takes the grouped result of a SQL
 * statement over Meterage, so fillFromElements has to run before fillSummary. For each element
 * appendElementRows adds rebar rows and plain quantity rows, for its children as well as itself.
 * Rows outside the segment filter are still written, but marked; the summary statement decides
 * which of them count.
 */
#include "ElementQuantityTable.h"

#include "RebarCodes.h"

#include <CommonServices.h>
#include <Edo.h>
#include <EdoManager.h>
#include <QVT.h>
#include <ScheduleQueries.h>

#include <KRVException.h>
#include <LogMessage.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace {

// Runs parallel to kMeterageTypes and to the enum that indexes m_fields, so a new field must take
// the same position in each. The names are also the column names used in summaryStatement.
const char *const kMeterageFields[] = {"SpecialtyID", "Specialty", "Building", "Floor", "SegmentID", "Segment",
                                       "SegmentFilteredOut", "ElementTypeID", "ElementType", "Specifications",
                                       "QuantityType", "QuantityTypeCode", "QuantityTypeNeedSliced",
                                       "bSecondFilter", "Unit", "Quantity", "SlicedQuantity", "Precent"};
const int kMeterageTypes[] = {qdtUInt64, qdtString, qdtString, qdtString, qdtUInt64, qdtString,
                              qdtBoolean, qdtInteger, qdtString, qdtMemo, qdtString, qdtString,
                              qdtBoolean, qdtBoolean, qdtString, qdtFloat, qdtFloat, qdtFloat};

// Values within the single-precision 1e-5, bounds included, make no row.
const float kThreshold = 1e-5f;

// A negative precision leaves the field's precision untouched.
void addField(QVTTable &table, int kind, const QString &name, int dataType, int precision = -1)
{
    QVTFieldSchema f = table.tableSchema().fieldSchemas().add(kind);
    f.setFieldName(name);
    f.setDataType(dataType);
    if (precision >= 0)
        f.setPrecision(precision);
}

QString recordName(const QString &table, quint64 id)
{
    const QVTTable t = CommonServices::table(table);
    return t.isNull() ? QString() : t.findByID64(id).asString(QStringLiteral("name"));
}

// Qt returns the key itself when no translation is loaded, so the caption then reads, for example,
// "ZL".
QString rebarCaption(const char *text)
{
    return QCoreApplication::translate("ElementQuantity", text);
}

} // namespace

// The tables must exist before the field positions can be looked up in them.
ElementQuantityTable::ElementQuantityTable()
{
    buildQuantityModel();
    resolveMeterageFields();
    m_summableKeys = GlobalUtils::summableQuantityKeys();
    m_summableSet = QSet<QString>(m_summableKeys.cbegin(), m_summableKeys.cend());
}

// The schema is put together in design mode, and the model returns to normal mode before the two
// tables are looked up for later use.
void ElementQuantityTable::buildQuantityModel()
{
    m_model = qvtEngine().createModel(false, EVLEngine());
    m_model.setMode(qmDesign);
    QVTDatabase db = m_model.New(QStringLiteral("DB"));
    m_model.add(db);

    QVTTable meterage = db.tables().New(qtkNormal);
    meterage.setName(QStringLiteral("Meterage"));
    addField(meterage, qfkPrimaryKey, QStringLiteral("ID"), qdtInteger);
    for (int i = 0; i < FieldCount; ++i)
        addField(meterage, qfkData, QLatin1String(kMeterageFields[i]), kMeterageTypes[i]);
    db.tables().add(meterage);

    QVTTable summary = db.tables().New(qtkNormal);
    summary.setName(QStringLiteral("Summary"));
    addField(summary, qfkPrimaryKey, QStringLiteral("ID"), qdtInteger);
    for (const char *name : {"Specialty", "Building", "Floor", "Segment", "ElementType"})
        addField(summary, qfkData, QLatin1String(name), qdtString);
    addField(summary, qfkData, QStringLiteral("Specifications"), qdtMemo);
    for (const char *name : {"QuantityType", "Unit"})
        addField(summary, qfkData, QLatin1String(name), qdtString);
    // Meterage holds its amounts as floats without a set precision, so the precision of 3 applies
    // to the sums and not to each row that goes into them.
    addField(summary, qfkData, QStringLiteral("Quantity"), qdtDecimal, 3);
    db.tables().add(summary);

    m_model.setMode(qmNormal);
    m_meterage = m_model.findTable(QStringLiteral("DB"), QStringLiteral("Meterage"));
    m_summary = m_model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
}

// Positions are looked up once, so that newRow and the append methods can write fields by index
// instead of searching by name for every row.
void ElementQuantityTable::resolveMeterageFields()
{
    const QVTFieldSchemas fields = m_meterage.tableSchema().fieldSchemas();
    for (int i = 0; i < FieldCount; ++i)
        m_fields[i] = fields.indexOf(QLatin1String(kMeterageFields[i]));
}

// Type 3005 with code "V" asks the set for "3005--V". A negative answer is cached as well, and the
// cache can outlive a fill because it depends only on the key set, which the constructor loads.
bool ElementQuantityTable::summable(int typeId, const QString &code) const
{
    // The key text is made once per type and code, not once per row.
    QHash<QString, bool> &codes = m_summableByType[typeId];
    auto it = codes.constFind(code);
    if (it == codes.cend())
        it = codes.insert(code, m_summableSet.contains(QStringLiteral("%1--%2").arg(typeId).arg(code)));
    return it.value();
}

// Cached by floor, since elements of one floor share both names. If the floor table is missing,
// empty names are cached too. The reference points into the cache, so use it before the next call,
// which may insert.
const ElementQuantityTable::Names &ElementQuantityTable::namesOf(const Edo *edo)
{
    auto it = m_names.find(edo->floorID());
    if (it != m_names.end())
        return it.value();
    Names n;
    const QVTTable floors = CommonServices::table(QStringLiteral("floor"));
    if (!floors.isNull()) {
        const QVTRecord floor = floors.findByID64(edo->floorID());
        n.floor = floor.asString(QStringLiteral("name"));
        n.building = recordName(QStringLiteral("building"), floor.asUInt64(QStringLiteral("building_id")));
    }
    return m_names.insert(edo->floorID(), n).value();
}

// The model is in load mode only during the fill; the normal end and the failure path both set it
// back. Progress gets 0 first, then each element's number counted from 1, skipped elements
// included, and at the end the element count.
void ElementQuantityTable::fillFromElements(const QVector<Edo *> &elements, const GlobalUtils::SegmentFilterMap *filter,
                                            const Progress &progress)
{
    // Names may have changed since the last fill, so both name caches start empty.
    m_names.clear();
    m_typeNames.clear();
    try {
        m_model.setMode(qmLoad);
        m_meterage.clear();
        // Between the long steps the progress window gets a turn.
        if (progress)
            progress(0);
        QVTRecordList rows = QVTRecordList::create();
        // Rows go into the table in parts, so that no single append keeps
        // the progress window waiting.
        const int part = 4096;
        int number = 0;
        for (Edo *edo : elements) {
            ++number;
            if (progress)
                progress(number);
            // Tested here as well as in appendElementRows, so that the hook is not called for a
            // null element, a site or specialty 111.
            if (!edo || edo->isSite() || edo->specialtyID() == 111)
                continue;
            if (m_hook)
                m_hook(edo);
            appendElementRows(edo, filter, rows);
            // Checked after a whole element, so a part can exceed the limit: 4090 rows plus an
            // element with 20 go in as 4110.
            if (rows.count() >= part) {
                m_meterage.append(rows);
                rows = QVTRecordList::create();
            }
        }
        // The last part is usually below the limit and would be lost without this.
        if (!rows.isEmpty())
            m_meterage.append(rows);
        m_model.setMode(qmNormal);
        if (progress)
            progress(elements.size());
    } catch (...) {
        // Parts already in stay out, as if nothing had been appended.
        try {
            // A failure while clearing is swallowed, so that the mode is still restored and the
            // exception thrown on is the first one.
            m_meterage.clear();
        } catch (...) {
        }
        m_model.setMode(qmNormal);
        throw;
    }
}

// Turns a failed fill into false and a log entry. fillFromElements has by then tried to empty
// Meterage, so Summary is cleared here to keep old sums from standing beside it. On success
// Summary is left as it was until fillSummary runs.
bool ElementQuantityTable::fillOrClear(const QVector<Edo *> &elements, const GlobalUtils::SegmentFilterMap *filter,
                                       const Progress &progress)
{
    QString failure;
    try {
        fillFromElements(elements, filter, progress);
        return true;
    } catch (const KRVException &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    try {
        m_summary.clear();
    } catch (...) {
    }
    LogMessage(__FILE__, __LINE__, LogError).logStream() << "element quantities not computed: " << failure.toStdString();
    return false;
}

// Lets an update through when 20 ms have passed since the last one. The first call passes because
// the clock has not started, and a value at or above maximum passes so that the end is shown. With
// maximum 100, values 1, 2 and 3 arriving at 0, 5 and 25 ms let 1 and 3 through. The clock is
// shared because copying a std::function copies the lambda, and the copies must keep one common
// time.
ElementQuantityTable::Progress ElementQuantityTable::throttled(std::function<void(int)> update, int maximum)
{
    auto clock = std::make_shared<QElapsedTimer>();
    return [update = std::move(update), maximum, clock](int value) {
        if (clock->isValid() && clock->elapsed() < 20 && value < maximum)
            return;
        clock->start();
        update(value);
    };
}

// Goes one level down: direct children first, then the element itself. Whether children get rebar
// rows is decided by the parent's hasBar, not by their own.
void ElementQuantityTable::appendElementRows(Edo *edo, const GlobalUtils::SegmentFilterMap *filter, QVTRecordList &rows)
{
    if (!edo || edo->isSite() || edo->specialtyID() == 111)
        return;
    const bool bar = edo->hasBar();
    for (int i = 0; i < edo->getChildCount(); ++i) {
        Edo *child = edo->getChild(i);
        if (!child)
            continue;
        if (bar)
            appendRebarRows(child, filter, rows);
        appendQuantityRows(child, filter, rows);
    }
    if (bar)
        appendRebarRows(edo, filter, rows);
    appendQuantityRows(edo, filter, rows);
}

// Fills the columns that rebar and plain quantity rows have in common; the caller sets the rest
// and adds the row to its list. With nullSegment both segment columns stay unset. bSecondFilter
// starts as true, which each summary statement demands.
QVTRecord ElementQuantityTable::newRow(const Edo *edo, quint64 segment, const QString &segmentName, bool nullSegment,
                                       bool filteredOut)
{
    QVTRecord r = m_meterage.newRecord();
    const Names &names = namesOf(edo);
    r.setAsString(m_fields[Building], names.building);
    r.setAsString(m_fields[Floor], names.floor);
    if (!nullSegment) {
        r.setAsUInt64(m_fields[SegmentID], segment);
        r.setAsString(m_fields[Segment], segmentName);
    }
    r.setAsBoolean(m_fields[SegmentFilteredOut], filteredOut);
    r.setAsBoolean(m_fields[bSecondFilter], true);
    return r;
}

void ElementQuantityTable::appendRebarRows(Edo *edo, const GlobalUtils::SegmentFilterMap *filter, QVTRecordList &rows)
{
    if (!edo)
        return;
    const int typeId = edo->elementTypeID();
    // An element without bars of its own can get here through its parent; its specialty id then
    // comes from the type by integer division, so type 3005 gives 3. The specialty name is the
    // same in both cases.
    const quint64 specialtyId = edo->hasBar() ? 2 : quint64(typeId / 1000);
    const QString specialty = QStringLiteral("钢筋");
    const QString weightName = rebarCaption("ZL"), jointName = rebarCaption("DJSL"), jointUnit = rebarCaption("GS");
    GlobalUtils::SegmentShareMap shares;
    GlobalUtils::addEdoSegmentShares(edo, shares);
    const bool slice = edo->isSlice();
    for (const EdoBarQuantity &bar : edo->getBarQuantity()) {
        const QString text = rebarText(bar);
        for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
            const float r = s.value().second;
            // Written as a negation so that a NaN share is skipped along with zero and negative
            // ones.
            if (!(r > 0.0f))
                continue;
            // A slice's bars are taken as they are, while a whole element's are scaled by segment
            // share and percent. Weight 200 with share 0.5 and percent 0.75 gives w = 100 and a
            // row of 75; for a slice the row stays 200.
            const double p = slice ? 1.0 : double(edo->getPercent());
            const double w = slice ? bar.weight : double(r) * bar.weight;
            // A row counts as inside only if its segment is selected and the element also belongs
            // to that schedule segment.
            const bool out = !(GlobalUtils::segmentIsSelected(filter, s.key()) &&
                               GlobalUtils::edoInScheduleSegment(filter, edo, s.key()));
            auto fill = [&](const QString &name, const QString &code, const QString &unit, double quantity) {
                // Segment key 0 leaves the segment columns unset here, whereas appendQuantityRows
                // writes the key as it is.
                QVTRecord row = newRow(edo, s.key(), s.value().first, s.key() == 0, out);
                row.setAsUInt64(m_fields[SpecialtyID], specialtyId);
                row.setAsString(m_fields[Specialty], specialty);
                row.setAsInteger(m_fields[ElementTypeID], typeId);
                row.setAsString(m_fields[ElementType], edo->typeName());
                row.setAsString(m_fields[Specifications], text);
                row.setAsString(m_fields[QuantityType], name);
                row.setAsString(m_fields[QuantityTypeCode], code);
                row.setAsString(m_fields[Unit], unit);
                row.setAsBoolean(m_fields[QuantityTypeNeedSliced], true);
                // The share is already contained in the quantity, so both columns get the same
                // value and summaries over either one agree.
                row.setAsFloat(m_fields[Quantity], quantity);
                row.setAsFloat(m_fields[SlicedQuantity], quantity);
                row.setAsFloat(m_fields[Precent], p);
                rows.add(row);
            };
            fill(weightName, QStringLiteral("ZL"), QStringLiteral("kg"), p * w);
            // Joint code 0 gives no joint row. Otherwise a count of 10 with multiplier 2, share
            // 0.5 and percent 0.75 gives 10 * 2 * 0.5 * 0.75 = 7.5, so the number of joints need
            // not be whole.
            if (bar.jointTypeCode != 0) {
                double joints = double(bar.count) * bar.multiplier;
                if (!slice)
                    joints *= double(r);
                fill(jointName, QStringLiteral("DJSL"), jointUnit, p * joints);
            }
        }
    }
}

void ElementQuantityTable::appendQuantityRows(Edo *edo, const GlobalUtils::SegmentFilterMap *filter,
                                              QVTRecordList &rows)
{
    if (!edo)
        return;
    const int typeId = edo->elementTypeID();
    QString specialty = edo->specialtyName();
    QString typeName = edo->typeName();
    // An element without a specialty name gets both names by its type: type 3005 reads specialty
    // record 3 and the element_type row with id 3005. The pair is cached per type, even when
    // nothing was found and the names are empty.
    if (specialty.isEmpty()) {
        auto it = m_typeNames.find(typeId);
        if (it == m_typeNames.end()) {
            QString name;
            const QVTTable types = CommonServices::table(QStringLiteral("element_type"));
            if (!types.isNull()) {
                const QVTRecordList found = types.createRecordList(QStringLiteral("element_type_id = %1").arg(typeId));
                if (!found.isEmpty())
                    name = found.at(0).asString(QStringLiteral("name"));
            }
            it = m_typeNames.insert(typeId, qMakePair(recordName(QStringLiteral("specialty"), quint64(typeId / 1000)), name));
        }
        specialty = it.value().first;
        typeName = it.value().second;
    }
    const quint64 specialtyId = quint64(qint64(edo->specialtyID()));
    // A slice takes its parent's quantities, which the segment shares below then divide, so a
    // slice must have a parent.
    const QMap<QString, EdoQuantity> &items = edo->isSlice() ? edo->getParent()->getQuantity() : edo->getQuantity();
    if (items.isEmpty())
        return;
    QString spec;
    if (edo->isSlice()) {
        const EdoManager *manager = EdoManager::instance();
        // Slices carry ids of their own here: the whole element is filed
        // under its parent's id.
        const Edo *parent = edo->getParent();
        const Edo *whole = manager ? manager->getEdo(edo->floorID(), parent->edoID()) : nullptr;
        // If there is no manager or it does not find the whole element, the rows are still
        // written, with an empty specification.
        spec = whole ? whole->getSpecification() : QString();
    } else {
        spec = edo->getSpecification();
    }
    GlobalUtils::SegmentShareMap shares;
    GlobalUtils::addEdoSegmentShares(edo, shares);
    for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
        const float r = s.value().second;
        if (!(r > 0.0f))
            continue;
        const bool out = !(GlobalUtils::segmentIsSelected(filter, s.key()) &&
                           GlobalUtils::edoInScheduleSegment(filter, edo, s.key()));
        for (const EdoQuantity &item : items) {
            const double v = item.value;
            // Compared in single precision: -0.00001 lies on the bound.
            const float single = float(v);
            // Negative amounts beyond the bound make rows too: -0.5 does, 0.00001 does not. NaN
            // fails both comparisons and is skipped.
            if (!(single < -kThreshold || single > kThreshold))
                continue;
            const bool sliced = summable(typeId, item.code);
            QVTRecord row = newRow(edo, s.key(), s.value().first, false, out);
            row.setAsUInt64(m_fields[SpecialtyID], specialtyId);
            row.setAsString(m_fields[Specialty], specialty);
            row.setAsInteger(m_fields[ElementTypeID], typeId);
            row.setAsString(m_fields[ElementType], typeName);
            row.setAsString(m_fields[Specifications], spec);
            row.setAsString(m_fields[QuantityType], item.name);
            row.setAsString(m_fields[QuantityTypeCode], item.code);
            row.setAsString(m_fields[Unit], item.unit);
            row.setAsBoolean(m_fields[QuantityTypeNeedSliced], sliced);
            // Take a value of 40 in two segments with shares 0.25 and 0.75. SlicedQuantity gets 10
            // and 30, which add up to 40 again. Quantity gets the same 10 and 30 if the code is
            // summable for the type, but the full 40 in both rows if it is not, so that each
            // segment shows the undivided value.
            row.setAsFloat(m_fields[Quantity], sliced ? double(r) * v : v);
            row.setAsFloat(m_fields[SlicedQuantity], double(r) * v);
            row.setAsFloat(m_fields[Precent], sliced ? double(edo->getPercent()) : 1.0);
            rows.add(row);
        }
    }
}

QString ElementQuantityTable::summaryStatement(SummaryKind kind)
{
    QString select, group;
    // A row marked as filtered out still counts if its quantity is not to be sliced. Its parts in
    // the other segments are needed for SlicedQuantity to add up to the whole value.
    QString where = QStringLiteral("where  (not QuantityTypeNeedSliced or not SegmentFilteredOut) and (bSecondFilter = true)");
    switch (kind) {
    case ByElementType:
        select = QStringLiteral("select SpecialtyID, Specialty, ElementTypeID, ElementType, QuantityType, Unit, "
                                "Sum(SlicedQuantity) as Quantity");
        group = QStringLiteral("group by SpecialtyID, ElementTypeID, QuantityType, Unit");
        break;
    // The one kind that sums Quantity, so an undivided value appears in full under each segment.
    // Its stricter condition leaves out filtered segments even for such values.
    case BySegment:
        select = QStringLiteral("select SpecialtyID, Specialty, SegmentID, Segment, ElementTypeID, ElementType, "
                                "QuantityType, Unit, Sum(Quantity) as Quantity");
        where = QStringLiteral("where  (not SegmentFilteredOut) and (bSecondFilter = true)");
        group = QStringLiteral("group by SpecialtyID, SegmentID, ElementTypeID, QuantityType, Unit");
        break;
    case ByFloor:
        // Grouped by the building as well: equal floor names of two
        // buildings stay two groups.
        select = QStringLiteral("select SpecialtyID, Specialty, Building+'-'+Floor as Floor, ElementTypeID, "
                                "ElementType, QuantityType, Unit, Sum(SlicedQuantity) as Quantity");
        group = QStringLiteral("group by SpecialtyID, Building, Floor, ElementTypeID, QuantityType, Unit");
        break;
    case BySpecification:
        select = QStringLiteral("select SpecialtyID, Specialty, ElementTypeID, ElementType, Specifications, "
                                "QuantityType, Unit, Sum(SlicedQuantity) as Quantity");
        group = QStringLiteral("group by SpecialtyID, Specifications, ElementTypeID, ElementType, QuantityType, Unit");
        break;
    case ByBuilding:
        select = QStringLiteral("select SpecialtyID, Specialty, Building, ElementTypeID, ElementType, QuantityType, "
                                "Unit, Sum(SlicedQuantity) as Quantity");
        group = QStringLiteral("group by SpecialtyID, Building, ElementTypeID, QuantityType, Unit");
        break;
    }
    // Only whitespace to SQL, but without it the clauses would run into each other.
    const QString gap = QStringLiteral(" ") + QString(8, QLatin1Char('\t')) + QStringLiteral("   ");
    return select + gap + QStringLiteral("from Meterage") + gap + where + gap + group;
}

// Names the Summary column that fits the kind, for a caller to hand to fillSummary. ByFloor sorts
// by the joined text, such as "A-F1", so buildings come before floors. A value outside the enum
// gives an empty name, which means no sorting.
QString ElementQuantityTable::summarySortField(SummaryKind kind)
{
    switch (kind) {
    case ByElementType:
        return QStringLiteral("ElementType");
    case BySegment:
        return QStringLiteral("Segment");
    case ByFloor:
        return QStringLiteral("Floor");
    case BySpecification:
        return QStringLiteral("Specifications");
    case ByBuilding:
        return QStringLiteral("Building");
    }
    return QString();
}

// Meterage stays filled, so fillSummary can run again without a new fill.
void ElementQuantityTable::clearSummary()
{
    m_summary.clear();
}

// Sums whatever Meterage holds now, so changing the kind needs no new fill. Summary is emptied
// before the statement runs, so old sums do not remain if it throws. An empty sortField keeps the
// rows in the order they were appended.
void ElementQuantityTable::fillSummary(SummaryKind kind, const QString &sortField)
{
    m_summary.clear();
    const QVTTable result = m_model.executeSQL(summaryStatement(kind), false);
    m_summary.appendFrom(result);
    if (m_summary.recordCount() > 0 && !sortField.isEmpty())
        m_summary.sort(sortField);
}
