/*
 * Draws the files of the list through one shared hidden widget instead of a widget per item.
 * paint() loads the template with the item's state and data, renders it into a pixmap and copies
 * that into the item's rectangle. The template and its size are static and set from outside;
 * without a template nothing is drawn.
 */
#include "NodeModelListDelegate.h"

#include "NodeModelListTemplate.h"

#include <QJsonObject>
#include <QPainter>
#include <QPixmap>

NodeModelListTemplate *NodeModelListDelegate::s_templateWidget = nullptr;
QSize NodeModelListDelegate::s_templateSize;

NodeModelListDelegate::NodeModelListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

int NodeModelListDelegate::displayState(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const Qt::ItemFlags flags = index.flags();
    // Disabled outranks selected, and selected outranks the mouse, so the order of these tests
    // matters.
    if (!(flags & Qt::ItemIsSelectable) || !(flags & Qt::ItemIsEnabled)) return 3;
    if (option.state & QStyle::State_Selected) return 2;
    if (option.state & QStyle::State_MouseOver) return 1;
    return 0;
}

void NodeModelListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    NodeModelListTemplate *t = s_templateWidget;
    if (!t || option.rect.isEmpty()) return;
    t->setDisplayState(displayState(option, index));
    const QVariantMap data = index.data(Qt::UserRole).toJsonObject().toVariantMap();
    t->setFileInfo(data.value(QStringLiteral("file_name")).toString(), data.value(QStringLiteral("size")).toString().toInt(),
                   data.value(QStringLiteral("translate_status")).toInt(), data.value(QStringLiteral("has_animation")).toBool(),
                   data.value(QStringLiteral("thumb")).toString());
    QPixmap pixmap(option.rect.size());
    // Transparent first, so that whatever the template leaves unpainted shows the list's own
    // background.
    pixmap.fill(Qt::transparent);
    t->render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->drawPixmap(option.rect.topLeft(), pixmap);
}

QSize NodeModelListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return s_templateSize; }
