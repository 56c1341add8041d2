#include "SummaryFill.h"

#include <QuantitySources.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTypes.h>

#include <QElapsedTimer>

#include <algorithm>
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
// Source rows grouped, and groups emitted, in one step.
constexpr int kRowsPerUnit = 32;
constexpr int kGroupsPerUnit = 8;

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

SummaryFill::SummaryFill(QuantityDB &db, int kind) : m_db(db), m_kind(kind)
{
    start();
}

void SummaryFill::start()
{
    m_db.billQuantitySum.clear();
    m_db.normItemQuantitySum.clear();
    m_sums = QVTRecordList::create();
    const KindRule *rule = ruleOf(m_kind);
    if (!rule) {
        m_stage = Stage::NormWanted;
        startNorms();
        return;
    }
    m_source = m_db.table(QLatin1String(rule->source));
    const QVTFieldSchemas from = m_source.tableSchema().fieldSchemas();
    const QVTFieldSchemas to = m_db.billQuantitySum.tableSchema().fieldSchemas();
    m_cells.resize(size_t(from.count()));
    for (const QString &k : rule->keys) {
        const int f = from.indexOf(k);
        m_keyFields << f;
        m_integerKey << (f >= 0 && from[f].dataType() == qdtUInt64);
    }
    const auto copy = [&](const QString &source, const QString &target) {
        const int s = from.indexOf(source), t = to.indexOf(target);
        if (s >= 0 && t >= 0)
            m_copied.push_back({s, t, from[s].dataType() == to[t].dataType()});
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
    m_targetModel = to.indexOf(QStringLiteral("ModelQuantity"));
    m_targetTotal = to.indexOf(QStringLiteral("Total"));
    const int sortField = to.indexOf(QLatin1String(rule->sortField));
    if (sortField >= 0 && qvt::isTextType(to[sortField].dataType()) && to[sortField].fieldKind() != qfkCalculated)
        m_sortField = sortField;
    m_stage = Stage::Group;
}

bool SummaryFill::run(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    // A unit is a row or a bill (a microsecond or two): the clock is read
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
            for (const int end = qMin(m_source.recordCount(), m_at + kRowsPerUnit); m_at < end; ++m_at)
                groupRow();
        } else {
            m_at = 0;
            m_stage = Stage::Emit;
        }
        break;
    case Stage::Emit:
        if (m_at < int(m_groups.size())) {
            for (const int end = qMin(int(m_groups.size()), m_at + kGroupsPerUnit); m_at < end; ++m_at)
                emitGroup();
        } else {
            m_releases.push_back([this] { std::vector<Group>().swap(m_groups); });
            m_releases.push_back([this] { m_groupOf = QHash<GroupKey, int>(); });
            m_releases.push_back([this] { m_textIds = QHash<QString, quint64>(); });
            if (m_sortField < 0) {
                m_db.billQuantitySum.append(m_sums);
                m_sums = QVTRecordList();
                m_stage = Stage::Sort;
            } else {
                m_stage = Stage::Order;
            }
        }
        break;
    case Stage::Order:
        orderSums();
        m_at = 0;
        m_stage = Stage::AppendSums;
        break;
    case Stage::AppendSums:
        // already in the sort's order: a block at a time, no sort after
        if (m_at < int(m_sumOrder.size())) {
            QVTRecordList block = QVTRecordList::create();
            const int end = qMin(int(m_sumOrder.size()), m_at + kAppendBlock);
            for (; m_at < end; ++m_at)
                block.add(m_sums.at(m_sumOrder[size_t(m_at)]));
            m_db.billQuantitySum.append(block);
        } else {
            m_releases.push_back([this] { m_sums = QVTRecordList(); });
            m_releases.push_back([this] {
                std::vector<int>().swap(m_sumOrder);
                std::vector<int>().swap(m_sortTextOf);
            });
            m_releases.push_back([this] { m_sortTextIds = QHash<QString, int>(); });
            m_releases.push_back([this] { m_sortTexts = QVector<QString>(); });
            m_stage = Stage::NormWanted;
            startNorms();
        }
        break;
    case Stage::Sort:
        if (m_db.billQuantitySum.recordCount() > 0)
            m_db.billQuantitySum.sort(QLatin1String(ruleOf(m_kind)->sortField));
        m_stage = Stage::NormWanted;
        startNorms();
        break;
    case Stage::NormWanted:
        if (m_at < m_sumRows.count()) {
            m_wanted.insert(m_sumRows.at(m_at).asUInt64(QStringLiteral("BQItemID")));
            ++m_at;
        } else {
            m_at = 0;
            m_stage = Stage::NormIndex;
        }
        break;
    case Stage::NormIndex:
        if (m_at < m_norms.recordCount()) {
            indexNorm();
            ++m_at;
        } else {
            m_at = 0;
            m_stage = Stage::NormRows;
        }
        break;
    case Stage::NormRows:
        if (m_at < m_sumRows.count()) {
            normRowsOfBill();
            ++m_at;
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

void SummaryFill::groupRow()
{
    const QVTRecordRef r = m_source.recordRef(m_at);
    // A null and a value never share a group; values share one when their
    // texts are equal (an integer's text is its value's).
    GroupKey key;
    for (int k = 0; k < m_keyFields.size(); ++k) {
        const int f = m_keyFields.at(k);
        if (f < 0 || r.dataIsNull(f)) {
            key.tag[k] = 1;
            continue;
        }
        key.tag[k] = 2;
        key.value[k] = m_integerKey.at(k) ? r.asUInt64(f) : textId(r, f);
    }
    auto it = m_groupOf.constFind(key);
    if (it == m_groupOf.constEnd()) {
        it = m_groupOf.insert(key, int(m_groups.size()));
        m_groups.push_back({m_at});
    }
    Group &g = m_groups[size_t(it.value())];
    // Sums over the group's rows in table order, nulls left out.
    if (m_sourceModel >= 0 && !r.dataIsNull(m_sourceModel))
        g.modelQuantity += r.asFloat(m_sourceModel);
    if (m_sourceTotal >= 0 && !r.dataIsNull(m_sourceTotal))
        g.total += r.asFloat(m_sourceTotal);
}

quint64 SummaryFill::textId(const QVTRecordRef &r, int field)
{
    // the few texts met most (buildings, segments) compared in place,
    // without making a string of the cell
    QLatin1String latin1;
    QStringView units;
    const QVTRecordRef::TextForm form = r.textOf(field, &latin1, &units);
    if (form != QVTRecordRef::NoText) {
        for (const RecentText &t : m_recentTexts)
            if (form == QVTRecordRef::Latin1Text ? t.text == latin1 : QStringView(t.text) == units)
                return t.id;
    }
    const QString text = r.asString(field);
    auto id = m_textIds.constFind(text);
    if (id == m_textIds.constEnd())
        id = m_textIds.insert(text, quint64(m_textIds.size()));
    if (m_recentTexts.size() < size_t(kRecentTexts))
        m_recentTexts.push_back({text, id.value()});
    return id.value();
}

void SummaryFill::emitGroup()
{
    const Group &g = m_groups[size_t(m_at)];
    // Columns neither grouped nor summed come from the group's first row:
    // its cells as they are kept, written by type.
    const QVTRecordRef first = m_source.recordRef(g.first);
    const int cells = first.cells(m_cells.data(), int(m_cells.size()));
    QVTRecord r = m_db.billQuantitySum.newRecord();
    for (const Column &c : m_copied) {
        const QVTRecordRef::Cell cell = c.sameType && c.source < cells ? m_cells[size_t(c.source)] : QVTRecordRef::Cell();
        switch (cell.kind) {
        case QVTRecordRef::Cell::Null:
            r.setDataIsNull(c.target);
            break;
        case QVTRecordRef::Cell::Integer:
            r.setAsInt64(c.target, cell.integer);
            break;
        case QVTRecordRef::Cell::Unsigned:
            r.setAsUInt64(c.target, cell.unsignedValue);
            break;
        case QVTRecordRef::Cell::Float:
            r.setAsFloat(c.target, cell.number);
            break;
        case QVTRecordRef::Cell::Boolean:
            r.setAsBoolean(c.target, cell.integer != 0);
            break;
        case QVTRecordRef::Cell::Latin1:
            r.setAsString(c.target, QString::fromLatin1(cell.latin1, cell.size));
            break;
        case QVTRecordRef::Cell::Wide:
            r.setAsString(c.target, QString(reinterpret_cast<const QChar *>(cell.units), cell.size));
            break;
        case QVTRecordRef::Cell::Other: {
            const QVTRecord source = first.record();
            if (source.dataIsNull(c.source))
                r.setDataIsNull(c.target);
            else
                r.setAsVariant(c.target, source.asVariant(c.source));
            break;
        }
        }
    }
    if (m_targetModel >= 0)
        r.setAsFloat(m_targetModel, g.modelQuantity);
    if (m_targetTotal >= 0)
        r.setAsFloat(m_targetTotal, g.total);
    m_sums.add(r);
    if (m_sortField >= 0) {
        const QString text = r.dataIsNull(m_sortField) ? QString() : r.asString(m_sortField);
        auto id = m_sortTextIds.constFind(text);
        if (id == m_sortTextIds.constEnd()) {
            id = m_sortTextIds.insert(text, m_sortTexts.size());
            m_sortTexts.append(text);
        }
        m_sortTextOf.push_back(id.value());
    }
}

void SummaryFill::orderSums()
{
    // texts compare by their UTF-16 units, as the table's sort compares
    // text cells; equal texts keep the rows' order
    std::vector<int> byText(size_t(m_sortTexts.size()));
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return m_sortTexts.at(a) < m_sortTexts.at(b); });
    std::vector<int> rank(byText.size());
    for (size_t i = 0; i < byText.size(); ++i)
        rank[size_t(byText[i])] = int(i);
    std::vector<int> start(byText.size() + 1, 0);
    for (int id : m_sortTextOf)
        ++start[size_t(rank[size_t(id)]) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    m_sumOrder.assign(m_sortTextOf.size(), 0);
    for (size_t row = 0; row < m_sortTextOf.size(); ++row)
        m_sumOrder[size_t(start[size_t(rank[size_t(m_sortTextOf[row])])]++)] = int(row);
}

void SummaryFill::startNorms()
{
    m_at = 0;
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
    if (m_norms.isNull() || m_f.nBill < 0) {
        m_stage = Stage::MeasureCosts;
        return;
    }
    // The norm items of every bill row, from one pass over norm_item in
    // table order (the same rows as a "bqitem_id = id" filter per row).
    m_sumRows = m_db.billQuantitySum.createRecordList();
}

void SummaryFill::indexNorm()
{
    const QVTRecord n = m_norms.records(m_at);
    if (n.dataIsNull(m_f.nBill))
        return;
    const quint64 bill = n.asUInt64(m_f.nBill);
    if (m_wanted.contains(bill))
        m_normsOfBill[bill].append(n);
}

void SummaryFill::normRowsOfBill()
{
    const NormFields &f = m_f;
    auto text = [](const QVTRecord &r, int i) { return i >= 0 ? r.asString(i) : QString(); };
    auto number = [](const QVTRecord &r, int i) { return i >= 0 ? r.asFloat(i) : 0.0; };
    const QVTRecord s = m_sumRows.at(m_at);
    const quint64 bill = s.asUInt64(QStringLiteral("BQItemID"));
    const quint64 sumId = s.asUInt64(QStringLiteral("BQItemSumID"));
    const quint64 segment = s.asUInt64(QStringLiteral("SegmentID"));
    const quint64 floor = s.asUInt64(QStringLiteral("BuildingFloorID"));
    const double modelQuantity = s.asFloat(QStringLiteral("ModelQuantity"));
    const QVector<QVTRecord> rows = m_normsOfBill.value(bill);
    QVTTable target = m_db.normItemQuantitySum;
    for (const QVTRecord &n : rows) {
        QVTRecord r = target.newRecord();
        r.setID64(n.id64());
        const bool hasParent = f.nPid >= 0 && !n.dataIsNull(f.nPid);
        const quint64 pid = hasParent ? n.asUInt64(f.nPid) : 0;
        if (hasParent)
            r.setAsUInt64(f.tPid, pid);
        else
            r.setDataIsNull(f.tPid);
        r.setAsUInt64(f.tBill, n.asUInt64(f.nBill));
        r.setAsUInt64(f.tSum, sumId);
        r.setAsUInt64(f.tSegment, segment);
        r.setAsUInt64(f.tFloor, floor);
        r.setAsString(f.tCode, text(n, f.nCode));
        r.setAsString(f.tName, text(n, f.nName));
        r.setAsString(f.tUnit, text(n, f.nUnit));
        r.setAsFloat(f.tUsage, number(n, f.nUsage));
        r.setAsFloat(f.tQuantity, number(n, f.nQuantity));
        r.setAsFloat(f.tPrice, number(n, f.nPrice));
        double u = r.asFloat(f.tUsage);
        if (hasParent) {
            auto found = m_parentUsage.constFind(pid);
            if (found == m_parentUsage.constEnd())
                found = m_parentUsage.insert(
                    pid, linkedRecord(n, QStringLiteral("pid"), QStringLiteral("norm_item")).asFloat(QStringLiteral("usage")));
            u *= found.value();
        }
        const double mq = modelQuantity * u;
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
