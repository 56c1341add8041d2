/*
 * Builds a column caption with two arrow labels and turns clicks into sort orders. A click picks
 * the next order from m_sortOrder, and applyOrder stores it, redraws the arrows and emits sigSort.
 * Grids create these widgets through the maker set in registerWithGrids. A new header is unsorted
 * and not sortable, so clicks have no effect until setSortable(true).
 */
#include "HeaderSector.h"

#include "CustomLabel.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must not be used inside a namespace, so this wrapper stands at file scope.
static void initHeaderSectorQrc()
{
    Q_INIT_RESOURCE(HeaderSector);
}

namespace {
CustomLabel *arrowLabel(QWidget *parent, const QString &name)
{
    auto *label = new CustomLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(12, 12);
    label->setScaledContents(true);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}
} // namespace

void HeaderSector::registerWithGrids()
{
    SortableHeaderWidget::setMaker([](const QString &caption, QWidget *parent) -> SortableHeaderWidget * {
        return new HeaderSector(caption, parent);
    });
}

HeaderSector::HeaderSector(const QString &caption, QWidget *parent)
    : SortableHeaderWidget(parent)
{
    // Initialising a static makes the call happen once, with the first header, however many
    // columns follow.
    static const bool resources = (initHeaderSectorQrc(), true);
    Q_UNUSED(resources);
    setObjectName(QStringLiteral("HeaderSector"));
    setWindowTitle(QStringLiteral("HeaderSector"));
    setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0);"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);

    m_text = new CustomLabel(this);
    m_text->setObjectName(QStringLiteral("m_text"));
    m_text->setFixedHeight(22);
    QFont font(QStringLiteral("微软雅黑"), 10);
    font.setWeight(75);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    m_text->setCursor(Qt::PointingHandCursor);

    m_sort = new QWidget(this);
    m_sort->setObjectName(QStringLiteral("m_sort"));
    m_sort->setFixedSize(16, 22);
    m_sort->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0);"));
    auto *arrows = new QVBoxLayout(m_sort);
    arrows->setObjectName(QStringLiteral("verticalLayout"));
    arrows->setSpacing(0);
    arrows->setContentsMargins(0, 0, 0, 0);
    m_upSort = arrowLabel(m_sort, QStringLiteral("m_upSort"));
    m_downSort = arrowLabel(m_sort, QStringLiteral("m_downSort"));
    arrows->addWidget(m_upSort);
    arrows->addWidget(m_downSort);

    layout->addWidget(m_text);
    layout->addWidget(m_sort);
    layout->addSpacerItem(new QSpacerItem(111, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    connect(m_text, &CustomLabel::clicked, this, &HeaderSector::slotSort);
    connect(m_upSort, &CustomLabel::clicked, this, &HeaderSector::slotUpSort);
    connect(m_downSort, &CustomLabel::clicked, this, &HeaderSector::slotDownSort);

    m_text->setText(caption);
    updateArrows();
    setSortable(false);
}

// Changes the flag and the looks only: an order already chosen stays in m_sortOrder until
// resetSort or another click.
void HeaderSector::setSortable(bool sortable)
{
    m_sortable = sortable;
    m_sort->setVisible(sortable);
    m_text->setCursor(sortable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HeaderSector::resetSort()
{
    m_sortOrder = -1;
    updateArrows();
}

void HeaderSector::updateArrows()
{
    // At most one arrow is blue: order 0 lights the up arrow, 1 the down arrow, and -1 leaves both
    // gray.
    m_upSort->setPixmap(QPixmap(m_sortOrder == 0 ? QStringLiteral(":/Res/Pic/up_blue.png")
                                                 : QStringLiteral(":/Res/Pic/up_gray.png")));
    m_downSort->setPixmap(QPixmap(m_sortOrder == 1 ? QStringLiteral(":/Res/Pic/down_blue.png")
                                                   : QStringLiteral(":/Res/Pic/down_gray.png")));
}

// The order is stored before the signal goes out, so a slot that asks sortOrder gets the new
// value.
void HeaderSector::applyOrder(int order)
{
    m_sortOrder = order;
    updateArrows();
    emit sigSort(order);
}

void HeaderSector::slotSort()
{
    // Repeated clicks on the caption cycle from -1 to 0, then 1, then back to -1.
    if (m_sortable)
        applyOrder(m_sortOrder == -1 ? 0 : m_sortOrder == 0 ? 1 : -1);
}

void HeaderSector::slotUpSort()
{
    // A second click on the lit arrow takes the sort away; from 1 the order goes straight to 0.
    if (m_sortable)
        applyOrder(m_sortOrder == 0 ? -1 : 0);
}

void HeaderSector::slotDownSort()
{
    if (m_sortable)
        applyOrder(m_sortOrder == 1 ? -1 : 1);
}
