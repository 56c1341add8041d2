#include "TrackedModelDisplay.h"

#include "FinishColor.h"
#include "TableChangeWatch.h"
#include "TrackDetailTable.h"
#include "TrackTables.h"
#include "TrackedElementView.h"

#include <QColor>
#include <QVTColumns.h>
#include <QVTField.h>
#include <QVTFieldEventHandlers.h>
#include <QVTFieldSchemas.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>
#include <type_traits>

namespace {
const QString kCraft = QStringLiteral("craft_library");
const QString kPlans = QStringLiteral("matter_track");
const QString kComponents = QStringLiteral("matter_track_detail");
const QString kProcedureRows = QStringLiteral("matter_track_detail_procedure");
const QString kLinks = QStringLiteral("matter_track_detail_edo");
const QString kFinish = QStringLiteral("real_finish_time");

// The tables the colouring reads, in the order of its watches.
enum ColouredTable { CraftTable, PlanTable, ComponentTable, RowTable, LinkTable, ColouredTables };
const QString &colouredTableName(int table)
{
    static const QString *const names[ColouredTables] = {&kCraft, &kPlans, &kComponents, &kProcedureRows, &kLinks};
    return *names[table];
}
} // namespace

TrackedModelDisplay::TrackedModelDisplay(TrackedElementView *view)
    : m_view(view),
      m_idsWatch(std::make_unique<TableChangeWatch>(QStringList{kLinks}))
{
    for (int t = 0; t < ColouredTables; ++t)
        m_colourWatches.push_back(std::make_unique<TableChangeWatch>(QStringList{colouredTableName(t)}));
}

TrackedModelDisplay::~TrackedModelDisplay()
{
    if (const QVTTable table = m_finishTable.table())
        detachAfterUpdateFieldEvent(table, kFinish, m_finishHandler->handle(), true);
}

const QSet<quint64> &TrackedModelDisplay::cachedTrackedIds()
{
    if (m_idsWatch->changed()) {
        // Only the element ids count; writes of other fields keep the set.
        const QSet<QString> written = m_idsWatch->writtenFields(QStringLiteral("matter_track_detail_edo"));
        if (!m_idsWatch->onlyValuesWritten() || written.contains(QStringLiteral("edo_id")) || written.contains(QStringLiteral("id"))) {
            m_trackedIds = trackedEdoIds();
            m_untrackedValid = false;
        }
        m_idsWatch->markSeen();
    }
    return m_trackedIds;
}

const QSet<quint64> &TrackedModelDisplay::untrackedAmong(const QSet<quint64> &visible)
{
    const QSet<quint64> &tracked = cachedTrackedIds();
    // Sets shared with the last ones compare at once.
    if (m_untrackedValid && visible == m_untrackedOf)
        return m_untracked;
    m_untracked.clear();
    m_untracked.reserve(visible.size());
    for (quint64 id : visible)
        if (!tracked.contains(id))
            m_untracked.insert(id);
    m_untrackedOf = visible;
    m_untrackedValid = true;
    return m_untracked;
}

void TrackedModelDisplay::setLucency(int state)
{
    m_lucency = state;
    m_view->clearAllTransparency();
    if (state != 2)
        return;
    m_view->setTransparency(untrackedAmong(m_view->visibleEdos()), UntrackedAlpha);
}

void TrackedModelDisplay::setProcedureColour(int state)
{
    m_procedureColour = state;
    if (m_showModel != 2)
        return;
    if (state == 2)
        colourCheckedPlans();
    else
        m_view->clearAllTempStateSet();
}

void TrackedModelDisplay::afterFilter()
{
    if (m_lucency == 2)
        setLucency(2);
    setProcedureColour(m_procedureColour);
}

void TrackedModelDisplay::refresh()
{
    m_view->clearAllTempStateSet();
    afterFilter();
}

