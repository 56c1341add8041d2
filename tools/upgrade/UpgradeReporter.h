#pragma once

#include <QString>

// Where the upgrade run shows its messages.
class UpgradeReporter
{
public:
    virtual ~UpgradeReporter() = default;
    virtual void information(const QString &title, const QString &text) = 0;
};
