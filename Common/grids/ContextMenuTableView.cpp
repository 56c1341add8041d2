/*
 * Joins a grid view to its own data source and model and adds a header with a column menu, a
 * selection style and a custom context menu. Data goes from setViews into the source, which the
 * model presents to the view. The view also registers with the source as a listener for cell
 * attributes and answers with row shading and tooltips. Key, mouse, scroll and reset handlers run
 * the base behaviour first and then emit a signal, so listeners act after the grid has done its
 * part.
 */
#include "ContextMenuTableView.h"

#include "ContextMenuHeaderView.h"
#include <MessageBoxes.h>
#include "DataSourceViews.h"
#include "QVTCustomRowNode.h"
#include "QVTGridDataSource.h"
#include "QVTGridDataSourceModel.h"
#include "XToolTipFrame.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>

ContextMenuTableView::ContextMenuTableView(QWidget *parent)
    : QVTTableView(parent)
{
    m_source = new QVTGridDataSource(this);
    m_sourceModel = new QVTGridDataSourceModel(this);
    m_sourceModel->setDataSource(m_source);
    setModel(m_sourceModel);
    m_source->queryCellAttributeEventList().append(this);
    setHorizontalHeader(new ContextMenuHeaderView(Qt::Horizontal));
}

ContextMenuTableView::~ContextMenuTableView()
{
    // The source is a child object and outlives this body, so the view can still take itself off
    // the list before its own part is gone.
    m_source->queryCellAttributeEventList().remove(this);
}

void ContextMenuTableView::initGridStyle(const QString &fileName)
{
    m_source->setGridSettingFileName(fileName);
    // Without a grid setting the row heights are skipped, but the selection look below is applied
    // either way. The heights are written before the reload.
    if (QVTGridSetting *setting = m_source->gridSetting()) {
        if (KRVTitleRow *title = setting->titleRows(0))
            title->setRowHeight(20);
        setDefaultRowHeight(20);
        m_source->reloadGridSetting();
    }
    applySelectionLook(QColor(57, 169, 211), QColor(215, 215, 215), QColor(205, 231, 177),
                       QAbstractItemView::ExtendedSelection);
}

