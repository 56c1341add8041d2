/*
 * Builds the floors that the drawing tests write out: an axis grid plus columns, beams and walls
 * with solid geometry and running order numbers. Small helpers make one shape each, graphicOf
 * wraps it for an entity, and the two floor builders combine them and count what they add. One
 * floor is small and fixed, with numbers that overlap on purpose; the other scales to a requested
 * number of entities.
 */
#include "LocateFixture.h"

#include <DbLocateColumn.h>
#include <DbLocateEDOEntity.h>
#include <vgx/CBoxBody.h>
#include <vgx/CExtrusionBody.h>
#include <vgx/CTinyPolyhedronBody.h>

#include <cmath>
#include <string>

namespace locatefixture {

// The raw pointer goes straight into a reference-counted one, so callers pass a newly made
// geometry and must not delete it.
std::shared_ptr<IGraphicObject> graphicOf(vgx::CGeometry *geometry, const vgx::CMatrix4d &placement)
{
    auto object = std::make_shared<ElementGeometry>(std::vector<vgx::CRefPtr<vgx::CGeometry>>{geometry});
    return std::make_shared<ElementGraphic>(std::vector<std::shared_ptr<IGeometryObject>>{object}, placement);
}

// The point is the centre of the column's footprint, not its corner: size 500 at (0, 0) starts at
// (-250, -250), with its base at z = 0.
vgx::CGeometry *boxColumn(double x, double y, double size, double height)
{
    return new vgx::CBoxBody({x - size / 2, y - size / 2, 0}, {size, size, height});
}

// Shifts both ends of the centre line by half the width along its normal. From (0, 0) to (6000, 0)
// with width 400, the normal offset is (0, 200) and the corners lie at y = -200 and 200. The ends
// must differ, or the division by the length gives no valid number.
vgx::CGeometry *beam(double x0, double y0, double x1, double y1, double width)
{
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    auto *profile = new vgx::CPolygon;
    profile->AddLoop(vgx::CLoop::FromPoints({{x0 - nx, y0 - ny}, {x1 - nx, y1 - ny}, {x1 + nx, y1 + ny}, {x0 + nx, y0 + ny}}));
    return new vgx::CExtrusionBody(profile, 2400, 600);
}

vgx::CGeometry *lWallWithHole(double x, double y, double lx, double ly, double t, double hx, double hy, double h)
{
    auto *profile = new vgx::CPolygon;
    profile->AddLoop(vgx::CLoop::FromPoints(
        {{x, y}, {x + lx, y}, {x + lx, y + t}, {x + t, y + t}, {x + t, y + ly}, {x, y + ly}}));
    // The hole is wound clockwise against the counter-clockwise outline. Callers must place it
    // inside a leg of the L: with x = 1000 and t = 800, a hole from 1100 to 1500 fits.
    profile->AddLoop(vgx::CLoop::FromPoints({{hx, hy}, {hx, hy + h}, {hx + h, hy + h}, {hx + h, hy}}));
    return new vgx::CExtrusionBody(profile, 0, 3000);
}

vgx::CGeometry *meshBox(double x, double y, double z, double sx, double sy, double sz)
{
    std::vector<std::array<float, 3>> v;
    // The bits of the index choose the corner: bit 0 adds sx, bit 1 sy and bit 2 sz, so vertex 5
    // is (x + sx, y, z + sz). The triangles below depend on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back({float(x + ((i & 1) ? sx : 0)), float(y + ((i & 2) ? sy : 0)), float(z + ((i & 4) ? sz : 0))});
    // Two counter-clockwise triangles per side, seen from outside.
    const std::vector<std::array<uint32_t, 3>> t = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return new vgx::CTinyPolyhedronBody(v, t);
}

// Appends to both outputs without clearing them. Each two successive points form one axis, which
// runs 1500 past the grid, with its label 500 further out. For 3 x 4 axes 6000 apart, the vertical
// ones go from y = -1500 to 19500.
void axisGrid(int nx, int ny, double dx, double dy, Cadrel::AxisLines &lines, Cadrel::AxisLabels &labels)
{
    const double w = (nx - 1) * dx, h = (ny - 1) * dy;
    std::vector<vgx::CVec2<double>> list;
    for (int i = 0; i < nx; ++i) {
        list.push_back({i * dx, -1500});
        list.push_back({i * dx, h + 1500});
        labels.push_back({std::to_wstring(i + 1), {i * dx, -2000}});
    }
    for (int j = 0; j < ny; ++j) {
        list.push_back({-1500, j * dy});
        list.push_back({w + 1500, j * dy});
        // Letters repeat after 26 axes: j = 26 is A again.
        labels.push_back({std::wstring(1, wchar_t(L'A' + j % 26)), {-2000, j * dy}});
    }
    lines.push_back(list);
}

Floor fixtureFloor()
{
    Floor f;
    axisGrid(3, 4, 6000, 6000, f.lines, f.labels);
    // Numbers run on across the kinds: columns take 1 to 12, beams 13 to 22 and walls 23 and 24.
    int number = 1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            auto c = std::make_shared<Cadrel::DbLocateColumn>(graphicOf(boxColumn(i * 6000, j * 6000, 500)));
            c->OrderIndex(number++);
            f.entities.push_back(c);
            ++f.columns;
        }
    // Beams between neighbouring columns; their centres sit on the grid
    // lines, so their numbers meet the numbers of the crossing beams'.
    for (int j = 0; j < 4 && f.beams < 10; ++j)
        for (int i = 0; i + 1 < 3 && f.beams < 10; ++i) {
            auto b = std::make_shared<Cadrel::DbLocateEDOEntity>(graphicOf(beam(i * 6000, j * 6000, (i + 1) * 6000, j * 6000)));
            b->OrderIndex(number++);
            f.entities.push_back(b);
            ++f.beams;
        }
    // The rows above give 4 x 2 = 8 beams, so the limit of 10 lets only the first two of these
    // three through.
    for (int i = 0; i < 3 && f.beams < 10; ++i) {
        auto b = std::make_shared<Cadrel::DbLocateEDOEntity>(graphicOf(beam(i * 6000, 0, i * 6000, 6000)));
        b->OrderIndex(number++);
        f.entities.push_back(b);
        ++f.beams;
    }
    // Two walls whose outline centres coincide: their numbers overlap.
    for (int k = 0; k < 2; ++k) {
        auto w = std::make_shared<Cadrel::DbLocateEDOEntity>(
            graphicOf(lWallWithHole(1000, 7000, 3000, 3000, 800, 1100, 7100, 400)));
        w->OrderIndex(number++);
        f.entities.push_back(w);
        ++f.walls;
    }
    return f;
}

