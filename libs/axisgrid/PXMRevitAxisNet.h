#pragma once
#include "AxisDisplaySettings.h"
#include "PXMAxisNet.h"

class PXMRevitArcAxisDec;

// Net of Revit grid pieces: each piece shown on the floors of its range.
class LATTAN_EXPORT PXMRevitAxisNet : public PXMAxisNet {
public:
    explicit PXMRevitAxisNet(ZYVAxisNet::AxisEdoInfo *record);

    void CollectTexts(AxisTextSet &texts) override;
    void SetAlwaysOnTop(bool on) override;
    void UpdateDisplay(double a, double b, double c) override;
    int Build() override;
    void ClearDisplay() override;
    // The record's raw id and id, as every other net answers them.
    uint64_t GetRawId() const override { return m_record->rawId; }
    uint64_t GetRecordId() const override { return m_record->id; }

    const std::vector<PXMRevitArcAxisDec *> &GridDecs() const { return m_gridDecs; }
    AxisDisplaySettings &Settings() { return m_settings; }

protected:
    ~PXMRevitAxisNet() override = default;

private:
    ZYVAxisNet::AxisEdoInfo *m_record;
    AxisDisplaySettings m_settings;
    std::vector<PXMRevitArcAxisDec *> m_gridDecs;
};
