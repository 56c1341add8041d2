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
    // The unit ring's twelve directions, the same for every circle.
    struct Unit {
        float cos[12], sin[12];
        Unit()
        {
            for (int i = 0; i < 12; ++i) {
                const float a = float(i) * float(M_PI / 6);
                cos[i] = std::cos(a);
                sin[i] = std::sin(a);
            }
        }
    };
    static const Unit unit;
    vgx::CVec3f ring[12];
    for (int i = 0; i < 12; ++i) ring[i] = vgx::CVec3f(float(c.x) + r * unit.cos[i], float(c.y) + r * unit.sin[i], z);
    std::vector<vgx::CVec3f> v(24);
    for (int i = 0; i < 12; ++i) {
        v[size_t(2 * i)] = ring[i];
        v[size_t(2 * i + 1)] = ring[(i + 1) % 12];
    }
    addLineRenderable(this, std::move(v), m_settings->GetLineColor());
}
