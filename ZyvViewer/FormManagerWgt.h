/*
 * Ties four filter lists to the shared date panel for the change forms. The protected overrides
 * give the base what it needs for the set-up, while each filter widget has a slot of its own that
 * leads to a new filter.
 */
#pragma once
// The record panel "变更表单": change forms by creation date, signing state,
// category, specialty and creator.
#include "DateRecordPanel.h"

class FormManagerWgt : public DateRecordPanel
{
    Q_OBJECT
public:
    explicit FormManagerWgt(QWidget *parent = nullptr);

    // Reads the widgets as they stand and changes none of them.
    QString composeFilter() const override;
    CustomComboBox *stateList() const { return m_formStateList; }
    CustomComboBox *cateList() const { return m_formCateList; }
    CustomComboBox *specList() const { return m_formSpecList; }
    CustomComboBox *createrList() const { return m_formCreaterList; }

public slots:
    void slotUpdateView() override;
    void slotUpdateUrlColumn() override;
    void slotStartDateChanged();
    void slotEndDateChanged();
    void slotFromStateChanged();
    void slotFromCateChanged();
    void slotFromCreaterChanged();
    void slotFromSpecChanged();

protected:
    QString gridLayoutPath() const override;
    QString tableName() const override;
    // Must agree with the column order of the layout named by gridLayoutPath, as must the state
    // column given to setStateCaptions.
    int linkColumn() const override { return 5; }
    void afterViewSet() override;

private:
    CustomComboBox *m_formStateList = nullptr;
    CustomComboBox *m_formCateList = nullptr;
    CustomComboBox *m_formSpecList = nullptr;
    CustomComboBox *m_formCreaterList = nullptr;
};
