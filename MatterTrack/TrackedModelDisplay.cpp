#include "TrackedModelDisplay.h"

#include "FinishColor.h"
#include "TableChangeWatch.h"
#include "TrackDetailTable.h"
#include "TrackTables.h"
#include "TrackedElementView.h"

#include <QColor>
#include <QVTField.h>
#include <QVTFieldEventHandlers.h>
#include <QVTFieldSchemas.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>
#include <type_traits>

namespace {
const QString kProcedureRows = QStringLiteral("matter_track_detail_procedure");
const QString kFinish = QStringLiteral("real_finish_time");
} // namespace

TrackedModelDisplay::TrackedModelDisplay(TrackedElementView *view)
    : m_view(view),
      m_idsWatch(std::make_unique<TableChangeWatch>(QStringList{QStringLiteral("matter_track_detail_edo")})),
      m_colourWatch(std::make_unique<TableChangeWatch>(
          QStringList{QStringLiteral("craft_library"), QStringLiteral("matter_track"), QStringLiteral("matter_track_detail"),
                      QStringLiteral("matter_track_detail_procedure"), QStringLiteral("matter_track_detail_edo")}))
{
}

TrackedModelDisplay::~TrackedModelDisplay()
{
    if (const auto table = m_finishTable.lock())
        detachAfterUpdateFieldEvent(QVTTable(table), kFinish, m_finishHandler->handle(), true);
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
    explicit PlanOrder(const QVTRecord &plan)
        : order(TrackDetailTable::orderedProcedures(plan.asUInt64(QStringLiteral("craft_id"))))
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
    const PlanOrder order(plan);
    for (const QVTRecord &component : plan.detailRecords(QStringLiteral("matter_track_detail"))) {
        const qint64 rgb = order.colourOf(component);
        if (rgb >= 0)
            out.insert(component.id64(), quint32(rgb));
    }
    return out;
}

struct TrackedModelDisplay::Colouring
{
    struct Link {
        quint64 floor, edo;
        qint64 rgb;
        int plan;
    };
    struct Component {
        int plan, seq, furthest;
    };
    std::vector<Link> links;      // by component
    std::vector<int> linkStart;   // per component seq, and the end
    // The plans ticked when the tables were read, in table order; an
    // untick only clears the plan's flag.
    std::vector<PlanOrder> orders;
    std::vector<quint64> planIds;
    std::vector<char> ticked;
    QHash<quint64, Component> components;
    int procDetail = -1;
};

namespace {

// Fields the colouring reads, per table; writes of any other field leave
// it as it is. Every field of the craft library counts.
bool colouringReads(const QString &table, const QString &field)
{
    static const QHash<QString, QSet<QString>> read{
        {QStringLiteral("matter_track"), {QStringLiteral("id"), QStringLiteral("is_checked"), QStringLiteral("craft_id")}},
        {QStringLiteral("matter_track_detail"), {QStringLiteral("id"), QStringLiteral("matter_track_id")}},
        {QStringLiteral("matter_track_detail_procedure"),
         {QStringLiteral("id"), QStringLiteral("matter_track_detail_id"), QStringLiteral("craft_procedure_id"),
          QStringLiteral("real_finish_time")}},
        {QStringLiteral("matter_track_detail_edo"),
         {QStringLiteral("id"), QStringLiteral("matter_track_detail_id"), QStringLiteral("floor_id"), QStringLiteral("edo_id")}}};
    const auto it = read.constFind(table);
    return it == read.constEnd() || it->contains(field);
}

} // namespace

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
    const QVTTable rows = TrackTables::table(kProcedureRows);
    const auto now = rows.isNull() ? std::shared_ptr<qvtd::TableData>() : rows.data();
    const auto before = m_finishTable.lock();
    if (now != before) {
        if (before)
            detachAfterUpdateFieldEvent(QVTTable(before), kFinish, m_finishHandler->handle(), true);
        if (now && rows.tableSchema().fieldSchemas().indexOf(kFinish) >= 0)
            attachAfterUpdateFieldEvent(rows, kFinish, m_finishHandler->handle(), true, true);
        m_finishTable = now;
    }
    m_finishWritten.clear();
    m_finishOverflow = false;
}

