/*
 * Turns the records of one or more views into a tree of row nodes, placed under master rows or
 * under parents of their own view. Table changes mark the rows dirty and queue one refresh();
 * lookups call ensureFresh() first. refresh() builds into a separate Build, compares it with the
 * shown rows and either emits rowsRefreshed() or swaps the new rows in between aboutToReset() and
 * resetDone(). While inactive, prepareRows() can do the same build in slices, and the next
 * setActive(true) takes the result over if the record counts still match.
 */
#include "QVTDataSource.h"

#include "QVTFieldSchemas.h"
#include "QVTTable.h"
#include "QVTTableSchema.h"
#include "QVTTypes.h"

#include <QDeadlineTimer>
#include <QMetaObject>

// All state of one build, kept apart from the shown rows so that build() can stop at a deadline
// and go on later. The nodes live in store and the other containers hold pointers into it, so
// store must not reallocate while it is being filled.
struct QVTDataSource::Build {
    std::vector<QVTCustomRowNode> store;
    std::vector<QVTCustomRowNode *> roots;
    std::vector<QVTCustomRowNode *> ordered;

    // Where a build made in steps stands.
    enum class Phase { Start, View, Masters, Rows, Ids, Links, Order, Done };
    Phase phase = Phase::Start;
    std::vector<QVTViewInfo> infos;
    std::vector<std::vector<QVTCustomRowNode *>> byView;
    size_t total = 0;
    // view is the view being worked on and at the position inside the current phase; together with
    // phase they are the point where the next call goes on.
    size_t view = 0;
    int at = 0;
    int count = 0;
    // Field indexes for the current view, -1 for none. Without idIdx or masterIdx the record's own
    // id serves as the key; without parentIdx the view has no tree.
    int parentIdx = -1, idIdx = -1, detailIdx = -1, masterIdx = -1;
    bool linked = false;
    QHash<QString, QVTCustomRowNode *> masters;
    QHash<quint64, QVTCustomRowNode *> ids;
    std::vector<std::pair<QVTCustomRowNode *, int>> stack;
    // Record counts of the views when the build began.
    std::vector<int> counts;

    // Back to the start, the buffers kept.
    void clear()
    {
        store.clear();
        roots.clear();
        ordered.clear();
        finish();
        // Has to come after finish(), which leaves the phase at Done.
        phase = Phase::Start;
    }
    // Drops the working state of the steps.
    void finish()
    {
        phase = Phase::Done;
        infos.clear();
        byView.clear();
        masters.clear();
        ids.clear();
        stack.clear();
        at = count = 0;
        view = 0;
    }
};

QVTDataSource::QVTDataSource(QObject *parent) : QObject(parent) {}

QVTDataSource::~QVTDataSource()
{
    // The observers registered in setNodes() capture this, so they must not outlive the object.
    clearObservers();
}

void QVTDataSource::clearObservers()
{
    // The two lists run parallel: entry i of one is the registration on table i of the other.
    for (int i = 0; i < m_observed.size(); ++i)
        m_observed[i].removeObserver(m_observerIds[i]);
    m_observed.clear();
    m_observerIds.clear();
}

void QVTDataSource::setViews(const std::vector<QVTView> &views)
{
    QList<QVTViewInfo> infos;
    for (const QVTView &v : views) {
        QVTViewInfo i;
        i.view = v;
        infos.append(i);
    }
    // Without infos, placement() makes each view the detail of the one before it.
    setNodes(infos, false);
}

void QVTDataSource::setViewInfos(const QList<QVTViewInfo> &infos)
{
    setNodes(infos, true);
}

void QVTDataSource::setNodes(const QList<QVTViewInfo> &infos, bool withInfos)
{
    // Prepared rows point to the view nodes deleted below, so they go first.
    dropPreparedRows();
    clearObservers();
    m_viewNodes.clear();
    m_infos = infos;
    m_hasInfos = withInfos;
    for (int i = 0; i < infos.size(); ++i) {
        auto n = std::make_unique<QVTViewNode>();
        n->m_view = infos[i].view;
        n->m_index = i;
        m_viewNodes.push_back(std::move(n));
        const QVTTable t = infos[i].view.table();
        // A table used by several views is observed once, so a change does not call
        // scheduleRefresh() once per view.
        if (t && !m_observed.contains(t)) {
            m_observed.append(t);
            m_observerIds.append(QVTTable(t).addObserver([this] { scheduleRefresh(); }));
        }
    }
    viewsChanged();
    // Forces the reset even when the records are the same, because the shown rows still point to
    // the view nodes just deleted.
    m_forceReset = true;
    refresh();
}

