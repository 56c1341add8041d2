#pragma once
#include "PXMAuxAxisNet.h"

// Auxiliary axis of the single QLM description: one line renderable, its
// labels and one dimension, under the record's matrix.
class LATTAN_EXPORT PXMQLMAuxAxisNet : public PXMAuxAxisNet {
public:
    explicit PXMQLMAuxAxisNet(ZYVAxisNet::AxisEdoInfo *record) : PXMAuxAxisNet(record) {}

    void SetAlwaysOnTop(bool on) override;
    void UpdateDisplay(double a, double b, double c) override;
    int Build() override;
    void BuildRenderables();

protected:
    ~PXMQLMAuxAxisNet() override = default;
};
