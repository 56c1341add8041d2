/*
 * Keeps the geometry and text of one grid bubble; the child nodes exist only after Build has run.
 */
#pragma once
#include "LattanExport.h"

#include <vgx/CGroupNode.h>
#include <vgx/CVec3.h>

#include <string>

class AxisDisplaySettings;

// Grid bubble at an axis end: leader, circle and the name, in this order.
class LATTAN_EXPORT PXMAxisLabel : public vgx::CGroupNode {
public:
    // Stores the two vectors as given and draws nothing yet.
    PXMAxisLabel(const vgx::CVec3d &anchor, const vgx::CVec3d &direction) : m_anchor(anchor), m_direction(direction) {}

    const vgx::CVec3d &GetAnchor() const { return m_anchor; }
    const vgx::CVec3d &GetDirection() const { return m_direction; }
    const std::wstring &GetText() const { return m_text; }

    void Build(const AxisDisplaySettings *settings, const std::wstring &text);

protected:
    ~PXMAxisLabel() override = default;

private:
    vgx::CVec3d m_anchor;
    // Build multiplies this by lengths, so it should be a unit vector.
    vgx::CVec3d m_direction;
    // Empty until Build stores its text here.
    std::wstring m_text;
};
