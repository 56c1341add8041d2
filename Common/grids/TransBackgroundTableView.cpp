/*
 * Lays a sort widget over each title cell of a see-through grid and keeps the widgets aligned with
 * the header sections. The constructor installs the header and its style; initGrid sets up the
 * model and settings and creates the widgets; setViews then loads the data, repeats the chosen
 * sort and places them, so it belongs after initGrid. Resizing, scrolling and section changes lead
 * back to layoutHeaderWidgets, while a click on a sort control arrives in slotSort.
 */
#include "TransBackgroundTableView.h"

#include "ContextMenuHeaderView.h"
#include "CustomDataSourceModel.h"
#include "CustomItemDelegate.h"
#include "HeaderViewStyle.h"
#include "QVTGridDataSource.h"
#include "SortableHeaderWidget.h"
#include "XInfoFrame.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

TransBackgroundTableView::TransBackgroundTableView(QWidget *parent)
    : ContextMenuTableView(parent)
{
    auto *header = new ContextMenuHeaderView(Qt::Horizontal);
    setHorizontalHeader(header);
    // HeaderViewStyle makes its own instance of the application's style, so deleting it later
    // leaves the application's style alone.
    m_headerStyle = new HeaderViewStyle(QApplication::style());
    header->setStyle(m_headerStyle);
    // The header's sections are see-through over the dark panel the grid
    // lies on: its captions are white, like the header sectors' texts.
    QPalette captions = header->palette();
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        captions.setColor(role, Qt::white);
    header->setPalette(captions);
}

TransBackgroundTableView::~TransBackgroundTableView()
{
    // The header does not own its style; it goes with the grid.
    horizontalHeader()->setStyle(nullptr);
    // The header outlives this destructor body and is destroyed with the base class, so it has to
    // let go of the style before the delete.
    delete m_headerStyle;
}

void TransBackgroundTableView::initGrid(const QString &fileName)
{
    auto *model = new CustomDataSourceModel(this);
    model->setDataSource(m_source);
    setModel(model);
    m_source->setGridSettingFileName(fileName);
    QVTGridSetting *setting = m_source->gridSetting();
    KRVTitleRow *title = setting ? setting->titleRows(0) : nullptr;
    if (title) {
        title->setRowHeight(32);
        for (int i = 0; i < title->cellCount(); ++i) {
            KRVTitleCell *cell = title->cells(i);
            // The widget must take the caption before the cell's own text is blanked below.
            SortableHeaderWidget *sector = SortableHeaderWidget::make(cell->caption(), horizontalHeader());
            // Without a maker the loop ends at the first cell, with the plain captions still in
            // place.
            if (!sector)
                break;
            // slotSort and setViews read this property to learn which column the widget sorts.
            sector->setProperty("columnIndex", i);
            connect(sector, &SortableHeaderWidget::sigSort, this, &TransBackgroundTableView::slotSort);
            m_headerWidgets.insert(i, sector);
            sector->installEventFilter(this);
            // Blanks the text under the widget. Even columns get one space and odd columns two, so
            // neighbouring captions are never equal.
            cell->setCaption(i % 2 ? QStringLiteral("  ") : QStringLiteral(" "));
            // The first column is not sortable.
            sector->setSortable(i != 0);
        }
    }
    setDefaultRowHeight(28);
    if (setting)
        m_source->reloadGridSetting();
    setGridLineColor(QColor(21, 26, 30, 255));
    // Parented to the grid because a Qt view does not take ownership of its delegate.
    setItemDelegate(new CustomItemDelegate(this));
    applySelectionLook(QColor(103, 108, 112, 255), QColor(103, 108, 112, 255),
                       QColor(21, 26, 30, 255), QAbstractItemView::SingleSelection);
}

void TransBackgroundTableView::setViews(const std::vector<QVTView> &views)
{
    m_source->setViews(views);
    m_source->setActive(true);
    setTreeDecorationStyle(2);
    for (QWidget *widget : m_headerWidgets) {
        auto *sector = static_cast<SortableHeaderWidget *>(widget);
        // Repeats the user's sort on the new data. Order -1 means unsorted and is skipped; 0 and 1
        // match Qt::AscendingOrder and Qt::DescendingOrder, so the cast is direct.
        if (sector->sortOrder() >= 0)
            sortByColumn(sector->property("columnIndex").toInt(), Qt::SortOrder(sector->sortOrder()));
    }
    viewport()->update();
    layoutHeaderWidgets();
    // setViews can run many times; a unique connection keeps the slot from being called once per
    // earlier run.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &TransBackgroundTableView::slotModelIndexResize, Qt::UniqueConnection);
}

