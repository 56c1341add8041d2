/*
 * Shows a tree-based grid whose leading columns can stay in view while the rest scrolls sideways.
 * The frozen part is a second tree view laid over the grid with the same model and selection
 * model. Header resizes, sideways scrolling and geometry or model changes end in updateFrozen,
 * which copies widths, heights and scroll position to it and shows it only when needed. Its
 * folding and layout wait while it is hidden. Rows have one height until wrap columns are set;
 * from then on data changes schedule a delayed layout.
 */
#include "KRVTableView.h"

#include "KorvanMultiHeaderView.h"
#include "KorvanDefaultItemDelegate.h"
#include "QVTDataSourceModel.h"
#include "XInfoFrame.h"
#include "XToolTipFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <functional>
#include <set>
#include <vector>

namespace {

// Event filter owned by the watched widget, so it never outlives it.
class CallFilter : public QObject
{
public:
    CallFilter(QObject *watched, std::function<bool(QEvent *)> fn) : CallFilter(watched, watched, std::move(fn)) {}
    // Owned by owner, which may live shorter than the watched object.
    CallFilter(QObject *owner, QObject *watched, std::function<bool(QEvent *)> fn)
        : QObject(owner), m_fn(std::move(fn))
    {
        watched->installEventFilter(this);
    }

protected:
    // The callback's result decides: true stops the event before the watched object sees it, false
    // lets it through.
    bool eventFilter(QObject *, QEvent *event) override { return m_fn(event); }

private:
    std::function<bool(QEvent *)> m_fn;
};

// The frozen part: row heights come from the grid's own delegate, so both
// parts measure rows alike; edits happen in the grid itself.
class FrozenDelegate : public QStyledItemDelegate
{
public:
    explicit FrozenDelegate(KRVTableView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (QAbstractItemDelegate *d = m_grid->itemDelegate(index))
            d->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The grid's delegate for this very index answers, so a delegate set per row or column
        // counts here too; the base size is only the fallback.
        QAbstractItemDelegate *d = m_grid->itemDelegate(index);
        return d ? d->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    KRVTableView *m_grid;
};

// New values of unchanged rows over a range of rows: the tree need only
// measure the range's first row (its height is every row's) and repaint,
// not look at each row of the range. Other changes go through the tree.
bool valuesOfSameRows(const QTreeView *view, const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // A range within one row is left to the ordinary path, as there is nothing to save.
    auto *m = qobject_cast<QVTDataSourceModel *>(view->model());
    return m && m->refreshingValues() && view->uniformRowHeights() && topLeft.row() != bottomRight.row();
}

// Hidden until the grid scrolls sideways: it lays its rows out when it is
// shown, not on every reset of a grid that never scrolls.
class FrozenView : public QTreeView
{
public:
    explicit FrozenView(KRVTableView *grid) : QTreeView(grid), m_grid(grid) { setItemDelegate(new FrozenDelegate(grid)); }
    int sizeHintForColumn(int column) const override
    {
        // The mark is set on the grid, not on this view, so whatever asks measuresColumnWidths()
        // during the call sees true for the frozen part as well.
        const ColumnWidthMeasure measure(m_grid);
        return QTreeView::sizeHintForColumn(column);
    }
    using QTreeView::scheduleDelayedItemsLayout;
    void doItemsLayout() override
    {
        // A request while hidden is only noted here; showEvent makes up for it.
        m_layoutPending = isHidden();
        if (!m_layoutPending)
            QTreeView::doItemsLayout();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The widget no longer counts as hidden when this event arrives, so the call really lays
        // out and clears the flag.
        if (m_layoutPending)
            doItemsLayout();
        QTreeView::showEvent(event);
    }
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) override
    {
        if (uniformRowHeights()) {
            if (valuesOfSameRows(this, topLeft, bottomRight)) {
                // For rows 10 to 400 and columns 2 to 5 the tree class sees row 10 only; the next
                // call skips the tree class and passes the whole range to the base view for
                // repainting.
                QTreeView::dataChanged(topLeft, topLeft.sibling(topLeft.row(), bottomRight.column()), roles);
                QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
                return;
            }
            QTreeView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        // Measured again as rows are shown, not every changed row at once.
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        scheduleDelayedItemsLayout();
    }

private:
    KRVTableView *m_grid;
    bool m_layoutPending = false;
};

} // namespace

KRVTableView::KRVTableView(QWidget *parent) : KorvanAbstractItemView(parent)
{
    setHorizontalHeader(new KorvanMultiHeaderView(Qt::Horizontal, this));
}

KRVTableView::~KRVTableView()
{
    // As a child it would otherwise be deleted only after this class's members are gone, while its
    // delegate still points to the grid. Deleting it here ends it while the grid is whole.
    delete m_frozen;
}

int KRVTableView::sizeHintForColumn(int column) const
{
    const ColumnWidthMeasure measure(this);
    return KorvanAbstractItemView::sizeHintForColumn(column);
}

KorvanHeaderView *KRVTableView::horizontalHeader() const
{
    return qobject_cast<KorvanHeaderView *>(header());
}

void KRVTableView::setHorizontalHeader(KorvanHeaderView *h)
{
    if (!h)
        return;
    h->setParent(this);
    // The tree deletes the header it replaces if that is its child, so pointers to the old header
    // end here.
    setHeader(h);
    h->setStretchLastSection(false);
    // updateFrozen takes the first logical columns as the fixed ones; they are the leading ones on
    // screen only while sections stay unmoved.
    h->setSectionsMovable(false);
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int oldSize, int newSize) {
        if (m_frozen && logical < m_fixedCols)
            m_frozen->setColumnWidth(logical, newSize);
        // Only a wrapped column's width can change row heights, so other resizes cost no new
        // layout.
        if (isWrapColumn(logical))
            invalidateRowHeights();
        // The frame is meant for a drag by the user; widths set by the program while no button is
        // down show nothing.
        if (QApplication::mouseButtons() & Qt::LeftButton)
            showSectionResizingInfoFrame(logical, oldSize, newSize);
        updateFrozen();
    });
}