QSet<quint64> TrackedModelDisplay::trackedEdoIds()
{
    QSet<quint64> ids;
    const QVTTable edos = TrackTables::table(QStringLiteral("matter_track_detail_edo"));
    if (edos.isNull())
        return ids;
    const int edo = edos.tableSchema().fieldSchemas().indexOf(QStringLiteral("edo_id"));
    const int n = edos.recordCount();
    ids.reserve(n);
    for (int i = 0; i < n; ++i)
        ids.insert(edos.recordRef(i).asUInt64(edo));
    return ids;
}

namespace {

// The item's procedure order of a plan with the field positions of the
// procedure rows, looked up once per plan.
struct PlanOrder {
    explicit PlanOrder(quint64 item) : order(TrackDetailTable::orderedProcedures(item))
    {
        for (int i = 0; i < order.size(); ++i)
            place.insert(order[i].id64(), i);
        colour.reserve(order.size());
        for (const QVTRecord &p : order) {
            const QVariant c = FinishColor::display(p.asVariant(QStringLiteral("finish_color")));
            colour.append(c.isValid() ? qint64(c.value<QColor>().rgb() & 0xffffffu) : -1);
        }
        const QVTTable rows = TrackTables::table(QStringLiteral("matter_track_detail_procedure"));
        if (!rows.isNull()) {
            const QVTFieldSchemas fields = rows.tableSchema().fieldSchemas();
            finish = fields.indexOf(QStringLiteral("real_finish_time"));
            procedure = fields.indexOf(QStringLiteral("craft_procedure_id"));
        }
    }
    // 0xRRGGBB of the furthest finished procedure, -1 when none or uncoloured.
    qint64 colourOf(const QVTRecord &component) const
    {
        if (finish < 0 || procedure < 0)
            return -1;
        int furthest = -1;
        const QVTRecordList rows = component.detailRecords(QStringLiteral("matter_track_detail_procedure"));
        for (const QVTRecord &row : rows) {
            if (row.dataIsNull(finish))
                continue;
            const auto it = place.constFind(row.asUInt64(procedure));
            if (it != place.constEnd() && *it > furthest)
                furthest = *it;
        }
        return furthest < 0 ? -1 : colour[furthest];
    }

    QList<QVTRecord> order;
    QHash<quint64, int> place;
    QList<qint64> colour;
    int finish = -1, procedure = -1;
};

// Finds in a hash where equal keys come in runs, as a component's rows
// mostly do: the last look-up is kept.
template <class Hash>
class LastFind
{
public:
    explicit LastFind(Hash &hash) : m_hash(hash), m_last(hash.end()) {}
    typename Hash::iterator operator()(quint64 key)
    {
        if (!m_looked || key != m_key) {
            m_looked = true;
            m_key = key;
            m_last = m_hash.find(key);
        }
        return m_last;
    }

private:
    Hash &m_hash;
    typename Hash::iterator m_last;
    quint64 m_key = 0;
    bool m_looked = false;
};

} // namespace

QHash<quint64, quint32> TrackedModelDisplay::componentColours(const QVTRecord &plan)
{
    QHash<quint64, quint32> out;
    if (plan.isNull())
        return out;
    const PlanOrder order(plan.asUInt64(QStringLiteral("craft_id")));
    for (const QVTRecord &component : plan.detailRecords(QStringLiteral("matter_track_detail"))) {
        const qint64 rgb = order.colourOf(component);
        if (rgb >= 0)
            out.insert(component.id64(), quint32(rgb));
    }
    return out;
}

