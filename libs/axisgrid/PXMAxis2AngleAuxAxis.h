#pragma once
#include "AuxAxisCommon.h"

// Auxiliary axis at an angle to a grid line (curve read through the record's slot).
class LATTAN_EXPORT PXMAxis2AngleAuxAxis : public AuxAxisCommon {
public:
    PXMAxis2AngleAuxAxis(PXMDirAxisNet *dirNet, const vgx::CRefPtr<vgx::CCurve2d> *slot, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, slot, settings, label, labelMode)
    {
    }

    int32_t GetAuxType() const override { return 4; }
    void BuildVisual(const vgx::CColor &colour) override;
    void BuildRefDimension() override;

protected:
    ~PXMAxis2AngleAuxAxis() override = default;
};
