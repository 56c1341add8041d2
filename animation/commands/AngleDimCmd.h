#pragma once
#include "DimensionCmdBase.h"

// "AngleDimCmd": an angle dimension from three picked points - the end of
// the first leg, the vertex, the end of the second leg.
class AngleDimCmd : public DimensionCmdBase
{
    Q_OBJECT
public:
    AngleDimCmd();
    int LeftMouseDown(const vgx::CMouseEventArgs &event) override;

protected:
    bool updatePick(int x, int y) override;
};