namespace {

// Non-zero ids to indexes, open addressing in flat arrays.
class IdSlots
{
public:
    void reset(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_keys.assign(capacity, 0);
        m_values.assign(capacity, -1);
        m_mask = capacity - 1;
    }
    // -1 when absent.
    int find(quint64 id) const
    {
        if (id == 0 || m_keys.empty())
            return -1;
        for (size_t i = home(id);; i = (i + 1) & m_mask) {
            if (m_keys[i] == id)
                return m_values[i];
            if (m_keys[i] == 0)
                return -1;
        }
    }
    // Room for every id was asked for at reset; a key already there keeps
    // its first value (false then, and for id 0).
    bool insert(quint64 id, int value)
    {
        if (id == 0)
            return false;
        size_t i = home(id);
        while (m_keys[i] != 0 && m_keys[i] != id)
            i = (i + 1) & m_mask;
        if (m_keys[i] != 0)
            return false;
        m_keys[i] = id;
        m_values[i] = value;
        return true;
    }

private:
    size_t home(quint64 id) const { return size_t((id * 0x9E3779B97F4A7C15ull) >> 24) & m_mask; }
    std::vector<quint64> m_keys;
    std::vector<int> m_values;
    size_t m_mask = 0;
};

// Procedure ids to dense indexes. Rows name few procedures, so the last
// ones seen are kept in a small direct-mapped table before the hash.
class ProcedureIndexes
{
public:
    explicit ProcedureIndexes(std::vector<quint64> &ids) : m_ids(ids) { m_ids.clear(); }
    int operator()(quint64 id)
    {
        Recent &r = m_recent[size_t((id * 0x9E3779B97F4A7C15ull) >> 58)];
        if (r.index >= 0 && r.id == id)
            return r.index;
        auto it = m_all.constFind(id);
        if (it == m_all.constEnd()) {
            it = m_all.insert(id, int(m_ids.size()));
            m_ids.push_back(id);
        }
        r = {id, *it};
        return *it;
    }

private:
    struct Recent {
        quint64 id = 0;
        int index = -1;
    };
    std::vector<quint64> &m_ids;
    QHash<quint64, int> m_all;
    Recent m_recent[64];
};

} // namespace

struct TrackedModelDisplay::Colouring
{
    // What is read of each table, in table order.
    struct Plan {
        quint64 id, item;
        bool ticked;
    };
    struct Member {
        quint64 id, plan;
    };
    struct LinkRow {
        quint64 component, floor, edo;
    };
    std::vector<Plan> plans;
    std::vector<Member> members;
    // The procedure rows by position in the table: the procedure's index
    // into procedureIds, -1 while the row waits (then its component is
    // read only when it finishes).
    std::vector<int> rowProcedures;
    std::vector<quint64> rowComponents;
    std::vector<quint64> procedureIds;
    std::unique_ptr<ProcedureIndexes> procedureIndex;
    std::vector<LinkRow> linkRows;
    int rowComponent = -1, rowProcedure = -1, rowFinish = -1;
    bool plansRead = false, membersRead = false, rowsRead = false, linksRead = false;

    // Put together from the parts. Plans go in table order: a later plan's
    // colour wins.
    struct Component {
        int plan, seq, furthest; // plan -1: of no plan read
    };
    // One order per item; plans of the same item share it.
    std::vector<std::unique_ptr<PlanOrder>> orders;
    std::vector<int> planOrder;            // per plan, into orders
    std::vector<std::vector<int>> placeOf; // per order, by procedure index; -1 none
    std::vector<Component> components;     // by member
    IdSlots memberOf;                      // component id -> member
    bool membersUnique = false;            // no id twice, none 0
    // The element links by component seq: floors and elements from
    // linkStart[seq] to linkStart[seq + 1], and each seq's plan and colour.
    std::vector<quint64> linkFloors, linkEdos;
    std::vector<int> linkStart;
    std::vector<int> seqPlan;
    std::vector<qint64> seqRgb; // -1: no colour
    std::vector<int> linkSeq, linkAt; // scratch of layOut
    bool ordersMade = false;
    bool laidOut = false;  // components numbered, links in their order
    bool coloured = false; // furthest places and component colours

