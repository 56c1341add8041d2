#pragma once
#include <vgx/CImage.h>
#include <vgx/CVec2.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <QColor>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cstdlib>

// Pixel of a frame (rows stored bottom to top), y counted from the top.
inline QColor framePixel(const vgx::CImage &img, int x, int yTop)
{
    const uint8_t *p = img.Data() + (size_t(img.Height() - 1 - yTop) * size_t(img.Width()) + size_t(x)) * 3;
    return QColor(p[0], p[1], p[2]);
}

inline bool near(const QColor &a, const QColor &b, int tol)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// Axis-aligned box between two corners, 12 triangles wound outwards, with
// flat normals and texture coordinates 0..1 over each face.
inline vgx::CPrimitiveRenderable *boxRenderable(const vgx::CVec3f &a, const vgx::CVec3f &b)
{
    using vgx::CVec3f;
    std::vector<CVec3f> pos, nrm;
    std::vector<vgx::CVec2f> uv;
    std::vector<uint32_t> idx;
    auto face = [&](CVec3f o, CVec3f u, CVec3f v, CVec3f n) {
        const uint32_t s = uint32_t(pos.size());
        pos.insert(pos.end(), {o, o + u, o + u + v, o + v});
        nrm.insert(nrm.end(), {n, n, n, n});
        uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        idx.insert(idx.end(), {s, s + 1, s + 2, s, s + 2, s + 3});
    };
    const CVec3f d = b - a;
    const CVec3f X(d.x, 0, 0), Y(0, d.y, 0), Z(0, 0, d.z);
    face(a, Y, X, {0, 0, -1});
    face(a + Z, X, Y, {0, 0, 1});
    face(a, X, Z, {0, -1, 0});
    face(a + Y, Z, X, {0, 1, 0});
    face(a, Z, Y, {-1, 0, 0});
    face(a + X, Y, Z, {1, 0, 0});
    auto *r = new vgx::CPrimitiveRenderable;
    r->SetVertexArray(pos);
    r->SetNormalArray(nrm);
    r->SetTextureArray(0, uv);
    r->SetIndexArray(idx);
    r->SetPrimitiveType(vgx::PRIM_TRIANGLES);
    return r;
}

// Makes a context of the default format current on a new offscreen
// surface; false when it cannot.
inline bool makeOffscreenContext(QOffscreenSurface &surface, QOpenGLContext &context)
{
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    context.setFormat(QSurfaceFormat::defaultFormat());
    return context.create() && context.makeCurrent(&surface);
}
