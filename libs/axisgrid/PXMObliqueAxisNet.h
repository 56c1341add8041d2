#pragma once
#include "PXMOrthoAxisNet.h"

// Oblique net: as the orthogonal one, with the bay lines at the property
// "IncludedAngle" (degrees) to the depth lines.
class LATTAN_EXPORT PXMObliqueAxisNet : public PXMOrthoAxisNet {
public:
    explicit PXMObliqueAxisNet(ZYVAxisNet::AxisEdoInfo *record);

    int32_t GetNetType() const override { return 1; }
    int Build() override;
    int CreateAxisCurves(ZYVAxisNet::AxisEdoInfo *record) override;

protected:
    ~PXMObliqueAxisNet() override = default;
};
