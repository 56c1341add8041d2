#pragma once
#include "PXMAxisLine.h"

class AxisDisplaySettings;

// Straight axis line: the curve's two end points at the elevation.
class LATTAN_EXPORT PXMAxisStraightLine : public PXMAxisLine {
public:
    PXMAxisStraightLine(PXMAxisLineDec *owner, vgx::CRefPtr<vgx::CCurve2d> curve, const AxisDisplaySettings *settings);

    // Once per visual.
    void BuildRenderable(const vgx::CColor &colour) override;
    vgx::CRefPtr<vgx::CCurve2d> GetCurve() const override { return m_curve; }
    double GetElevation() const override;
    PXMAxisLineDec *GetOwnerDec() const override { return m_owner; }

protected:
    ~PXMAxisStraightLine() override = default;

private:
    vgx::CRefPtr<vgx::CCurve2d> m_curve;
    const AxisDisplaySettings *m_settings;
    PXMAxisLineDec *m_owner;
};
