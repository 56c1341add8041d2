/*
 * Holds the curves, names, label modes, segment maps and settings of an arc net, along with the
 * two direction nets that work on them through pointers. Build fills the data by way of virtual
 * steps, which a subclass can replace one at a time. The accessors lend references and unowned
 * pointers that end with the net.
 */
#pragma once
#include "AxisDisplaySettings.h"
#include "PXMAxisNet.h"
#include "SideDirAxisNet.h"

#include <memory>

// Arc (radial) net: lower-bay radial lines spaced by angle and left-depth
// arcs spaced by radius about the net's centre.
class LATTAN_EXPORT PXMArcAxisNet : public PXMAxisNet {
public:
    // Reads "StartRadius", "ClockWise", "IPX" and "IPY" strictly
    // (std::out_of_range for a record without them).
    explicit PXMArcAxisNet(ZYVAxisNet::AxisEdoInfo *record);

    void UpdateDisplay(double a, double b, double c) override;
    int32_t GetNetType() const override { return 2; }
    int Build() override;
    const ZYVAxisNet::SideModes *GetLabelModeLists() const override { return &m_labelModes; }
    int GetDirLineDecs(std::vector<PXMAxisLineDec *> &out, int side) const override;
    // Side 1 the lower bays, side 2 the left depths.
    SideDirAxisNet *DirNet(int side) const override;

    // Build calls ComputeRanges ahead of CreateAxisCurves, which needs both ranges, and does not
    // look at the results of these steps.
    virtual int CreateAxisCurves(ZYVAxisNet::AxisEdoInfo *record);
    virtual int ComputeRanges(ZYVAxisNet::AxisEdoInfo *record);
    virtual int CreateLineSegments(ZYVAxisNet::AxisEdoInfo *record);
    virtual int PrepareExtra(ZYVAxisNet::AxisEdoInfo *record);
    virtual int CopyNames(ZYVAxisNet::AxisEdoInfo *record);

    const ZYVAxisNet::SideCurves &Curves() const { return m_curves; }
    const ZYVAxisNet::SegmentMaps &SegmentMapsOf() const { return m_segmentMaps; }
    const vgx::CVec2d &RadialRange() const { return m_radialRange; }
    const vgx::CVec2d &AngularRange() const { return m_angularRange; }
    // Null before Build, and afterwards too if the side has no labels.
    SideDirAxisNet *LowerBayNet() const { return m_lowerBayNet.get(); }
    SideDirAxisNet *LeftDepthNet() const { return m_leftDepthNet.get(); }

protected:
    ~PXMArcAxisNet() override;

private:
    vgx::CVec2d centre() const;
    void buildDirNets();

    ZYVAxisNet::SideCurves m_curves;
    ZYVAxisNet::SideNames m_names;
    AxisDisplaySettings m_settings;
    ZYVAxisNet::SideModes m_labelModes;
    // Not owned; Build reads it again after construction, so it must still exist then.
    ZYVAxisNet::AxisEdoInfo *m_record;
    ZYVAxisNet::SegmentMaps m_segmentMaps;
    vgx::CVec2d m_radialRange{0, 0};
    // In degrees, unlike the rotation, which is in radians.
    vgx::CVec2d m_angularRange{0, 0};
    double m_startRadius;
    bool m_clockWise;
    vgx::CVec2d m_insertPoint;
    vgx::CVec2d m_origin;
    // Declared after the members the nets point to, so that the nets are destroyed first.
    std::unique_ptr<SideDirAxisNet> m_lowerBayNet;
    std::unique_ptr<SideDirAxisNet> m_leftDepthNet;
};
