#pragma once
// The node-model files of the enterprise: read only, never uploaded.
#include "SyncProcessERP.h"

class SyncNodeModeFlieERP : public SyncProcessERP
{
    Q_OBJECT

public:
    explicit SyncNodeModeFlieERP(QObject *parent = nullptr);
    QString downloadUrl() const override;
    bool applyData(const Json::Value &data) override;
};