void KRVTableView::showSectionResizingInfoFrame(int, int, int newSize)
{
    if (!m_info) {
        m_info = new XInfoFrame(this);
        // The drag that resizes a section may end anywhere, also over
        // another window: any release ends the frame.
        new CallFilter(m_info, qApp, [this](QEvent *e) {
            // Although it watches the whole application, the filter belongs to m_info and goes
            // with it. It returns false so that the release still reaches its target.
            if (e->type() == QEvent::MouseButtonRelease && m_info)
                m_info->hide();
            return false;
        });
    }
    m_info->setText(tr("宽度: %1").arg(newSize));
    m_info->adjustSize();
    const QPoint p = mapFromGlobal(QCursor::pos());
    // The frame follows the mouse sideways only, 8 pixels to its right and just below the header.
    // A cursor at x = -20 gives -12, which becomes 0.
    m_info->move(qMax(0, p.x() + 8), header()->height() + 4);
    m_info->show();
    m_info->raise();
}

bool KRVTableView::eventFilter(QObject *watched, QEvent *event)
{
    return KorvanAbstractItemView::eventFilter(watched, event);
}

void KRVTableView::setModel(QAbstractItemModel *model)
{
    KorvanAbstractItemView::setModel(model);
    if (m_frozen) {
        // The model must come first: a view refuses a selection model that works on another model.
        m_frozen->setModel(model);
        m_frozen->setSelectionModel(selectionModel());
        updateFrozen();
    }
}

void KRVTableView::setSelectionModel(QItemSelectionModel *sm)
{
    KorvanAbstractItemView::setSelectionModel(sm);
    // The base setModel installs a new selection model before the frozen part has the new model.
    // The check skips that moment, and our setModel hands the selection over afterwards.
    if (m_frozen && m_frozen->model() == model())
        m_frozen->setSelectionModel(sm);
}