    const PlanOrder &orderOf(int plan) const { return *orders[size_t(planOrder[size_t(plan)])]; }
    qint64 colourOf(const Component &c) const { return c.furthest < 0 ? -1 : orderOf(c.plan).colour[c.furthest]; }
    // Rows and links of a component mostly come in runs, the runs mostly in
    // the components' table order: the last look-up is kept, and with no id
    // twice among the components the one after the last found is tried
    // before the hash.
    auto componentFinder()
    {
        return [this, last = quint64(0), at = -1, after = size_t(0)](quint64 id) mutable -> Component * {
            if (id != last || at < 0) {
                last = id;
                if (membersUnique && after < members.size() && members[after].id == id) {
                    at = components[after].plan >= 0 ? int(after) : -1;
                    ++after;
                } else {
                    at = memberOf.find(id);
                    if (at >= 0)
                        after = size_t(at) + 1;
                }
            }
            return at < 0 ? nullptr : &components[size_t(at)];
        };
    }
    void setColour(const Component &c) { seqRgb[size_t(c.seq)] = colourOf(c); }
    void makeOrders();
    void layOut();
    // The furthest places from the kept rows, then the components' colours;
    // a read of the rows can take the places as it goes.
    void colour();
    void startColour();
    void takeRow(Component *c, int procedure) { c->furthest = std::max(c->furthest, placeAt(c->plan, procedure)); }
    void endColour();
    int placeAt(int plan, int procedure)
    {
        std::vector<int> &places = placeOf[size_t(planOrder[size_t(plan)])];
        if (size_t(procedure) >= places.size())
            addPlaces();
        return places[size_t(procedure)];
    }
    void addPlaces();
};

namespace {

// The table's packed copies of a few fields, when it has them for all of
// them; the first may be of any field (its nulls are read), the others
// must keep numbers.
class PackedColumns
{
public:
    PackedColumns(const QVTTable &table, const std::vector<int> &fields, int records)
    {
        if (table.isNull())
            return;
        m_columns = qvt::readColumns(table, fields);
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (!m_columns[i] || m_columns[i]->size() != records || (i > 0 && !m_columns[i]->hasValues()))
                return;
        m_all = true;
    }
    explicit operator bool() const { return m_all; }
    const QVTColumn &operator[](size_t i) const { return *m_columns[i]; }

private:
    std::vector<std::shared_ptr<const QVTColumn>> m_columns;
    bool m_all = false;
};

// Room to spare in a kept vector, so that later reads of a few more rows
// reuse its memory.
template <class T>
void reserve(std::vector<T> &v, size_t n)
{
    if (v.capacity() < n)
        v.reserve(n + n / 8);
}

// Sizes a kept vector, with room to spare.
template <class T>
void fill(std::vector<T> &v, size_t n, const T &value)
{
    reserve(v, n);
    v.assign(n, value);
}

// Whether a field the part reads (all when reads is empty), other than
// except, was written, or rows came, went or moved, since the last look.
bool readsWritten(const TableChangeWatch &watch, const QString &table, const QSet<QString> &reads, const QString &except = {})
{
    if (!watch.onlyValuesWritten())
        return true;
    for (const QString &field : watch.writtenFields(table))
        if (field != except && (reads.isEmpty() || reads.contains(field)))
            return true;
    return false;
}

} // namespace

