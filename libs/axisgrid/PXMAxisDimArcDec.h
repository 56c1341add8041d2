/*
 * Keeps what the angle dimension needs between calls: sense, level and centre. The sense is fixed
 * on construction, while each BuildFromLineDecs call replaces the centre.
 */
#pragma once
#include "PXMAxisDimDec.h"

// Angle dimension between two radial axes about a centre.
class LATTAN_EXPORT PXMAxisDimArcDec : public PXMAxisDimDec {
public:
    PXMAxisDimArcDec(const AxisDisplaySettings *settings, int arcSense) : m_arcSense(arcSense), m_settings(settings) {}

    void BuildFromLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, const DimensionRequest &request) override;
    void BuildFromCurves(vgx::CRefPtr<vgx::CCurve2d> first, vgx::CRefPtr<vgx::CCurve2d> second, int level, int sideMode,
                         int end, int endsOf3) override;
    int GetLevel() const override { return m_level; }
    int GetArcSense() const { return m_arcSense; }
    const vgx::CVec3d &GetCenter() const { return m_centre; }
    void SetCenter(const vgx::CVec3d &c) { m_centre = c; }

    // Steps shared with the arc dimension of one arc.
    using PXMAxisDimDec::BuildDimText;
    using PXMAxisDimDec::BuildTicks;

protected:
    ~PXMAxisDimArcDec() override = default;

private:
    // 0 measures counter-clockwise from the first axis direction to the second; other values
    // measure clockwise.
    int m_arcSense;
    int m_level = 0;
    const AxisDisplaySettings *m_settings;
    // Stays at the origin unless set; BuildFromCurves reads only its x and y.
    vgx::CVec3d m_centre{0, 0, 0};
};
