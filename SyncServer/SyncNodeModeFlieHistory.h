#pragma once
// The project's node-model file history: the server's list replaces the
// local one; nothing is uploaded.
#include "SyncProcessERP.h"

class SyncNodeModeFlieHistory : public SyncProcessERP
{
    Q_OBJECT

public:
    explicit SyncNodeModeFlieHistory(QObject *parent = nullptr);
    QString downloadUrl() const override;
    bool applyData(const Json::Value &data) override;
};