void TrackedModelDisplay::Colouring::layOut()
{
    QHash<quint64, int> planSlot;
    for (size_t s = 0; s < plans.size(); ++s)
        planSlot.insert(plans[s].id, int(s));
    // Components numbered plan by plan, in table order within a plan.
    fill(components, members.size(), Component{-1, -1, -1});
    std::vector<int> next(plans.size() + 1, 0);
    LastFind<QHash<quint64, int>> memberPlan(planSlot);
    for (size_t i = 0; i < members.size(); ++i) {
        const auto it = memberPlan(members[i].plan);
        if (it != planSlot.end()) {
            components[i].plan = *it;
            ++next[size_t(*it) + 1];
        }
    }
    for (size_t s = 1; s < next.size(); ++s)
        next[s] += next[s - 1];
    const int seqs = next.back();
    memberOf.reset(size_t(seqs));
    membersUnique = true;
    for (size_t i = 0; i < members.size(); ++i) {
        Component &c = components[i];
        if (c.plan >= 0) {
            c.seq = next[size_t(c.plan)]++;
            membersUnique = memberOf.insert(members[i].id, int(i)) && membersUnique;
        }
    }
    for (size_t i = 0; i < members.size() && membersUnique; ++i)
        membersUnique = members[i].id != 0 && (components[i].plan >= 0 || memberOf.find(members[i].id) < 0);
    auto componentOf = componentFinder();
    fill(linkStart, size_t(seqs) + 1, 0);
    fill(linkSeq, linkRows.size(), -1);
    for (size_t i = 0; i < linkRows.size(); ++i) {
        if (const Component *c = componentOf(linkRows[i].component)) {
            linkSeq[i] = c->seq;
            ++linkStart[size_t(c->seq) + 1];
        }
    }
    for (size_t i = 1; i < linkStart.size(); ++i)
        linkStart[i] += linkStart[i - 1];
    linkAt.assign(linkStart.begin(), linkStart.end() - 1);
    fill(linkFloors, size_t(linkStart.back()), quint64(0));
    fill(linkEdos, size_t(linkStart.back()), quint64(0));
    for (size_t i = 0; i < linkRows.size(); ++i) {
        if (linkSeq[i] >= 0) {
            const size_t at = size_t(linkAt[size_t(linkSeq[i])]++);
            linkFloors[at] = linkRows[i].floor;
            linkEdos[at] = linkRows[i].edo;
        }
    }
    fill(seqPlan, size_t(seqs), 0);
    fill(seqRgb, size_t(seqs), qint64(-1));
    for (const Component &c : components)
        if (c.plan >= 0)
            seqPlan[size_t(c.seq)] = c.plan;
    laidOut = true;
    coloured = false;
}

void TrackedModelDisplay::Colouring::makeOrders()
{
    orders.clear();
    planOrder.clear();
    QHash<quint64, int> ofItem;
    for (const Plan &p : plans) {
        auto it = ofItem.constFind(p.item);
        if (it == ofItem.constEnd()) {
            it = ofItem.insert(p.item, int(orders.size()));
            orders.push_back(std::make_unique<PlanOrder>(p.item));
        }
        planOrder.push_back(*it);
    }
    ordersMade = true;
    coloured = false;
}

void TrackedModelDisplay::Colouring::addPlaces()
{
    for (size_t o = 0; o < orders.size(); ++o)
        for (size_t i = placeOf[o].size(); i < procedureIds.size(); ++i)
            placeOf[o].push_back(orders[o]->place.value(procedureIds[i], -1));
}

void TrackedModelDisplay::Colouring::startColour()
{
    placeOf.assign(orders.size(), std::vector<int>());
    addPlaces();
    for (Component &c : components)
        c.furthest = -1;
}

void TrackedModelDisplay::Colouring::endColour()
{
    for (const Component &c : components)
        if (c.plan >= 0)
            setColour(c);
    coloured = true;
}

void TrackedModelDisplay::Colouring::colour()
{
    startColour();
    auto componentOf = componentFinder();
    for (size_t i = 0; i < rowProcedures.size(); ++i) {
        const int procedure = rowProcedures[i];
        if (procedure < 0)
            continue;
        if (Component *c = componentOf(rowComponents[i]))
            takeRow(c, procedure);
    }
    endColour();
}

void TrackedModelDisplay::onFinishWritten(IQVTField *field, bool)
{
    if (!field || m_finishOverflow)
        return;
    // Past a few thousand rows one pass over the table costs less.
    if (m_finishWritten.size() >= 4096) {
        m_finishOverflow = true;
        m_finishWritten.clear();
        return;
    }
    m_finishWritten.push_back(field->record());
}

