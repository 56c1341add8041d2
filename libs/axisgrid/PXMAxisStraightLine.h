#pragma once
#include "LineRenderable.h"
#include "PXMAxisLine.h"

class AxisDisplaySettings;

// Straight axis line: the curve's two end points at the elevation.
class LATTAN_EXPORT PXMAxisStraightLine : public PXMAxisLine {
public:
    PXMAxisStraightLine(PXMAxisLineDec *owner, vgx::CRefPtr<vgx::CCurve2d> curve, const AxisDisplaySettings *settings);

    // Once per visual. The renderable is made when it is first asked for.
    void BuildRenderable(const vgx::CColor &colour) override;
    // The two vertices while the renderable is not made yet, else null.
    const vgx::CVec3f *DeferredVertices() const { return HasDeferredRenderables() ? m_line.points : nullptr; }
    vgx::CRefPtr<vgx::CCurve2d> GetCurve() const override { return m_curve; }
    double GetElevation() const override;
    PXMAxisLineDec *GetOwnerDec() const override { return m_owner; }

protected:
    ~PXMAxisStraightLine() override = default;
    void MakeDeferredRenderables() override;

private:
    DeferredLine m_line;
    vgx::CRefPtr<vgx::CCurve2d> m_curve;
    const AxisDisplaySettings *m_settings;
    PXMAxisLineDec *m_owner;
};
