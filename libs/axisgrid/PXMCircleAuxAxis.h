/*
 * Auxiliary axis for a circle, which hands its base a mode of 0 whatever label comes with it.
 */
#pragma once
#include "AuxAxisCommon.h"

// Auxiliary circle; never labelled.
class LATTAN_EXPORT PXMCircleAuxAxis : public AuxAxisCommon {
public:
    PXMCircleAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, 0)
    {
    }

    // BuildAuxDimensions does not select type 7, so a circle gets no dimension from it.
    int32_t GetAuxType() const override { return 7; }
    void BuildVisual(const vgx::CColor &colour) override;

protected:
    ~PXMCircleAuxAxis() override = default;
};
