#pragma once
#include <QString>

// One property of an element, keyed by its code in Edo::getProperty.
struct EdoProperty
{
    int index = 0;
    QString code;
    QString name;
    QString group;
    int valueType = 0;
    QString value;
    bool shown = false;
    float displayIndex = 0.0f;
    bool flag = false;
};
