#pragma once
// The project information of an enterprise-mode project: the update only
// checks that the server's data version is not newer than the local one;
// the commit sends the project's id, tenant and version.
#include "SyncProcessERP.h"

class SyncMirelProjectERP : public SyncProcessERP
{
    Q_OBJECT

public:
    explicit SyncMirelProjectERP(QObject *parent = nullptr);
    QString downloadUrl() const override;
    QString uploadUrl() const override;
    bool applyData(const Json::Value &data) override;
    void collectUploadRows(QList<Json::Value *> &rows) override;
};
