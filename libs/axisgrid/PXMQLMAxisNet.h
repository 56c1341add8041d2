#pragma once
#include "PXMOrthoAxisNet.h"

#include <vgx/CVisualNode.h>

// Net of the QLM form: every line of the four entry groups in one line
// renderable, with its labels and dimension rows, under the record's matrix.
class LATTAN_EXPORT PXMQLMAxisNet : public PXMOrthoAxisNet {
public:
    explicit PXMQLMAxisNet(ZYVAxisNet::AxisEdoInfo *record) : PXMOrthoAxisNet(record) {}

    void SetAlwaysOnTop(bool on) override;
    void UpdateDisplay(double a, double b, double c) override;
    int Build() override;
    virtual void BuildRenderables();

protected:
    ~PXMQLMAxisNet() override = default;
};

// The matrix narrowed element by element to floats.
LATTAN_EXPORT vgx::CMatrix4f narrowMatrix(const std::array<double, 16> &m);
// One line-list renderable (lighting off) of the points and colours in a
// new visual node tagged with the object id.
LATTAN_EXPORT vgx::CRefPtr<vgx::CVisualNode> makeQLMLineNode(std::vector<vgx::CVec3f> points,
                                                             std::vector<vgx::CColor> colours, uint64_t objId);