QList<QVTViewNode *> QVTDataSource::viewNodes() const
{
    QList<QVTViewNode *> out;
    for (const auto &n : m_viewNodes)
        out.append(n.get());
    return out;
}

QVTViewNode *QVTDataSource::viewNode(int index) const
{
    return index >= 0 && index < viewNodeCount() ? m_viewNodes[size_t(index)].get() : nullptr;
}

void QVTDataSource::setActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
    // Prepared rows may be taken over only by this one refresh(). Switching off builds nothing, so
    // the same call then empties the rows.
    m_adopting = on;
    refresh();
    m_adopting = false;
}

void QVTDataSource::setCurrentRecord(const QVTRecord &record)
{
    if (!m_active)
        return;
    // A pending refresh has to run first; it could clear the current record if done after the
    // assignment.
    ensureFresh();
    if (m_current == record)
        return;
    m_current = record;
    emit currentRecordChanged(record);
}

QVTCustomRowNode *QVTDataSource::findRowNode(const QVTRecord &record)
{
    ensureFresh();
    if (!record)
        return nullptr;
    // The first lookups after a reset (the current record, mostly) scan;
    // the index pays off once the scans together have looked at every row
    // a few times (building it costs about that much).
    if (!m_indexValid && m_scanned < 4 * m_ordered.size()) {
        for (size_t i = 0; i < m_ordered.size(); ++i)
            if (m_ordered[i]->m_record == record) {
                m_scanned += i + 1;
                return m_ordered[i];
            }
        // A miss costs a full pass, so after four misses the next lookup builds the index.
        m_scanned += m_ordered.size();
        return nullptr;
    }
    auto slotOf = [](QVTRecordRef key, size_t mask) { return key.hash() & mask; };
    if (!m_indexValid) {
        // The size is a power of two, so that masking replaces the modulo, and at least twice the
        // row count, so that free slots remain and end each search. 100 rows give 256 slots.
        size_t cap = 16;
        while (cap < m_ordered.size() * 2)
            cap *= 2;
        m_index.assign(cap, {QVTRecordRef(), nullptr});
        for (QVTCustomRowNode *n : m_ordered) {
            const QVTRecordRef key = n->m_record.ref();
            size_t i = slotOf(key, cap - 1);
            // Steps to the next free slot on a collision. A record that occurs twice keeps its
            // first row, the same answer the scan above gives.
            while (m_index[i].first && m_index[i].first != key)
                i = (i + 1) & (cap - 1);
            if (!m_index[i].first)
                m_index[i] = {key, n};
        }
        m_indexValid = true;
    }
    const QVTRecordRef key = record.ref();
    const size_t mask = m_index.size() - 1;
    for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        if (m_index[i].first == key)
            return m_index[i].second;
        if (!m_index[i].first)
            return nullptr;
    }
}

void QVTDataSource::expandToLevel(int level)
{
    m_expandLevel = level;
    emit expandLevelChanged(level);
}

void QVTDataSource::sortByField(const QString &field, bool ascending)
{
    for (const auto &n : m_viewNodes) {
        QVTView v = n->m_view;
        const QVTTable t = v.table();
        if (!v || !t)
            continue;
        // An empty field removes the sorting from the views; a view whose table lacks the named
        // field keeps the sorting it has, and a leading "-" asks for descending order.
        if (field.isEmpty())
            v.sort(QString());
        else if (t.tableSchema().fieldSchemas().indexOf(field) >= 0)
            v.sort(ascending ? field : QLatin1Char('-') + field);
    }
    refresh();
}

void QVTDataSource::unSort()
{
    sortByField(QString(), true);
}

void QVTDataSource::scheduleRefresh()
{
    // Rows made in steps before the change are out of date.
    dropPreparedRows();
    m_dirty = true;
    // However many changes arrive before the event loop runs, one call is queued. If ensureFresh()
    // refreshes earlier, the queued call finds m_dirty cleared and does nothing.
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_queued = false;
            if (m_dirty)
                refresh();
        },
        Qt::QueuedConnection);
}

