/*
 * Holds the two lists of the disclosure panel and overrides the hooks through which the shared
 * date panel gets its table, layout, filter and links.
 */
#pragma once
// The record panel "交底管理": disclosures by creation date, state and category.
#include "DateRecordPanel.h"

class DisclosureManagerWgt : public DateRecordPanel
{
    Q_OBJECT
public:
    explicit DisclosureManagerWgt(QWidget *parent = nullptr);

    QString composeFilter() const override;
    CustomComboBox *stateList() const { return m_stateList; }
    CustomComboBox *cateList() const { return m_cateList; }

public slots:
    void slotUpdateView() override;
    void slotUpdateUrlColumn() override;
    void slotStartDateChanged();
    void slotEndDateChanged();
    void slotStateChanged();
    void slotCateChanged();

protected:
    QString gridLayoutPath() const override;
    QString tableName() const override;
    // The base's linkColumns builds on this number, so the column whose own text is covered moves
    // with it.
    int linkColumn() const override { return 1; }

private:
    CustomComboBox *m_stateList = nullptr;
    CustomComboBox *m_cateList = nullptr;
};
