#pragma once
#include <vgx/CVec3.h>

#include <QColor>
#include <QImage>

#include <vector>

namespace velo_trand {

// Draws triangles into a small picture without a GPU: a view from the
// front-left above, flat shading, far triangles first. Enough for a
// catalog tile, and it runs at build time and on headless machines.
class SoftwareThumbnail {
public:
    void AddTriangle(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CVec3f &c, const QColor &color);
    size_t TriangleCount() const { return m_tris.size(); }
    // size x size pixels, transparent where nothing is drawn.
    QImage Render(int size = 96) const;

private:
    struct Tri {
        vgx::CVec3f p[3];
        QRgb color;
    };
    std::vector<Tri> m_tris;
};

} // namespace velo_trand
