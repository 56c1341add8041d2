/*
 * Passes the arc's data to the shared auxiliary base and adds only a type code and a build step.
 */
#pragma once
#include "AuxAxisCommon.h"

// Auxiliary arc by centre, start and end.
class LATTAN_EXPORT PXMCenStartEndArcAuxAxis : public AuxAxisCommon {
public:
    PXMCenStartEndArcAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    // Separates this kind from the Revit arcs, which answer 11 and 12.
    int32_t GetAuxType() const override { return 6; }
    void BuildVisual(const vgx::CColor &colour) override;

protected:
    ~PXMCenStartEndArcAuxAxis() override = default;
};
