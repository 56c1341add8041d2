#pragma once
#include "DimensionCmdBase.h"

// "TextDimCmd": a text label with a leader from a picked model point (the
// arrow point) to a label point placed in the upright plane facing the
// viewer. Mode 1 re-places the points of the current dimension action.
class TextDimCmd : public DimensionCmdBase
{
    Q_OBJECT
public:
    TextDimCmd();

    bool Initial(int mode, void *context) override;
    int LeftMouseDown(const vgx::CMouseEventArgs &event) override;

protected:
    bool updatePick(int x, int y) override;
    bool placeLabel(int x, int y);
};
