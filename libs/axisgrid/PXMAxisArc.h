/*
 * Keeps a curve with its settings and owner, and draws it in BuildRenderable rather than on
 * construction.
 */
#pragma once
#include "PXMAxisLine.h"

class AxisDisplaySettings;

// Arc axis line: the curve meshed at the elevation.
class LATTAN_EXPORT PXMAxisArc : public PXMAxisLine {
public:
    PXMAxisArc(PXMAxisLineDec *owner, vgx::CRefPtr<vgx::CCurve2d> curve, const AxisDisplaySettings *settings);

    // Once per visual.
    void BuildRenderable(const vgx::CColor &colour) override;
    vgx::CRefPtr<vgx::CCurve2d> GetCurve() const override { return m_curve; }

    PXMAxisLineDec *GetOwnerDec() const override { return m_owner; }

protected:
    ~PXMAxisArc() override = default;

private:
    vgx::CRefPtr<vgx::CCurve2d> m_curve;
    // Not owned, and dereferenced by BuildRenderable, so it must be non-null and still alive by
    // then.
    const AxisDisplaySettings *m_settings;
    PXMAxisLineDec *m_owner;
};
