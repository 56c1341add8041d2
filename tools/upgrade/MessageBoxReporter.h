#pragma once

#include "UpgradeReporter.h"

// Shows each message in a modal information box without parent and with one
// OK button.
class MessageBoxReporter : public UpgradeReporter
{
public:
    void information(const QString &title, const QString &text) override;
};
