#pragma once
// The node-model catalogue of the enterprise: read only, never uploaded.
#include "SyncProcessERP.h"

class SyncNodeModelCatalogERP : public SyncProcessERP
{
    Q_OBJECT

public:
    explicit SyncNodeModelCatalogERP(QObject *parent = nullptr);
    QString downloadUrl() const override;
    bool applyData(const Json::Value &data) override;
};
