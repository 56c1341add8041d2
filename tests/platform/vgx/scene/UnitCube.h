/*
 * Builds a new eight-corner, twelve-triangle cube on each call and hands the bare pointer to the
 * caller; the index triples name positions in the vertex list.
 */
#pragma once
#include <vgx/CPrimitiveRenderable.h>

// Unit cube [0,1]^3 as 12 triangles wound outwards.
inline vgx::CPrimitiveRenderable *unitCube()
{
    auto *r = new vgx::CPrimitiveRenderable;
    r->SetVertexArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    r->SetIndexArray({0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7});
    r->SetPrimitiveType(vgx::PRIM_TRIANGLES);
    return r;
}
