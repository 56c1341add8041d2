/*
 * Describes a sphere by two values and plugs it into the body interface, with bounds, transform,
 * storage and meshing as overrides.
 */
#pragma once
#include <vgx/CBody.h>
#include <vgx/CVec3.h>

namespace vgx {

// Sphere by centre and radius, meshed as latitude/longitude bands.
class CSphere : public CBody {
public:
    CSphere() = default;
    CSphere(const CVec3d &centre, double radius) : m_centre(centre), m_radius(radius) {}

    const CVec3d &Center() const { return m_centre; }
    double Radius() const { return m_radius; }

    int GetType() const override { return GEOM_SPHERE; }
    // Returns a new heap object, independent of this one.
    CGeometry *Clone() const override { return new CSphere(*this); }
    bool SerializeNormal(XDbArchive &ar) override;
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;
    bool Tessellate(const CMeshParameter &param, CMeshBuffers &out) const override;

private:
    CVec3d m_centre;
    // A default sphere has radius 1, so it is not degenerate.
    double m_radius = 1.0;
};

} // namespace vgx
