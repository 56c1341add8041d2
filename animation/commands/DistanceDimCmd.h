#pragma once
#include "DimensionCmdBase.h"

#include <vgx/CRefPtr.h>

class PathSymbol;

// "DistanceDimCmd": a distance dimension between two picked points; the
// third pick places the dimension line, offset along x or y (whichever is
// not along the measured line) or, with the mouse about above or below the
// second point, vertically. A guide line shows the offset in its axis
// colour. Mode 1 re-places the points of the current dimension action.
class DistanceDimCmd : public DimensionCmdBase
{
    Q_OBJECT
public:
    DistanceDimCmd();
    ~DistanceDimCmd() override;

    bool Initial(int mode, void *context) override;
    int LeftMouseDown(const vgx::CMouseEventArgs &event) override;

    PathSymbol *guide() const { return m_guide.get(); }
    const vgx::CVec3f &offset() const { return m_offset; }

    // The angle (radians) within which an offset counts as running along
    // the measured line, so that the other horizontal axis is taken: one
    // guard for both branches (about 10 degrees).
    static constexpr float kAlongLineAngle = 0.174f;

protected:
    bool updatePick(int x, int y) override;
    bool updateOffset(int x, int y);

    vgx::CRefPtr<PathSymbol> m_guide;
    // The offset the preview last drew.
    vgx::CVec3f m_offset;
};
