#pragma once
// A generated frame building of any number of elements, storey on storey
// over a grid of bays, in metres with Z up: round columns (one mesh placed
// by each column's transform), beams and slabs baked in place, brick walls
// with a window and glass walls round the edge, and small fittings under
// every slab (lamps and sprinklers, shared meshes). Five materials. Every
// element is a node of its own holding its id; the elements stop when the
// count is reached.
#include <vgx/CGroupNode.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CVisualNode.h>

#include <cmath>
#include <vector>

namespace testsupport {

struct BuildingMesh {
    std::vector<vgx::CVec3f> pos, nrm;
    std::vector<uint32_t> idx;

    void quad(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CVec3f &c, const vgx::CVec3f &d,
              const vgx::CVec3f &n)
    {
        const uint32_t s = uint32_t(pos.size());
        pos.insert(pos.end(), {a, b, c, d});
        nrm.insert(nrm.end(), {n, n, n, n});
        idx.insert(idx.end(), {s, s + 1, s + 2, s, s + 2, s + 3});
    }
    // Axis-aligned box between two corners, wound outwards.
    void box(const vgx::CVec3f &lo, const vgx::CVec3f &hi)
    {
        using vgx::CVec3f;
        const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1});
        quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
        quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
        quad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 1, 0});
        quad({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0});
        quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
    }
    // Upright prism of `sides` faces round the Z axis, with its caps.
    void prism(float radius, int sides, float z0, float z1)
    {
        using vgx::CVec3f;
        auto at = [&](int k, float z) {
            const float a = 6.2831853f * float(k) / float(sides);
            return CVec3f(radius * std::cos(a), radius * std::sin(a), z);
        };
        for (int k = 0; k < sides; ++k) {
            const float a = 6.2831853f * (float(k) + 0.5f) / float(sides);
            quad(at(k, z0), at(k + 1, z0), at(k + 1, z1), at(k, z1), {std::cos(a), std::sin(a), 0});
        }
        for (int cap = 0; cap < 2; ++cap) {
            const float z = cap ? z1 : z0;
            const uint32_t s = uint32_t(pos.size());
            for (int k = 0; k < sides; ++k) {
                pos.push_back(at(k, z));
                nrm.push_back({0, 0, cap ? 1.0f : -1.0f});
            }
            for (int k = 1; k + 1 < sides; ++k) {
                if (cap)
                    idx.insert(idx.end(), {s, s + uint32_t(k), s + uint32_t(k) + 1});
                else
                    idx.insert(idx.end(), {s, s + uint32_t(k) + 1, s + uint32_t(k)});
            }
        }
    }
    vgx::CPrimitiveRenderable *renderable(vgx::CStateSet *state) const
    {
        auto *r = new vgx::CPrimitiveRenderable;
        r->SetVertexArray(pos);
        r->SetNormalArray(nrm);
        r->SetIndexArray(idx);
        r->SetStateSet(state);
        return r;
    }
};

struct BuildingLayout {
    int baysX = 24, baysY = 14;
    float bay = 6.0f, storey = 3.6f;
    int elements = 100000;
};

// One element as generated: its node, where it stands when unmoved, and
// what it is.
struct BuildingElement {
    enum Kind { Column, Beam, Slab, Wall, Glass, Lamp, Sprinkler };
    vgx::CVisualNode *node = nullptr;
    vgx::CMatrix4f place; // identity for the elements baked in place
    Kind kind = Column;
};

