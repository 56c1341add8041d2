/*
 * Lets the user pick filter types and values and hands them to the caller on request. The calls
 * have to come in the order setModel, initDialog, exec, getFilter, because initDialog passes the
 * stored model on and getFilter reads the widgets as the user left them.
 */
#pragma once
// The quantity filter dialog: three filter types, each enabled by its
// check box, with one card per type; gives the filter record of the
// enabled cards with a selection.
#include "QuantityFilter.h"

#include <QDialog>
#include <QVTModel.h>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SeiorQuerySpecificationsWgt;
class SeniorBarClassificationWgt;
class SeniorQueryElementQuantityTypeWgt;

class SeniorQueryFilterCardListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SeniorQueryFilterCardListDialog(QWidget *parent = nullptr);

    void setModel(const QVTModel &model) { m_model = model; }
    // Fills the type list from scratch, so a second call loses the check marks.
    void initDialog();
    // Adds to the map without clearing it; the entries can point into the cards, so the dialog
    // must outlive them.
    void getFilter(QuantityFilterMap &filter);

    QTreeWidget *filterTypeList() const { return m_pTreeWidgetFilterType; }
    QStackedWidget *stackedWidget() const { return m_pStackedWidget; }
    SeiorQuerySpecificationsWgt *specificationsCard() const { return m_pSpecificationsCard; }
    SeniorBarClassificationWgt *barClassificationCard() const { return m_pBarClassificationCard; }
    SeniorQueryElementQuantityTypeWgt *quantityTypeCard() const { return m_pElementQuantityTypeWgt; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void slotAccept();
    void slotCurrentFilterTypeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void slotFilterTypeItemCheckChanged(QTreeWidgetItem *item, int column);

private:
    void tellNothingChosen();

    // Reaches the cards when initDialog runs, not when it is set.
    QVTModel m_model;
    QTreeWidget *m_pTreeWidgetFilterType;
    QStackedWidget *m_pStackedWidget;
    SeiorQuerySpecificationsWgt *m_pSpecificationsCard;
    SeniorBarClassificationWgt *m_pBarClassificationCard;
    SeniorQueryElementQuantityTypeWgt *m_pElementQuantityTypeWgt;
    QPushButton *m_pBtnOk, *m_pBtnCancel;
};
