/*
 * Computes bill, resource and measure quantities for a set of elements and publishes them to the
 * quantity tables. calculate gathers entries element by element into two sets, perSegment and
 * whole, writes each to its own tables and then fills the summary, all inside one model update.
 * applyDateRange adds the bills without a model and keeps the range for showNoModelBillResources.
 * The two show methods take a row of the summary, copy its resources to the usage table and narrow
 * the view through groupFilter.
 */
#include "BillQuantityCalculation.h"

#include <BillScopeLookups.h>

#include <ElementSelection.h>
#include <FlatIdMap.h>
#include <EngineProgress.h>
#include <NoModelBills.h>
#include <QuantitySources.h>
#include <SummaryFill.h>

#include <KRVException.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>

#include <QSet>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

using namespace QuantitySources;

namespace {

const QString kBuildingColumn = QStringLiteral("单体");

void setText(QVTRecord &r, const char *field, const QString &value)
{
    r.setAsString(QLatin1String(field), value);
}

void setNumber(QVTRecord &r, const char *field, double value)
{
    r.setAsFloat(QLatin1String(field), value);
}

void setNumbers(QVTRecord &r, std::initializer_list<std::pair<const char *, double>> fields)
{
    for (const auto &[field, value] : fields)
        setNumber(r, field, value);
}

// Fields by their index, a kind at a time.
void setIdsAt(QVTRecord &r, std::initializer_list<std::pair<int, quint64>> fields)
{
    for (const auto &[field, value] : fields)
        r.setAsUInt64(field, value);
}

// Takes pointers so that no QString is copied into the list; the texts must live until the call
// returns.
void setTextsAt(QVTRecord &r, std::initializer_list<std::pair<int, const QString *>> fields)
{
    for (const auto &[field, value] : fields)
        r.setAsString(field, *value);
}

void setNumbersAt(QVTRecord &r, std::initializer_list<std::pair<int, double>> fields)
{
    for (const auto &[field, value] : fields)
        r.setAsFloat(field, value);
}

// The texts a bill row and a measure row share.
template <class Entry>
void setBillTexts(QVTRecord &r, const Entry &e)
{
    setText(r, "Code", e.code);
    setText(r, "WBS", e.wbs);
    setText(r, "Name", e.name);
    setText(r, "Feature", e.feature);
    setText(r, "Unit", e.unit);
    setText(r, "Type", e.type);
}

// The texts and cost type of a no-model resource row.
void setResourceTexts(QVTRecord &r, const NoModelResourceEntry &e)
{
    setText(r, "Code", e.code);
    setText(r, "ResType", e.resType);
    r.setAsInteger(QStringLiteral("CostType"), e.costType);
    setText(r, "Name", e.name);
    setText(r, "Specification", e.specification);
    setText(r, "Unit", e.unit);
}

// A measure cost row, model-based or not.
void setMeasureRow(QVTRecord &r, const MeasureCostEntry &e)
{
    // A measure's id goes into BQItemID, the field in which bill rows keep their bill id.
    r.setAsUInt64(QStringLiteral("BQItemID"), e.measureId);
    setBillTexts(r, e);
    setNumbers(r, {{"LaborRate", e.labour},
                   {"MaterialRate", e.material},
                   {"MachineRate", e.machine},
                   {"EquipmentRate", e.equipment},
                   {"PrimaryMaterialRate", e.primaryMaterial},
                   {"WorkDay", e.workDays},
                   {"Total", e.cost}});
    setText(r, "CalcExpr", e.calcExpr);
    setText(r, "Remark", e.remark);
}

// Refills the table with a record per entry of the map, each written by
// write, appended at once.
template <class Map, class Write>
void refill(QVTTable table, const Map &map, Write write)
{
    // Clearing first keeps a second fill from adding to the first, and an empty map leaves an
    // empty table.
    table.clear();
    QVTRecordList list = QVTRecordList::create();
    for (const auto &entries : map) {
        for (const auto &e : entries) {
            QVTRecord r = table.newRecord();
            write(r, e);
            list.add(r);
        }
    }
    table.appendFrom(list);
}

QString resourceKey(const ResourceQuantityEntry &e)
{
    // fillNoModelResources passes the same eight values in the same order, so a resource gets the
    // same key with or without a model. usageStatement groups rows by this key.
    return QuantityDB::sumField(e.hasComponents, e.code, e.type, e.resourceTypeText, e.name, e.specification, e.unit,
                                e.marketPrice);
}

// Keeps the progress window alive on long tables.
void pulse(EngineProgress *progress, int row)
{
    // The mask lets rows 0, 64, 128 and so on through. A null progress is allowed and does
    // nothing.
    if (progress && (row & 63) == 0)
        progress->pulse();
}

// Appends the new records of the table in slices, pulsing between them,
// so a long table does not hold the progress window still.
void appendInSlices(QVTTable table, const std::vector<QVTRecord> &rows, EngineProgress *progress)
{
    constexpr size_t kSlice = 4096;
    // room for all first: no slice grows the record list or key index
    // over the rows already in
    if (rows.size() > kSlice)
        table.reserve(table.recordCount() + int(rows.size()));
    if (progress)
        progress->pulse();
    // With 10000 rows the slices cover 0 to 4095, 4096 to 8191 and 8192 to 9999. No rows means no
    // append at all.
    for (size_t from = 0; from < rows.size(); from += kSlice) {
        QVTRecordList slice = QVTRecordList::create();
        for (size_t i = from; i < rows.size() && i < from + kSlice; ++i)
            slice.add(rows[i]);
        table.append(slice);
        if (progress)
            progress->pulse();
    }
}

// Appends records to a table a slice at a time as they are made, room
// for all reserved first, pulsing after each slice: a record goes in
// while its memory is still at hand.
class SliceAppender
{
public:
    // total serves only to reserve room and does not limit how many rows may be added. The
    // progress is kept as a bare pointer and must outlive this object.
    SliceAppender(QVTTable table, size_t total, EngineProgress *progress) : m_table(table), m_progress(progress)
    {
        m_table.reserve(m_table.recordCount() + int(total));
        m_slice.reserve(kSlice);
    }
    // Writes a last, partly filled slice if the caller has not done so. An exception leaving a
    // destructor ends the program, so a caller should call flush itself after its last row, where
    // a failed append can still be handled.
    ~SliceAppender() { flush(); }
    void add(const QVTRecord &r)
    {
        m_slice.add(r);
        if (m_slice.count() == kSlice)
            flush();
    }
    void flush()
    {
        if (m_slice.isEmpty())
            return;
        m_table.append(m_slice);
        m_slice = QVTRecordList::create();
        m_slice.reserve(kSlice);
        if (m_progress)
            m_progress->pulse();
    }

private:
    static constexpr int kSlice = 4096;
    QVTTable m_table;
    EngineProgress *m_progress;
    QVTRecordList m_slice = QVTRecordList::create();
};

// Lets go of a long vector of handles a slice at a time, pulsing between
// slices: releasing millions at once holds the progress window still.
template <class T>
void releaseInSlices(std::vector<T> &items, EngineProgress *progress)
{
    for (size_t i = 0; i < items.size(); ++i) {
        // Overwriting the element with an empty one drops its handle now, within this turn,
        // instead of together with the rest at the end.
        items[i] = T();
        if (progress && (i & 4095) == 4095)
            progress->pulse();
    }
    // Swapping with an empty temporary also frees the vector's own storage, which clear would
    // keep.
    std::vector<T>().swap(items);
    if (progress)
        progress->pulse();
}

// A text as newRecord takes it: its Latin-1 bytes when it is plain ASCII
// (packed into the record), else written as it is after the record is made.
struct RowText
{
    QString text;
    QByteArray ascii;
    bool isAscii = false;

