#include "SummaryFill.h"

#include <QuantitySources.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTypes.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace QuantitySources;

namespace {

struct KindRule {
    const char *source;
    QStringList keys, extra; // at most two keys
    const char *sortField;
};

// Norm rows appended in one step of the append stage.
constexpr int kAppendBlock = 4096;
// Source rows grouped, groups emitted and bills given their norm rows in
// one step.
constexpr int kRowsPerUnit = 256;
constexpr int kGroupsPerUnit = 64;
constexpr int kBillsPerUnit = 32;
// Key values below this are numbered in a plain array.
constexpr quint64 kDirectValues = quint64(1) << 20;

// The grouping of each kind: source table, group fields, the kind's own
// columns and the sort field (as the kind's grouping statement has them).
const KindRule *ruleOf(int kind)
{
    static const KindRule rules[] = {
        {"NoneSegBillQty", {QStringLiteral("BQItemID")}, {}, "Code"},
        {"BillQuantity", {QStringLiteral("SegmentID"), QStringLiteral("BQItemID")},
         {QStringLiteral("Specialty"), QStringLiteral("Segment")}, "Segment"},
        {"NoneSegBillQty", {QStringLiteral("Building"), QStringLiteral("BQItemID")}, {QStringLiteral("Building")},
         "Building"},
        {"NoneSegBillQty", {QStringLiteral("BuildingFloorID"), QStringLiteral("BQItemID")}, {QStringLiteral("Floor")},
         "Floor"},
    };
    return kind >= 0 && kind < 4 ? &rules[kind] : nullptr;
}

} // namespace

SummaryFill::SummaryFill(QuantityDB &db, int kind, size_t gridSlots) : m_db(db), m_kind(kind), m_gridLimit(gridSlots)
{
    start();
}

void SummaryFill::start()
{
    // bill rows are seldom looked up by key: their keys are filed then
    m_db.billQuantitySum.setKeyIndexOnDemand(true);
    m_db.billQuantitySum.clear();
    m_db.normItemQuantitySum.clear();
    m_pending = QVTRecordList::create();
    const QVTFieldSchemas to = m_db.billQuantitySum.tableSchema().fieldSchemas();
    m_sumBill = to.indexOf(QStringLiteral("BQItemID"));
    m_sumId = to.indexOf(QStringLiteral("BQItemSumID"));
    m_sumSegment = to.indexOf(QStringLiteral("SegmentID"));
    m_sumFloor = to.indexOf(QStringLiteral("BuildingFloorID"));
    m_targetModel = to.indexOf(QStringLiteral("ModelQuantity"));
    m_targetTotal = to.indexOf(QStringLiteral("Total"));
    const KindRule *rule = ruleOf(m_kind);
    if (!rule) {
        startNorms();
        return;
    }
    m_source = m_db.table(QLatin1String(rule->source));
    const QVTFieldSchemas from = m_source.tableSchema().fieldSchemas();
    m_columnIsBill = rule->keys.back() == QLatin1String("BQItemID");
    for (const QString &k : rule->keys) {
        KeyField key;
        key.field = from.indexOf(k);
        key.integer = key.field >= 0 && from[key.field].dataType() == qdtUInt64;
        m_keys.push_back(std::move(key));
    }
    const int sortField = to.indexOf(QLatin1String(rule->sortField));
    const bool sortsByText =
        sortField >= 0 && qvt::isTextType(to[sortField].dataType()) && to[sortField].fieldKind() != qfkCalculated;
    // The sort field's cells are its source column's when both are plain
    // texts; a column of another kind is sorted in the table after.
    m_sortTable = !sortsByText;
    const auto copy = [&](const QString &source, const QString &target) {
        const int s = from.indexOf(source), t = to.indexOf(target);
        if (s < 0 || t < 0)
            return;
        m_copied.push_back({s, t});
        if (t == sortField && sortsByText) {
            if (from[s].dataType() == to[t].dataType() && from[s].fieldKind() != qfkCalculated) {
                m_sortSource = s;
                m_sortTarget = t;
            } else {
                m_sortTable = true;
            }
        }
    };
    copy(QStringLiteral("SegmentID"), QStringLiteral("SegmentID"));
    copy(QStringLiteral("BuildingFloorID"), QStringLiteral("BuildingFloorID"));
    copy(QStringLiteral("BillQuantityID"), QStringLiteral("BQItemSumID"));
    copy(QStringLiteral("BQItemID"), QStringLiteral("BQItemID"));
    for (const QString &e : rule->extra)
        copy(e, e);
    for (const char *f : {"Code", "Name", "Feature", "Unit", "Type", "Quantity", "Price"})
        copy(QLatin1String(f), QLatin1String(f));
    m_sourceModel = from.indexOf(QStringLiteral("ModelQuantity"));
    m_sourceTotal = from.indexOf(QStringLiteral("Total"));
    for (const KeyField &k : m_keys)
        m_read.push_back(k.field);
    m_read.insert(m_read.end(), {m_sourceModel, m_sourceTotal});
    m_cells.resize(m_read.size() * size_t(kRowsPerUnit));
    m_stage = Stage::Group;
}

