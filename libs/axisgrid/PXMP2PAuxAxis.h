/*
 * Declares the auxiliary axis with type code 0, which leaves curve, settings and label to the
 * common base and supplies only its own way of drawing itself.
 */
#pragma once
#include "AuxAxisCommon.h"

// Auxiliary axis through two points.
class LATTAN_EXPORT PXMP2PAuxAxis : public AuxAxisCommon {
public:
    PXMP2PAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    int32_t GetAuxType() const override { return 0; }
    void BuildVisual(const vgx::CColor &colour) override;

protected:
    ~PXMP2PAuxAxis() override = default;
};
