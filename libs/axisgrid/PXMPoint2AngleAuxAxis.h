#pragma once
#include "AuxAxisCommon.h"

// Auxiliary axis through a point at an angle to the net's X direction.
class LATTAN_EXPORT PXMPoint2AngleAuxAxis : public AuxAxisCommon {
public:
    PXMPoint2AngleAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    int32_t GetAuxType() const override { return 1; }
    void BuildVisual(const vgx::CColor &colour) override;
    void BuildRefDimension() override;

protected:
    ~PXMPoint2AngleAuxAxis() override = default;
};
