#pragma once
// Paints one project card: cover picture, name, type and location; a card
// under the mouse rises by 10 pixels.
#include "PanovaExport.h"

#include <QStyledItemDelegate>

class PANOVA_EXPORT ProjectItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProjectItemDelegate(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

public slots:
    void slotDownloadingThum(int prog);
};
