#include "PXMAxisStraightLine.h"

#include "AxisDisplaySettings.h"
#include "LineRenderable.h"


PXMAxisStraightLine::PXMAxisStraightLine(PXMAxisLineDec *owner, vgx::CRefPtr<vgx::CCurve2d> curve,
                                         const AxisDisplaySettings *settings)
    : m_curve(std::move(curve)), m_settings(settings), m_owner(owner)
{
}

double PXMAxisStraightLine::GetElevation() const { return m_settings->GetElevation(); }

void PXMAxisStraightLine::BuildRenderable(const vgx::CColor &colour)
{
    std::vector<vgx::CVec3f> v;
    if (m_curve) {
        const float z = float(m_settings->GetElevation());
        const vgx::CVec2d a = m_curve->StartPoint(), b = m_curve->EndPoint();
        v = {vgx::CVec3f(float(a.x), float(a.y), z), vgx::CVec3f(float(b.x), float(b.y), z)};
    }
    addLineRenderable(this, std::move(v), colour);
    takeRecordId(this, m_owner);
}
