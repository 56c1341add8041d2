#pragma once
// The rebar card's cells: the value column edits through a "..." button
// only, which reports the cell it belongs to.
#include <KorvanDefaultItemDelegate.h>

class BarQueryDelegate : public KorvanDefaultItemDelegate
{
    Q_OBJECT
public:
    explicit BarQueryDelegate(QObject *parent = nullptr);

    int editStyle(const QModelIndex &index) const override;
    void initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const override;

signals:
    void signalEllipsisButtonClicked(const QModelIndex &index);
};
