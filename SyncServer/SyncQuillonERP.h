#pragma once
// The process animations of an enterprise-mode project.
#include "SyncProcessERP.h"

class SyncQuillonERP : public SyncProcessERP
{
    Q_OBJECT

public:
    explicit SyncQuillonERP(QObject *parent = nullptr);
    QString downloadUrl() const override;
    QString uploadUrl() const override;
};
