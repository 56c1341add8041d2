/*
 * Declares the dimension-like auxiliary axis with type code 9. It overrides BuildAlignedDimension
 * next to BuildVisual, and the drawing is done in the former, from the curve and settings kept by
 * the base.
 */
#pragma once
#include "AuxAxisCommon.h"

// Aligned dimension taken over from a Revit model.
class LATTAN_EXPORT PXMRevitAlignDimAuxAxis : public AuxAxisCommon {
public:
    PXMRevitAlignDimAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    int32_t GetAuxType() const override { return 9; }
    void BuildVisual(const vgx::CColor &colour) override;
    void BuildAlignedDimension() override;

protected:
    ~PXMRevitAlignDimAuxAxis() override = default;
};