// Fills the scene's root with the building's elements.
inline std::vector<BuildingElement> generateBuilding(vgx::CScene &scene, const BuildingLayout &l = {})
{
    using vgx::CColor;
    using vgx::CMatrix4f;
    using vgx::CVec3f;
    auto material = [](const CColor &c) {
        auto *s = new vgx::CStateSet;
        s->SetMaterial(c);
        return vgx::CRefPtr<vgx::CStateSet>(s);
    };
    const vgx::CRefPtr<vgx::CStateSet> concrete = material(CColor(170, 170, 165)), beam = material(CColor(150, 140, 120)),
                                       slab = material(CColor(200, 195, 185)), brick = material(CColor(160, 80, 60)),
                                       glass = material(CColor(90, 140, 170)), steel = material(CColor(235, 235, 240));
    const float c = 0.3f, beamDepth = 0.6f, beamWidth = 0.3f, slabDepth = 0.12f, wall = 0.2f;
    // Shared meshes in their own space, placed by the node's transform.
    BuildingMesh column, lamp, sprinkler;
    column.prism(c, 12, 0, l.storey);
    lamp.box({-0.3f, -0.3f, -0.05f}, {0.3f, 0.3f, 0});
    sprinkler.prism(0.03f, 8, -0.1f, 0);

    std::vector<BuildingElement> out;
    out.reserve(size_t(l.elements));
    vgx::CGroupNode *root = scene.GetRootNode();
    auto add = [&](vgx::CPrimitiveRenderable *r, const CMatrix4f &place, bool placed, BuildingElement::Kind kind) {
        if (int(out.size()) >= l.elements) {
            vgx::CRefPtr<vgx::CPrimitiveRenderable> drop(r);
            return;
        }
        auto *n = new vgx::CVisualNode;
        n->AddRenderable(r);
        if (placed) n->SetTransform(place);
        n->SetID(int(out.size()) + 1);
        root->AddChild(n);
        out.push_back({n, placed ? place : CMatrix4f(), kind});
    };
    auto baked = [&](const CVec3f &lo, const CVec3f &hi, vgx::CStateSet *s, BuildingElement::Kind kind) {
        BuildingMesh m;
        m.box(lo, hi);
        add(m.renderable(s), CMatrix4f(), false, kind);
    };
    for (int s = 0; int(out.size()) < l.elements; ++s) {
        const float z0 = float(s) * l.storey, z1 = z0 + l.storey, bz0 = z1 - beamDepth;
        for (int iy = 0; iy <= l.baysY; ++iy)
            for (int ix = 0; ix <= l.baysX; ++ix)
                add(column.renderable(concrete.get()), CMatrix4f::Translation({float(ix) * l.bay, float(iy) * l.bay, z0}),
                    true, BuildingElement::Column);
        for (int iy = 0; iy <= l.baysY; ++iy)
            for (int ix = 0; ix < l.baysX; ++ix) {
                const float y = float(iy) * l.bay;
                baked({float(ix) * l.bay + c, y - beamWidth / 2, bz0}, {float(ix + 1) * l.bay - c, y + beamWidth / 2, z1 - slabDepth},
                      beam.get(), BuildingElement::Beam);
            }
        for (int ix = 0; ix <= l.baysX; ++ix)
            for (int iy = 0; iy < l.baysY; ++iy) {
                const float x = float(ix) * l.bay;
                baked({x - beamWidth / 2, float(iy) * l.bay + c, bz0}, {x + beamWidth / 2, float(iy + 1) * l.bay - c, z1 - slabDepth},
                      beam.get(), BuildingElement::Beam);
            }
        for (int iy = 0; iy < l.baysY; ++iy)
            for (int ix = 0; ix < l.baysX; ++ix)
                baked({float(ix) * l.bay, float(iy) * l.bay, z1 - slabDepth}, {float(ix + 1) * l.bay, float(iy + 1) * l.bay, z1},
                      slab.get(), BuildingElement::Slab);
        // Glass along the long sides; brick on the short ones, a window in
        // each bay (sill, lintel and two piers: one mesh).
        for (int ix = 0; ix < l.baysX; ++ix)
            for (int side = 0; side < 2; ++side) {
                const float y = float(side * l.baysY) * l.bay;
                baked({float(ix) * l.bay + c, y - wall / 2, z0}, {float(ix + 1) * l.bay - c, y + wall / 2, bz0}, glass.get(),
                      BuildingElement::Glass);
            }
        for (int iy = 0; iy < l.baysY; ++iy)
            for (int side = 0; side < 2; ++side) {
                const float x = float(side * l.baysX) * l.bay, ya = float(iy) * l.bay + c, yb = float(iy + 1) * l.bay - c;
                const float w0 = ya + 1.5f, w1 = yb - 1.5f, sill = z0 + 0.9f, head = z0 + 2.4f;
                BuildingMesh m;
                m.box({x - wall / 2, ya, z0}, {x + wall / 2, yb, sill});
                m.box({x - wall / 2, ya, head}, {x + wall / 2, yb, bz0});
                m.box({x - wall / 2, ya, sill}, {x + wall / 2, w0, head});
                m.box({x - wall / 2, w1, sill}, {x + wall / 2, yb, head});
                add(m.renderable(brick.get()), CMatrix4f(), false, BuildingElement::Wall);
            }
        // Two lamps and four sprinklers under each slab.
        for (int iy = 0; iy < l.baysY; ++iy)
            for (int ix = 0; ix < l.baysX; ++ix) {
                const float x = float(ix) * l.bay, y = float(iy) * l.bay, under = z1 - slabDepth;
                for (int k = 0; k < 2; ++k)
                    add(lamp.renderable(steel.get()), CMatrix4f::Translation({x + l.bay * (0.25f + 0.5f * float(k)), y + l.bay / 2, under}),
                        true, BuildingElement::Lamp);
                for (int k = 0; k < 4; ++k)
                    add(sprinkler.renderable(steel.get()),
                        CMatrix4f::Translation({x + l.bay * (0.25f + 0.5f * float(k % 2)), y + l.bay * (0.25f + 0.5f * float(k / 2)), under}),
                        true, BuildingElement::Sprinkler);
            }
    }
    return out;
}

} // namespace testsupport
