#pragma once
#include <vgx/CMatrix4.h>
#include <vgx/CVec3.h>

namespace vgx {

// How one immediate draw looks: the matrix takes its points to world
// space (the device adds view and projection), one flat colour, the depth
// range the points are mapped into, blending by source alpha.
struct CImmediateStyle {
    CMatrix4f matrix;
    float color[4] = {1, 1, 1, 1};
    float depthNear = 0, depthFar = 1;
    bool blend = false;
    bool depthTest = true;
    float pointSize = 1;
    float lineWidth = 1;
};

// Small drawing of points, lines, strips and fans (EnPrimitiveType codes)
// without meshes of their own: what gizmos and other handles draw every
// frame with a few dozen vertices. Reached from a renderable's Render
// through CRenderDevice::Immediate.
class CImmediateDraw {
public:
    virtual ~CImmediateDraw() = default;
    virtual void Draw(int primitiveType, const CVec3f *points, int count, const CImmediateStyle &style) = 0;
};

} // namespace vgx
