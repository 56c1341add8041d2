#pragma once
#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVisualNode.h>
#include <vgx/CVec3.h>

#include <vector>

class AxisDisplaySettings;
namespace vgx {
class CCurve2d;
class CPrimitiveRenderable;
} // namespace vgx

// Meshes a curve with the settings' meshLength and meshAngle at their
// elevation: line-list pairs.
std::vector<vgx::CVec3f> meshCurveLines(const vgx::CCurve2d *curve, const AxisDisplaySettings &settings);

// Adds a line-list renderable of the vertices in one colour to the visual,
// under the shared line state set of the current on-top flag.
vgx::CPrimitiveRenderable *addLineRenderable(vgx::CVisualNode *visual, std::vector<vgx::CVec3f> vertices,
                                             const vgx::CColor &colour);

// A plain visual of such a renderable with the shared line state set as its
// node state, priority -3 and flag 1.
vgx::CRefPtr<vgx::CVisualNode> makeLineNode(std::vector<vgx::CVec3f> vertices, const vgx::CColor &colour);