void TrackedModelDisplay::watchFinishDates()
{
    if (!m_finishHandler)
        m_finishHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &TrackedModelDisplay::onFinishWritten);
    const QVTTable rows = TrackTables::table(kProcedureRows);
    const QVTTable before = m_finishTable.table();
    if (rows != before) {
        if (before)
            detachAfterUpdateFieldEvent(before, kFinish, m_finishHandler->handle(), true);
        if (rows && rows.tableSchema().fieldSchemas().indexOf(kFinish) >= 0)
            attachAfterUpdateFieldEvent(rows, kFinish, m_finishHandler->handle(), true, true);
        m_finishTable = rows;
    }
    m_finishWritten.clear();
    m_finishOverflow = false;
}

void TrackedModelDisplay::readProcedureRows()
{
    watchFinishDates();
    Colouring &k = *m_colouring;
    k.rowProcedures.clear();
    k.rowComponents.clear();
    k.rowsRead = true;
    const QVTTable table = TrackTables::table(kProcedureRows);
    const QVTFieldSchemas fields = table.isNull() ? QVTFieldSchemas() : table.tableSchema().fieldSchemas();
    k.rowComponent = table.isNull() ? -1 : fields.indexOf(QStringLiteral("matter_track_detail_id"));
    k.rowProcedure = table.isNull() ? -1 : fields.indexOf(QStringLiteral("craft_procedure_id"));
    k.rowFinish = table.isNull() ? -1 : fields.indexOf(kFinish);
    k.procedureIndex = std::make_unique<ProcedureIndexes>(k.procedureIds);
    k.coloured = false;
    if (k.rowComponent < 0 || k.rowProcedure < 0 || k.rowFinish < 0)
        return;
    // With the components laid out and the orders made, the furthest places
    // are taken in the same pass.
    const bool colour = k.laidOut && k.ordersMade;
    if (colour)
        k.startColour();
    auto componentOf = k.componentFinder();
    ProcedureIndexes &indexOf = *k.procedureIndex;
    const int n = table.recordCount();
    // Waiting rows keep what the fill wrote.
    fill(k.rowProcedures, size_t(n), -1);
    fill(k.rowComponents, size_t(n), quint64(0));
    int *const procedures = k.rowProcedures.data();
    quint64 *const components = k.rowComponents.data();
    auto take = [&](int i, quint64 procedureId, quint64 component) {
        const int procedure = indexOf(procedureId);
        procedures[i] = procedure;
        components[i] = component;
        if (colour)
            if (Colouring::Component *c = componentOf(component))
                k.takeRow(c, procedure);
    };
    // The table's packed copies of the three fields when it has them.
    const PackedColumns packed(table, {k.rowFinish, k.rowProcedure, k.rowComponent}, n);
    if (packed) {
        const quint8 *const waiting = packed[0].nulls();
        const quint64 *const procedureIds = packed[1].values(), *const componentIds = packed[2].values();
        for (int i = 0; i < n; ++i)
            if (!waiting[i])
                take(i, procedureIds[i], componentIds[i]);
    } else {
        for (int i = 0; i < n; ++i) {
            const QVTRecordRef r = table.recordRef(i);
            if (!r.dataIsNull(k.rowFinish))
                take(i, r.asUInt64(k.rowProcedure), r.asUInt64(k.rowComponent));
        }
    }
    if (colour)
        k.endColour();
}