void KRVTableView::setFixedColumnCount(int n)
{
    m_fixedCols = qMax(0, n);
    if (m_fixedCols == 0) {
        // Zero or a negative count removes the second view altogether and puts the branches back
        // into column 0.
        delete m_frozen;
        m_frozen = nullptr;
        setTreePosition(0);
        return;
    }
    // Branches and indentation move to the first scrolling column. With two fixed columns, 0 and 1
    // are flat and column 2 carries the tree.
    setTreePosition(m_fixedCols);
    if (!m_frozen) {
        m_frozen = new FrozenView(this);
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setRootIsDecorated(false);
        m_frozen->setIndentation(0);
        m_frozen->setUniformRowHeights(m_wrapCols.isEmpty());
        // This stops folding by the user only; expand and collapse calls still work, which the
        // connections below rely on.
        m_frozen->setItemsExpandable(false);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setSelectionBehavior(selectionBehavior());
        m_frozen->setSelectionMode(selectionMode());
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setFrameShape(QFrame::NoFrame);
        auto *fh = new KorvanMultiHeaderView(Qt::Horizontal, m_frozen);
        m_frozen->setHeader(fh);
        fh->setSectionResizeMode(QHeaderView::Fixed);
        new CallFilter(m_frozen->viewport(), [this](QEvent *e) {
            if (e->type() != QEvent::Wheel)
                return false;
            // The grid scrolls instead, and the frozen part follows through the linked scroll
            // bars. Returning true keeps it from scrolling a second time by itself.
            QApplication::sendEvent(viewport(), e);
            return true;
        });
        m_frozen->setModel(model());
        if (model())
            m_frozen->setSelectionModel(selectionModel());
        // The two bars drive each other. This does not loop, because valueChanged is sent only
        // when the value really changes.
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
        // Folds reach a hidden frozen part all at once when it shows.
        connect(this, &QTreeView::expanded, m_frozen, [this](const QModelIndex &i) {
            if (!m_frozenFoldPending)
                m_frozen->expand(i);
        });
        connect(this, &QTreeView::collapsed, m_frozen, [this](const QModelIndex &i) {
            if (!m_frozenFoldPending)
                m_frozen->collapse(i);
        });
        connect(m_frozen, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { setCurrentIndex(i); });
        // The new view knows nothing of the grid's open rows yet, so its first showing has to copy
        // them.
        m_frozenFoldPending = true;
    }
    updateFrozen();
}

void KRVTableView::setWrapColumns(const QVector<int> &columns)
{
    if (columns == m_wrapCols)
        return;
    m_wrapCols = columns;
    setUniformRowHeights(m_wrapCols.isEmpty());
    if (m_frozen)
        m_frozen->setUniformRowHeights(m_wrapCols.isEmpty());
    scheduleDelayedItemsLayout();
    // The cast holds because setFixedColumnCount is the only place that fills m_frozen, and it
    // creates a FrozenView. That class also makes the protected scheduling method callable from
    // here.
    if (m_frozen)
        static_cast<FrozenView *>(m_frozen.data())->scheduleDelayedItemsLayout();
}

void KRVTableView::invalidateRowHeights()
{
    if (m_wrapCols.isEmpty())
        return;
    // Requests are gathered until the event loop runs again, so a drag that sends many resizes
    // does not lay out for each one.
    scheduleDelayedItemsLayout();
    if (m_frozen)
        static_cast<FrozenView *>(m_frozen.data())->scheduleDelayedItemsLayout();
}

