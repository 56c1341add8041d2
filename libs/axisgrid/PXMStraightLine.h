#pragma once
#include "LineRenderable.h"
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

    // a (or the start) to b (or the end), each with its own z. The
    // renderable is made when it is first asked for.
    void BuildRenderable(std::optional<vgx::CVec3d> a = std::nullopt,
                         std::optional<vgx::CVec3d> b = std::nullopt) override;
    // The two vertices while the renderable is not made yet, else null.
    const vgx::CVec3f *DeferredVertices() const { return HasDeferredRenderables() ? m_line.points : nullptr; }

protected:
    ~PXMStraightLine() override = default;
    void MakeDeferredRenderables() override;

private:
    DeferredLine m_line;
    vgx::CVec3d m_start;
    vgx::CVec3d m_end;
    const AxisDisplaySettings *m_settings;
};
