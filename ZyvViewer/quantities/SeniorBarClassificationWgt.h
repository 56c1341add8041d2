#pragma once
// The rebar page of the quantity filter dialog: five setting rows, each
// edited in the rebar settings dialog, turned into the "BarCode" entry.
#include "QuantityFilter.h"

#include <QWidget>

class BarQueryDelegate;
class BarQueryModel;
class KorvanTableView;
class QLabel;

class SeniorBarClassificationWgt : public QWidget
{
    Q_OBJECT
public:
    explicit SeniorBarClassificationWgt(QWidget *parent = nullptr);

    static QString cardTitle();
    void collectFilter(QuantityFilterMap &filter);
    bool isFilterEmpty();

    BarQueryModel *model() const { return m_model; }
    KorvanTableView *tableView() const { return m_tableView; }
    const RebarFilterEntries &entries() const { return m_entries; }

    // Runs the settings dialog modally for a row; hooks let tests act on
    // the open dialog.
    static void setDialogHook(std::function<void(class BarQueryDlg *)> hook);

public slots:
    void slotEllipsisBttonClicked(const QModelIndex &index);

private:
    BarQueryModel *m_model;
    BarQueryDelegate *m_delegate;
    KorvanTableView *m_tableView;
    QLabel *m_label;
    RebarFilterEntries m_entries;
};
