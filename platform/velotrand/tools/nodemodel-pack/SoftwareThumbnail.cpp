/*
 * Collects coloured triangles and turns them into a small picture by painting them back to front.
 * AddTriangle only stores; Render projects every stored triangle without perspective, shades and
 * sorts them, fits the result into the picture and paints it with QPainter. Render changes nothing
 * in the object, so it can be called again, also after more triangles were added.
 */
#include "SoftwareThumbnail.h"

#include <vgx/CBox3.h>

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace velo_trand {

void SoftwareThumbnail::AddTriangle(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CVec3f &c,
                                    const QColor &color)
{
    m_tris.push_back(Tri{{a, b, c}, color.rgba()});
}

QImage SoftwareThumbnail::Render(int size) const
{
    // Drawn four times larger, then scaled down smoothly for the edges.
    const int big = size * 4;
    QImage image(big, big, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_tris.empty()) return image.scaled(size, size);

    vgx::CBox3f box;
    for (const Tri &t : m_tris)
        for (const auto &p : t.p) box.AddPoint(p);
    const vgx::CVec3f centre = box.Center();
    // Z is up; the eye looks from (-x, -y, +z) at the centre.
    const vgx::CVec3f forward = vgx::CVec3f(1.0f, 1.0f, -0.8f).Normalized();
    const vgx::CVec3f right = forward.Cross(vgx::CVec3f(0, 0, 1)).Normalized();
    const vgx::CVec3f up = right.Cross(forward).Normalized();
    const vgx::CVec3f light = (forward * -1.0f + right * -0.4f + up * 0.6f).Normalized();

    struct Item {
        float depth;
        QPointF q[3];
        QRgb color;
    };
    std::vector<Item> items;
    items.reserve(m_tris.size());
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const Tri &t : m_tris) {
        Item it{};
        // The sum over the three corners, not the mean: the order of the triangles is the same.
        float depth = 0;
        for (int k = 0; k < 3; ++k) {
            const vgx::CVec3f d = t.p[k] - centre;
            const float x = d.Dot(right), y = d.Dot(up);
            it.q[k] = QPointF(x, y);
            depth += d.Dot(forward);
            minX = std::min(minX, x); maxX = std::max(maxX, x);
            minY = std::min(minY, y); maxY = std::max(maxY, y);
        }
        it.depth = depth;
        // The absolute value makes the winding irrelevant: a face turned from the light is as
        // bright as one facing it. Shades run from 0.35 (edge-on to the light) to 1.0; a triangle
        // without area has no normal and keeps 0.55, which also avoids a division by zero.
        vgx::CVec3f n = (t.p[1] - t.p[0]).Cross(t.p[2] - t.p[0]);
        const float len = n.Length();
        float shade = 0.55f;
        if (len > 0) shade = 0.35f + 0.65f * std::fabs((n / len).Dot(light));
        const QColor c = QColor::fromRgba(t.color);
        it.color = qRgba(int(c.red() * shade), int(c.green() * shade), int(c.blue() * shade), c.alpha());
        items.push_back(it);
    }
    // forward points away from the eye, so the largest depth is the farthest and must be painted
    // first.
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.depth > b.depth; });

    // The lower bound keeps the scale finite when all points project onto one spot. With size 96,
    // big is 384 and the longer side of the drawing takes 345.6 pixels, leaving a margin of 5
    // percent at each end.
    const float extent = std::max({maxX - minX, maxY - minY, 1e-6f});
    const float scale = float(big) * 0.9f / extent;
    // Image rows grow downwards while up grows upwards, hence the plus here and the minus where y
    // is used.
    const QPointF offset(big / 2.0 - (minX + maxX) / 2 * scale, big / 2.0 + (minY + maxY) / 2 * scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const Item &it : items) {
        QPolygonF poly;
        for (const QPointF &q : it.q) poly << QPointF(offset.x() + q.x() * scale, offset.y() - q.y() * scale);
        const QColor c = QColor::fromRgba(it.color);
        // Outlined in the fill colour, so that antialiasing leaves no visible seams between
        // neighbouring triangles.
        painter.setPen(QPen(c, 0.8));
        painter.setBrush(c);
        painter.drawPolygon(poly);
    }
    painter.end();
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace velo_trand
