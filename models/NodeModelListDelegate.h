#pragma once
#include <QSize>
#include <QStyledItemDelegate>

class NodeModelListTemplate;

// Paints each file of the node-model list by filling the one hidden
// template widget and rendering it into the item's rectangle.
class NodeModelListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NodeModelListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // 3 not selectable or not enabled, 2 selected, 1 under the mouse, else 0.
    static int displayState(const QStyleOptionViewItem &option, const QModelIndex &index);

    // Set by the dialog while it lives.
    static NodeModelListTemplate *s_templateWidget;
    static QSize s_templateSize;
};
