#pragma once
#include "AxisLineRefInfo.h"
#include "PXMAxisLineDec.h"

#include <vgx/CColor.h>

class PXMAxisLabel;

// Base of the auxiliary axes: side 5, label mode 4, index -1, no pair.
class LATTAN_EXPORT PXMAuxAxis : public PXMAxisLineDec {
public:
    virtual void BuildVisual(const vgx::CColor &colour);
    virtual void BuildRefDimension();
    virtual void BuildAlignedDimension();
    virtual int32_t GetAuxType() const;
    virtual void SetRefInfo(const AxisLineRefInfo &info);
    virtual const AxisLineRefInfo *GetRefInfo() const;
    // Labels at the curve's ends by mode (1 start, 2 end, 3 both, start
    // first) with the leader shortened to 0.6; the leader length is put
    // back on every path.
    virtual void AddEndLabels(AxisDisplaySettings *settings, vgx::CRefPtr<vgx::CCurve2d> curve, double z,
                              const std::wstring &text, int32_t mode);

    // A label at the start (reversed start tangent) or at the end (end
    // tangent) of the curve at height z, built, not yet added anywhere.
    static vgx::CRefPtr<PXMAxisLabel> MakeEndLabel(const vgx::CCurve2d &curve, bool atEnd, double z,
                                                   const AxisDisplaySettings *settings, const std::wstring &text);

protected:
    ~PXMAuxAxis() override = default;
};
