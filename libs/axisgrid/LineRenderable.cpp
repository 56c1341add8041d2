/*
 * Turns curves and point lists into single-colour line lists that use the shared line state set.
 * makeLineRenderable builds the renderable; the other functions add it to a visual, wrap it in a
 * node or, through DeferredLine, put off making it. The on-top flag is global state read at the
 * time of the call.
 */
#include "LineRenderable.h"

#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"

#include <vgx/CMeshParameter.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

std::vector<vgx::CVec3f> meshCurveLines(const vgx::CCurve2d *curve, const AxisDisplaySettings &settings)
{
    const vgx::CMeshParameter base(50, 0.3490658503988, 0);
    // Only the epsilon type and the flag come from base; its length and angle give way to those of
    // the settings.
    const vgx::CMeshParameter param(settings.GetMeshLength(), settings.GetMeshAngle(), base.EpsilonType(), base.Flag());
    std::vector<vgx::CVec3f> points;
    param.Curve2dToLines(curve, points, settings.GetElevation());
    return points;
}

vgx::CRefPtr<vgx::CPrimitiveRenderable> makeLineRenderable(std::vector<vgx::CVec3f> vertices, const vgx::CColor &colour,
                                                           bool onTop)
{
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable);
    // Taken before the move, after which the vector's size can no longer be relied on.
    const size_t n = vertices.size();
    r->SetVertexArray(std::move(vertices), false);
    r->SetUniformColor(n, colour);
    r->SetPrimitiveType(vgx::PRIM_LINES);
    r->SetStateSet(getLineStateSet(onTop).get());
    return r;
}

vgx::CPrimitiveRenderable *addLineRenderable(vgx::CVisualNode *visual, std::vector<vgx::CVec3f> vertices,
                                             const vgx::CColor &colour)
{
    const vgx::CRefPtr<vgx::CPrimitiveRenderable> r =
        makeLineRenderable(std::move(vertices), colour, getAlwaysOnTopFlag() != 0);
    visual->AddRenderable(r.get());
    // The returned pointer carries no reference of its own, and the one held by r ends here.
    return r.get();
}

void lineVertices(const vgx::CVec3d &a, const vgx::CVec3d &b, vgx::CVec3f out[2])
{
    out[0] = vgx::CVec3f(float(a.x), float(a.y), float(a.z));
    out[1] = vgx::CVec3f(float(b.x), float(b.y), float(b.z));
}

void DeferredLine::set(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CColor &c)
{
    points[0] = a;
    points[1] = b;
    colour = c;
    // Captured now, so a later change of the global flag does not alter what make() builds.
    onTop = getAlwaysOnTopFlag() != 0;
}

vgx::CRefPtr<vgx::CPrimitiveRenderable> DeferredLine::make() const
{
    return makeLineRenderable({points[0], points[1]}, colour, onTop);
}

vgx::CRefPtr<vgx::CVisualNode> makeLineNode(std::vector<vgx::CVec3f> vertices, const vgx::CColor &colour)
{
    vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
    addLineRenderable(node.get(), std::move(vertices), colour);
    node->SetNodeStateSet(getLineStateSet(getAlwaysOnTopFlag() != 0).get());
    node->SetPriority(-3);
    node->AddFlag(1);
    return node;
}
