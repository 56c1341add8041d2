#pragma once
#include <vgx/CCoord3.h>
#include <vgx/CSolidBody.h>

namespace vgx {

// A parallelepiped on a coordinate system: the origin is a corner, the
// three axes the edge directions (normalised), the lengths along them.
class CCuboidBody : public CSolidBody {
public:
    CCuboidBody(const CCoord3 &frame, double lx, double ly, double lz);
    int GetType() const override { return GEOM_CUBOID_BODY; }
    CGeometry *Clone() const override { return new CCuboidBody(*this); }
    const CCoord3 &Frame() const { return m_frame; }
    CVec3d Lengths() const { return {m_lx, m_ly, m_lz}; }

    static constexpr int GEOM_CUBOID_BODY = 1402;

protected:
    TopoDS_Shape MakeShape() const override;

private:
    CCoord3 m_frame;
    double m_lx, m_ly, m_lz;
};

} // namespace vgx