void QVTDataSource::ensureFresh()
{
    if (m_dirty)
        refresh();
}

// ------------------------------------------------------------------ building

QVTViewInfo QVTDataSource::placement(int index) const
{
    QVTViewInfo info = m_hasInfos ? viewInfo(index) : QVTViewInfo();
    if (!m_hasInfos) {
        info.view = m_viewNodes[size_t(index)]->m_view;
        // View 0 gets master -1, which means none, view 1 gets master 0, view 2 gets master 1.
        info.masterIndex = index - 1;
    }
    return info;
}

namespace {

// Name of the first foreign key field in the detail table that points to the master table, table
// names compared without regard to case; empty when there is none.
QString linkFieldTo(const QVTTable &detail, const QVTTable &master)
{
    const QVTFieldSchemas fs = detail.tableSchema().fieldSchemas();
    const int n = fs.count();
    for (int i = 0; i < n; ++i) {
        const QVTFieldSchema f = fs.items(i);
        if (f.fieldKind() == qfkForeignKey
            && f.foreignKeySchema().masterTableName().compare(master.name(), Qt::CaseInsensitive) == 0)
            return f.fieldName();
    }
    return QString();
}

bool hasField(const QVTTable &t, const QString &name)
{
    return !name.isEmpty() && t && t.tableSchema().fieldSchemas().indexOf(name) >= 0;
}

// Text key of a field, or of the record id when the field is empty.
QString keyOf(const QVTRecord &r, int fieldIndex)
{
    return fieldIndex < 0 ? QString::number(r.id64()) : r.asString(fieldIndex);
}

} // namespace

