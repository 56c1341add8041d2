/*
 * Declares a direction net that keeps lines and dimension axes together in one list and attaches
 * them to its owner net. It takes part through Build, AttachLineDecs and ClearNodes, while the
 * creation calls that fill a caller's list add nothing.
 */
#pragma once
#include "PXMAxisNet.h"
#include "PXMDirAxisNet.h"

class PXMRevitOrthoAxisNet;

// Direction net of the extra axes and dimension axes of a Revit orthogonal
// net.
class LATTAN_EXPORT PXMRevitDirAxisNet : public PXMDirAxisNet {
public:
    PXMRevitDirAxisNet(PXMRevitOrthoAxisNet *owner, const std::vector<ZYVAxisNet::CurvePtr> *curves,
                       const std::vector<std::wstring> *names, const std::vector<int32_t> *labelModes,
                       ZYVAxisNet::AxisEdoInfo *record, AxisDisplaySettings *settings);
    ~PXMRevitDirAxisNet() override;

    int CreateLineDecs(LineDecList &) override { return 0; }
    int CreateDimensions(DimDecList &, const std::vector<PXMAxisLineDec *> &) override { return 0; }
    void Build() override;
    void AttachLineDecs() override;
    void SetAlwaysOnTop(bool onTop) override;
    PXMAxisNet *GetOwnerNet() const override;
    void ClearNodes() override;
    bool HasDimension(PXMAxisLineDec *, PXMAxisLineDec *, int, int) const override { return false; }

    const LineDecList &Decorations() const { return m_decs; }

private:
    ZYVAxisNet::AxisEdoInfo *m_record;
    AxisDisplaySettings *m_settings;
    // The curve, name and mode lists are borrowed and read again at each Build, so they must
    // outlive this net and stay at the same address.
    const std::vector<ZYVAxisNet::CurvePtr> *m_curves;
    const std::vector<std::wstring> *m_names;
    const std::vector<int32_t> *m_labelModes;
    PXMRevitOrthoAxisNet *m_owner;
    LineDecList m_decs;
};
