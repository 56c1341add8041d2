#pragma once
#include <QString>

namespace Sim4DModule {

// The texts of the shown element that its label carries.
struct PrintContent
{
    QString name;     // without the axis part
    QString building;
    QString floor;
    QString position; // axis text
    QString hoistingOrder;
};

} // namespace Sim4DModule