bool TrackedModelDisplay::takeFinishDates()
{
    Colouring &k = *m_colouring;
    if (m_finishOverflow || k.rowFinish < 0)
        return false;
    // Finish dates written without their events (none came) are not known.
    if (m_finishWritten.empty())
        return !m_colourWatches[RowTable]->writtenFields(kProcedureRows).contains(kFinish);
    const QVTTable table = m_finishTable.table();
    const bool recolour = k.laidOut && k.coloured && k.ordersMade;
    std::vector<const Colouring::Component *> recoloured;
    for (const QVTRecord &row : m_finishWritten) {
        if (!row.isInTable() || row.table() != table)
            return false;
        // Only values were written: the row is where it was read.
        const int pos = row.recNo();
        if (pos < 0 || size_t(pos) >= k.rowProcedures.size())
            return false;
        const quint64 component = row.asUInt64(k.rowComponent);
        if (k.rowProcedures[size_t(pos)] >= 0 && k.rowComponents[size_t(pos)] != component)
            return false;
        const quint64 procedure = row.asUInt64(k.rowProcedure);
        const bool finished = !row.dataIsNull(k.rowFinish);
        k.rowProcedures[size_t(pos)] = finished ? (*k.procedureIndex)(procedure) : -1;
        k.rowComponents[size_t(pos)] = component;
        if (!recolour)
            continue;
        const int member = k.memberOf.find(component);
        if (member < 0)
            continue;
        Colouring::Component *const c = &k.components[size_t(member)];
        const PlanOrder &order = k.orderOf(c->plan);
        const auto place = order.place.constFind(procedure);
        if (place == order.place.constEnd())
            continue;
        const int at = *place;
        if (finished) {
            if (at <= c->furthest)
                continue;
            c->furthest = at;
        } else if (at == c->furthest) {
            // The furthest one is no longer finished: the others decide.
            const QVTTable details = TrackTables::table(kComponents);
            const QVTRecord record = details.isNull() ? QVTRecord() : details.findByID64(component);
            if (record.isNull())
                return false;
            c->furthest = -1;
            for (const QVTRecord &r : record.detailRecords(kProcedureRows)) {
                if (r.dataIsNull(k.rowFinish))
                    continue;
                const auto p = order.place.constFind(r.asUInt64(k.rowProcedure));
                if (p != order.place.constEnd() && *p > c->furthest)
                    c->furthest = *p;
            }
        } else {
            continue;
        }
        recoloured.push_back(c);
    }
    for (const Colouring::Component *c : recoloured)
        k.setColour(*c);
    return true;
}