void KRVTableView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    // The frozen part listens to the model itself, so only the grid's own rows are handled here.
    if (m_wrapCols.isEmpty()) {
        if (valuesOfSameRows(this, topLeft, bottomRight)) {
            KorvanAbstractItemView::dataChanged(topLeft, topLeft.sibling(topLeft.row(), bottomRight.column()), roles);
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        KorvanAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Measured again as rows are shown, not every changed row at once.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    scheduleDelayedItemsLayout();
}

void KRVTableView::updateFrozen()
{
    // Changing the frozen part can lead back into this method; m_syncing ends such nested calls.
    if (!m_frozen || m_syncing)
        return;
    m_syncing = true;
    auto *fh = qobject_cast<KorvanMultiHeaderView *>(m_frozen->header());
    if (auto *mh = qobject_cast<KorvanMultiHeaderView *>(header()); fh && mh)
        fh->setGridSetting(mh->gridSetting(), mh);
    const int cols = model() ? model()->columnCount() : 0;
    int w = 0;
    for (int c = 0; c < cols; ++c) {
        // Columns hidden in the grid stay hidden here and add no width. With three fixed columns
        // of 80, 50 and 60 and the second hidden, w becomes 140.
        const bool show = c < m_fixedCols && !isColumnHidden(c);
        m_frozen->setColumnHidden(c, !show);
        if (show) {
            m_frozen->setColumnWidth(c, columnWidth(c));
            w += columnWidth(c);
        }
    }
    // Only needed once the fixed columns would scroll out of view.
    const bool needed = horizontalScrollBar()->value() > 0 && w > 0;
    // Folds are copied before the view is shown, so that its first layout already has the right
    // rows open.
    if (needed && m_frozenFoldPending)
        foldFrozenLikeTheGrid();
    m_frozen->setVisible(needed);
    if (needed) {
        m_frozen->header()->setFixedHeight(header()->height());
        // The overlay covers header and viewport together, starting inside the frame: a header of
        // 24 and a viewport of 300 give a height of 324.
        m_frozen->setGeometry(frameWidth(), frameWidth(), w, viewport()->height() + header()->height());
        // The range goes first, since setValue clamps to the range in force and would otherwise
        // stop short after the grid has grown.
        m_frozen->verticalScrollBar()->setRange(verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
        m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
        m_frozen->raise();
    }
    m_syncing = false;
}

bool KRVTableView::deferFrozenFolding()
{
    // False means that nothing was put off: there is no frozen part, or it is showing and must
    // fold along now.
    if (!m_frozen || !m_frozen->isHidden())
        return false;
    m_frozenFoldPending = true;
    return true;
}

void KRVTableView::foldFrozenLikeTheGrid()
{
    // Cleared before the walk, so that later folds of the grid are passed on directly again.
    m_frozenFoldPending = false;
    QAbstractItemModel *m = model();
    // Indexes of one model mean nothing to a view on another.
    if (!m || m_frozen->model() != m)
        return;
    auto *frozen = static_cast<FrozenView *>(m_frozen.data());
    // Folds are only noted until the next layout, which lays the rows out once.
    frozen->scheduleDelayedItemsLayout();
    // The stack replaces recursion, so the depth of the tree does not load the call stack.
    std::vector<QModelIndex> parents{QModelIndex()};
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        const int rows = m->rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (!m->hasChildren(i))
                continue;
            const bool open = isExpanded(i);
            if (frozen->isExpanded(i) != open)
                frozen->setExpanded(i, open);
            // Closed rows are pushed too: open rows beneath them must match when the user unfolds
            // the parent later.
            parents.push_back(i);
        }
    }
}

void KRVTableView::resizeEvent(QResizeEvent *event)
{
    KorvanAbstractItemView::resizeEvent(event);
    updateFrozen();
}

void KRVTableView::scrollContentsBy(int dx, int dy)
{
    KorvanAbstractItemView::scrollContentsBy(dx, dy);
    // Vertical moves arrive through the linked scroll bars; only a sideways move can change
    // whether the frozen part is needed.
    if (dx)
        updateFrozen();
}

void KRVTableView::updateGeometries()
{
    // The base call comes first because it sets the scroll bar ranges that updateFrozen copies.
    KorvanAbstractItemView::updateGeometries();
    updateFrozen();
}

void KRVTableView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    KorvanAbstractItemView::drawRow(painter, option, index);
    // This return also leaves out the bound line below, not just the grid lines.
    if (m_gridWidth <= 0)
        return;
    const QColor c = m_gridColor.isValid() ? m_gridColor : palette().mid().color();
    painter->save();
    painter->setPen(QPen(c, m_gridWidth));
    const QRect r = option.rect;
    // Thin lines without scaling or smoothing cover exactly their pixels:
    // filled as one-pixel rectangles, far cheaper than stroked.
    const bool filled = m_gridWidth == 1 && painter->transform().type() <= QTransform::TxTranslate
                        && !painter->testRenderHint(QPainter::Antialiasing);
    auto line = [&](int x1, int y1, int x2, int y2) {
        if (filled)
            painter->fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), c);
        else
            painter->drawLine(x1, y1, x2, y2);
    };
    line(r.left(), r.bottom(), r.right(), r.bottom());
    const QHeaderView *h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        // The line takes the section's last pixel: a section at 100 with width 50 gets it at 149.
        const int x = h->sectionViewportPosition(l) + h->sectionSize(l) - 1;
        line(x, r.top(), x, r.bottom());
    }
    // Bound line around the current row.
    if (m_boundWidth > 0 && selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent())
        && currentIndex().isValid() && currentIndex().row() == index.row() && currentIndex().parent() == index.parent()) {
        const QColor b = hasFocus() ? (m_boundColor.isValid() ? m_boundColor : palette().highlight().color())
                                    : (m_noFocusBoundColor.isValid() ? m_noFocusBoundColor : palette().mid().color());
        painter->setPen(QPen(b, m_boundWidth));
        // A pen paints past the right and bottom of the rectangle, hence the extra -1. Half the
        // width moves inwards to stay within the row: width 3 gives 1, 1, -2, -2.
        painter->drawRect(r.adjusted(m_boundWidth / 2, m_boundWidth / 2, -1 - m_boundWidth / 2, -1 - m_boundWidth / 2));
    }
    painter->restore();
}

