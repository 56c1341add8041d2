#include "TrackedModelDisplay.h"

#include "FinishColor.h"
#include "TableChangeWatch.h"
#include "TrackDetailTable.h"
#include "TrackTables.h"
#include "TrackedElementView.h"

#include <QColor>
#include <QVTFieldSchemas.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

TrackedModelDisplay::TrackedModelDisplay(TrackedElementView *view)
    : m_view(view),
      m_idsWatch(std::make_unique<TableChangeWatch>(QStringList{QStringLiteral("matter_track_detail_edo")})),
      m_colourWatch(std::make_unique<TableChangeWatch>(
          QStringList{QStringLiteral("craft_library"), QStringLiteral("matter_track"), QStringLiteral("matter_track_detail"),
                      QStringLiteral("matter_track_detail_procedure"), QStringLiteral("matter_track_detail_edo")}))
{
}

TrackedModelDisplay::~TrackedModelDisplay() = default;

const QSet<quint64> &TrackedModelDisplay::cachedTrackedIds()
{
    if (m_idsWatch->changed()) {
        m_trackedIds = trackedEdoIds();
        m_untrackedValid = false;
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

const std::vector<TrackedModelDisplay::Colouring> &TrackedModelDisplay::cachedColouring()
{
    if (!m_colourWatch->changed())
        return m_colouring;
    m_colouring.clear();
    const QVTTable plans = TrackTables::table(QStringLiteral("matter_track"));
    const QVTTable procRows = TrackTables::table(QStringLiteral("matter_track_detail_procedure"));
    const QVTTable edoRows = TrackTables::table(QStringLiteral("matter_track_detail_edo"));
    if (plans.isNull() || procRows.isNull() || edoRows.isNull())
        return m_colouring;
    const QVTFieldSchemas procFields = procRows.tableSchema().fieldSchemas();
    const int procDetail = procFields.indexOf(QStringLiteral("matter_track_detail_id"));
    const QVTFieldSchemas edoFields = edoRows.tableSchema().fieldSchemas();
    const int edoDetail = edoFields.indexOf(QStringLiteral("matter_track_detail_id"));
    const int floor = edoFields.indexOf(QStringLiteral("floor_id"));
    const int edo = edoFields.indexOf(QStringLiteral("edo_id"));
    if (procDetail < 0 || edoDetail < 0)
        return m_colouring;

    // The ticked plans' components in plan and component order, each with
    // its plan and the furthest finished place found so far.
    struct Component {
        int plan, seq, furthest;
    };
    std::vector<PlanOrder> orders;
    QHash<quint64, Component> components;
    const QVTRecordList checked = plans.createRecordList(QStringLiteral("is_checked = true"));
    for (const QVTRecord &plan : checked) {
        orders.emplace_back(plan);
        for (const QVTRecord &component : plan.detailRecords(QStringLiteral("matter_track_detail")))
            components.insert(component.id64(), {int(orders.size()) - 1, components.size(), -1});
    }
    // One pass over the procedure rows, finished ones only.
    const PlanOrder *first = orders.empty() ? nullptr : &orders.front();
    const int rowCount = first && first->finish >= 0 && first->procedure >= 0 ? procRows.recordCount() : 0;
    LastFind<decltype(components)> procComponent(components);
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
    // One pass over the element links of coloured components, laid out
    // in the order of their components.
    struct Link {
        int seq;
        quint64 floor, edo;
        quint32 rgb;
    };
    std::vector<Link> links;
    LastFind<decltype(components)> linkComponent(components);
    for (int i = 0, n = edoRows.recordCount(); i < n; ++i) {
        const QVTRecordRef e = edoRows.recordRef(i);
        const auto c = linkComponent(e.asUInt64(edoDetail));
        if (c == components.end() || c->furthest < 0)
            continue;
        const qint64 rgb = orders[size_t(c->plan)].colour[c->furthest];
        if (rgb >= 0)
            links.push_back({c->seq, e.asUInt64(floor), e.asUInt64(edo), quint32(rgb)});
    }
    std::vector<int> start(size_t(components.size()) + 1, 0);
    for (const Link &l : links)
        ++start[size_t(l.seq) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    m_colouring.resize(links.size());
    for (const Link &l : links)
        m_colouring[size_t(start[size_t(l.seq)]++)] = {l.floor, l.edo, l.rgb};
    m_colourWatch->markSeen();
    return m_colouring;
}

void TrackedModelDisplay::colourCheckedPlans()
{
    for (const Colouring &c : cachedColouring())
        m_view->setTempColour(c.floor, c.edo, c.rgb);
}
