#pragma once
#include "LattanExport.h"

#include <vgx/CColor.h>
#include <vgx/CVec3.h>
#include <vgx/CWorldPos2DNodeBase.h>
#include <vgx/XText.h>

#include <cstdint>
#include <optional>
#include <string>

class AxisDisplaySettings;

// Text of a label or dimension, tessellated in the plane of its normal at
// its world position (drawn in world space, not screen aligned). The
// triangles are made when the renderable is first asked for: exports read
// only the text and position.
class LATTAN_EXPORT PXMDimText : public vgx::CWorldPos2DNodeBase {
public:
    enum Mode : int32_t { LabelText = 0, DimensionText = 1 };
    // Tag object id of every text and tick.
    static constexpr uint64_t kObjId = 10000;

    PXMDimText(const vgx::CVec3d &position, const AxisDisplaySettings *settings, int32_t mode);

    void SetNormal(const vgx::CVec3d &n) { m_normal = n; }
    void SetDirection(const vgx::CVec3d &d) { m_direction = d; }
    const vgx::CVec3d &GetPosition() const { return m_position; }
    const vgx::CVec3d &GetNormal() const { return m_normal; }
    const vgx::CVec3d &GetDirection() const { return m_direction; }
    int32_t GetMode() const { return m_mode; }
    const std::wstring &GetText() const { return m_text; }
    // Character size the text is tessellated with.
    double GetCharSize() const;

    // Stores the text; the renderable is rebuilt from the settings, normal
    // and direction as they are now.
    void SetText(std::wstring text);

    int GetRenderableCount() const override;
    vgx::CRenderable *GetRenderable(int i) const override;

    bool IsScreenAligned() const override { return false; }
    vgx::CBox3f GetBoundingBox() override { return vgx::CVisualNode::GetBoundingBox(); }
    vgx::CBox3f GetAllBoundingBoxWithInvisible() override { return vgx::CVisualNode::GetAllBoundingBoxWithInvisible(); }

protected:
    ~PXMDimText() override = default;

private:
    vgx::CVec3d m_position;
    vgx::CVec3d m_normal{0, 0, 1};
    vgx::CVec3d m_direction;
    const AxisDisplaySettings *m_settings;
    int32_t m_mode;
    std::wstring m_text;
    // What the pending renderable is tessellated from.
    mutable std::optional<vgx::XText> m_pending;
    vgx::CColor m_pendingColor;

    void buildPending() const;
};