QString KRVTableView::selectionText() const
{
    if (!selectionModel() || !model())
        return QString();
    std::set<std::pair<QModelIndex, int>> seen;
    QStringList lines;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    QList<QModelIndex> ordered;
    for (const QModelIndex &i : rows) {
        // Several selected cells of a row lead to the same first cell, so each row is copied once.
        const QModelIndex first = i.sibling(i.row(), 0);
        if (!ordered.contains(first))
            ordered.append(first);
    }
    // The selection comes in no promised order; the rows are put in the order they have on screen.
    std::sort(ordered.begin(), ordered.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        return visualRect(a).top() < visualRect(b).top();
    });
    for (const QModelIndex &first : ordered) {
        QStringList cells;
        // Walking visual positions gives the cells in screen order, from left to right.
        for (int v = 0; v < header()->count(); ++v) {
            const int c = header()->logicalIndex(v);
            if (!isColumnHidden(c))
                cells << first.sibling(first.row(), c).data(Qt::DisplayRole).toString();
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void KRVTableView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        if (m_allowCopy) {
            const QString text = selectionText();
            QApplication::clipboard()->setText(text);
            emit copied(text);
        }
        // Accepted even when copying is not allowed; passed on, the base view would copy the
        // current cell by its own handling.
        event->accept();
        return;
    }
    KorvanAbstractItemView::keyPressEvent(event);
}

bool KRVTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_hintCells) {
        auto *he = static_cast<QHelpEvent *>(event);
        const QModelIndex i = indexAt(he->pos());
        QString text = i.data(Qt::ToolTipRole).toString();
        if (text.isEmpty() && m_hintClipped && i.isValid()) {
            const QString shown = i.data(Qt::DisplayRole).toString();
            // Four pixels are taken off the cell width: in a cell of 60, a text of 57 counts as
            // clipped and one of 56 does not.
            if (fontMetrics().horizontalAdvance(shown) > visualRect(i).width() - 4)
                text = shown;
        }
        if (text.isEmpty()) {
            if (m_tip)
                m_tip->hide();
            return true;
        }
        if (!m_tip) {
            m_tip = new XToolTipFrame(viewport());
            if (auto *d = qobject_cast<KorvanDefaultItemDelegate *>(itemDelegate()))
                d->initToolTip(m_tip);
        }
        m_tip->setText(text);
        QPoint p = he->pos() + QPoint(12, 16);
        // Keeps the frame inside the viewport. At x = 262 a frame of 120 in a viewport of 300
        // moves to 180; one wider than the viewport starts at 0.
        p.setX(qMin(p.x(), qMax(0, viewport()->width() - m_tip->width())));
        p.setY(qMin(p.y(), qMax(0, viewport()->height() - m_tip->height())));
        m_tip->move(p);
        m_tip->show();
        m_tip->raise();
        return true;
    }
    if (m_tip && (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel))
        m_tip->hide();
    return KorvanAbstractItemView::viewportEvent(event);
}

bool KRVTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = KorvanAbstractItemView::edit(index, trigger, event);
    // The base call can also return true when the delegate handled the event without opening an
    // editor, so the widget is checked before the index is kept.
    if (opened && indexWidget(index))
        m_editing = index;
    return opened;
}

QWidget *KRVTableView::openEditor() const
{
    if (m_editing.isValid())
        if (QWidget *w = indexWidget(m_editing))
            return w;
    // Without a remembered editor, climb from the focus widget to the direct child of the
    // viewport. Focus outside the viewport ends in null.
    QWidget *w = QApplication::focusWidget();
    while (w && w->parentWidget() != viewport())
        w = w->parentWidget();
    return w;
}

void KRVTableView::commitDataAndCloseEditor()
{
    if (QWidget *w = openEditor()) {
        // Committing must come first, as closing gives up the editor together with its value.
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
    m_editing = QPersistentModelIndex();
}

void KRVTableView::forceCloseEditor()
{
    if (QWidget *w = openEditor())
        closeEditor(w, QAbstractItemDelegate::RevertModelCache);
    m_editing = QPersistentModelIndex();
}
