/*
 * Declares the direction net that produces auxiliary axes instead of ordinary line decorations.
 * The two creation calls for ordinary rows return 0 and add nothing; the work goes through
 * CreateAuxAxes and BuildAuxDimensions, which Build calls in that order.
 */
#pragma once
#include "PXMAxisNet.h"
#include "PXMDirAxisNet.h"

class PXMAuxAxisNet;

// Direction net of an auxiliary net: makes the auxiliary axis of its item
// (or one axis per drawn piece) with its labels and dimension.
class LATTAN_EXPORT PXMDirAuxAxisNet : public PXMDirAxisNet {
public:
    using Item = std::pair<const ZYVAxisNet::CurvePtr *, int32_t>;

    PXMDirAuxAxisNet(PXMAuxAxisNet *owner, const std::vector<Item> *items, ZYVAxisNet::AxisEdoInfo *record,
                     AxisDisplaySettings *settings, const std::vector<ZYVAxisNet::CurvePtr> *splitCurves);

    int CreateLineDecs(LineDecList &) override { return 0; }
    int CreateDimensions(DimDecList &, const std::vector<PXMAxisLineDec *> &) override { return 0; }
    int CreateAuxAxes(std::vector<vgx::CRefPtr<vgx::CSceneNode>> &out) override;
    // Works on the given axes and does not write to out.
    int BuildAuxDimensions(DimDecList &out, const std::vector<PXMAuxAxis *> &axes) override;
    void Build() override;
    void SetAlwaysOnTop(bool onTop) override;
    void CollectTexts(std::vector<AxisTextItem> &labels, std::vector<AxisTextItem> &dimTexts) override;
    PXMAxisNet *GetOwnerNet() const override;
    PXMAxisLineDec *GetLineDec(int index) const override;
    void ClearNodes() override;
    AxisDisplaySettings *GetStyle() const override { return m_settings; }
    // Answers false for every pair, since no dimension here is tracked between two line
    // decorations.
    bool HasDimension(PXMAxisLineDec *, PXMAxisLineDec *, int, int) const override { return false; }

    const LineDecList &AuxAxes() const { return m_auxAxes; }

private:
    // Items, record, settings and split curves belong to the caller. They are kept as plain
    // pointers and read again at each Build, so they must outlive this net.
    const std::vector<Item> *m_items;
    ZYVAxisNet::AxisEdoInfo *m_record;
    AxisDisplaySettings *m_settings;
    const std::vector<ZYVAxisNet::CurvePtr> *m_splitCurves;
    // Filled by CreateAuxAxes, emptied by ClearNodes. It holds the base type so that the shared
    // text collector of PXMDirAxisNet can walk it.
    LineDecList m_auxAxes;
    DimDecList m_dims;
    PXMAuxAxisNet *m_owner;
};