    RowText() = default;
    explicit RowText(const QString &t) : text(t)
    {
        const QChar *c = t.constData();
        isAscii = true;
        // A zero character counts as not ASCII, so such a text takes the slower way through
        // writeRest. An empty text passes as ASCII.
        for (int i = 0; i < t.size() && isAscii; ++i)
            isAscii = c[i].unicode() > 0 && c[i].unicode() < 0x80;
        if (isAscii)
            ascii = t.toLatin1();
    }
    // a non-ASCII text goes in empty here, and is written by writeRest
    QVTTable::NewText at(int index) const
    {
        // The result points into ascii, so this RowText must stay alive and unchanged until
        // newRecord has taken the bytes.
        return isAscii ? QVTTable::NewText{index, ascii.constData(), ascii.size()} : QVTTable::NewText{index, "", 0};
    }
    void writeRest(QVTRecord &r, int index) const
    {
        if (!isAscii)
            r.setAsString(index, text);
    }
};

// Row texts made once per id: a bill item's, a floor's or a segment's
// texts are those of its record, the same in every entry of one
// calculation.
template <class Texts>
class TextsById
{
public:
    template <class Make>
    const Texts &of(quint64 id, Make make)
    {
        // A slot's second is 0 until the texts of its id are made, and its first is then their
        // place in m_texts. The first new id gets place 0, the next one place 1, and a repeated id
        // finds its place without calling make.
        FlatIdMap::Range *slot = m_slots.find(id, true);
        if (!slot) {
            // With no slot for the id the texts are made anew at each call. The reference then
            // points to m_none and holds only until the next such call.
            m_none = make();
            return m_none;
        }
        if (slot->second == 0) {
            slot->second = 1;
            slot->first = int(m_texts.size());
            m_texts.push_back(make());
        }
        return m_texts[size_t(slot->first)];
    }

private:
    FlatIdMap m_slots{1024};
    // A deque does not move its elements on push_back, so references handed out by of stay valid
    // while more ids are added.
    std::deque<Texts> m_texts;
    Texts m_none;
};

struct BillTexts
{
    RowText code, wbs, name, feature;
    QString unit, type; // mostly short: such texts live in the cell itself
};

struct FloorTexts
{
    RowText floor, building; // "<building>-<floor>" and the building
};

// A table's fields by position, looked up once; a missing one throws.
class FieldsOf
{
public:
    explicit FieldsOf(const QVTTable &table) : m_table(table), m_fields(table.tableSchema().fieldSchemas()) {}
    int operator()(const char *name) const
    {
        const int i = m_fields.indexOf(QLatin1String(name));
        if (i < 0)
            throw KRVException(QStringLiteral("%1 has no field %2").arg(m_table.name(), QLatin1String(name)));
        return i;
    }
    // -1 when missing
    int optional(const char *name) const { return m_fields.indexOf(QLatin1String(name)); }

private:
    // Held by reference, so the table handle given to the constructor must outlive this object.
    const QVTTable &m_table;
    const QVTFieldSchemas m_fields;
};

void publishBills(QVTTable table, const BillEntryMap &map, EngineProgress *progress)
{
    table.clear();
    const FieldsOf at(table);
    const int segmentId = at("SegmentID"), floorId = at("BuildingFloorID"), billId = at("BQItemID"),
              specialty = at("Specialty"), segment = at("Segment"), floor = at("Floor"), building = at("Building"),
              code = at("Code"), wbs = at("WBS"), name = at("Name"), feature = at("Feature"), unit = at("Unit"),
              type = at("Type"), quantity = at("Quantity"), modelQuantity = at("ModelQuantity"),
              slicedQuantity = at("SliceModelQuantity"), price = at("Price"), total = at("Total");
    // each bill item's and segment's texts converted once, by place
    std::vector<BillTexts> billTexts(map.billCount());
    for (size_t b = 0; b < billTexts.size(); ++b) {
        pulse(progress, int(b));
        const BillItemTexts &t = map.billItemAt(b);
        billTexts[b] = BillTexts{RowText(t.code), RowText(t.wbs), RowText(t.name), RowText(t.feature), t.unit, t.type};
    }
    std::vector<RowText> segmentTexts(map.segmentCount());
    for (size_t s = 0; s < segmentTexts.size(); ++s)
        segmentTexts[s] = RowText(map.segmentNameAt(s));
    TextsById<FloorTexts> floorTexts;
    // These are pointers into the map, which must not change until the rows are written.
    std::vector<const BillEntry *> ordered = map.ordered(progress);
    SliceAppender rows(table, ordered.size(), progress);
    for (size_t k = 0; k < ordered.size(); ++k) {
        // the entries lie apart in memory: a few rows ahead are asked for
        if (k + 8 < ordered.size()) {
            // The first and the last byte are both asked for because an entry can cross a cache
            // line. This is only a hint to the processor: the rows come out the same without it,
            // and the last eight have nothing ahead to fetch.
            const char *ahead = reinterpret_cast<const char *>(ordered[k + 8]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(BillEntry) - 1);
        }
        const BillEntry &e = *ordered[k];
        const BillItemTexts &item = map.billItem(e);
        const BillTexts &b = billTexts[size_t(e.bill)];
        const BillEntryElementTexts &element = map.element(e);
        // The names are taken from the first entry met on a floor and reused for the later ones,
        // so entries with the same floor id must agree on building and floor name.
        const FloorTexts &f = floorTexts.of(e.floorId, [&] {
            return FloorTexts{RowText(element.buildingName + QLatin1Char('-') + element.floorName),
                              RowText(element.buildingName)};
        });
        const RowText &g = segmentTexts[size_t(e.segment)];
        QVTRecord r = table.newRecord({b.code.at(code), b.wbs.at(wbs), b.name.at(name), b.feature.at(feature),
                                       f.floor.at(floor), f.building.at(building), g.at(segment)});
        // Second half of the text writing: newRecord has stored the ASCII texts and left the
        // others empty. The pairs here must match the list above, since a field missing from this
        // one would stay empty for a Chinese text.
        for (const auto &[text, index] : {std::pair<const RowText *, int>{&b.code, code}, {&b.wbs, wbs}, {&b.name, name},
                                          {&b.feature, feature}, {&f.floor, floor}, {&f.building, building},
                                          {&g, segment}})
            text->writeRest(r, index);
        const quint64 segmentOf = map.segmentId(e);
        setIdsAt(r, {{segmentId, segmentOf}, {floorId, e.floorId}, {billId, item.billId}});
        // An entry without a segment, with segment id 0, gets an empty specialty even if its
        // element has one.
        r.setAsString(specialty, segmentOf != 0 ? element.specialtyName : QString());
        setTextsAt(r, {{unit, &b.unit}, {type, &b.type}});
        // Quantity and price belong to the bill item and repeat in each of its rows, while the
        // model quantities and the total belong to the single entry. That is why summaryStatement
        // sums ModelQuantity and Total but takes Quantity and Price as they are.
        setNumbersAt(r, {{quantity, item.quantity},
                         {modelQuantity, e.modelQuantity},
                         {slicedQuantity, e.slicedModelQuantity},
                         {price, item.price},
                         {total, map.amount(e)}});
        rows.add(r);
        pulse(progress, int(k));
    }
    // Called here, not left to the destructor, so that an exception from the last append reaches
    // calculate.
    rows.flush();
    releaseInSlices(ordered, progress);
}

// Works in two passes. The first makes the rows and notes each one's key and parent key; the
// second resolves the parent keys to row ids. A parent may therefore stand before or after its
// components, or in another budget file.
void publishResources(QVTTable table, const ResourceEntryMap &map, EngineProgress *progress)
{
    table.clear();
    const FieldsOf at(table);
    const int radio = at("IsHasRadio"), billId = at("BQItemID"), normItemId = at("NormItemID"),
              segmentId = at("SegmentID"), floorId = at("BuildingFloorID"), specialty = at("Specialty"),
              segment = at("Segment"), floor = at("Floor"), building = at("Building"), code = at("Code"),
              resType = at("ResType"), costType = at("CostType"), name = at("Name"), spec = at("Specification"),
              unit = at("Unit"), quantity = at("Quantity"), sliced = at("SliceQuantity"),
              marketPrice = at("MarketPrice"), total = at("Total"), sumField = at("SumField"),
              parentId = at("ResQuantityPID"), groupType = at.optional("GroupType");
    std::vector<QVTRecord> rows;
    TextsById<FloorTexts> floorTexts;
    // Each row's parent key by position, and every key with its row's place,
    // each budget file's keys in their (sorted) map order: no hash to
    // build and free.
    std::vector<QString> parentKeys;
    struct KeyRow
    {
        QString key;
        size_t row;
    };
    std::vector<KeyRow> keyRows;
    std::vector<size_t> fileStarts;
    for (const auto &entries : map) {
        // Marks where each budget file's keys begin. Files with 3 and 2 entries give 0 and 3, and
        // the closing push after the loop adds 5, so file f covers the places from fileStarts[f]
        // up to, but not including, fileStarts[f + 1].
        fileStarts.push_back(keyRows.size());
        for (const ResourceQuantityEntry &e : entries) {
            const FloorTexts &f = floorTexts.of(e.floorId, [&] {
                return FloorTexts{RowText(e.buildingName + QLatin1Char('-') + e.floorName), RowText(e.buildingName)};
            });
            QVTRecord r = table.newRecord();
            r.setAsBoolean(radio, e.hasComponents);
            setIdsAt(r, {{billId, e.billId}, {normItemId, e.normItemId}, {segmentId, e.segmentId}, {floorId, e.floorId}});
            setTextsAt(r, {{specialty, &e.specialtyName},
                           {segment, &e.segmentName},
                           {floor, &f.floor.text},
                           {building, &f.building.text},
                           {code, &e.code},
                           {resType, &e.resourceTypeText}});
            r.setAsInteger(costType, e.type);
            setTextsAt(r, {{name, &e.name}, {spec, &e.specification}, {unit, &e.unit}});
            setNumbersAt(r, {{quantity, e.modelQuantity},
                             {sliced, e.slicedQuantity},
                             {marketPrice, e.marketPrice},
                             {total, e.amount}});
            r.setAsString(sumField, resourceKey(e));
            // GroupType is optional in the schema and is worked out from the cost type just
            // written to the row.
            if (groupType >= 0)
                r.setAsInteger(groupType, QuantityDB::groupTypeOf(r.asInteger(costType)));
            // parentKeys and rows share their index, and keyRows notes the place the row is about
            // to get. The three pushes must stay together, with the key's push before the row's.
            parentKeys.push_back(e.parentKey);
            keyRows.push_back({e.key, rows.size()});
            rows.push_back(r);
            pulse(progress, int(rows.size()));
        }
    }
    fileStarts.push_back(keyRows.size());
    appendInSlices(table, rows, progress);
    // the row of a key: the first budget file holding it
    const auto rowOfKey = [&](const QString &key, size_t *row) {
        for (size_t f = 0; f + 1 < fileStarts.size(); ++f) {
            const auto first = keyRows.begin() + qint64(fileStarts[f]), last = keyRows.begin() + qint64(fileStarts[f + 1]);
            // The binary search relies on the keys being sorted within one file; they are not
            // sorted across files, hence one search per file.
            const auto it = std::lower_bound(first, last, key, [](const KeyRow &k, const QString &x) { return k.key < x; });
            // lower_bound stops at the first key not less than the wanted one, so the comparison
            // is needed to tell a hit from the next larger key.
            if (it != last && it->key == key) {
                *row = it->row;
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        pulse(progress, int(i));
        QVTRecord &r = rows[i];
        const QString &parentKey = parentKeys[i];
        size_t parent = 0;
        // A row without a parent key, or whose parent is not among the rows, gets a null parent id
        // and keeps its plain sum key.
        if (parentKey.isEmpty() || !rowOfKey(parentKey, &parent)) {
            r.setDataIsNull(parentId);
            continue;
        }
        // the parent row is one of these (the table holds only them)
        const QVTRecord &p = rows[parent];
        r.setAsUInt64(parentId, p.id64());
        // Adding the parent's key keeps equal components of different parents apart when
        // usageStatement groups by SumField. A component with key "c" becomes "cP" under parent
        // "P" and "cQ" under parent "Q".
        r.setAsString(sumField, r.asString(sumField) + p.asString(sumField));
    }
    releaseInSlices(parentKeys, progress);
    releaseInSlices(keyRows, progress);
    releaseInSlices(rows, progress);
}

void publishMeasures(QVTTable table, const MeasureEntryMap &map, EngineProgress *progress)
{
    table.clear();
    std::vector<QVTRecord> rows;
    for (const auto &entries : map) {
        for (const MeasureCostEntry &e : entries) {
            QVTRecord r = table.newRecord();
            setMeasureRow(r, e);
            rows.push_back(r);
            pulse(progress, int(rows.size()));
        }
    }
    appendInSlices(table, rows, progress);
    releaseInSlices(rows, progress);
}

// Builds the query for the resources behind one summary row. Rows with the same SumField merge
// into one, with quantity and total summed and the smallest of their ids kept as the id of the
// merged row.
QString usageStatement(int kind, const QVTRecord &row)
{
    static const QString items = QStringLiteral(
        "min(ResQuantityID) as ResQuantityID, \t\t\t\t\tmin(ResQuantityPID) as ResQuantityPID, \t\t\t\t\t"
        "IsHasRadio, \t\t\t\t\tCode, \t\t\t\t\tCostType, \t\t\t\t\tResType, \t\t\t\t\tName, \t\t\t\t\t"
        "Specification, \t\t\t\t\tUnit,  \t\t\t\t\tsum(Quantity) as Quantity, \t\t\t\t\tMarketPrice, "
        "\t\t\t\t\tsum(Total) as Total, \t\t\t\t\tSumField as SumField  \t\t\t\t\t");
    const QString bill = QStringLiteral("where  (%1 = %2)")
                             .arg(QStringLiteral("BQItemID"))
                             .arg(row.asUInt64(QStringLiteral("BQItemID")));
    // the rows of the bill and of the row's segment or floor, by key
    const auto byKey = [&](const QString &key, const char *table) {
        // The key column is selected, grouped by and filtered on. For bill 7 and segment 3 the
        // condition reads "(BQItemID = 7) and (SegmentID=3)", so the summary row must carry the id
        // that its kind calls for.
        return QStringLiteral("select ") + key + QStringLiteral(", \t\t\t\t\t") + items + QStringLiteral("FROM ")
               + QLatin1String(table) + QStringLiteral("  \t\t\t\t\tgroup by ") + key
               + QStringLiteral(", SumField  \t\t\t\t\t") + bill + QStringLiteral(" and (%1=%2)").arg(key).arg(row.asUInt64(key));
    };
    // Only the segment view reads ResQuantity, which publishResults fills from perSegment; the
    // other kinds read the table filled from whole.
    if (kind == BillQuantityCalculation::BySegment)
        return byKey(QStringLiteral("SegmentID"), "ResQuantity");
    if (kind == BillQuantityCalculation::ByFloor)
        return byKey(QStringLiteral("BuildingFloorID"), "NoneSegResQty");
    return QStringLiteral("select ") + items
           + QStringLiteral("FROM NoneSegResQty  \t\t\t\t\tgroup by SumField  \t\t\t\t\t") + bill;
}

} // namespace

BillQuantityCalculation::BillQuantityCalculation(QuantityDB &db) : m_db(db) {}

QString BillQuantityCalculation::billIdField() const
{
    // The field name depends on the budget in use and is handed to collectElementBillQuantities
    // for each element.
    return budgetType == 0 ? QStringLiteral("ht_bqitem_id") : QStringLiteral("budget_bqitem_id");
}

void BillQuantityCalculation::updateActionStates(bool enabled)
{
    m_actions.currentBill = enabled;
    m_actions.allResources = enabled;
    // Export does not follow the argument: it depends only on whether the summary has rows at the
    // time of the call.
    m_actions.exportQuantities = m_db.billQuantitySum.recordCount() > 0;
}

void BillQuantityCalculation::calculate(const ElementSet *elements, const CalcOptions *options)
{
    // The set is copied, but the options are kept as the caller's pointer, which must stay valid
    // for as long as m_options is used. Null elements count as an empty set, so the run still goes
    // through and replaces the earlier results.
    m_elements = elements ? *elements : ElementSet();
    m_options = options;
    QVTModel model = m_db.model();
    // The observers are locked before the update begins and released after it ends or is
    // cancelled. Both ways out of this method must keep that nesting.
    model.beginLockObservers();
    model.beginUpdate();
    updateActionStates(false);
    try {
        calcElementQuantities(m_elements, m_options);
        fillSummary(summaryKind);
        updateActionStates(true);
    } catch (...) {
        // Catches everything so that the update and the observer lock are closed on failure too,
        // then passes the exception on. Only the model is rolled back: perSegment and whole are
        // plain members and keep what the failed run had gathered.
        updateActionStates(true);
        model.cancelUpdate();
        model.endLockObservers();
        throw;
    }
    model.endUpdate();
    model.endLockObservers();
}

void BillQuantityCalculation::calcElementQuantities(const ElementSet &elements, const CalcOptions *options)
{
    // Stands in when no options are given. It is a named local because opts refers to it until the
    // method ends.
    const CalcOptions none;
    const CalcOptions &opts = options ? *options : none;
    // Filled only for budget type 0; for other types the collecting step receives it empty.
    BillModelTotals totals;
    if (budgetType == 0)
        calcBillTotals(elements, totals);
    EngineProgress progress;
    progress.start(QStringLiteral("正在汇总工程量..."), elements.size());
    // the last run's entries
    releaseInSteps(perSegment, &progress);
    releaseInSteps(whole, &progress);
    // the runs end one at a time, the progress shown between them
    auto scopeRun = std::make_unique<const BillScopeRun>(elements.size(), &progress);
    auto billItemRun = std::make_unique<const BillItemRun>();
    auto shareRun = std::make_unique<SegmentShareRun>(elements.size(), &progress);
    auto startRun = std::make_unique<const PlannedStartRun>(&progress);
    const QString keyField = billIdField();
    int i = 0;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        progress.setValue(i);
        // A null element is skipped, yet it still counts for the progress and for elementHook, so
        // i remains the position in the set.
        if (it.value())
            collectElementBillQuantities(perSegment, whole, *it.value(), summableKeys, opts, keyField, totals);
        if (elementHook)
            elementHook(i);
        ++i;
    }
    // Both sets are completed after the last element has been collected and before publishResults
    // reads them.
    completeEntrySet(perSegment, &progress);
    completeEntrySet(whole, &progress);
    publishResults(&progress);
    // The resets go in the reverse order of creation, the same order in which the unique_ptrs end
    // the runs when an exception leaves the method.
    startRun.reset();
    progress.pulse();
    shareRun.reset();
    progress.pulse();
    billItemRun.reset();
    progress.pulse();
    scopeRun.reset();
    progress.setValue(elements.size());
    progress.close();
}

// Each kind of result is written twice: perSegment goes to the plain tables and whole to their
// noneSeg counterparts. summaryStatement and usageStatement choose between the two by kind, so a
// swapped pair here would give a view the wrong rows.
void BillQuantityCalculation::publishResults(EngineProgress *progress)
{
    publishBills(m_db.billQuantity, perSegment.bills, progress);
    publishBills(m_db.noneSegBillQty, whole.bills, progress);
    publishResources(m_db.resQuantity, perSegment.resources, progress);
    publishResources(m_db.noneSegResQty, whole.resources, progress);
    publishMeasures(m_db.measureCost, perSegment.measures, progress);
    publishMeasures(m_db.noneSegMeasureCost, whole.measures, progress);
}

QStringList BillQuantityCalculation::hiddenColumns(int kind)
{
    // The plain building column is not listed here, because showSummaryColumns hides and shows it
    // by itself.
    switch (kind) {
    case ByBillItem:
    case ByBuilding:
        return {QStringLiteral("专业"), QStringLiteral("流水段"), QStringLiteral("单体-楼层")};
    case BySegment:
        return {QStringLiteral("单体-楼层")};
    case ByFloor:
        return {QStringLiteral("流水段")};
    default:
        return {};
    }
}

QString BillQuantityCalculation::summaryStatement(int kind)
{
    // The parts differ by kind: extra columns, source table and grouping. ByFloor, for example,
    // adds Floor, reads NoneSegBillQty and groups by BuildingFloorID and BQItemID, which gives one
    // row per bill item on each floor.
    QString group, from, by;
    switch (kind) {
    case ByBillItem:
        from = QStringLiteral("NoneSegBillQty");
        by = QStringLiteral("BQItemID");
        break;
    case BySegment:
        group = QStringLiteral("Specialty, Segment, ");
        from = QStringLiteral("BillQuantity");
        by = QStringLiteral("SegmentID, BQItemID");
        break;
    case ByBuilding:
        group = QStringLiteral("Building, ");
        from = QStringLiteral("NoneSegBillQty");
        by = QStringLiteral("Building, BQItemID");
        break;
    case ByFloor:
        group = QStringLiteral("Floor, ");
        from = QStringLiteral("NoneSegBillQty");
        by = QStringLiteral("BuildingFloorID, BQItemID");
        break;
    default:
        // The empty text also serves showSummaryColumns as the sign of an unknown kind.
        return QString();
    }
    // group ends in a comma and a space, so it can be inserted before Code or left empty without
    // breaking the column list.
    return QStringLiteral("select SegmentID, BuildingFloorID, BillQuantityID as BQItemSumID, BQItemID, ") + group
           + QStringLiteral("Code, Name, Feature, Unit, Type, Quantity, sum(ModelQuantity) as ModelQuantity, Price, "
                            "sum(Total) as Total from ")
           + from + QStringLiteral(" group by ") + by;
}

void BillQuantityCalculation::setColumnsHidden(const QStringList &captions, bool hidden)
{
    if (!columnHider)
        return;
    for (const QString &c : captions)
        columnHider(c, hidden);
}

void BillQuantityCalculation::showAllColumns()
{
    // An empty caption stands for all columns in this call, so columnHider has to handle it apart
    // from a real caption.
    if (columnHider)
        columnHider(QString(), false);
}

void BillQuantityCalculation::showSummaryColumns(int kind)
{
    // Everything is shown first, or columns hidden for the previous kind would stay hidden. The
    // building column is then hidden for each kind and brought back for ByBuilding alone; an
    // unknown kind stops with only that column hidden.
    showAllColumns();
    setColumnsHidden({kBuildingColumn}, true);
    if (summaryStatement(kind).isEmpty())
        return;
    setColumnsHidden(hiddenColumns(kind), true);
    if (kind == ByBuilding)
        setColumnsHidden({kBuildingColumn}, false);
}

void BillQuantityCalculation::fillSummary(int kind)
{
    showSummaryColumns(kind);
    // In turns of a few milliseconds, the progress shown between them.
    constexpr qint64 kTurnNs = 10 * 1000 * 1000;
    EngineProgress progress;
    // The number of turns is not known beforehand, so the range is a single step that is completed
    // after the loop, and the pulses show life in between.
    progress.start(QStringLiteral("正在汇总工程量..."), 1);
    SummaryFill fill(m_db, kind);
    progress.pulse();
    // run gets 10,000,000 ns, that is 10 ms, for each turn and is called until it returns true.
    // The fill object must live through the whole loop because it carries the state from one turn
    // to the next.
    while (!fill.run(kTurnNs))
        progress.pulse();
    progress.setValue(1);
    progress.close();
}

void BillQuantityCalculation::applyDateRange(const QDate &start, const QDate &end)
{
    // With an invalid date nothing changes: the earlier range and the earlier rows stay in place.
    if (!start.isValid() || !end.isValid())
        return;
    rangeStart = start;
    rangeEnd = end;
    fillNoModelBills(start, end);
    fillNoModelResources();
    fillNoModelMeasureCosts(start, end);
    // Comes last because it looks at the tables just filled. Either kind of resource, with or
    // without a model, is enough to enable the actions.
    updateActionStates(m_db.noModelResource.recordCount() > 0 || m_db.resQuantity.recordCount() > 0);
}

void BillQuantityCalculation::clearResults()
{
    // Only tables and the element set are emptied. The entries in perSegment and whole stay until
    // the next calculation releases them, and the tables of the bills without a model are not
    // cleared here.
    for (QVTTable *t : {&m_db.resQuantity, &m_db.noneSegResQty, &m_db.measureCost, &m_db.noneSegMeasureCost,
                        &m_db.resource, &m_db.billQuantity, &m_db.noneSegBillQty})
        t->clear();
    m_elements.clear();
    m_db.billQuantitySum.clear();
    m_db.normItemQuantitySum.clear();
    m_db.measureCostSum.clear();
    // Runs after the clearing so that the summary is filled from the emptied tables.
    fillSummary(summaryKind);
}

void BillQuantityCalculation::clearNoModelResults()
{
    m_db.clearNoModelResults();
    // fillNoModelBills adds its rows to the same summary table the model bills use, so the summary
    // is filled again once the results without a model are cleared.
    fillSummary(summaryKind);
}

void BillQuantityCalculation::fillNoModelBills(const QDate &start, const QDate &end)
{
    NoModelBillMap bills;
    NoModelNormMap norms;
    // A timeBasis of 0 is passed as 1 and any other value as 0. showNoModelBillResources converts
    // it in the same way, and the two must agree for the bills and their resources to follow the
    // same dates.
    collectNoModelBillQuantities(bills, norms, start, end, timeBasis == 0 ? 1 : 0);
    refill(m_db.noModelBQ, bills, [](QVTRecord &r, const NoModelBillEntry &e) {
        r.setAsUInt64(QStringLiteral("BQItemSumID"), e.bqItemSumId);
        r.setAsUInt64(QStringLiteral("BQItemID"), e.bqItemId);
        setBillTexts(r, e);
        setNumbers(r, {{"Quantity", e.quantity}, {"ModelQuantity", e.modelQuantity}, {"Price", e.price}, {"Total", e.total}});
        r.setAsBoolean(QStringLiteral("NoModelFlag"), e.noModelFlag);
    });
    // Bills equal in WBS, name, feature, unit and type become one summary row: model quantities of
    // 2 and 3 give 5. The code is not part of the grouping. Unlike noModelBQ, which refill clears,
    // billQuantitySum is not cleared here, so the rows already in it stay.
    m_db.billQuantitySum.appendFrom(m_db.model().executeSQL(
        QStringLiteral("select BQItemSumID, \t\t\t\t\t\t\t\t\t\tBQItemID, \t\t\t\t\t\t\t\t\t\tCode, "
                       "\t\t\t\t\t\t\t\t\t\tName, \t\t\t\t\t\t\t\t\t\tWBS, \t\t\t\t\t\t\t\t\t\tFeature, "
                       "\t\t\t\t\t\t\t\t\t\tUnit, \t\t\t\t\t\t\t\t\t\tType, \t\t\t\t\t\t\t\t\t\tQuantity, "
                       "\t\t\t\t\t\t\t\t\t\tsum(ModelQuantity) as ModelQuantity, \t\t\t\t\t\t\t\t\t\tPrice, "
                       "\t\t\t\t\t\t\t\t\t\tsum(Total) as Total, \t\t\t\t\t\t\t\t\t\tNoModelFlag "
                       "\t\t\t\t\t\t\t\t\t\tFROM NoModelBQ \t\t\t\t\t\t\t\t\t\tgroup by WBS, Name, Feature, Unit, "
                       "Type"),
        false));
    QVTTable target = m_db.normItemQuantitySum;
    QVTRecordList added = QVTRecordList::create();
    for (const auto &entries : norms) {
        for (const NoModelNormEntry &e : entries) {
            // A row that already has this id is updated in place; otherwise one is made, given the
            // id and appended. Repeating the fill with the same ids therefore does not double the
            // norm rows.
            QVTRecord r = target.findByID64(e.normItemQuantitySumId);
            const bool isNew = r.isNull();
            if (isNew) {
                r = target.newRecord();
                r.setID64(e.normItemQuantitySumId);
            }
            // An id of 0 means no parent and is stored as null, not as a reference to a row 0.
            // Writing the null also removes a parent left from an earlier fill.
            if (e.normItemQuantitySumPid != 0)
                r.setAsUInt64(QStringLiteral("NormItemQuantitySumPID"), e.normItemQuantitySumPid);
            else
                r.setDataIsNull(QStringLiteral("NormItemQuantitySumPID"));
            r.setAsUInt64(QStringLiteral("BQItemID"), e.bqItemId);
            r.setAsUInt64(QStringLiteral("BQItemSumID"), e.bqItemSumId);
            setText(r, "Code", e.code);
            setText(r, "Name", e.name);
            setText(r, "Unit", e.unit);
            setNumbers(r, {{"Usage", e.usage},
                           {"Quantity", e.quantity},
                           {"Price", e.price},
                           {"ModelQuantity", e.modelQuantity},
                           {"Total", e.total}});
            r.setAsBoolean(QStringLiteral("NoModelFlag"), e.noModelFlag);
            // Appended at once rather than gathered in a list, so a later entry with the same id
            // finds this row and updates it.
            if (isNew)
                target.append(r);
        }
    }
}

void BillQuantityCalculation::fillNoModelResources()
{
    NoModelResourceMap resources;
    collectAllNoModelBillResources(resources);
    refill(m_db.noModelResource, resources, [](QVTRecord &r, const NoModelResourceEntry &e) {
        r.setAsBoolean(QStringLiteral("IsHasRadio"), e.hasRatio);
        r.setAsUInt64(QStringLiteral("BQItemID"), e.billId);
        r.setAsUInt64(QStringLiteral("NormItemID"), e.normItemId);
        setResourceTexts(r, e);
        setNumbers(r, {{"Quantity", e.quantity}, {"MarketPrice", e.marketPrice}, {"Total", e.amount}});
        setText(r, "SumField",
                QuantityDB::sumField(e.hasRatio, e.code, e.costType, e.resType, e.name, e.specification, e.unit,
                                     e.marketPrice));
        // Receives nothing but the row, so it is called once the other fields are written.
        QuantityDB::assignGroupType(r);
    });
}

void BillQuantityCalculation::fillNoModelMeasureCosts(const QDate &start, const QDate &end)
{
    NoModelMeasureMap measures;
    collectNoModelMeasureCosts(measures, start, end);
    refill(m_db.noModelMeasureCost, measures, setMeasureRow);
}

void BillQuantityCalculation::appendUsageRows(const QVTRecordList &rows, const QStringList &groups)
{
    // The rows go in before the filter is set. Groups are not made unique: 1, 1 and 3 give
    // "GroupType in [1,1,3]", and no rows give "GroupType in []".
    m_db.usage.appendFrom(rows);
    if (groupFilter)
        groupFilter(QStringLiteral("GroupType in [%1]").arg(groups.join(QLatin1Char(','))));
}

void BillQuantityCalculation::showBillResources(const QVTRecord &row)
{
    // Only a row of the summary table carries the bill, segment and floor ids the query needs. For
    // anything else the user is asked to pick a bill item and the usage table stays as it is.
    if (row.isNull() || !(row.table() == m_db.billQuantitySum)) {
        if (prompt)
            prompt(QStringLiteral("请选择清单项"));
        return;
    }
    // summaryKind must still be the kind the row was made for, because it decides which id is read
    // from the row and which table is searched.
    const QVTTable result = m_db.model().executeSQL(usageStatement(summaryKind, row), false);
    const QVTRecordList found = result.createRecordList(QString());
    QVTRecordList list = QVTRecordList::create();
    QStringList groups;
    for (int i = 0; i < found.count(); ++i) {
        const QVTRecord s = found.at(i);
        QVTRecord r = m_db.usage.newRecord();
        // The usage row takes over the resource row's id, and the parent id goes to UsagePID
        // below. Components thus still point at their parent within the usage table.
        r.setID64(s.asUInt64(QStringLiteral("ResQuantityID")));
        if (s.dataIsNull(QStringLiteral("ResQuantityPID")))
            r.setDataIsNull(QStringLiteral("UsagePID"));
        else
            r.setAsUInt64(QStringLiteral("UsagePID"), s.asUInt64(QStringLiteral("ResQuantityPID")));
        for (const char *f : {"Code", "ResType", "Name", "Specification", "Unit"})
            setText(r, f, s.asString(QLatin1String(f)));
        r.setAsInteger(QStringLiteral("CostType"), s.asInteger(QStringLiteral("CostType")));
        for (const char *f : {"Quantity", "MarketPrice", "Total"})
            setNumber(r, f, s.asFloat(QLatin1String(f)));
        QuantityDB::assignGroupType(r);
        groups << QString::number(r.asInteger(QStringLiteral("GroupType")));
        list.add(r);
    }
    appendUsageRows(list, groups);
}

void BillQuantityCalculation::showNoModelBillResources(const QVTRecord &row)
{
    if (row.isNull() || !(row.table() == m_db.billQuantitySum)) {
        if (prompt)
            prompt(QStringLiteral("请选择清单项"));
        return;
    }
    const quint64 billId = row.asUInt64(QStringLiteral("BQItemID"));
    // Goes from the bill through its no_model_bill relation to the linked schedule record. If a
    // bill has several relations, the first one found is used.
    const QVTRecord bill = consultTable(QStringLiteral("bqitem")).findByID64(billId);
    const QVTTable relations = mainTable(QStringLiteral("no_model_bill"));
    QVTRecord relation;
    if (!bill.isNull() && !relations.isNull()) {
        const QVTRecordList found = relations.createRecordList(idFilter(QStringLiteral("bqitem_id"), bill.id64()));
        if (!found.isEmpty())
            relation = found.at(0);
    }
    const QVTRecord task =
        relation.isNull() ? QVTRecord() : linkedRecord(relation, QStringLiteral("schedule_id"), QStringLiteral("schedule"));
    // Reached when the bill, the relation table, the relation or the schedule record is missing.
    // The filter "false" matches no row, so resources shown earlier disappear from the view
    // without being deleted.
    if (task.isNull()) {
        if (groupFilter)
            groupFilter(QStringLiteral("false"));
        return;
    }
    NoModelResourceMap resources;
    collectNoModelBillResources(resources, bill);
    // Passed to quantityShareInRange together with the range of the last valid applyDateRange
    // call, so that call has to come first.
    const int plan = timeBasis == 0 ? 1 : 0;
    QVTRecordList list = QVTRecordList::create();
    QStringList groups;
    for (const auto &entries : resources) {
        for (const NoModelResourceEntry &e : entries) {
            QVTRecord r = m_db.usage.newRecord();
            r.setID64(e.resourceId);
            // A parent id of 0 marks a resource of its own and is stored as null, as in the rows
            // made by showBillResources.
            if (e.parentId != 0)
                r.setAsUInt64(QStringLiteral("UsagePID"), e.parentId);
            else
                r.setDataIsNull(QStringLiteral("UsagePID"));
            setResourceTexts(r, e);
            // The range share of the quantity; Total stays the amount of
            // the whole related quantity.
            setNumber(r, "Quantity", quantityShareInRange(1, rangeStart, rangeEnd, e.quantity, task, plan));
            setNumber(r, "MarketPrice", e.marketPrice);
            setNumber(r, "Total", e.amount);
            QuantityDB::assignGroupType(r);
            groups << QString::number(r.asInteger(QStringLiteral("GroupType")));
            list.add(r);
        }
    }
    appendUsageRows(list, groups);
}