bool TrackedModelDisplay::recolourInPlace()
{
    if (!m_colouring || !m_colourWatch->onlyValuesWritten() || m_finishOverflow)
        return false;
    bool finishWritten = false, ticksWritten = false;
    const QString plansTable = QStringLiteral("matter_track");
    for (const QString &table : {QStringLiteral("craft_library"), plansTable, QStringLiteral("matter_track_detail"), kProcedureRows,
                                 QStringLiteral("matter_track_detail_edo")}) {
        for (const QString &field : m_colourWatch->writtenFields(table)) {
            if (table == kProcedureRows && field == kFinish)
                finishWritten = true;
            else if (table == plansTable && field == QLatin1String("is_checked"))
                ticksWritten = true;
            else if (colouringReads(table, field))
                return false;
        }
    }
    // Finish dates written without their events (none came) are not known.
    if (finishWritten && m_finishWritten.empty())
        return false;
    Colouring &k = *m_colouring;
    if (ticksWritten) {
        QSet<quint64> ticked;
        for (const QVTRecord &plan : TrackTables::table(plansTable).createRecordList(QStringLiteral("is_checked = true"))) {
            // A plan not ticked at the last read has no components kept.
            if (std::find(k.planIds.begin(), k.planIds.end(), plan.id64()) == k.planIds.end())
                return false;
            ticked.insert(plan.id64());
        }
        for (size_t i = 0; i < k.planIds.size(); ++i)
            k.ticked[i] = ticked.contains(k.planIds[i]);
    }
    const PlanOrder *first = k.orders.empty() ? nullptr : &k.orders.front();
    if (!first || first->finish < 0 || first->procedure < 0)
        return m_finishWritten.empty();
    const QVTTable details = TrackTables::table(QStringLiteral("matter_track_detail"));
    std::vector<const Colouring::Component *> recoloured;
    for (const QVTRecord &row : m_finishWritten) {
        if (!row.isInTable() || row.table().data() != m_finishTable.lock())
            return false;
        const auto c = k.components.find(row.asUInt64(k.procDetail));
        if (c == k.components.end())
            continue;
        const PlanOrder &order = k.orders[size_t(c->plan)];
        const auto at = order.place.constFind(row.asUInt64(first->procedure));
        if (at == order.place.constEnd())
            continue;
        if (!row.dataIsNull(first->finish)) {
            if (*at <= c->furthest)
                continue;
            c->furthest = *at;
        } else if (*at == c->furthest) {
            // The furthest one is no longer finished: the others decide.
            const QVTRecord component = details.isNull() ? QVTRecord() : details.findByID64(c.key());
            if (component.isNull())
                return false;
            c->furthest = -1;
            for (const QVTRecord &r : component.detailRecords(kProcedureRows)) {
                if (r.dataIsNull(first->finish))
                    continue;
                const auto p = order.place.constFind(r.asUInt64(first->procedure));
                if (p != order.place.constEnd() && *p > c->furthest)
                    c->furthest = *p;
            }
        } else {
            continue;
        }
        recoloured.push_back(&*c);
    }
    for (const Colouring::Component *c : recoloured) {
        const qint64 rgb = c->furthest < 0 ? -1 : k.orders[size_t(c->plan)].colour[c->furthest];
        for (int i = k.linkStart[size_t(c->seq)]; i < k.linkStart[size_t(c->seq) + 1]; ++i)
            k.links[size_t(i)].rgb = rgb;
    }
    return true;
}

const TrackedModelDisplay::Colouring &TrackedModelDisplay::cachedColouring()
{
    // The watch attaches to the tables at its first look.
    const bool changed = m_colourWatch->changed();
    if (!m_colouring || changed) {
        if (!recolourInPlace())
            readColouring();
        m_finishWritten.clear();
        m_colourWatch->markSeen();
    }
    return *m_colouring;
}