// Returns true when the rows are complete and false when the deadline came first; calling it again
// with the same Build goes on from there. Each view passes through View, Masters if linked, Rows,
// Ids if it has a tree, and Links; Order then runs once over all views. The phases are plain ifs
// in a row, so a resumed call skips those already behind it.
bool QVTDataSource::build(Build &b, const QDeadlineTimer &deadline) const
{
    if (b.phase == Build::Phase::Done)
        return true;
    if (b.phase == Build::Phase::Start) {
        b.infos.clear();
        b.total = 0;
        for (size_t k = 0; k < m_viewNodes.size(); ++k) {
            b.infos.push_back(placement(int(k)));
            const QVTView &view = m_viewNodes[k]->m_view;
            if (view && view.table() && b.infos.back().visible)
                b.total += size_t(view.recordCount());
        }
        // Reserved for all views at once: the nodes are referred to by address from here on, and
        // growing the vector would move them.
        b.store.reserve(b.total);
        b.byView.assign(m_viewNodes.size(), {});
        b.view = 0;
        b.phase = Build::Phase::View;
    }
    // Units of work between two looks at the clock.
    constexpr int kUnits = 256;
    int units = 0;
    // The clock is read at every 256th unit only. As units starts at 0 in each call, even a call
    // with an expired deadline gets some work done, so repeated calls reach the end.
    auto expired = [&] { return ++units % kUnits == 0 && deadline.hasExpired(); };
    while (b.phase != Build::Phase::Order) {
        const size_t k = b.view;
        if (k >= m_viewNodes.size()) {
            b.phase = Build::Phase::Order;
            b.at = 0;
            b.ordered.reserve(b.store.size());
            break;
        }
        QVTViewNode *vn = m_viewNodes[k].get();
        QVTView view = vn->m_view;
        const QVTTable table = view.table();
        const QVTViewInfo &info = b.infos[k];
        if (b.phase == Build::Phase::View) {
            vn->m_master = -1;
            b.at = 0;
            b.masters.clear();
            b.ids.clear();
            // The view's list in byView stays empty, so details linked to it find no master and
            // are not shown.
            if (!view || !table || !info.visible) {
                ++b.view;
                continue;
            }
            // Tree of the view's own rows.
            b.parentIdx = b.idIdx = -1;
            if (hasField(table, info.parentIdField)) {
                b.parentIdx = table.tableSchema().fieldSchemas().indexOf(info.parentIdField);
                b.idIdx = hasField(table, info.idField) ? table.tableSchema().fieldSchemas().indexOf(info.idField) : -1;
            }
            // Link to the master view's rows.
            const int m = info.masterIndex;
            b.detailIdx = b.masterIdx = -1;
            b.linked = false;
            // The master must come before its detail, because its nodes have to be in byView
            // already when the Masters phase reads them.
            if (m >= 0 && m < int(k) && m_viewNodes[size_t(m)]->m_view) {
                const QVTTable masterTable = m_viewNodes[size_t(m)]->m_view.table();
                QString detailField = info.detailField;
                QString masterField = info.masterField;
                if (!hasField(table, detailField)) {
                    // Falls back to a foreign key of the detail table. The given master field
                    // belonged to the field that was not found, so it is dropped and the master
                    // rows are keyed by record id.
                    detailField = linkFieldTo(table, masterTable);
                    masterField.clear();
                }
                if (!detailField.isEmpty()) {
                    b.linked = true;
                    b.detailIdx = table.tableSchema().fieldSchemas().indexOf(detailField);
                    b.masterIdx = hasField(masterTable, masterField) ? masterTable.tableSchema().fieldSchemas().indexOf(masterField) : -1;
                    vn->m_master = m;
                }
            }
            b.count = view.recordCount();
            b.byView[k].reserve(size_t(b.count));
            b.phase = b.linked ? Build::Phase::Masters : Build::Phase::Rows;
        }
        if (b.phase == Build::Phase::Masters) {
            const std::vector<QVTCustomRowNode *> &masterNodes = b.byView[size_t(b.infos[k].masterIndex)];
            for (; b.at < int(masterNodes.size()); ++b.at) {
                if (expired())
                    return false;
                QVTCustomRowNode *mn = masterNodes[size_t(b.at)];
                const QString key = keyOf(mn->m_record, b.masterIdx);
                // When several master rows share a key, the details all go under the first.
                if (!b.masters.contains(key))
                    b.masters.insert(key, mn);
            }
            b.at = 0;
            b.phase = Build::Phase::Rows;
        }
        std::vector<QVTCustomRowNode *> &nodes = b.byView[k];
        if (b.phase == Build::Phase::Rows) {
            // The second condition keeps store within its reserved size if a view has grown since
            // the count was taken; one row more could move the nodes and leave the pointers
            // dangling.
            for (; b.at < b.count && b.store.size() < b.total; ++b.at) {
                if (expired())
                    return false;
                QVTRecord record = view.records(b.at);
                if (!record)
                    continue; // the view changed between two steps: the activation builds anew
                b.store.emplace_back();
                QVTCustomRowNode *n = &b.store.back();
                n->m_record = std::move(record);
                n->m_viewNode = vn;
                n->m_viewIndex = int(k);
                nodes.push_back(n);
            }
            b.at = 0;
            b.phase = b.parentIdx >= 0 ? Build::Phase::Ids : Build::Phase::Links;
            if (b.parentIdx >= 0)
                b.ids.reserve(int(nodes.size()));
        }
        if (b.phase == Build::Phase::Ids) {
            for (; b.at < int(nodes.size()); ++b.at) {
                if (expired())
                    return false;
                QVTCustomRowNode *n = nodes[size_t(b.at)];
                const quint64 id = b.idIdx >= 0 ? n->m_record.asUInt64(b.idIdx) : n->m_record.id64();
                if (!b.ids.contains(id))
                    b.ids.insert(id, n);
            }
            b.at = 0;
            b.phase = Build::Phase::Links;
        }
        for (; b.at < int(nodes.size()); ++b.at) {
            if (expired())
                return false;
            QVTCustomRowNode *n = nodes[size_t(b.at)];
            QVTCustomRowNode *parent = nullptr;
            // A null or zero parent id, an id not found in this view and a row naming itself all
            // mean no tree parent.
            if (b.parentIdx >= 0 && !n->m_record.dataIsNull(b.parentIdx)) {
                const quint64 p = n->m_record.asUInt64(b.parentIdx);
                parent = p ? b.ids.value(p, nullptr) : nullptr;
                if (parent == n)
                    parent = nullptr;
            }
            // The tree parent goes first; only rows without one are placed under a master. So in a
            // linked tree the top rows hang under the master and the others follow their own
            // parents.
            if (!parent && b.linked) {
                parent = b.masters.value(n->m_record.asString(b.detailIdx), nullptr);
                if (!parent)
                    continue; // its master is not shown
            }
            if (parent) {
                n->m_parent = parent;
                parent->m_children.push_back(n);
            } else if (info.topLevel || info.masterIndex < 0) {
                // Only unlinked rows get here. If the view names a master but no link was found,
                // its rows appear at the top only with topLevel set.
                b.roots.push_back(n);
            }
        }
        ++b.view;
        b.phase = Build::Phase::View;
    }
    // Place every reachable row once, depth first; rows caught in a parent
    // cycle are never reached.
    for (;;) {
        if (expired())
            return false;
        QVTCustomRowNode *n;
        // The stack is kept in the Build instead of recursing, so that the walk can stop at the
        // deadline. When it runs empty, the subtree of one root is complete and the next root
        // begins.
        if (b.stack.empty()) {
            if (size_t(b.at) >= b.roots.size())
                break;
            n = b.roots[size_t(b.at)];
            n->m_row = b.at++;
            n->m_level = 0;
        } else {
            n = b.stack.back().first;
            n->m_level = b.stack.back().second;
            b.stack.pop_back();
        }
        b.ordered.push_back(n);
        for (size_t i = 0; i < n->m_children.size(); ++i)
            n->m_children[i]->m_row = int(i);
        // Pushed in reverse so that the first child is popped first: for children A and B, A with
        // its whole subtree comes out before B.
        for (auto it = n->m_children.rbegin(); it != n->m_children.rend(); ++it)
            b.stack.emplace_back(*it, n->m_level + 1);
    }
    // Frees the lookup tables but leaves store, roots and ordered, which are the result.
    b.finish();
    return true;
}

