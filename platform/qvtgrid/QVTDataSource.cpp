#include "QVTDataSource.h"

#include "QVTFieldSchemas.h"
#include "QVTTable.h"
#include "QVTTableSchema.h"
#include "QVTTypes.h"

#include <QMetaObject>

struct QVTDataSource::Build {
    std::vector<QVTCustomRowNode> store;
    std::vector<QVTCustomRowNode *> roots;
    std::vector<QVTCustomRowNode *> ordered;
};

QVTDataSource::QVTDataSource(QObject *parent) : QObject(parent) {}

QVTDataSource::~QVTDataSource()
{
    clearObservers();
}

void QVTDataSource::clearObservers()
{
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
    setNodes(infos, false);
}

void QVTDataSource::setViewInfos(const QList<QVTViewInfo> &infos)
{
    setNodes(infos, true);
}

void QVTDataSource::setNodes(const QList<QVTViewInfo> &infos, bool withInfos)
{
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
        if (t && !m_observed.contains(t)) {
            m_observed.append(t);
            m_observerIds.append(QVTTable(t).addObserver([this] { scheduleRefresh(); }));
        }
    }
    viewsChanged();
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
    refresh();
}

void QVTDataSource::setCurrentRecord(const QVTRecord &record)
{
    if (!m_active)
        return;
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
        m_scanned += m_ordered.size();
        return nullptr;
    }
    auto slotOf = [](const void *key, size_t mask) {
        return size_t((quintptr(key) >> 4) * Q_UINT64_C(0x9E3779B97F4A7C15) >> 16) & mask;
    };
    if (!m_indexValid) {
        size_t cap = 16;
        while (cap < m_ordered.size() * 2)
            cap *= 2;
        m_index.assign(cap, {nullptr, nullptr});
        for (QVTCustomRowNode *n : m_ordered) {
            const void *key = n->m_record.data().get();
            size_t i = slotOf(key, cap - 1);
            while (m_index[i].first && m_index[i].first != key)
                i = (i + 1) & (cap - 1);
            if (!m_index[i].first)
                m_index[i] = {key, n};
        }
        m_indexValid = true;
    }
    const void *key = record.data().get();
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
    m_dirty = true;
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
        info.masterIndex = index - 1;
    }
    return info;
}