bool SummaryFill::run(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    // A unit is a few rows or bills (some microseconds): the clock is read
    // after each.
    while (m_stage != Stage::Done) {
        step();
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    return done();
}

void SummaryFill::step()
{
    if (!m_releases.empty()) {
        const std::function<void()> release = std::move(m_releases.front());
        m_releases.pop_front();
        release();
        return;
    }
    switch (m_stage) {
    case Stage::Group:
        if (m_at < m_source.recordCount()) {
            // a few rows per unit: a row alone is shorter than a clock read
            const int fields = int(m_read.size());
            const int rows = m_source.cellsOf(m_at, kRowsPerUnit, m_read.data(), fields, m_cells.data());
            for (int k = 0; k < rows; ++k, ++m_at)
                groupRow(m_cells.data() + size_t(k * fields));
            makeNewGroups();
        } else {
            m_at = 0;
            m_stage = Stage::Order;
        }
        break;
    case Stage::Order:
        orderGroups();
        m_db.billQuantitySum.reserve(int(m_order.size()));
        m_releases.push_back([this] { std::vector<KeyField>().swap(m_keys); });
        startNorms();
        break;
    case Stage::Emit:
        if (m_at < int(m_order.size())) {
            emitGroups(qMin(int(m_order.size()), m_at + kGroupsPerUnit));
        } else {
            if (!m_pending.isEmpty())
                m_db.billQuantitySum.append(m_pending);
            m_pending = QVTRecordList();
            m_releases.push_back([this] { std::vector<Group>().swap(m_groups); });
            m_releases.push_back([this] { m_groupOf = FlatIdMap(0); });
            m_releases.push_back([this] { std::vector<std::vector<Slot>>().swap(m_grid); });
            m_releases.push_back([this] { std::vector<int>().swap(m_order); });
            m_releases.push_back([this] {
                std::vector<QVTRecord>().swap(m_made);
                std::vector<QVTRecordRef>().swap(m_madeAt);
                std::vector<quint64>().swap(m_bills);
            });
            m_releases.push_back([this] { m_sortTexts = TextIds(); });
            m_releases.push_back([this] { std::vector<quint8>().swap(m_columnNorms); });
            m_stage = Stage::Sort;
        }
        break;
    case Stage::Sort:
        if (m_sortTable && m_db.billQuantitySum.recordCount() > 0) {
            // the rows' order changes: what the norm rows read is read again
            m_db.billQuantitySum.sort(QLatin1String(ruleOf(m_kind)->sortField));
            m_sumRows.clear();
            for (int i = 0; i < m_db.billQuantitySum.recordCount(); ++i) {
                const QVTRecordRef r = m_db.billQuantitySum.recordRef(i);
                if (m_normsOfBill.contains(r.asUInt64(m_sumBill)))
                    m_sumRows.push_back({r.asUInt64(m_sumBill), r.asUInt64(m_sumId), r.asUInt64(m_sumSegment),
                                         r.asUInt64(m_sumFloor), r.asFloat(m_targetModel)});
            }
        }
        m_at = 0;
        m_stage = m_norms.isNull() ? Stage::MeasureCosts : Stage::NormRows;
        break;
    case Stage::NormIndex:
        if (m_at < m_norms.recordCount()) {
            indexNorm();
            ++m_at;
        } else {
            m_at = 0;
            m_stage = Stage::Emit;
        }
        break;
    case Stage::NormRows:
        if (m_at < int(m_sumRows.size())) {
            for (const int end = qMin(int(m_sumRows.size()), m_at + kBillsPerUnit); m_at < end; ++m_at)
                normRowsOfBill();
        } else {
            m_at = 0;
            m_stage = Stage::Parents;
        }
        break;
    case Stage::Parents:
        if (m_at < m_normRows.count()) {
            fixParent();
            ++m_at;
        } else {
            m_at = 0;
            m_stage = Stage::Append;
        }
        break;
    case Stage::Append:
        // The rows are the table's own new records, appended without
        // copying them field by field, a block at a time.
        if (m_at < m_normRows.count()) {
            QVTRecordList block = QVTRecordList::create();
            const int end = qMin(m_normRows.count(), m_at + kAppendBlock);
            for (; m_at < end; ++m_at)
                block.add(m_normRows.at(m_at));
            m_db.normItemQuantitySum.append(block);
        } else {
            m_releases.push_back([this] { m_normRows = QVTRecordList(); });
            m_releases.push_back([this] { m_normsOfBill = QHash<quint64, QVector<QVTRecord>>(); });
            m_releases.push_back([this] { std::vector<SumRow>().swap(m_sumRows); });
            m_stage = Stage::MeasureCosts;
        }
        break;
    case Stage::MeasureCosts:
        m_db.measureCostSum.clear();
        m_db.measureCostSum.appendFrom(m_db.model().executeSQL(
            QStringLiteral("select NoneSegMeasureCostID as MeasureCostID, BQItemID, Code, Name, Feature, Unit, Type, "
                           "CalcExpr, sum(Total) as Total, Remark from NoneSegMeasureCost "
                           "group by Code, Name, Feature, Unit, Type, CalcExpr"),
            false));
        if (m_db.measureCostSum.recordCount() > 0)
            m_db.measureCostSum.sort(QStringLiteral("Code"));
        m_stage = Stage::Done;
        break;
    case Stage::Done:
        break;
    }
}

namespace {

// FNV-1a over the text's UTF-16 units: a Latin-1 text and the same text
// kept as units hash alike (0 is left out: the map cannot hold it).
constexpr quint64 kHashBasis = 14695981039346656037ull;
quint64 hashStep(quint64 h, quint16 unit) { return (h ^ unit) * 1099511628211ull; }
quint64 hashOf(QLatin1String text)
{
    quint64 h = kHashBasis;
    for (const char c : text)
        h = hashStep(h, quint8(c));
    return h ? h : 1;
}
quint64 hashOf(QStringView text)
{
    quint64 h = kHashBasis;
    for (const QChar c : text)
        h = hashStep(h, c.unicode());
    return h ? h : 1;
}
bool same(const QString &known, QLatin1String text) { return known == text; }
bool same(const QString &known, QStringView text) { return QStringView(known) == text; }
// The characters of a text of at most 7 Latin-1 characters, or the units
// of one of at most 3 UTF-16 units, with its length and form in the top
// byte: a key of that text alone. 0 for a longer text.
quint64 shortKey(QLatin1String text)
{
    if (text.size() > 7)
        return 0;
    quint64 key = 0;
    std::memcpy(&key, text.data(), size_t(text.size()));
    return key | quint64(text.size() + 1) << 56;
}
quint64 shortKey(QStringView text)
{
    if (text.size() > 3)
        return 0;
    quint64 key = 0;
    std::memcpy(&key, text.utf16(), sizeof(char16_t) * size_t(text.size()));
    return key | quint64(text.size() + 1) << 56 | quint64(1) << 63;
}
QString textOf(QLatin1String text) { return QString(text); }
QString textOf(QStringView text) { return text.toString(); }

} // namespace

template <class View>
int SummaryFill::TextIds::idOfView(View text)
{
    // a short text is its own key; a longer one is compared with the
    // text of its hash
    if (const quint64 key = shortKey(text)) {
        FlatIdMap::Range *known = m_byShortKey.find(key, true);
        if (known->second == 0) {
            known->first = idOf(textOf(text));
            known->second = 1;
        }
        return known->first;
    }
    if (m_last >= 0 && same(m_texts.at(m_last), text))
        return m_last;
    FlatIdMap::Range *known = m_byHash.find(hashOf(text), true);
    if (known->second != 0 && same(m_texts.at(known->first), text))
        return m_last = known->first;
    const int id = idOf(textOf(text));
    if (known->second == 0) {
        known->first = id;
        known->second = 1;
    }
    return m_last = id;
}

int SummaryFill::TextIds::idOf(const QVTRecordRef &r, int field)
{
    QLatin1String latin1;
    QStringView units;
    switch (r.textOf(field, &latin1, &units)) {
    case QVTRecordRef::Latin1Text:
        return idOfView(latin1);
    case QVTRecordRef::WideText:
        return idOfView(units);
    default:
        return idOf(r.asString(field));
    }
}

int SummaryFill::TextIds::idOf(const QVTRecordRef::Cell &c, const QVTTable &table, int row, int field)
{
    if (c.kind == QVTRecordRef::Cell::Latin1)
        return idOfView(QLatin1String(c.latin1, c.size));
    if (c.kind == QVTRecordRef::Cell::Wide)
        return idOfView(QStringView(c.units, c.size));
    return idOf(table.recordRef(row), field);
}

int SummaryFill::TextIds::idOf(const QString &text)
{
    auto id = m_ids.constFind(text);
    if (id == m_ids.constEnd()) {
        id = m_ids.insert(text, m_texts.size());
        m_texts.append(text);
    }
    return id.value();
}

quint32 SummaryFill::KeyField::numberOf(const QVTRecordRef::Cell &c, const QVTTable &table, int row)
{
    // A null and a value never share a number; values share one when
    // their texts are equal (an integer's text is its value's).
    if (field < 0 || c.kind == QVTRecordRef::Cell::Null)
        return 0;
    if (!integer)
        return quint32(texts.idOf(c, table, row, field)) + 1;
    quint64 value;
    if (c.kind == QVTRecordRef::Cell::Unsigned) {
        value = c.unsignedValue;
    } else {
        const QVTRecordRef r = table.recordRef(row);
        if (r.dataIsNull(field))
            return 0;
        value = r.asUInt64(field);
    }
    if (lastNumber && value == lastValue)
        return lastNumber;
    quint32 number;
    if (value < kDirectValues) {
        // small values (ids counted from 1, mostly) numbered in a plain array
        if (value >= direct.size())
            direct.resize(std::max(size_t(value) + 1, direct.size() * 2), 0);
        quint32 &n = direct[size_t(value)];
        if (!n)
            n = quint32(++count);
        number = n;
    } else {
        FlatIdMap::Range *n = numbers.find(value, true);
        if (n->second == 0) {
            n->second = 1;
            n->first = ++count;
        }
        number = quint32(n->first);
    }
    lastValue = value;
    lastNumber = number;
    return number;
}

void SummaryFill::groupRow(const QVTRecordRef::Cell *cells)
{
    const size_t keys = m_keys.size();
    const quint32 column = keys == 0 ? 0 : m_keys.back().numberOf(cells[keys - 1], m_source, m_at);
    const quint32 row = keys > 1 ? m_keys.front().numberOf(cells[0], m_source, m_at) : 0;
    Slot *slot = nullptr;
    Group *group = nullptr;
    if (row < m_grid.size() && column < m_grid[row].size()) {
        slot = &m_grid[row][column];
    } else if (!m_gridFull && m_gridSlots + column < m_gridLimit) {
        if (row >= m_grid.size())
            m_grid.resize(row + 1);
        std::vector<Slot> &cells = m_grid[row];
        // grown by half at least, within the bound
        const size_t size = std::max(size_t(column) + 1, std::min(cells.size() * 3 / 2, m_gridLimit - m_gridSlots));
        m_gridSlots += size - cells.size();
        cells.resize(size);
        slot = &cells[column];
    }
    // Sums over the group's rows in table order; a null reads as 0, which
    // leaves a sum from 0 as it is.
    const auto number = [this](const QVTRecordRef::Cell &c, int field) {
        if (c.kind == QVTRecordRef::Cell::Float)
            return c.number;
        return c.kind == QVTRecordRef::Cell::Null || field < 0 ? 0.0 : m_source.recordRef(m_at).asFloat(field);
    };
    const double model = number(cells[keys], m_sourceModel);
    const double total = number(cells[keys + 1], m_sourceTotal);
    if (slot && slot->group >= 0) {
        slot->modelQuantity += model;
        slot->total += total;
        return;
    }
    if (slot) {
        slot->group = int(m_groups.size());
    } else {
        // the grid grows no more: a key found by key never gets a slot
        m_gridFull = true;
        FlatIdMap::Range *g = m_groupOf.find((quint64(row) << 32 | column) + 1, true);
        if (g->second == 0) {
            g->second = 1;
            g->first = int(m_groups.size());
        } else {
            group = &m_groups[size_t(g->first)];
        }
    }
    if (!group) {
        m_groups.push_back({m_at});
        group = &m_groups.back();
        group->row = row;
        group->column = column;
        group->inGrid = slot != nullptr;
        m_newFirsts.push_back(m_at);
    }
    (slot ? slot->modelQuantity : group->modelQuantity) += model;
    (slot ? slot->total : group->total) += total;
}

void SummaryFill::makeNewGroups()
{
    // Columns neither grouped nor summed come from the group's first row,
    // copied as they are kept while the row is at hand.
    if (m_newFirsts.empty())
        return;
    const QVTRecordList made = m_db.billQuantitySum.newRecordsFrom(
        m_source, m_newFirsts.data(), int(m_newFirsts.size()), m_copied.data(), int(m_copied.size()));
    // the sort text is read from the bill row, which holds the first row's
    size_t group = m_groups.size() - m_newFirsts.size();
    for (const QVTRecord &r : made) {
        if (m_sortSource >= 0)
            m_groups[group].sortText = m_sortTexts.idOf(r.ref(), m_sortTarget);
        ++group;
        m_made.push_back(r);
        m_madeAt.push_back(r.ref());
        m_bills.push_back(r.asUInt64(m_sumBill));
        if (m_bills.back() == 0)
            m_wantsZero = true;
        else
            m_wanted.find(m_bills.back(), true);
    }
    m_newFirsts.clear();
}

void SummaryFill::orderGroups()
{
    // texts compare by their UTF-16 units, as the table's sort compares
    // text cells; equal texts keep the groups' order
    const QVector<QString> &texts = m_sortTexts.texts();
    std::vector<int> byText(size_t(texts.size()));
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return texts.at(a) < texts.at(b); });
    std::vector<int> rank(byText.size() + 1, 0);
    for (size_t i = 0; i < byText.size(); ++i)
        rank[size_t(byText[i])] = int(i);
    std::vector<int> start(rank.size() + 1, 0);
    for (const Group &g : m_groups)
        ++start[size_t(rank[size_t(g.sortText)]) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    m_order.assign(m_groups.size(), 0);
    for (size_t i = 0; i < m_groups.size(); ++i)
        m_order[size_t(start[size_t(rank[size_t(m_groups[i].sortText)])]++)] = int(i);
}