void ContextMenuTableView::applySelectionLook(const QColor &bound, const QColor &noFocusBound,
                                              const QColor &selectedBack,
                                              QAbstractItemView::SelectionMode mode)
{
    setSelectedBoundLineColor(bound);
    setNoFocusSelectedBoundLineColor(noFocusBound);
    setSelectedCellBackgroundColor(selectedBack);
    setSelectBorderWidthWithFillHandle(2);
    setSelectedBoundLineWidth(2);
    setAllowSelectCol(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setBoldWithSelected(true);
    setIsCustomStyle(true);
    setShowCurCellBackgroundColor(true);
    setSelectionMode(mode);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIsShowHint(true, true, true);
}

void ContextMenuTableView::setViews(const std::vector<QVTView> &views)
{
    m_source->setViews(views);
    m_source->setActive(true);
}

QVTView ContextMenuTableView::viewAt(int index) const
{
    return dataSourceViewAt(m_source, index);
}

void ContextMenuTableView::sortViews(const QString &expression)
{
    sortDataSourceViews(m_source, expression);
}

// Does nothing while the source is inactive, so setViews, which activates it, has to come first. A
// null record means no current row.
void ContextMenuTableView::setCurrentRecord(const QVTRecord &record)
{
    if (!m_source->active())
        return;
    m_source->setCurrentRecord(record);
    if (record.isNull()) {
        clearSelection();
        // NoUpdate moves only the current index and leaves the selection alone, hence the separate
        // clearSelection.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void ContextMenuTableView::setDefaultRowHeight(int pixels)
{
    QVTGridSetting *setting = m_source->gridSetting();
    if (!setting)
        return;
    for (int i = 0; i < setting->tableSettingCount(); ++i)
        setting->tableSettings(i)->setDefRowHeight(pixels);
}

// Creates the menu on first use. The menu methods that change it go through here, so even a call
// with a null action creates it, and from then on a right-click has a menu to run.
QMenu *ContextMenuTableView::ensureMenu()
{
    if (!m_menu)
        m_menu = new QMenu(this);
    return m_menu;
}

void ContextMenuTableView::addMenuAction(QAction *action)
{
    ensureMenu();
    if (!action)
        return;
    m_menu->addAction(action);
    // Keyed by the text at this moment. A second action with the same text replaces the first in
    // the lookup while both stay in the menu, and menuAction needs the text as it was when added.
    m_actionsByText.insert(action->text(), action);
}

void ContextMenuTableView::addMenu(QMenu *menu)
{
    ensureMenu();
    if (menu)
        m_menu->addMenu(menu);
}

void ContextMenuTableView::addMenuSeparator()
{
    ensureMenu()->addSeparator();
}

void ContextMenuTableView::insertMenuAction(QAction *before, QAction *action)
{
    ensureMenu();
    if (!action)
        return;
    // With no action to insert before, the new one goes to the end; insertMenu and
    // insertMenuSeparator add nothing in that case.
    if (!before) {
        addMenuAction(action);
        return;
    }
    m_menu->insertAction(before, action);
}

void ContextMenuTableView::insertMenu(QAction *before, QMenu *menu)
{
    ensureMenu();
    if (before && menu)
        m_menu->insertMenu(before, menu);
}

void ContextMenuTableView::insertMenuSeparator(QAction *before)
{
    ensureMenu();
    if (before)
        m_menu->insertSeparator(before);
}

void ContextMenuTableView::removeMenuAction(QAction *action)
{
    ensureMenu();
    if (!action)
        return;
    m_menu->removeAction(action);
    auto it = m_actionsByText.find(action->text());
    if (it != m_actionsByText.end())
        m_actionsByText.erase(it);
}

QAction *ContextMenuTableView::menuAction(const QString &text) const
{
    return m_actionsByText.value(text, nullptr);
}

void ContextMenuTableView::setMenuEnabled(bool on)
{
    ensureMenu()->setEnabled(on);
}

// Appends the node before its children, depth first, without clearing the list: a root with
// children A and B, where A holds A1, gives root, A, A1, B.
void ContextMenuTableView::collectRowNodes(QVTCustomRowNode *node,
                                           std::vector<QVTCustomRowNode *> &nodes)
{
    if (!node)
        return;
    nodes.push_back(node);
    for (QVTCustomRowNode *child : node->children())
        collectRowNodes(child, nodes);
}

void ContextMenuTableView::onQueryCellAttribute(QVTCustomRowNode *node, int, const QVTField &field,
                                                const QVTRecord &, int role, QVariant &value)
{
    if (!m_cellAttributes)
        return;
    // Rows with an even number get the grey background. In the other cases the value is left as it
    // came in.
    if (role == Qt::BackgroundRole && node && node->rowNo() % 2 == 0)
        value = QColor(244, 244, 244, 255);
    else if (role == Qt::ToolTipRole && !field.isNull())
        value = field.asVariant();
}

void ContextMenuTableView::keyPressEvent(QKeyEvent *e)
{
    const QVector<QVTRecord> records = selectedRecords();
    // Remembered because a refused copy switches the setting off for the base handler only; the
    // last line puts it back, so the next key press starts from the same setting.
    const bool allowed = allowCopy();
    if (!records.isEmpty() && e->matches(QKeySequence::Copy) && allowed) {
        const int first = records.front().level();
        for (const QVTRecord &record : records) {
            // Levels are compared with the first record's: 1, 1, 2 is refused at the third. The
            // break keeps the message to one per key press.
            if (record.level() != first) {
                showInformation(QStringLiteral("暂不支持带层级的复制!"), nullptr);
                setAllowCopy(false);
                break;
            }
        }
    }
    KRVTableView::keyPressEvent(e);
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
        emit sigDragSelect();
    setAllowCopy(allowed);
}

void ContextMenuTableView::mouseReleaseEvent(QMouseEvent *e)
{
    KorvanTableView::mouseReleaseEvent(e);
    emit sigDragSelect();
}

void ContextMenuTableView::onMousePress(QMouseEvent *e)
{
    QVTTableView::onMousePress(e);
}

void ContextMenuTableView::contextMenuEvent(QContextMenuEvent *)
{
    // Runs at the cursor's screen position, not at the one in the event. Until a menu method has
    // been called there is no menu and nothing shows.
    if (m_menu)
        m_menu->exec(QCursor::pos());
}

void ContextMenuTableView::scrollContentsBy(int dx, int dy)
{
    KRVTableView::scrollContentsBy(dx, dy);
    emit scrollContentsBySignal(dx, dy);
}

void ContextMenuTableView::afterReset()
{
    QVTTableView::afterReset();
    for (QObject *child : viewport()->children()) {
        if (auto *frame = qobject_cast<XToolTipFrame *>(child))
            frame->raise();
    }
    emit tableViewReset();
}
