/*
 * Declares an auxiliary axis that leaves its curve, label and mode to the common base and supplies
 * only its type number, visual and reference dimension.
 */
#pragma once
#include "AuxAxisCommon.h"

// Auxiliary axis rotated from a line of an arc net.
class LATTAN_EXPORT PXMRotateAngleFromArcNetAxis : public AuxAxisCommon {
public:
    PXMRotateAngleFromArcNetAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    int32_t GetAuxType() const override { return 8; }
    void BuildVisual(const vgx::CColor &colour) override;
    void BuildRefDimension() override;

protected:
    // Being protected, the destructor rules out instances on the stack.
    ~PXMRotateAngleFromArcNetAxis() override = default;
};