namespace {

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

void QVTDataSource::build(Build &b) const
{
    if (!m_active)
        return;
    std::vector<QVTViewInfo> infos;
    size_t total = 0;
    for (size_t k = 0; k < m_viewNodes.size(); ++k) {
        infos.push_back(placement(int(k)));
        const QVTView &view = m_viewNodes[k]->m_view;
        if (view && view.table() && infos.back().visible)
            total += size_t(view.recordCount());
    }
    b.store.reserve(total);
    std::vector<std::vector<QVTCustomRowNode *>> byView(m_viewNodes.size());
    for (size_t k = 0; k < m_viewNodes.size(); ++k) {
        const QVTViewInfo &info = infos[k];
        QVTViewNode *vn = m_viewNodes[k].get();
        vn->m_master = -1;
        QVTView view = vn->m_view;
        const QVTTable table = view.table();
        if (!view || !table || !info.visible)
            continue;

        // Tree of the view's own rows.
        int parentIdx = -1, idIdx = -1;
        if (hasField(table, info.parentIdField)) {
            parentIdx = table.tableSchema().fieldSchemas().indexOf(info.parentIdField);
            idIdx = hasField(table, info.idField) ? table.tableSchema().fieldSchemas().indexOf(info.idField) : -1;
        }
        // Link to the master view's rows.
        const int m = info.masterIndex;
        int detailIdx = -1, masterIdx = -1;
        bool linked = false;
        QVTTable masterTable;
        if (m >= 0 && m < int(k) && m_viewNodes[size_t(m)]->m_view) {
            masterTable = m_viewNodes[size_t(m)]->m_view.table();
            QString detailField = info.detailField;
            QString masterField = info.masterField;
            if (!hasField(table, detailField)) {
                detailField = linkFieldTo(table, masterTable);
                masterField.clear();
            }
            if (!detailField.isEmpty()) {
                linked = true;
                detailIdx = table.tableSchema().fieldSchemas().indexOf(detailField);
                masterIdx = hasField(masterTable, masterField) ? masterTable.tableSchema().fieldSchemas().indexOf(masterField) : -1;
                vn->m_master = m;
            }
        }
        QHash<QString, QVTCustomRowNode *> masters;
        if (linked)
            for (QVTCustomRowNode *mn : byView[size_t(m)]) {
                const QString key = keyOf(mn->m_record, masterIdx);
                if (!masters.contains(key))
                    masters.insert(key, mn);
            }

        const int count = view.recordCount();
        std::vector<QVTCustomRowNode *> &nodes = byView[k];
        nodes.reserve(size_t(count));
        for (int i = 0; i < count && b.store.size() < total; ++i) {
            b.store.emplace_back();
            QVTCustomRowNode *n = &b.store.back();
            n->m_record = view.records(i);
            n->m_viewNode = vn;
            n->m_viewIndex = int(k);
            nodes.push_back(n);
        }
        QHash<quint64, QVTCustomRowNode *> ids;
        if (parentIdx >= 0) {
            ids.reserve(count);
            for (QVTCustomRowNode *n : nodes) {
                const quint64 id = idIdx >= 0 ? n->m_record.asUInt64(idIdx) : n->m_record.id64();
                if (!ids.contains(id))
                    ids.insert(id, n);
            }
        }
        for (QVTCustomRowNode *n : nodes) {
            QVTCustomRowNode *parent = nullptr;
            if (parentIdx >= 0 && !n->m_record.dataIsNull(parentIdx)) {
                const quint64 p = n->m_record.asUInt64(parentIdx);
                parent = p ? ids.value(p, nullptr) : nullptr;
                if (parent == n)
                    parent = nullptr;
            }
            if (!parent && linked) {
                parent = masters.value(n->m_record.asString(detailIdx), nullptr);
                if (!parent)
                    continue; // its master is not shown
            }
            if (parent) {
                n->m_parent = parent;
                parent->m_children.push_back(n);
            } else if (info.topLevel || m < 0) {
                b.roots.push_back(n);
            }
        }
    }
    // Place every reachable row once, depth first; rows caught in a parent
    // cycle are never reached.
    std::vector<std::pair<QVTCustomRowNode *, int>> stack;
    b.ordered.reserve(b.store.size());
    for (size_t r = 0; r < b.roots.size(); ++r) {
        QVTCustomRowNode *root = b.roots[r];
        root->m_row = int(r);
        root->m_level = 0;
        b.ordered.push_back(root);
        if (root->m_children.empty())
            continue;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto [n, level] = stack.back();
            stack.pop_back();
            if (n != root) {
                n->m_level = level;
                b.ordered.push_back(n);
            }
            for (size_t i = 0; i < n->m_children.size(); ++i)
                n->m_children[i]->m_row = int(i);
            for (auto it = n->m_children.rbegin(); it != n->m_children.rend(); ++it)
                stack.emplace_back(*it, level + 1);
        }
    }
}

bool QVTDataSource::sameFlatRows() const
{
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
        if (next + size_t(count) > m_ordered.size())
            return false;
        for (int i = 0; i < count; ++i, ++next) {
            const QVTCustomRowNode *n = m_ordered[next];
            if (n->m_viewIndex != int(k) || !n->m_children.empty() || n->m_record != view.records(i))
                return false;
        }
    }
    return next == m_ordered.size();
}

void QVTDataSource::refresh()
{
    m_dirty = false;
    beforeBuild();
    // Flat rows still in place: only their values changed.
    if (sameFlatRows()) {
        emit rowsRefreshed();
        if (m_current && !findRowNode(m_current)) {
            m_current = QVTRecord();
            emit currentRecordChanged(m_current);
        }
        return;
    }
    Build b;
    if (m_spare) {
        b.store.swap(m_spare->store);
        b.roots.swap(m_spare->roots);
        b.ordered.swap(m_spare->ordered);
    }
    build(b);
    // Same rows in the same places: keep the nodes, repaint the values.
    bool same = !m_forceReset && b.ordered.size() == m_ordered.size() && b.roots.size() == m_roots.size();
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
        m_store.swap(b.store);
        m_roots.swap(b.roots);
        m_ordered.swap(b.ordered);
        m_index.clear();
        m_index.shrink_to_fit();
        m_indexValid = false;
        m_scanned = 0;
        emit resetDone();
    }
    if (m_current && !findRowNode(m_current)) {
        m_current = QVTRecord();
        emit currentRecordChanged(m_current);
    }
    // b holds the rows no longer shown (or not needed): keep its buffers.
    b.store.clear();
    b.roots.clear();
    b.ordered.clear();
    if (!m_spare)
        m_spare = std::make_unique<Build>();
    m_spare->store.swap(b.store);
    m_spare->roots.swap(b.roots);
    m_spare->ordered.swap(b.ordered);
}

// ------------------------------------------------------------------ cells

QVariant QVTDataSource::cellData(QVTCustomRowNode *, int, int) const
{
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