void SummaryFill::emitGroups(int end)
{
    // Groups are met in the sort's order, all over memory: what a group
    // reads is fetched some places ahead, the sums' place (known from the
    // group) and the bill row nearer.
    constexpr int kNear = 8, kFar = 16;
    const int count = int(m_order.size());
    for (; m_at < end; ++m_at) {
        if (m_at + kFar < count) {
            const size_t far = size_t(m_order[size_t(m_at + kFar)]);
            __builtin_prefetch(&m_groups[far]);
            __builtin_prefetch(&m_bills[far]);
            __builtin_prefetch(&m_made[far]);
            __builtin_prefetch(&m_madeAt[far]);
        }
        if (m_at + kNear < count) {
            const size_t near = size_t(m_order[size_t(m_at + kNear)]);
            const Group &g = m_groups[near];
            if (g.inGrid)
                __builtin_prefetch(&m_grid[g.row][g.column]);
            // the record and its cells, from the shared count before it
            m_madeAt[near].prefetch();
        }
        const int index = m_order[size_t(m_at)];
        const Group &g = m_groups[size_t(index)];
        const Slot *slot = g.inGrid ? &m_grid[g.row][g.column] : nullptr;
        QVTRecord &r = m_made[size_t(index)];
        if (m_targetModel >= 0)
            r.setAsFloat(m_targetModel, slot ? slot->modelQuantity : g.modelQuantity);
        if (m_targetTotal >= 0)
            r.setAsFloat(m_targetTotal, slot ? slot->total : g.total);
        // what the norm rows of its bill read, if it has any
        const quint64 bill = m_bills[size_t(index)];
        if (hasNorms(g, bill))
            m_sumRows.push_back({bill, r.asUInt64(m_sumId), r.asUInt64(m_sumSegment), r.asUInt64(m_sumFloor),
                                 r.asFloat(m_targetModel)});
        m_pending.add(r);
        r = QVTRecord();
    }
    // appended while the rows are still at hand
    m_db.billQuantitySum.append(m_pending);
    m_pending = QVTRecordList::create();
}

