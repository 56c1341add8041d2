/*
 * Keeps a tree view in step with a QVTDataSourceModel, chiefly around model resets. Before a reset
 * the folded rows are noted by record; after it afterReset() binds the source, applies the layout,
 * unfolds to the source's level, folds the noted rows again and restores the current record. The
 * current row travels both ways: a change of the view's current index goes to the model, and a
 * request from the model moves the view. Selection queries map indexes to row nodes and answer
 * with records in the source's order.
 */
#include "QVTTableView.h"

#include "KorvanMultiHeaderView.h"
#include "QVTDataSourceModel.h"
#include "QVTDefaultItemDelegate.h"
#include "QVTEngine.h"
#include "QVTGridDataSource.h"

#include <QItemSelectionModel>
#include <QTimer>

QVTTableView::QVTTableView(QWidget *parent) : QVTCommonTableView(parent)
{
    setItemDelegate(new QVTDefaultItemDelegate(this));
}

QVTTableView::~QVTTableView()
{
    // The lambdas use members of this class, and Qt itself would cut the connections only in
    // ~QObject, after those members are gone.
    for (const auto &c : m_connections)
        disconnect(c);
    disconnect(m_expandConnection);
}

QVTDataSourceModel *QVTTableView::dataSourceModel() const
{
    return qobject_cast<QVTDataSourceModel *>(model());
}

QVTDataSource *QVTTableView::dataSource() const
{
    QVTDataSourceModel *m = dataSourceModel();
    return m ? m->dataSource() : nullptr;
}

QVTGridDataSource *QVTTableView::gridDataSource() const
{
    return qobject_cast<QVTGridDataSource *>(dataSource());
}

void QVTTableView::setModel(QAbstractItemModel *model)
{
    // The previous model may live on; without this its resets and changes would still drive this
    // view.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    QVTCommonTableView::setModel(model);
    if (auto *m = qobject_cast<QVTDataSourceModel *>(model)) {
        // The folds must be read before the reset, while the view still holds its expansion state;
        // afterReset is the model's own signal for the other end.
        m_connections << connect(m, &QAbstractItemModel::modelAboutToBeReset, this, &QVTTableView::onAboutToReset)
                      << connect(m, &QVTDataSourceModel::afterReset, this, &QVTTableView::afterReset)
                      << connect(m, &QVTDataSourceModel::currentIndexRequested, this, &QVTTableView::onCurrentIndexRequested)
                      << connect(m, &QAbstractItemModel::dataChanged, this, [this] {
                             // Totals scan every row: one refit for a burst of
                             // changes, not one per change.
                             if (!m_footerFitPending) {
                                 // Stays set until the queued call runs, so 50 changes in one pass
                                 // of the event loop lead to a single fit.
                                 m_footerFitPending = true;
                                 QTimer::singleShot(0, this, [this] {
                                     m_footerFitPending = false;
                                     fitColumnsToFooter();
                                 });
                             }
                             footer()->update();
                         });
    }
    // Connected after the base call because Qt's setModel installs a new selection model; a
    // connection made earlier would hang on the old one.
    if (selectionModel())
        m_connections << connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &cur) {
            if (auto *m = dataSourceModel())
                m->setCurrentIndex(cur);
        });
    // Setting a model emits no reset, so the first layout and expansion are applied here.
    afterReset();
}

void QVTTableView::onAboutToReset()
{
    // Remember which tree rows the user folded.
    QVTDataSource *ds = dataSource();
    if (!ds || !model())
        return;
    // Folds are kept by record, since indexes do not survive a reset. Rows without children are
    // passed over and leave an earlier entry as it is; an unfolded row loses its entry.
    for (QVTCustomRowNode *n : ds->rowNodes()) {
        if (n->childCount() == 0)
            continue;
        const QModelIndex i = dataSourceModel()->indexOf(n);
        if (i.isValid() && !isExpanded(i))
            m_collapsed.insert(n->record());
        else
            m_collapsed.remove(n->record());
    }
}

void QVTTableView::applyLayout()
{
    QVTGridDataSource *g = gridDataSource();
    const QVTGridSetting *s = g ? g->gridSetting() : nullptr;
    if (auto *mh = qobject_cast<KorvanMultiHeaderView *>(header())) {
        mh->setGridSetting(s, g);
        if (s)
            mh->setGridColor(s->gridColor());
    }
    // Without a layout only the wrap columns are cleared; widths and hidden columns stay as they
    // were.
    if (!s || !model()) {
        setWrapColumns({});
        return;
    }
    QVector<int> wrap;
    // The layout and the model may differ in column count, so the loop stops at the smaller one: 8
    // layout columns over 5 model columns set up 5.
    for (int c = 0; c < s->colCount() && c < model()->columnCount(); ++c) {
        const KRVColSetting *cs = s->colSettings(c);
        setColumnWidth(c, cs->displayWidth());
        // Two sources of hiding are joined: the layout's own flag and the identities noted by
        // setColumnHiddenByIdentity(). The second keeps a caller's choice across resets.
        setColumnHidden(c, !cs->visible() || m_hiddenIdentities.contains(cs->identity().toLower()));
        if (cs->growsRowHeight())
            wrap << c;
    }
    setWrapColumns(wrap);
    if (s->gridColor().isValid())
        setGridLineColor(s->gridColor());
    setGridLineWidth(s->gridLineWidth());
    setAllowCopy(s->allowCopyPaste());
    // Qt sorts at once when sorting is switched on, so the call is made only on a real change and
    // not after each reset.
    setFixedColumnCount(s->fixedCols());
    // Header clicks sort through the views when the layout allows it.
    if (s->allowSort() != isSortingEnabled())
        setSortingEnabled(s->allowSort());
    header()->updateGeometry();
}

