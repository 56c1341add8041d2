#include "PXMLabelCircle.h"

#include "AxisDisplaySettings.h"
#include "LineRenderable.h"

#include <cmath>

PXMLabelCircle::PXMLabelCircle(const vgx::CVec3d &centre, double radius, const AxisDisplaySettings *settings)
    : m_radius(radius), m_centre(centre), m_settings(settings)
{
}

void PXMLabelCircle::BuildOutline(std::optional<vgx::CVec3d> centre, std::optional<double> radius)
{
    const vgx::CVec3d c = centre ? *centre : m_centre;
    const float r = float(radius ? *radius : m_radius);
    const float z = float(m_settings->GetElevation());
    vgx::CVec3f ring[12];
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * float(M_PI / 6);
        ring[i] = vgx::CVec3f(float(c.x) + r * std::cos(a), float(c.y) + r * std::sin(a), z);
    }
    std::vector<vgx::CVec3f> v;
    v.reserve(24);
    for (int i = 0; i < 12; ++i) {
        v.push_back(ring[i]);
        v.push_back(ring[(i + 1) % 12]);
    }
    addLineRenderable(this, std::move(v), m_settings->GetLineColor());
}
