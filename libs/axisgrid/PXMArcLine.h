#pragma once
#include "PXMGeneralLine.h"

#include <cstdint>

class AxisDisplaySettings;

// Arc about a centre from start to end, meshed, in the settings' lineColor.
class LATTAN_EXPORT PXMArcLine : public PXMGeneralLine {
public:
    PXMArcLine(const vgx::CVec3d &start, const vgx::CVec3d &end, const AxisDisplaySettings *settings);

    int32_t GetSense() const { return m_sense; }
    void SetSense(int32_t s) { m_sense = s; }
    const vgx::CVec3d &GetStart() const { return m_start; }
    const vgx::CVec3d &GetEnd() const { return m_end; }
    const vgx::CVec3d &GetCenter() const { return m_centre; }
    void SetStart(const vgx::CVec3d &p) { m_start = p; }
    void SetEnd(const vgx::CVec3d &p) { m_end = p; }
    void SetCenter(const vgx::CVec3d &p) { m_centre = p; }

    // Counter-clockwise for sense 1, else clockwise; the arguments are not read.
    void BuildRenderable(std::optional<vgx::CVec3d> a = std::nullopt,
                         std::optional<vgx::CVec3d> b = std::nullopt) override;

protected:
    ~PXMArcLine() override = default;

private:
    int32_t m_sense = 1;
    vgx::CVec3d m_start;
    vgx::CVec3d m_end;
    vgx::CVec3d m_centre{0, 0, 0};
    const AxisDisplaySettings *m_settings;
};