void QVTTableView::applyExpansion()
{
    QVTDataSource *ds = dataSource();
    if (!ds || !model())
        return;
    // Negative unfolds the whole tree, 0 folds it, and n unfolds n levels. expandToDepth() counts
    // top rows as depth 0, hence the minus one: level 2 calls expandToDepth(1), which opens top
    // rows and their children and shows three levels.
    const int level = ds->expandLevel();
    // Rows without children take no room for fold buttons in the first
    // column (a narrow row-number column would lose its texts).
    const bool flat = ds->rootCount() == int(ds->rowNodes().size());
    const QVTGridDataSource *g = gridDataSource();
    const QVTGridSetting *s = g ? g->gridSetting() : nullptr;
    const bool decorated = !flat && (!s || s->showAsTree());
    if (rootIsDecorated() != decorated)
        setRootIsDecorated(decorated);
    // Rows without children: nothing to unfold, the rows are laid out now
    // (as unfolding would) and the hidden frozen part lays out once shown.
    if (flat) {
        executeDelayedItemsLayout();
        return;
    }
    // The frozen columns fold like the main tree (a hidden frozen part once
    // it shows).
    const bool frozenLater = deferFrozenFolding();
    for (QTreeView *t : {static_cast<QTreeView *>(this), frozenView()}) {
        if (!t || (t == frozenView() && frozenLater))
            continue;
        if (level < 0)
            t->expandAll();
        else if (level == 0)
            t->collapseAll();
        else {
            t->collapseAll();
            t->expandToDepth(level - 1);
        }
        // Applied after the level, so that the user's folds win over it. A record that is no
        // longer shown gives an invalid index and is skipped.
        for (const QVTRecord &r : m_collapsed) {
            const QModelIndex i = treeIndex(r);
            if (i.isValid())
                t->collapse(i);
        }
    }
}

void QVTTableView::bindDataSource()
{
    QVTDataSource *ds = dataSource();
    // This runs after each reset; leaving early for the same source keeps the one connection in
    // place.
    if (ds == m_boundSource)
        return;
    disconnect(m_expandConnection);
    m_boundSource = ds;
    if (ds)
        m_expandConnection = connect(ds, &QVTDataSource::expandLevelChanged, this, [this] {
            // A new level replaces the user's folds. They must be cleared first, or
            // applyExpansion() would fold those rows again.
            m_collapsed.clear();
            applyExpansion();
        });
}

void QVTTableView::afterReset()
{
    bindDataSource();
    applyLayout();
    applyExpansion();
    QVTDataSourceModel *m = dataSourceModel();
    if (m && m->dataSource() && selectionModel()) {
        // currentIndex().column() is -1 when there is no current cell; qMax turns that into column
        // 0, otherwise the user's column is kept.
        const QModelIndex cur = treeIndex(m->dataSource()->currentRecord(), qMax(0, currentIndex().column()));
        if (cur.isValid())
            onCurrentIndexRequested(cur);
    }
    fitColumnsToFooter();
    if (footer())
        footer()->update();
}

void QVTTableView::onCurrentIndexRequested(const QModelIndex &index)
{
    if (!selectionModel())
        return;
    if (!index.isValid()) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    QModelIndex col = index;
    // A hidden column cannot show the current cell, so the first column of the same row stands in
    // for it.
    if (isColumnHidden(col.column()) || col.column() < 0)
        col = index.sibling(index.row(), 0);
    // Selects the whole row. The resulting currentChanged signal passes the index back to the
    // model through the connection made in setModel().
    selectionModel()->setCurrentIndex(col, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(col);
}

QVector<QVTRecord> QVTTableView::selectedRecords() const
{
    QVector<QVTRecord> out;
    QVTDataSource *ds = dataSource();
    if (!ds || !selectionModel())
        return out;
    // Selected indexes come per cell and in no useful order. The set reduces a row with four
    // selected cells to one node, and the walk over rowNodes() restores grid order: picking row 3
    // and then row 1 returns 1, 3.
    QSet<QVTCustomRowNode *> picked;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        if (QVTCustomRowNode *n = rowNode(i))
            picked.insert(n);
    if (picked.isEmpty())
        return out;
    for (QVTCustomRowNode *n : ds->rowNodes())
        if (picked.contains(n))
            out.append(n->record());
    return out;
}

QVTRecordList QVTTableView::selectedRecordList() const
{
    QVTRecordList list = qvtEngine().createRecordList();
    for (const QVTRecord &r : selectedRecords())
        list.add(r);
    return list;
}

QModelIndex QVTTableView::treeIndex(const QVTRecord &record, int column) const
{
    QVTDataSourceModel *m = dataSourceModel();
    return m ? m->indexOf(record, column) : QModelIndex();
}

QVTCustomRowNode *QVTTableView::rowNode(const QModelIndex &index) const
{
    QVTDataSourceModel *m = dataSourceModel();
    return m ? m->rowNode(index) : nullptr;
}

void QVTTableView::setColumnHiddenByIdentity(const QString &identity, bool hide)
{
    // Noted in lower case even when no column matches now, so that applyLayout() can hide the
    // column once a layout brings it.
    if (hide)
        m_hiddenIdentities.insert(identity.toLower());
    else
        m_hiddenIdentities.remove(identity.toLower());
    QVTGridDataSource *g = gridDataSource();
    const QVTGridSetting *s = g ? g->gridSetting() : nullptr;
    const int c = s ? s->columnOfIdentity(identity) : -1;
    if (c >= 0)
        setColumnHidden(c, hide);
    updateFrozen();
}

QString QVTTableView::footerText(int row, int column) const
{
    QVTGridDataSource *g = gridDataSource();
    return g ? g->totalText(row, column) : QString();
}
