#pragma once
// The record panel "节点模型": node models linked to model elements, each
// file name a link to the platform's model viewer.
#include "LinkedRecordPanel.h"

class NodeModelManagerWgt : public LinkedRecordPanel
{
    Q_OBJECT
public:
    explicit NodeModelManagerWgt(QWidget *parent = nullptr);
    // The platform's viewer page of a node model, values encoded.
    static QString pageUrl(const QString &cloudDomain, quint64 fileId, const QString &projectId,
                           const QString &tenantId);

protected:
    QString gridLayoutPath() const override;
    QString tableName() const override;
    QSet<int> linkColumns() const override { return {1}; }
    void linkRecord(const QVTRecord &record) override;
};
