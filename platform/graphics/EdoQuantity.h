#pragma once
#include <QString>

// One quantity of an element. Only quantities with `enabled` set take part
// in quantity formulas; `code` names the formula variable.
struct EdoQuantity
{
    QString code;
    QString name;
    QString unit;
    double displayIndex = 0.0;
    double value = 0.0;
    bool shown = false;
    bool enabled = false;
};