void TransBackgroundTableView::setHeaderWidgetsClickable(bool clickable)
{
    for (QWidget *widget : m_headerWidgets)
        static_cast<SortableHeaderWidget *>(widget)->setSortable(clickable);
}

void TransBackgroundTableView::setHeaderWidgetsClickable(const QVector<int> &columns, bool clickable)
{
    for (int column : columns) {
        // Columns without a header widget are skipped.
        if (QWidget *widget = m_headerWidgets.value(column, nullptr))
            static_cast<SortableHeaderWidget *>(widget)->setSortable(clickable);
    }
}

void TransBackgroundTableView::slotSort(int sortType)
{
    // The widget that emitted the signal is known only through sender(), which is null on a direct
    // call.
    QObject *from = sender();
    if (!from)
        return;
    const int column = from->property("columnIndex").toInt();
    if (sortType < 0)
        m_source->unSort();
    else
        sortByColumn(column, Qt::SortOrder(sortType));
    // One column at a time shows a sort order. The sender is left out, or it would lose the order
    // just chosen.
    for (QWidget *widget : m_headerWidgets) {
        if (widget != from)
            static_cast<SortableHeaderWidget *>(widget)->clearSortOrder();
    }
    setTreeDecorationStyle(2);
}

void TransBackgroundTableView::slotModelIndexResize(int, int, int)
{
    layoutHeaderWidgets();
}

void TransBackgroundTableView::layoutHeaderWidgets()
{
    for (auto it = m_headerWidgets.cbegin(); it != m_headerWidgets.cend(); ++it) {
        QWidget *widget = it.value();
        // Keys are title columns, and m_columnOffset turns them into header sections: with an
        // offset of 1, the widget of column 3 lies over section 2.
        widget->setGeometry(headerWidgetRectFrom(horizontalHeader()->SectionRect(it.key() - m_columnOffset)));
        widget->raise();
        widget->show();
    }
}

bool TransBackgroundTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_headerWidgets.isEmpty() && event->type() == QEvent::Enter) {
        for (QWidget *widget : m_headerWidgets) {
            if (widget == watched) {
                // The widgets are created as children of the header and inherit its cursor unless
                // they set one, so a resize cursor left on the header would otherwise show over
                // them.
                horizontalHeader()->setCursor(Qt::ArrowCursor);
                break;
            }
        }
    }
    return KRVTableView::eventFilter(watched, event);
}

void TransBackgroundTableView::resizeEvent(QResizeEvent *event)
{
    ContextMenuTableView::resizeEvent(event);
    // Runs after the base class has handled the resize, so the section rectangles are up to date.
    layoutHeaderWidgets();
}

void TransBackgroundTableView::scrollContentsBy(int dx, int dy)
{
    ContextMenuTableView::scrollContentsBy(dx, dy);
    // The widgets do not scroll with the sections and must be placed again.
    layoutHeaderWidgets();
}

void TransBackgroundTableView::showSectionResizingInfoFrame(int logicalIndex, int oldSize, int newSize)
{
    ContextMenuTableView::showSectionResizingInfoFrame(logicalIndex, oldSize, newSize);
    // The base call comes first so that a frame it creates is already among the children; the flag
    // limits the search to the first call.
    if (m_infoFrameStyled)
        return;
    m_infoFrameStyled = true;
    for (QObject *child : children()) {
        if (auto *frame = qobject_cast<XInfoFrame *>(child))
            frame->setStyleSheet(QStringLiteral("background-color: rgba(255,255, 255, 100);"));
    }
}

void TransBackgroundTableView::onQueryCellAttribute(QVTCustomRowNode *, int, const QVTField &field,
                                                    const QVTRecord &, int role, QVariant &value)
{
    // Alpha 0 replaces the zebra rows of the base grid with a see-through background. Other roles,
    // and tool tips of null fields, leave the value as it came in.
    if (role == Qt::BackgroundRole)
        value = QColor(244, 244, 244, 0);
    else if (role == Qt::ToolTipRole && !field.isNull())
        value = field.asVariant();
}
