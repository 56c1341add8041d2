/*
 * Presents a data source's row nodes to Qt views as an item model. Each index carries its node as
 * internal pointer, so indexes last only until the next rebuild, which the source announces with
 * aboutToReset and resetDone and which is passed on as a model reset. The current row travels both
 * ways, from view to source through setCurrentIndex and back through onCurrentRecordChanged, with
 * flags that stop echoes. Cell contents, editing and sorting are delegated to the source.
 */
#include "QVTDataSourceModel.h"

QVTDataSourceModel::QVTDataSourceModel(QObject *parent) : QAbstractItemModel(parent) {}

QVTDataSourceModel::~QVTDataSourceModel() = default;

void QVTDataSourceModel::setDataSource(QVTDataSource *source)
{
    // The whole exchange sits inside one model reset, because indexes made for the old source's
    // nodes mean nothing for the new one. A destroyed source takes the same path with null, which
    // leaves the model empty.
    beginResetModel();
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_current = QPersistentModelIndex();
    if (source) {
        m_connections << connect(source, &QVTDataSource::aboutToReset, this, &QVTDataSourceModel::onAboutToReset)
                      << connect(source, &QVTDataSource::resetDone, this, &QVTDataSourceModel::onResetDone)
                      << connect(source, &QVTDataSource::rowsRefreshed, this, &QVTDataSourceModel::onRowsRefreshed)
                      << connect(source, &QVTDataSource::currentRecordChanged, this, &QVTDataSourceModel::onCurrentRecordChanged)
                      << connect(source, &QObject::destroyed, this, [this] { setDataSource(nullptr); });
    }
    endResetModel();
    emit afterReset();
}

void QVTDataSourceModel::setViewInfos(const QList<QVTViewInfo> &infos)
{
    if (m_source)
        m_source->setViewInfos(infos);
}

QVTCustomRowNode *QVTDataSourceModel::rowNode(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, holds a foreign internal pointer; casting it to
    // a node would be undefined.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<QVTCustomRowNode *>(index.internalPointer());
}

