#pragma once
#include "PXMOrthoAxisNet.h"
#include "PXMRevitDirAxisNet.h"

// Orthogonal net taken over from Revit, with its extra axes and dimension
// axes in a Revit direction net made once.
class LATTAN_EXPORT PXMRevitOrthoAxisNet : public PXMOrthoAxisNet {
public:
    explicit PXMRevitOrthoAxisNet(ZYVAxisNet::AxisEdoInfo *record) : PXMOrthoAxisNet(record) {}

    void SetAlwaysOnTop(bool on) override;
    void UpdateDisplay(double a, double b, double c) override;
    int Build() override;
    void ClearDisplay() override;
    int ComputeRanges(ZYVAxisNet::AxisEdoInfo *record) override;

    PXMRevitDirAxisNet *RevitDirNet() const { return m_revitDirNet.get(); }
    const std::vector<std::wstring> &ExtraNames() const { return m_extraNames; }

protected:
    ~PXMRevitOrthoAxisNet() override;

private:
    std::unique_ptr<PXMRevitDirAxisNet> m_revitDirNet;
    std::vector<std::wstring> m_extraNames;
    std::vector<int32_t> m_extraLabelModes;
};
