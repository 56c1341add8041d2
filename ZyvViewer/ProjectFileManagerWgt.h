#pragma once
// The record panel "项目资料": project files linked to model elements, each
// file a link to the platform's file viewer.
#include "LinkedRecordPanel.h"

class ProjectFileManagerWgt : public LinkedRecordPanel
{
    Q_OBJECT
public:
    explicit ProjectFileManagerWgt(QWidget *parent = nullptr);
    // The platform's file-viewer page, values encoded.
    static QString pageUrl(const QString &cloudDomain, const QString &fileId, const QString &fileName,
                           const QString &projectId, const QString &tenantId);

protected:
    QString gridLayoutPath() const override;
    QString tableName() const override;
    QSet<int> linkColumns() const override { return {1}; }
    void linkRecord(const QVTRecord &record) override;
};