bool SummaryFill::hasNorms(const Group &g, quint64 bill)
{
    // the groups of one number of the bill item key share its bill item
    if (m_columnIsBill) {
        if (g.column >= m_columnNorms.size())
            m_columnNorms.resize(g.column + 1, Unknown);
        quint8 &known = m_columnNorms[g.column];
        if (known == Unknown)
            known = hasNorms(bill) ? Yes : No;
        return known == Yes;
    }
    return hasNorms(bill);
}

bool SummaryFill::hasNorms(quint64 bill) const
{
    if (bill == 0)
        return m_zeroHasNorms;
    const FlatIdMap::Range *wanted = m_wanted.find(bill);
    return wanted && wanted->first != 0;
}

void SummaryFill::startNorms()
{
    m_at = 0;
    m_stage = Stage::NormIndex;
    m_normRows = QVTRecordList::create();
    m_norms = consultTable(QStringLiteral("norm_item"));
    if (!m_norms.isNull()) {
        const QVTFieldSchemas from = m_norms.tableSchema().fieldSchemas();
        const QVTFieldSchemas to = m_db.normItemQuantitySum.tableSchema().fieldSchemas();
        auto src = [&from](const char *name) { return from.indexOf(QLatin1String(name)); };
        auto dst = [&to](const char *name) { return to.indexOf(QLatin1String(name)); };
        m_f = {src("bqitem_id"), src("pid"), src("code"), src("name"), src("unit"), src("usage"), src("quantity"),
               src("price"), dst("NormItemQuantitySumPID"), dst("BQItemID"), dst("BQItemSumID"), dst("SegmentID"),
               dst("BuildingFloorID"), dst("Code"), dst("Name"), dst("Unit"), dst("Usage"), dst("Quantity"),
               dst("Price"), dst("ModelQuantity"), dst("Total")};
    }
    // The norm items of every bill row, from one pass over norm_item in
    // table order (the same rows as a "bqitem_id = id" filter per row).
    if (m_norms.isNull() || m_f.nBill < 0) {
        m_norms = QVTTable();
        m_stage = Stage::Emit;
    }
}

