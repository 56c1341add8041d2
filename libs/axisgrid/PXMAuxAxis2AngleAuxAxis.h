#pragma once
#include "AuxAxisCommon.h"

// Auxiliary axis at an angle to another auxiliary axis (curve read through the record's slot).
class LATTAN_EXPORT PXMAuxAxis2AngleAuxAxis : public AuxAxisCommon {
public:
    PXMAuxAxis2AngleAuxAxis(PXMDirAxisNet *dirNet, const vgx::CRefPtr<vgx::CCurve2d> *slot, AxisDisplaySettings *settings,
          const std::wstring &label)
        : AuxAxisCommon(dirNet, slot, settings, label, 0)
    {
    }

    int32_t GetAuxType() const override { return 4; }
    void BuildVisual(const vgx::CColor &colour) override;

protected:
    ~PXMAuxAxis2AngleAuxAxis() override = default;
};
