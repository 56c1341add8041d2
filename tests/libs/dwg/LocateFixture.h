#pragma once
// Model elements for the drawing writer: graphic objects holding solids,
// and a floor of columns, beams and walls on an axis grid.
#include <IDbLocateDWG.h>
#include <IGraphicObject.h>
#include <SolidElementGraphic.h>
#include <vgx/CGeometry.h>
#include <vgx/CPolygon.h>

#include <memory>
#include <vector>

namespace locatefixture {

using testsupport::ElementGeometry;
using testsupport::ElementGraphic;

// A graphic object with one geometry object holding one geometry.
std::shared_ptr<IGraphicObject> graphicOf(vgx::CGeometry *geometry, const vgx::CMatrix4d &placement = {});

// Solids.
vgx::CGeometry *boxColumn(double x, double y, double size, double height = 3000);
vgx::CGeometry *beam(double x0, double y0, double x1, double y1, double width = 300);
// An L-shaped wall (outer legs lx by ly, thickness t) with a square hole of
// side h at (hx, hy) inside its corner block.
vgx::CGeometry *lWallWithHole(double x, double y, double lx, double ly, double t, double hx, double hy, double h);
// A box as a triangle mesh.
vgx::CGeometry *meshBox(double x, double y, double z, double sx, double sy, double sz);

// An axis grid of nx lines along y and ny lines along x, spaced dx, dy,
// with a label at the start of each line.
void axisGrid(int nx, int ny, double dx, double dy, Cadrel::AxisLines &lines, Cadrel::AxisLabels &labels);

// The fixture floor: a 3 x 4 grid (3 lines one way, 4 the other, spacing
// 6000), 12 columns on its crossings, 10 beams between them, 2 walls with
// holes; numbers 1.. overlap where elements meet.
struct Floor {
    Cadrel::EntityList entities;
    Cadrel::AxisLines lines;
    Cadrel::AxisLabels labels;
    int columns = 0, beams = 0, walls = 0;
};
Floor fixtureFloor();

// A large floor for benchmarks: about n elements (columns, beams and
// walls with holes), axisLines axis lines, labels axis labels.
Floor largeFloor(int n, int axisLines, int labels);

} // namespace locatefixture