Floor largeFloor(int n, int axisLines, int labels)
{
    Floor f;
    // A cell holds up to three entities, so side * side cells must reach n / 3. For n = 10 the
    // root of 3.33 rounds up to 2, and four cells offer 12 places. Dividing by 3.0 keeps the
    // fraction that an integer division would lose.
    const int side = int(std::ceil(std::sqrt(n / 3.0)));
    const double s = 6000;
    std::vector<vgx::CVec2<double>> list;
    // Even indexes give vertical axes and odd ones horizontal, in pairs at the same distance: 4
    // and 5 both lie at 12000.
    for (int i = 0; i < axisLines; ++i) {
        const bool vertical = i % 2 == 0;
        const double p = (i / 2) * s;
        list.push_back(vertical ? vgx::CVec2<double>{p, -1500} : vgx::CVec2<double>{-1500, p});
        list.push_back(vertical ? vgx::CVec2<double>{p, side * s} : vgx::CVec2<double>{side * s, p});
    }
    f.lines.push_back(list);
    // Labels fill rows of 100, each row 500 lower: label 250 sits at (300000, -3000).
    for (int i = 0; i < labels; ++i)
        f.labels.push_back({std::to_wstring(i), {(i % 100) * s, -2000.0 - (i / 100) * 500}});
    // Numbering starts at 0 here, not at 1 as on the small floor.
    int number = 0;
    for (int i = 0; i < side && number < n; ++i)
        for (int j = 0; j < side && number < n; ++j) {
            auto c = std::make_shared<Cadrel::DbLocateColumn>(graphicOf(boxColumn(i * s, j * s, 500)));
            c->OrderIndex(number++);
            f.entities.push_back(c);
            ++f.columns;
            // The count is tested again before each kind, since n can run out within a cell: for n
            // = 10 the fourth cell gets only its column.
            if (number < n) {
                auto b = std::make_shared<Cadrel::DbLocateEDOEntity>(graphicOf(beam(i * s, j * s, (i + 1) * s, j * s)));
                b->OrderIndex(number++);
                f.entities.push_back(b);
                ++f.beams;
            }
            if (number < n) {
                auto w = std::make_shared<Cadrel::DbLocateEDOEntity>(graphicOf(
                    lWallWithHole(i * s + 400, j * s + 400, 2000, 2000, 300, i * s + 450, j * s + 450, 150)));
                w->OrderIndex(number++);
                f.entities.push_back(w);
                ++f.walls;
            }
        }
    return f;
}

} // namespace locatefixture
