#pragma once
#include <vgx/CColor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <optional>
#include <vector>

namespace testscene {

// A closed box of twelve triangles; with a colour it is drawn unlit in it,
// so pixels show the colour as it is.
inline vgx::CVisualNode *boxNode(vgx::CVec3f lo, vgx::CVec3f hi, std::optional<vgx::CColor> colour = std::nullopt)
{
    std::vector<vgx::CVec3f> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<uint32_t> idx;
    for (const auto &q : quads)
        idx.insert(idx.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    auto *r = new vgx::CPrimitiveRenderable;
    r->SetVertexArray(v);
    r->SetIndexArray(idx);
    if (colour) {
        auto *look = new vgx::CStateSet;
        look->SetDiffuse(*colour);
        look->SetLightingEnabled(false);
        r->SetStateSet(look);
    }
    auto *node = new vgx::CVisualNode;
    node->AddRenderable(r);
    return node;
}

} // namespace testscene
