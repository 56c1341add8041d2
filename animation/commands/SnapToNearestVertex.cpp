/*
 * Scans the vertices of a visual node's primitive renderables for the one closest to the given
 * point; other renderables are skipped.
 */
#include "SnapToNearestVertex.h"

#include <TransformMath.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <limits>

// A null node fails the cast and gives false, like a node of another type.
bool snapToNearestVertex(vgx::CSceneNode *node, vgx::CVec3f &point)
{
    auto *visual = dynamic_cast<vgx::CVisualNode *>(node);
    if (!visual)
        return false;
    const vgx::CMatrix4f *m = visual->GetTransform();
    const bool transformed = m && !AniMath::matrix4IsIdentity(*m);
    float best = std::numeric_limits<float>::max();
    bool found = false;
    vgx::CVec3f nearest;
    for (int i = 0; i < visual->GetRenderableCount(); ++i) {
        const auto *r = dynamic_cast<const vgx::CPrimitiveRenderable *>(visual->GetRenderable(i));
        if (!r)
            continue;
        for (const vgx::CVec3f &local : r->GetVertexArray()) {
            const vgx::CVec3f v = transformed ? m->TransformPoint(local) : local;
            const float d = (v - point).SquaredLength();
            // Squared lengths rank the same as lengths and need no root: an offset of (3, 4, 0)
            // counts as 25.
            if (d <= best) {
                best = d;
                nearest = v;
                found = true;
            }
        }
    }
    if (found)
        point = nearest;
    return found;
}
