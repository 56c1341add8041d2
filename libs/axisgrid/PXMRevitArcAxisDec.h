#pragma once
#include "PXMAxisLineDec.h"

class PXMRevitAxisNet;

// Arc grid line of a Revit-imported net: the arc and, by mode, labels
// with the leader shortened to 0.6.
class LATTAN_EXPORT PXMRevitArcAxisDec : public PXMAxisLineDec {
public:
    PXMRevitArcAxisDec(vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings, const std::wstring &name,
                       int32_t labelMode, PXMRevitAxisNet *net);

    vgx::CRefPtr<vgx::CCurve2d> GetCurve() const override { return m_curve; }
    int GetDimLevel() const override { return m_dimLevel; }
    // The arc takes the net's raw id as its object id (the decoration's
    // own id without a net).
    void Build() override;
    std::wstring GetName() const override { return m_name; }
    void SetName(const std::wstring &name) override { m_name = name; }
    int32_t GetDirSide() const override { return m_dirSide; }
    int32_t GetLabelMode() const override { return m_labelMode; }
    void SetLabelMode(int32_t mode) override { m_labelMode = mode; }
    void SetDirSide(int32_t side) override { m_dirSide = side; }
    int32_t GetIndex() const override { return m_index; }
    void SetIndex(int32_t index) override { m_index = index; }
    void SetPairedDec(PXMAxisLineDec *dec) override { m_paired = dec; }
    PXMAxisLineDec *GetPairedDec() const override { return m_paired; }
    AxisDisplaySettings *GetStyle() const override { return m_settings; }
    PXMRevitAxisNet *GetNet() const { return m_net; }

protected:
    ~PXMRevitArcAxisDec() override = default;

private:
    int32_t m_dirSide = NoSide;
    int32_t m_labelMode;
    int32_t m_dimLevel = 0;
    int32_t m_index = -1;
    vgx::CRefPtr<vgx::CCurve2d> m_curve;
    AxisDisplaySettings *m_settings;
    PXMAxisLineDec *m_paired = nullptr;
    PXMRevitAxisNet *m_net;
    std::wstring m_name;
};
