/*
 * Overrides both build steps of the auxiliary base: the visual one adds nothing, the dimension one
 * does the work.
 */
#pragma once
#include "AuxAxisCommon.h"

// Arc with its own dimension taken over from a Revit model.
class LATTAN_EXPORT PXMCenStartEndArcRevitAuxAxisDim : public AuxAxisCommon {
public:
    PXMCenStartEndArcRevitAuxAxisDim(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    int32_t GetAuxType() const override { return 12; }
    void BuildVisual(const vgx::CColor &colour) override;
    // Has to be called for anything to appear, because BuildVisual leaves the node unchanged.
    void BuildRefDimension() override;

protected:
    ~PXMCenStartEndArcRevitAuxAxisDim() override = default;
};
