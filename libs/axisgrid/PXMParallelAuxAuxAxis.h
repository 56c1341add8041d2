/*
 * Declares an auxiliary axis with a fixed label mode of 0. Its type code 2 is also that of
 * PXMParallelAuxAxis, so the code alone cannot separate them.
 */
#pragma once
#include "AuxAxisCommon.h"

// Auxiliary axis parallel to another auxiliary axis.
class LATTAN_EXPORT PXMParallelAuxAuxAxis : public AuxAxisCommon {
public:
    PXMParallelAuxAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, 0)
    {
    }

    int32_t GetAuxType() const override { return 2; }
    void BuildVisual(const vgx::CColor &colour) override;

protected:
    ~PXMParallelAuxAuxAxis() override = default;
};