const TrackedModelDisplay::Colouring &TrackedModelDisplay::cachedColouring()
{
    if (!m_colouring)
        m_colouring = std::make_unique<Colouring>();
    Colouring &k = *m_colouring;
    // Every watch is asked: each attaches to its table at its first look.
    bool changed[ColouredTables];
    for (int t = 0; t < ColouredTables; ++t)
        changed[t] = m_colourWatches[size_t(t)]->changed();
    auto written = [&](int t, const QSet<QString> &reads, const QString &except = {}) {
        return changed[t] && readsWritten(*m_colourWatches[size_t(t)], colouredTableName(t), reads, except);
    };
    // Every field of the craft library counts.
    if (written(CraftTable, {}))
        k.ordersMade = false;
    if (!k.plansRead || written(PlanTable, {QStringLiteral("id"), QStringLiteral("is_checked"), QStringLiteral("craft_id")})) {
        std::vector<Colouring::Plan> plans;
        const QVTTable table = TrackTables::table(kPlans);
        const QVTFieldSchemas fields = table.isNull() ? QVTFieldSchemas() : table.tableSchema().fieldSchemas();
        const int item = fields.indexOf(QStringLiteral("craft_id")), ticked = fields.indexOf(QStringLiteral("is_checked"));
        for (int i = 0, n = table.recordCount(); i < n; ++i) {
            const QVTRecordRef r = table.recordRef(i);
            plans.push_back({r.id64(), r.asUInt64(item), r.asBoolean(ticked)});
        }
        // Ticks alone only change which kept links are coloured.
        const bool sameItems = k.plansRead && plans.size() == k.plans.size() &&
                               std::equal(plans.begin(), plans.end(), k.plans.begin(), [](const auto &a, const auto &b) {
                                   return a.id == b.id && a.item == b.item;
                               });
        if (!sameItems)
            k.ordersMade = k.laidOut = false;
        k.plans = std::move(plans);
        k.plansRead = true;
    }
    if (!k.membersRead || written(ComponentTable, {QStringLiteral("id"), QStringLiteral("matter_track_id")})) {
        k.members.clear();
        const QVTTable table = TrackTables::table(kComponents);
        const int plan = table.isNull() ? -1 : table.tableSchema().fieldSchemas().indexOf(QStringLiteral("matter_track_id"));
        const int n = table.recordCount();
        k.members.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const QVTRecordRef r = table.recordRef(i);
            k.members.push_back({r.id64(), r.asUInt64(plan)});
        }
        k.membersRead = true;
        k.laidOut = false;
    }
    if (!k.linksRead ||
        written(LinkTable, {QStringLiteral("id"), QStringLiteral("matter_track_detail_id"), QStringLiteral("floor_id"), QStringLiteral("edo_id")})) {
        k.linkRows.clear();
        const QVTTable table = TrackTables::table(kLinks);
        const QVTFieldSchemas fields = table.isNull() ? QVTFieldSchemas() : table.tableSchema().fieldSchemas();
        const int component = fields.indexOf(QStringLiteral("matter_track_detail_id")), floor = fields.indexOf(QStringLiteral("floor_id")),
                  edo = fields.indexOf(QStringLiteral("edo_id"));
        const int n = component < 0 ? 0 : table.recordCount();
        fill(k.linkRows, size_t(n), Colouring::LinkRow{});
        const PackedColumns packed(table, {component, floor, edo}, n);
        if (packed) {
            const quint64 *const components = packed[0].values(), *const floors = packed[1].values(), *const edos = packed[2].values();
            for (int i = 0; i < n; ++i)
                k.linkRows[size_t(i)] = {components[i], floors[i], edos[i]};
        } else {
            for (int i = 0; i < n; ++i) {
                const QVTRecordRef r = table.recordRef(i);
                k.linkRows[size_t(i)] = {r.asUInt64(component), r.asUInt64(floor), r.asUInt64(edo)};
            }
        }
        k.linksRead = true;
        k.laidOut = false;
    }
    if (!k.ordersMade)
        k.makeOrders();
    if (!k.laidOut)
        k.layOut();
    // With the orders made and the components laid out, a read of the rows
    // takes the furthest places as it goes.
    if (!k.rowsRead ||
        written(RowTable, {QStringLiteral("id"), QStringLiteral("matter_track_detail_id"), QStringLiteral("craft_procedure_id")}, kFinish) ||
        (changed[RowTable] && !takeFinishDates())) {
        readProcedureRows();
    }
    if (!k.coloured)
        k.colour();
    m_finishWritten.clear();
    m_finishOverflow = false;
    for (int t = 0; t < ColouredTables; ++t)
        if (changed[t])
            m_colourWatches[size_t(t)]->markSeen();
    return k;
}

void TrackedModelDisplay::colourCheckedPlans()
{
    const Colouring &k = cachedColouring();
    // A component's elements go to the view in runs on one floor.
    for (size_t seq = 0; seq < k.seqRgb.size(); ++seq) {
        const qint64 rgb = k.seqRgb[seq];
        if (rgb < 0 || !k.plans[size_t(k.seqPlan[seq])].ticked)
            continue;
        const size_t end = size_t(k.linkStart[seq + 1]);
        for (size_t i = size_t(k.linkStart[seq]); i < end;) {
            size_t j = i + 1;
            while (j < end && k.linkFloors[j] == k.linkFloors[i])
                ++j;
            m_view->setTempColours(k.linkFloors[i], &k.linkEdos[i], j - i, quint32(rgb));
            i = j;
        }
    }
}
