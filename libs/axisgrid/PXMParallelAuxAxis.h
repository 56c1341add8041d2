/*
 * Declares an offset auxiliary axis that carries, besides the label mode, a part value deciding
 * which ends get labels.
 */
#pragma once
#include "AuxAxisCommon.h"

// Auxiliary axis parallel to a grid line at an offset.
class LATTAN_EXPORT PXMParallelAuxAxis : public AuxAxisCommon {
public:
    PXMParallelAuxAxis(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
          const std::wstring &label, int32_t part, int32_t labelMode)
        : AuxAxisCommon(dirNet, std::move(curve), settings, label, labelMode), m_part(part)
    {
    }
    int32_t GetPart() const { return m_part; }

    int32_t GetAuxType() const override { return 2; }
    void BuildVisual(const vgx::CColor &colour) override;
    void BuildRefDimension() override;

protected:
    ~PXMParallelAuxAxis() override = default;

private:
    // Values 1 to 3 select the labelled ends in BuildVisual; it is also passed on to the reference
    // dimension.
    int32_t m_part;
};