bool QVTDataSource::sameFlatRows() const
{
    // Equal sizes of roots and ordered mean that no shown row hangs under another, so ordered can
    // be compared with the views one by one.
    if (!m_active || m_forceReset || m_ordered.empty() || m_roots.size() != m_ordered.size())
        return false;
    size_t next = 0;
    for (size_t k = 0; k < m_viewNodes.size(); ++k) {
        const QVTViewInfo info = placement(int(k));
        const QVTView &view = m_viewNodes[k]->m_view;
        const QVTTable table = view.table();
        if (!view || !table || !info.visible)
            continue;
        if (info.masterIndex >= 0 || hasField(table, info.parentIdField))
            return false; // rows hang under others: only a build can tell
        const int count = view.recordCount();
        // Checked before the loop, as next would otherwise run past the end of m_ordered when rows
        // were added.
        if (next + size_t(count) > m_ordered.size())
            return false;
        for (int i = 0; i < count; ++i, ++next) {
            const QVTCustomRowNode *n = m_ordered[next];
            if (n->m_viewIndex != int(k) || !n->m_children.empty() || n->m_record != view.records(i))
                return false;
        }
    }
    // Fewer records than shown rows leave next short of the end, which means rows have gone.
    return next == m_ordered.size();
}

std::vector<int> QVTDataSource::viewCounts() const
{
    std::vector<int> out;
    // A view without a table gives -1, so it differs from an empty one with 0.
    for (const auto &n : m_viewNodes)
        out.push_back(n->m_view && n->m_view.table() ? n->m_view.recordCount() : -1);
    return out;
}

bool QVTDataSource::prepareRows(const QDeadlineTimer &deadline)
{
    // Rows already shown need no preparing, so the caller can stop its steps.
    if (m_active)
        return true;
    if (!m_prepared) {
        m_prepared = takeSpare();
        m_prepared->phase = Build::Phase::Start;
        // Taken at the start of the build; refresh() compares them with the counts at activation
        // to see whether the prepared rows still fit.
        m_prepared->counts = viewCounts();
    }
    return build(*m_prepared, deadline);
}

bool QVTDataSource::rowsPrepared() const
{
    return m_prepared && m_prepared->phase == Build::Phase::Done;
}

void QVTDataSource::dropPreparedRows()
{
    if (!m_prepared)
        return;
    keepSpare(*m_prepared);
    m_prepared.reset();
}

std::unique_ptr<QVTDataSource::Build> QVTDataSource::takeSpare()
{
    auto b = std::make_unique<Build>();
    if (m_spare) {
        b->store.swap(m_spare->store);
        b->roots.swap(m_spare->roots);
        b->ordered.swap(m_spare->ordered);
        // Destroys the old rows but keeps the capacity of the vectors, so the next build can often
        // do without allocating.
        b->clear();
    }
    return b;
}