void TrackedModelDisplay::readColouring()
{
    if (!m_finishHandler)
        m_finishHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &TrackedModelDisplay::onFinishWritten);
    watchFinishDates();
    m_colouring = std::make_unique<Colouring>();
    Colouring &k = *m_colouring;
    const QVTTable plans = TrackTables::table(QStringLiteral("matter_track"));
    const QVTTable procRows = TrackTables::table(kProcedureRows);
    const QVTTable edoRows = TrackTables::table(QStringLiteral("matter_track_detail_edo"));
    if (plans.isNull() || procRows.isNull() || edoRows.isNull())
        return;
    const QVTFieldSchemas procFields = procRows.tableSchema().fieldSchemas();
    const int procDetail = procFields.indexOf(QStringLiteral("matter_track_detail_id"));
    const QVTFieldSchemas edoFields = edoRows.tableSchema().fieldSchemas();
    const int edoDetail = edoFields.indexOf(QStringLiteral("matter_track_detail_id"));
    const int floor = edoFields.indexOf(QStringLiteral("floor_id"));
    const int edo = edoFields.indexOf(QStringLiteral("edo_id"));
    if (procDetail < 0 || edoDetail < 0)
        return;
    k.procDetail = procDetail;

    // The ticked plans' components in plan and component order, each with
    // its plan and the furthest finished place found so far.
    std::vector<PlanOrder> &orders = k.orders;
    auto &components = k.components;
    const QVTRecordList checked = plans.createRecordList(QStringLiteral("is_checked = true"));
    for (const QVTRecord &plan : checked) {
        orders.emplace_back(plan);
        k.planIds.push_back(plan.id64());
        k.ticked.push_back(1);
        for (const QVTRecord &component : plan.detailRecords(QStringLiteral("matter_track_detail")))
            components.insert(component.id64(), {int(orders.size()) - 1, components.size(), -1});
    }
    // One pass over the procedure rows, finished ones only.
    const PlanOrder *first = orders.empty() ? nullptr : &orders.front();
    const int rowCount = first && first->finish >= 0 && first->procedure >= 0 ? procRows.recordCount() : 0;
    LastFind<std::remove_reference_t<decltype(components)>> procComponent(components);
    for (int i = 0; i < rowCount; ++i) {
        const QVTRecordRef row = procRows.recordRef(i);
        if (row.dataIsNull(first->finish))
            continue;
        const auto c = procComponent(row.asUInt64(procDetail));
        if (c == components.end())
            continue;
        const PlanOrder &order = orders[size_t(c->plan)];
        const auto at = order.place.constFind(row.asUInt64(first->procedure));
        if (at != order.place.constEnd() && *at > c->furthest)
            c->furthest = *at;
    }
    // One pass over the element links of the components, laid out in the
    // order of their components.
    struct Link {
        int seq;
        quint64 floor, edo;
        qint64 rgb;
        int plan;
    };
    std::vector<Link> links;
    LastFind<std::remove_reference_t<decltype(components)>> linkComponent(components);
    for (int i = 0, n = edoRows.recordCount(); i < n; ++i) {
        const QVTRecordRef e = edoRows.recordRef(i);
        const auto c = linkComponent(e.asUInt64(edoDetail));
        if (c == components.end())
            continue;
        const qint64 rgb = c->furthest < 0 ? -1 : orders[size_t(c->plan)].colour[c->furthest];
        links.push_back({c->seq, e.asUInt64(floor), e.asUInt64(edo), rgb, c->plan});
    }
    std::vector<int> &start = k.linkStart;
    start.assign(size_t(components.size()) + 1, 0);
    for (const Link &l : links)
        ++start[size_t(l.seq) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<int> at(start.begin(), start.end() - 1);
    k.links.resize(links.size());
    for (const Link &l : links)
        k.links[size_t(at[size_t(l.seq)]++)] = {l.floor, l.edo, l.rgb, l.plan};
}

void TrackedModelDisplay::colourCheckedPlans()
{
    const Colouring &k = cachedColouring();
    for (const Colouring::Link &l : k.links)
        if (l.rgb >= 0 && k.ticked[size_t(l.plan)])
            m_view->setTempColour(l.floor, l.edo, quint32(l.rgb));
}
