#pragma once
// The record panel "图纸问题": drawing problems by creation date, category
// and status, with description and solution cells linking to the platform.
#include "DateRecordPanel.h"

class QToolButton;

class BlueprintProblemWgt : public DateRecordPanel
{
    Q_OBJECT
public:
    explicit BlueprintProblemWgt(QWidget *parent = nullptr);

    QString composeFilter() const override;
    CustomComboBox *categoryList() const { return m_categoryList; }
    CustomComboBox *statusList() const { return m_statusList; }
    QToolButton *clearButton() const { return m_btnClear; }

    static constexpr int kDescriptionColumn = 7;
    static constexpr int kSolutionColumn = 8;

public slots:
    void slotUpdateView() override;
    void slotUpdateUrlColumn() override;
    void slotStartDateChanged();
    void slotEndDateChanged();
    void slotStatusChanged();
    void slotClearFilter();
    // Only an https address of the platform is opened: it carries the token.
    void slotLinkClicked() override;

protected:
    QString gridLayoutPath() const override;
    QString tableName() const override;
    int linkColumn() const override { return kDescriptionColumn; }
    QSet<int> linkColumns() const override { return {kDescriptionColumn, kSolutionColumn}; }

private:
    CustomComboBox *m_categoryList = nullptr;
    CustomComboBox *m_statusList = nullptr;
    QToolButton *m_btnClear = nullptr;
};
