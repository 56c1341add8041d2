#pragma once

#include "QVTGridDataSourceModel.h"

class KorvanAbstractItemView;

// Grid model whose tool tip is the text of a cell's single button widget,
// or else the cell's display text.
class CustomDataSourceModel : public QVTGridDataSourceModel
{
    Q_OBJECT
public:
    explicit CustomDataSourceModel(KorvanAbstractItemView *view);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    KorvanAbstractItemView *m_view;
};
