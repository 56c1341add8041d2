#pragma once
#include "LattanExport.h"

#include <vgx/CColor.h>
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
    // The renderable is made when it is first asked for.
    void BuildOutline(std::optional<vgx::CVec3d> centre = std::nullopt, std::optional<double> radius = std::nullopt);
    static constexpr int kOutlineVertices = 24;
    // While the renderable is not made yet: its line-list vertices, as it
    // would hold them; false (nothing written) once it is made.
    bool DeferredVertices(vgx::CVec3f out[kOutlineVertices]) const;

protected:
    ~PXMLabelCircle() override = default;
    void MakeDeferredRenderables() override;

private:
    // What the outline is made of, as BuildOutline found it.
    struct Ring {
        float x = 0, y = 0, radius = 0, z = 0;
        vgx::CColor colour;
        bool onTop = false;
        void vertices(vgx::CVec3f out[kOutlineVertices]) const;
    } m_ring;
    double m_radius;
    vgx::CVec3d m_centre;
    const AxisDisplaySettings *m_settings;
};
