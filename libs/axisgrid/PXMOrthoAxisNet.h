/*
 * Keeps the working data of a grid net whose two line families are split over four sides, with
 * per-side arrays for curves, names, label modes, segment maps and direction nets. The building
 * steps are virtual and take the record, so a derived net can replace single steps or, by
 * overriding Build, the whole sequence. The settings live inside the net by value, and pointers to
 * them are handed to the labels and dimensions drawn for it.
 */
#pragma once
#include "AxisDisplaySettings.h"
#include "PXMAxisNet.h"
#include "SideDirAxisNet.h"

#include <memory>

// Orthogonal net: bay lines across the net's x direction, depth lines along
// it, rotated by the record's rotation; one direction net per side.
class LATTAN_EXPORT PXMOrthoAxisNet : public PXMAxisNet {
public:
    explicit PXMOrthoAxisNet(ZYVAxisNet::AxisEdoInfo *record);

    void UpdateDisplay(double a, double b, double c) override;
    int32_t GetNetType() const override { return 0; }
    int Build() override;
    const ZYVAxisNet::SideModes *GetLabelModeLists() const override { return &m_labelModes; }
    PXMAxisLineDec *FindPairedLineDec(PXMAxisLineDec *dec, double &distance) const override;
    int GetDirLineDecs(std::vector<PXMAxisLineDec *> &out, int side) const override;
    // The side indexes an array of four without a range check, so pass 0 to 3. The net keeps
    // ownership of the returned object.
    SideDirAxisNet *DirNet(int side) const override { return m_dirNets[size_t(side)].get(); }

    virtual int CreateAxisCurves(ZYVAxisNet::AxisEdoInfo *record);
    virtual int CreateLineSegments(ZYVAxisNet::AxisEdoInfo *record);
    virtual int PrepareExtra(ZYVAxisNet::AxisEdoInfo *record);
    virtual int CopyNames(ZYVAxisNet::AxisEdoInfo *record);
    virtual int ComputeRanges(ZYVAxisNet::AxisEdoInfo *record);

    const ZYVAxisNet::SideCurves &Curves() const { return m_curves; }
    const ZYVAxisNet::SegmentMaps &SegmentMapsOf() const { return m_segmentMaps; }
    AxisDisplaySettings &Settings() { return m_settings; }
    ZYVAxisNet::AxisEdoInfo *Record() const { return m_record; }
    const vgx::CVec2d &BayRange() const { return m_bayRange; }
    const vgx::CVec2d &DepthRange() const { return m_depthRange; }

protected:
    ~PXMOrthoAxisNet() override;

    vgx::CVec2d centre() const;
    void makeDirNet(int side);
    void linkPairs();
    void assignLabelModes();
    // Bay and depth directions; the oblique net turns the bays.
    void layLines(const vgx::CVec2d &bayStep, const vgx::CVec2d &bayDir, const vgx::CVec2d &depthStep,
                  const vgx::CVec2d &depthDir);

    AxisDisplaySettings m_settings;
    ZYVAxisNet::SideCurves m_curves;
    ZYVAxisNet::SideNames m_names;
    // Raw pointer that the net does not own through a smart pointer; derived nets read it again on
    // each rebuild, so it must stay valid that long.
    ZYVAxisNet::AxisEdoInfo *m_record;
    std::array<std::map<int, int>, 2> m_pairMaps;
    vgx::CVec2d m_bayRange{0, 0};
    vgx::CVec2d m_depthRange{0, 0};
    ZYVAxisNet::SideModes m_labelModes;
    ZYVAxisNet::SegmentMaps m_segmentMaps;
    std::array<std::unique_ptr<SideDirAxisNet>, 4> m_dirNets;
};