QModelIndex QVTDataSourceModel::indexOf(QVTCustomRowNode *node, int column) const
{
    if (!node || !m_source || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(node->row(), column, node);
}

QModelIndex QVTDataSourceModel::indexOf(const QVTRecord &record, int column) const
{
    // A record the grid does not show has no node and so yields an invalid index.
    return m_source ? indexOf(m_source->findRowNode(record), column) : QModelIndex();
}

void QVTDataSourceModel::setCurrentIndex(const QModelIndex &index)
{
    // Stops re-entry while the source is being told of the new record; the same flag makes
    // onCurrentRecordChanged ignore the source's answering signal.
    if (m_settingCurrent)
        return;
    const QModelIndex prev = m_current;
    m_current = index;
    QVTCustomRowNode *n = rowNode(index);
    m_settingCurrent = true;
    // An invalid index clears the source's current record.
    if (m_source)
        m_source->setCurrentRecord(n ? n->record() : QVTRecord());
    m_settingCurrent = false;
    if (prev != index)
        emit currentChanged(index, prev);
}

void QVTDataSourceModel::onCurrentRecordChanged(const QVTRecord &record)
{
    // During a reset the nodes are in flux; onResetDone sets the current index once the new rows
    // stand.
    if (m_settingCurrent || m_inReset)
        return;
    // Keeps the column the user was in, falling back to the first when there was no current cell.
    const QModelIndex idx = record ? indexOf(record, m_current.isValid() ? m_current.column() : 0) : QModelIndex();
    const QModelIndex prev = m_current;
    // Stored before the signals, so a listener that answers by calling setCurrentIndex with the
    // same index finds nothing changed and causes no second currentChanged.
    m_current = idx;
    emit currentIndexRequested(idx);
    if (prev != idx)
        emit currentChanged(idx, prev);
}

void QVTDataSourceModel::onAboutToReset()
{
    m_inReset = true;
    // The record is remembered rather than the index, since a model reset invalidates persistent
    // indexes too.
    m_resetCurrent = m_source ? m_source->currentRecord() : QVTRecord();
    beginResetModel();
}

void QVTDataSourceModel::onResetDone()
{
    // The reset has to end before indexOf is used, so that the index made below belongs to the new
    // rows. If the record is gone, an invalid index is requested.
    endResetModel();
    m_inReset = false;
    emit afterReset();
    // The current record stays current when it is still shown.
    if (m_resetCurrent) {
        const QModelIndex idx = indexOf(m_resetCurrent);
        m_current = idx;
        emit currentIndexRequested(idx);
    }
    m_resetCurrent = QVTRecord();
}

void QVTDataSourceModel::onRowsRefreshed()
{
    const int cols = columnCount();
    // Without rows or columns the bottom right corner would be an invalid index.
    if (!m_source || cols == 0 || m_source->rootCount() == 0)
        return;
    // One signal per parent would be exact; the views repaint what they show.
    m_refreshingValues = true;
    // A dataChanged range may not span parents, so top rows get one signal and each row with
    // children another. Three top rows, one of them with two children, make two signals.
    emit dataChanged(index(0, 0), index(m_source->rootCount() - 1, cols - 1));
    for (QVTCustomRowNode *n : m_source->rowNodes())
        if (n->childCount() > 0)
            emit dataChanged(createIndex(0, 0, n->child(0)), createIndex(n->childCount() - 1, cols - 1, n->child(n->childCount() - 1)));
    m_refreshingValues = false;
}

QModelIndex QVTDataSourceModel::index(int row, int column, const QModelIndex &parent) const
{
    // Asked for every row as views lay out: kept lean.
    const QVTDataSource *s = m_source.data();
    if (!s || row < 0 || column < 0 || column >= s->columnCount())
        return QModelIndex();
    if (!parent.isValid()) {
        QVTCustomRowNode *n = s->roots(row);
        return n ? createIndex(row, column, n) : QModelIndex();
    }
    if (parent.model() != this)
        return QModelIndex();
    QVTCustomRowNode *p = rowNode(parent);
    // Children hang under column 0 alone; parent() and rowCount() keep to the same rule, as Qt's
    // views expect.
    if (!p || parent.column() != 0)
        return QModelIndex();
    QVTCustomRowNode *c = p->child(row);
    return c ? createIndex(row, column, c) : QModelIndex();
}

QModelIndex QVTDataSourceModel::parent(const QModelIndex &child) const
{
    QVTCustomRowNode *n = rowNode(child);
    if (!n || !n->parent())
        return QModelIndex();
    // The parent's own row() is its position among its siblings, so this index equals the one
    // index() makes for that node.
    return createIndex(n->parent()->row(), 0, n->parent());
}

int QVTDataSourceModel::rowCount(const QModelIndex &parent) const
{
    if (!m_source)
        return 0;
    if (!parent.isValid())
        return m_source->rootCount();
    if (parent.column() != 0)
        return 0;
    QVTCustomRowNode *n = rowNode(parent);
    return n ? n->childCount() : 0;
}

int QVTDataSourceModel::columnCount(const QModelIndex &) const
{
    return m_source ? m_source->columnCount() : 0;
}

bool QVTDataSourceModel::hasChildren(const QModelIndex &parent) const
{
    // Without columns no child index can be made, so rows are not announced as children either.
    return rowCount(parent) > 0 && columnCount() > 0;
}

QVariant QVTDataSourceModel::data(const QModelIndex &index, int role) const
{
    QVTCustomRowNode *n = rowNode(index);
    if (!n)
        return QVariant();
    return m_source->cellData(n, index.column(), role);
}

bool QVTDataSourceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    QVTCustomRowNode *n = rowNode(index);
    // Check boxes and editors share one path: the role is not passed on, and the source decides
    // from the column alone. The whole row is signalled afterwards, as other cells may depend on
    // the edited one.
    if (!n || (role != Qt::EditRole && role != Qt::CheckStateRole) || !m_source->isCellEditable(n, index.column()))
        return false;
    const bool changed = m_source->setCellData(n, index.column(), value);
    // Vetoed or not, the row shows what the table holds now.
    emit dataChanged(this->index(index.row(), 0, index.parent()), this->index(index.row(), columnCount() - 1, index.parent()));
    return changed;
}

Qt::ItemFlags QVTDataSourceModel::flags(const QModelIndex &index) const
{
    const QVTDataSource *s = m_source.data();
    if (!s || !index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    auto *n = static_cast<QVTCustomRowNode *>(index.internalPointer());
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Lets views skip asking a leaf for children.
    if (n->isLeaf())
        f |= Qt::ItemNeverHasChildren;
    if (s->isCellEditable(n, index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant QVTDataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    return m_source->headerData(section, role);
}

void QVTDataSourceModel::sort(int column, Qt::SortOrder order)
{
    if (!m_source)
        return;
    // An empty field marks a column that cannot sort; the request is then ignored and the present
    // order stays.
    const QString field = m_source->columnSortField(column);
    if (!field.isEmpty())
        m_source->sortByField(field, order == Qt::AscendingOrder);
}
