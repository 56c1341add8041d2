#pragma once
// The record panel "方案管理": construction schemes by approval state, type,
// level, responsible person and planned finishing date; the link "查看"
// of every row opens the scheme's attachments in the comment popup.
#include "DateRecordPanel.h"

#include <QPointer>

class CommentsDescription;

class SchemeManagerWgt : public DateRecordPanel
{
    Q_OBJECT
public:
    explicit SchemeManagerWgt(QWidget *parent = nullptr);
    ~SchemeManagerWgt() override;

    void init() override;
    QString composeFilter() const override;
    CustomComboBox *statusList() const { return m_statusList; }
    CustomComboBox *categoryList() const { return m_categoryList; }
    CustomComboBox *levelList() const { return m_levelList; }
    CustomComboBox *responsibleList() const { return m_responsibleList; }
    CommentsDescription *description() const { return m_pDescription; }

public slots:
    void slotUpdateView() override;
    void slotUpdateUrlColumn() override;
    void slotStartDateChanged();
    void slotEndDateChanged();
    void slotStatusChanged();
    void slotDetail();
    void slotLinkClicked() override;

protected:
    QString gridLayoutPath() const override;
    QString tableName() const override;
    int linkColumn() const override { return 8; }
    void firstFill() override {}

private:
    CustomComboBox *m_statusList = nullptr;
    CustomComboBox *m_categoryList = nullptr;
    CustomComboBox *m_levelList = nullptr;
    CustomComboBox *m_responsibleList = nullptr;
    QPointer<CommentsDescription> m_pDescription;
};