void QVTDataSource::keepSpare(Build &b)
{
    // The rows no longer shown (or not needed): their buffers serve the
    // next build, which lets go of the rows themselves (a reset does not
    // wait for that).
    if (!m_spare)
        m_spare = std::make_unique<Build>();
    m_spare->clear();
    m_spare->store.swap(b.store);
    m_spare->roots.swap(b.roots);
    m_spare->ordered.swap(b.ordered);
    b.clear();
}

void QVTDataSource::refresh()
{
    // Cleared first, because findRowNode() further down calls ensureFresh() and would otherwise
    // start another refresh.
    m_dirty = false;
    // Rows made in steps are shown by the activation that follows them,
    // when the views still hold what they held then.
    std::unique_ptr<Build> prepared = std::move(m_prepared);
    // Needs all of this: the refresh comes from setActive(true), the steps ran to the end and no
    // view has changed its record count. Half-finished rows are dropped and built anew in one go.
    const bool adopt = m_adopting && prepared && prepared->phase == Build::Phase::Done && prepared->counts == viewCounts();
    if (prepared && !adopt) {
        keepSpare(*prepared);
        prepared.reset();
    }
    beforeBuild();
    // Flat rows still in place: only their values changed.
    if (!adopt && sameFlatRows()) {
        emit rowsRefreshed();
        if (m_current && !findRowNode(m_current)) {
            m_current = QVTRecord();
            emit currentRecordChanged(m_current);
        }
        return;
    }
    std::unique_ptr<Build> built = adopt ? std::move(prepared) : takeSpare();
    Build &b = *built;
    // While inactive b stays empty, so the comparison below leads to a reset to no rows if any
    // were shown.
    if (!adopt && m_active)
        build(b, QDeadlineTimer(QDeadlineTimer::Forever));
    // Same rows in the same places: keep the nodes, repaint the values.
    bool same = !m_forceReset && b.ordered.size() == m_ordered.size() && b.roots.size() == m_roots.size();
    // The nodes of the two builds differ in address, so records and positions are compared. With
    // the order, level, sibling position and child count equal, the trees have the same shape.
    for (size_t i = 0; same && i < b.ordered.size(); ++i) {
        const QVTCustomRowNode *a = b.ordered[i], *o = m_ordered[i];
        same = a->m_record == o->m_record && a->m_level == o->m_level && a->m_row == o->m_row
               && a->m_viewIndex == o->m_viewIndex && a->m_children.size() == o->m_children.size();
    }
    if (same && !m_ordered.empty()) {
        emit rowsRefreshed();
    } else if (!same || m_forceReset) {
        m_forceReset = false;
        emit aboutToReset();
        // Swapping vectors leaves the nodes at their addresses, so the pointers in roots and
        // ordered stay valid. b now holds the old rows.
        m_store.swap(b.store);
        m_roots.swap(b.roots);
        m_ordered.swap(b.ordered);
        // The index refers to nodes of the old rows; the scan budget starts afresh with it.
        m_index.clear();
        m_index.shrink_to_fit();
        m_indexValid = false;
        m_scanned = 0;
        emit resetDone();
    }
    // The current record survives a reset as long as it still has a row; otherwise it is cleared
    // and the change announced.
    if (m_current && !findRowNode(m_current)) {
        m_current = QVTRecord();
        emit currentRecordChanged(m_current);
    }
    // Holds the former rows after a reset, or the new duplicates when the shown nodes were kept.
    // Either way the buffers go to the next build.
    keepSpare(b);
}

// ------------------------------------------------------------------ cells

QVariant QVTDataSource::cellData(QVTCustomRowNode *, int, int) const
{
    // At this level a source has rows but no cell contents: the methods from here on return empty
    // values, refuse edits and report edit style 0.
    return QVariant();
}

bool QVTDataSource::setCellData(QVTCustomRowNode *, int, const QVariant &)
{
    return false;
}

bool QVTDataSource::isCellEditable(QVTCustomRowNode *, int) const
{
    return false;
}

int QVTDataSource::cellEditStyle(QVTCustomRowNode *, int) const
{
    return 0;
}

QVariant QVTDataSource::headerData(int, int) const
{
    return QVariant();
}

QVTField QVTDataSource::cellField(QVTCustomRowNode *, int) const
{
    return QVTField();
}
