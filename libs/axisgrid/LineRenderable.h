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

// A line-list renderable of the vertices in one colour under the shared
// line state set of that on-top flag.
vgx::CRefPtr<vgx::CPrimitiveRenderable> makeLineRenderable(std::vector<vgx::CVec3f> vertices, const vgx::CColor &colour,
                                                           bool onTop);
// Adds such a renderable, under the current on-top flag, to the visual.
vgx::CPrimitiveRenderable *addLineRenderable(vgx::CVisualNode *visual, std::vector<vgx::CVec3f> vertices,
                                             const vgx::CColor &colour);

// The single-precision vertices of a line from a to b.
void lineVertices(const vgx::CVec3d &a, const vgx::CVec3d &b, vgx::CVec3f out[2]);

// What a two-point line visual draws until its renderable is made: the
// renderable of makeLineRenderable, kept as its values.
struct DeferredLine {
    vgx::CVec3f points[2];
    vgx::CColor colour;
    bool onTop = false;

    // The points in one colour under the current on-top flag.
    void set(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CColor &c);
    vgx::CRefPtr<vgx::CPrimitiveRenderable> make() const;
};

// A plain visual of such a renderable with the shared line state set as its
// node state, priority -3 and flag 1.
vgx::CRefPtr<vgx::CVisualNode> makeLineNode(std::vector<vgx::CVec3f> vertices, const vgx::CColor &colour);
