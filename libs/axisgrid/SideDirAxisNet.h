/*
 * Holds the line decorations and dimensions of one side of an axis net, a stored side number
 * letting one class serve all four sides. The curves, names, label modes, record and settings are
 * reached through raw pointers, while the decorations and dimensions sit in two lists of counted
 * references. Callers work through the PXMDirAxisNet interface; the auxiliary-axis methods stay as
 * that base has them.
 */
#pragma once
#include "PXMAxisNet.h"
#include "PXMDirAxisNet.h"

// The shared work of the four main-axis direction nets (upper and lower
// bays, left and right depths); each member fixes its side.
class LATTAN_EXPORT SideDirAxisNet : public PXMDirAxisNet {
public:
    // The members are plain pointers that own nothing, so whatever is passed here must outlive
    // this object.
    SideDirAxisNet(int32_t side, PXMAxisNet *owner, const std::vector<ZYVAxisNet::CurvePtr> *curves,
                   const std::vector<std::wstring> *names, const std::vector<int32_t> *labelModes,
                   ZYVAxisNet::AxisEdoInfo *record, AxisDisplaySettings *settings,
                   const ZYVAxisNet::SegmentMaps *segmentMaps);

    int CreateLineDecs(LineDecList &out) override;
    int CreateDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs) override;
    void Build() override;
    void BuildDimensions() override;
    void AttachLineDecs() override;
    void SetAlwaysOnTop(bool onTop) override;
    void CollectTexts(std::vector<AxisTextItem> &labels, std::vector<AxisTextItem> &dimTexts) override;
    PXMAxisNet *GetOwnerNet() const override { return m_owner; }
    void AddLineDec(PXMAxisLineDec *dec) override;
    PXMAxisLineDec *GetLineDec(int index) const override;
    void ClearNodes() override;
    const LineDecList *GetLineDecs() const override { return &m_lineDecs; }
    AxisDisplaySettings *GetStyle() const override { return m_settings; }
    PXMAxisLineDec *FindNextLineDec(PXMAxisLineDec *dec, double &squaredDistance) const override;
    PXMAxisLineDec *LineDecAt(int index) const override;
    int32_t GetDirSide() const override { return m_side; }
    bool HasDimension(PXMAxisLineDec *first, PXMAxisLineDec *second, int end, int level) const override;
    // Only the start half is overridden; CreateEndDimensions stays with the base class.
    int CreateStartDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs, int index) override;
    int GetClockWise() const override;

    // Gives the live list, not a copy, so a reference kept by a caller follows later changes to
    // it.
    const DimDecList &Dimensions() const { return m_dims; }

private:
    // Flips the lowest bit, pairing 0 with 1 and 2 with 3; opposite sides must keep numbers that
    // differ only there.
    int32_t opposite() const { return m_side ^ 1; }
    int32_t lineCount() const;
    int32_t recordLevel(int i) const;

    int32_t m_side;
    ZYVAxisNet::AxisEdoInfo *m_record;
    AxisDisplaySettings *m_settings;
    const std::vector<ZYVAxisNet::CurvePtr> *m_curves;
    const std::vector<std::wstring> *m_names;
    const std::vector<int32_t> *m_labelModes;
    const ZYVAxisNet::SegmentMaps *m_segmentMaps;
    PXMAxisNet *m_owner;
    LineDecList m_lineDecs;
    DimDecList m_dims;
};