void SummaryFill::indexNorm()
{
    const QVTRecord n = m_norms.records(m_at);
    if (n.dataIsNull(m_f.nBill))
        return;
    const quint64 bill = n.asUInt64(m_f.nBill);
    FlatIdMap::Range *wanted = bill == 0 ? nullptr : m_wanted.find(bill, false);
    if (bill == 0 ? !m_wantsZero : !wanted)
        return;
    m_normsOfBill[bill].append(n);
    if (wanted)
        wanted->first = 1;
    else
        m_zeroHasNorms = true;
}

void SummaryFill::normRowsOfBill()
{
    const SumRow &s = m_sumRows[size_t(m_at)];
    const auto found = m_normsOfBill.constFind(s.bill);
    if (found == m_normsOfBill.constEnd())
        return;
    const NormFields &f = m_f;
    auto text = [](const QVTRecord &r, int i) { return i >= 0 ? r.asString(i) : QString(); };
    auto number = [](const QVTRecord &r, int i) { return i >= 0 ? r.asFloat(i) : 0.0; };
    QVTTable target = m_db.normItemQuantitySum;
    for (const QVTRecord &n : found.value()) {
        QVTRecord r = target.newRecord();
        r.setID64(n.id64());
        const bool hasParent = f.nPid >= 0 && !n.dataIsNull(f.nPid);
        const quint64 pid = hasParent ? n.asUInt64(f.nPid) : 0;
        if (hasParent)
            r.setAsUInt64(f.tPid, pid);
        else
            r.setDataIsNull(f.tPid);
        r.setAsUInt64(f.tBill, n.asUInt64(f.nBill));
        r.setAsUInt64(f.tSum, s.sumId);
        r.setAsUInt64(f.tSegment, s.segment);
        r.setAsUInt64(f.tFloor, s.floor);
        r.setAsString(f.tCode, text(n, f.nCode));
        r.setAsString(f.tName, text(n, f.nName));
        r.setAsString(f.tUnit, text(n, f.nUnit));
        r.setAsFloat(f.tUsage, number(n, f.nUsage));
        r.setAsFloat(f.tQuantity, number(n, f.nQuantity));
        r.setAsFloat(f.tPrice, number(n, f.nPrice));
        double u = r.asFloat(f.tUsage);
        if (hasParent) {
            auto parent = m_parentUsage.constFind(pid);
            if (parent == m_parentUsage.constEnd())
                parent = m_parentUsage.insert(
                    pid, linkedRecord(n, QStringLiteral("pid"), QStringLiteral("norm_item")).asFloat(QStringLiteral("usage")));
            u *= parent.value();
        }
        const double mq = s.modelQuantity * u;
        r.setAsFloat(f.tModel, mq);
        r.setAsFloat(f.tTotal, mq * r.asFloat(f.tPrice));
        m_normIds.insert(n.id64());
        m_normRows.add(r);
    }
}

void SummaryFill::fixParent()
{
    // A parent that is not among the rows leaves the row at the top.
    QVTRecord r = m_normRows.at(m_at);
    if (!r.dataIsNull(m_f.tPid) && !m_normIds.contains(r.asUInt64(m_f.tPid)))
        r.setDataIsNull(m_f.tPid);
}
