#pragma once
#include "LattanExport.h"

#include <vgx/CVec3.h>
#include <vgx/CVisualNode.h>

#include <optional>

class AxisDisplaySettings;

// Circle of an axis label: a 12-segment outline in the settings' lineColor.
class LATTAN_EXPORT PXMLabelCircle : public vgx::CVisualNode {
public:
    PXMLabelCircle(const vgx::CVec3d &centre, double radius, const AxisDisplaySettings *settings);

    const vgx::CVec3d &GetCenter() const { return m_centre; }
    void SetCenter(const vgx::CVec3d &c) { m_centre = c; }
    double GetRadius() const { return m_radius; }
    void SetRadius(double r) { m_radius = r; }

    // Absent arguments take the stored centre and radius; z is the elevation.
    void BuildOutline(std::optional<vgx::CVec3d> centre = std::nullopt, std::optional<double> radius = std::nullopt);

protected:
    ~PXMLabelCircle() override = default;

private:
    double m_radius;
    vgx::CVec3d m_centre;
    const AxisDisplaySettings *m_settings;
};
