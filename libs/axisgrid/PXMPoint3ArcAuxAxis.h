/*
 * Declares the auxiliary axis with type code 6, which leaves curve, settings and label to the
 * common base and draws itself as an arc with labels.
 */
#pragma once
#include "AuxAxisCommon.h"

// Auxiliary arc through three points.
class LATTAN_EXPORT PXMPoint3ArcAuxAxis : public AuxAxisCommon {
public:
    PXMPoint3ArcAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode)
    {
    }

    int32_t GetAuxType() const override { return 6; }
    void BuildVisual(const vgx::CColor &colour) override;

protected:
    ~PXMPoint3ArcAuxAxis() override = default;
};
