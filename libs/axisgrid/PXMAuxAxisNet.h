/*
 * Ties a single axis record to the direction net that draws it, and passes the display calls on to
 * that net. The lists, the settings and the record are given to it by address, so they must stay
 * in place while it uses them.
 */
#pragma once
#include "AxisDisplaySettings.h"
#include "PXMAxisNet.h"
#include "PXMDirAuxAxisNet.h"

#include <memory>

// Net of one auxiliary axis: its item goes to an auxiliary direction net,
// which makes the axis with its labels and dimension.
class LATTAN_EXPORT PXMAuxAxisNet : public PXMAxisNet {
public:
    explicit PXMAuxAxisNet(ZYVAxisNet::AxisEdoInfo *record);

    void CollectTexts(AxisTextSet &texts) override;
    void SetAlwaysOnTop(bool on) override;
    void UpdateDisplay(double a, double b, double c) override;
    int Build() override;
    void GetDisplaySettings(double &scale, bool &onTop) const override;
    void ClearDisplay() override;
    uint64_t GetRawId() const override { return m_record->rawId; }
    uint64_t GetRecordId() const override { return m_record->id; }

    virtual int TakeAuxAxis(ZYVAxisNet::AxisEdoInfo *record);
    virtual int CreateAuxSegments(ZYVAxisNet::AxisEdoInfo *record);

    const std::vector<PXMDirAuxAxisNet::Item> &Items() const { return m_items; }
    const std::vector<ZYVAxisNet::CurvePtr> &SplitCurves() const { return m_splitCurves; }
    // Null until Build has run.
    PXMDirAuxAxisNet *DirAuxNet() const { return m_dirAuxNet.get(); }
    // Build overwrites the elevation, and UpdateDisplay the text height and circle radius,
    // whatever was set through this reference.
    AxisDisplaySettings &Settings() { return m_settings; }

protected:
    ~PXMAuxAxisNet() override;

    std::vector<PXMDirAuxAxisNet::Item> m_items;
    std::vector<ZYVAxisNet::CurvePtr> m_splitCurves;
    std::unique_ptr<PXMDirAuxAxisNet> m_dirAuxNet;
    AxisDisplaySettings m_settings;
    // Not owned; the id getters read through it on each call, so it must outlive the net.
    ZYVAxisNet::AxisEdoInfo *m_record;
};
