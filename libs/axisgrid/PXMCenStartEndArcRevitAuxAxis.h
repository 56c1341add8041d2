/*
 * Differs from the plain centre-start-end arc only in its type code; drawing takes the same two
 * steps.
 */
#pragma once
#include "AuxAxisCommon.h"

// Arc taken over from a Revit model.
class LATTAN_EXPORT PXMCenStartEndArcRevitAuxAxis : public AuxAxisCommon {
public:
    PXMCenStartEndArcRevitAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    // Lets callers tell this arc from the plain one, which answers 6.
    int32_t GetAuxType() const override { return 11; }
    void BuildVisual(const vgx::CColor &colour) override;

protected:
    ~PXMCenStartEndArcRevitAuxAxis() override = default;
};
