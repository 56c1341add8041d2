#pragma once
// The user animations of an enterprise-mode project, matched by their
// "user_animation_id" before the merge.
#include "SyncProcessERP.h"

class SyncUserAnimationERP : public SyncProcessERP
{
    Q_OBJECT

public:
    explicit SyncUserAnimationERP(QObject *parent = nullptr);
    QString downloadUrl() const override;
    QString uploadUrl() const override;
    bool applyData(const Json::Value &data) override;
};
