#pragma once
#include "PXMGeneralLine.h"

class AxisDisplaySettings;

// Two-point line in the settings' lineColor.
class LATTAN_EXPORT PXMStraightLine : public PXMGeneralLine {
public:
    PXMStraightLine(const vgx::CVec3d &start, const vgx::CVec3d &end, const AxisDisplaySettings *settings);

    const vgx::CVec3d &GetStart() const { return m_start; }
    const vgx::CVec3d &GetEnd() const { return m_end; }
    void SetStart(const vgx::CVec3d &p) { m_start = p; }
    void SetEnd(const vgx::CVec3d &p) { m_end = p; }

    // a (or the start) to b (or the end), each with its own z.
    void BuildRenderable(std::optional<vgx::CVec3d> a = std::nullopt,
                         std::optional<vgx::CVec3d> b = std::nullopt) override;

protected:
    ~PXMStraightLine() override = default;

private:
    vgx::CVec3d m_start;
    vgx::CVec3d m_end;
    const AxisDisplaySettings *m_settings;
};
