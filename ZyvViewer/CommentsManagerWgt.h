#pragma once
// The record panel "批注管理": the model comments with two links per row,
// the description and "查看", both opening the comment popup.
#include "LinkedRecordPanel.h"

#include <QPointer>

class CommentsDescription;

class CommentsManagerWgt : public LinkedRecordPanel
{
    Q_OBJECT
public:
    explicit CommentsManagerWgt(QWidget *parent = nullptr);

    CommentsDescription *description() const { return m_pDescription; }

public slots:
    void slotDetail();

protected:
    QString gridLayoutPath() const override;
    QString tableName() const override;
    QSet<int> linkColumns() const override { return {1, 4}; }
    void linkRecord(const QVTRecord &record) override;

private:
    QPointer<CommentsDescription> m_pDescription;
};
