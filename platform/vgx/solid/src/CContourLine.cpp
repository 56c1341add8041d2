/*
 * Computes the outline of a solid seen along an axis, as a polygon of outer loops and holes. A
 * body whose local z axis stays vertical takes the short way, its plan profile moved by the
 * placement; others are meshed and the projected triangles united. Both ways round points to an
 * integer grid, let Clipper form the union and convert the loops back. The caller gets a new
 * polygon, empty when nothing could be outlined.
 */
#include <vgx/CContourLine.h>
#include <vgx/CSolidBody.h>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <clipper.hpp>

#include <cmath>

namespace vgx {

namespace {

constexpr double kGrid = 1e3; // 1e-3 units per grid step

// Coordinates along the frame's x and y axes, measured from its origin; the depth is dropped. With
// the grid, 12.3456 becomes 12346 and returns from toLoop as 12.346.
ClipperLib::IntPoint project(const CCoordFrame &f, const gp_Pnt &p)
{
    const CVec3d d(p.X() - f.origin.x, p.Y() - f.origin.y, p.Z() - f.origin.z);
    return {ClipperLib::cInt(std::llround(d.Dot(f.x) * kGrid)), ClipperLib::cInt(std::llround(d.Dot(f.y) * kGrid))};
}

CLoop *toLoop(const ClipperLib::Path &path)
{
    std::vector<CVec2d> points;
    points.reserve(path.size());
    for (const auto &p : path)
        points.emplace_back(double(p.X) / kGrid, double(p.Y) / kGrid);
    return CLoop::FromPoints(points);
}

// The union of the paths as outer loops with their holes, depth first, as
// line coedges.
void addUnion(CPolygon &polygon, const ClipperLib::Paths &paths, ClipperLib::PolyFillType fill)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, fill, fill);
    for (ClipperLib::PolyNode *node = tree.GetFirst(); node; node = node->GetNext()) {
        ClipperLib::Path path = node->Contour;
        // The distance is in grid steps, about 0.0014 units: it removes near-duplicate and nearly
        // collinear points that rounding leaves behind. A loop can shrink to nothing this way,
        // hence the size check.
        ClipperLib::CleanPolygon(path, 1.415);
        if (path.size() < 3)
            continue;
        // Outer loops must run counter-clockwise and holes clockwise, so a loop is reversed when
        // its direction is the one belonging to the other kind.
        const bool ccw = ClipperLib::Orientation(path);
        if (ccw == node->IsHole())
            ClipperLib::ReversePath(path);
        polygon.AddLoop(toLoop(path));
    }
}

} // namespace

CPolygon *hpartCreateContourLineApprox(const CSolidBody &body, double lengthTolerance, double angleTolerance)
{
    const CMatrix4d &m = body.Placement();
    const double scale = std::fabs(m(0, 0)) + std::fabs(m(0, 1)) + std::fabs(m(1, 0)) + std::fabs(m(1, 1)) + 1.0;
    // With row vectors, row 2 is where the local z axis goes. If it has no x or y part, height
    // does not shift the outline and the profile alone decides it; the last column must be that of
    // an affine matrix. The 1.0 in scale keeps the tolerance above zero.
    const bool upright = std::fabs(m(2, 0)) <= 1e-12 * scale && std::fabs(m(2, 1)) <= 1e-12 * scale &&
                         m(0, 3) == 0 && m(1, 3) == 0 && m(2, 3) == 0 && m(3, 3) == 1;
    std::vector<std::vector<CVec2d>> loops;
    if (!upright || !body.PlanProfile(loops, lengthTolerance, angleTolerance))
        return hpartCreateContourLineApprox(CCoordFrame(), body.GetBrep(), lengthTolerance, angleTolerance);
    auto *polygon = new CPolygon;
    ClipperLib::Paths paths;
    for (const auto &loop : loops) {
        ClipperLib::Path path;
        path.reserve(loop.size());
        for (const CVec2d &p : loop) {
            const double x = p.x * m(0, 0) + p.y * m(1, 0) + m(3, 0);
            const double y = p.x * m(0, 1) + p.y * m(1, 1) + m(3, 1);
            path.push_back({ClipperLib::cInt(std::llround(x * kGrid)), ClipperLib::cInt(std::llround(y * kGrid))});
        }
        paths.push_back(std::move(path));
    }
    // Holes by parity: the profile's loops may run either way after a
    // mirroring placement.
    addUnion(*polygon, paths, ClipperLib::pftEvenOdd);
    return polygon;
}

CPolygon *hpartCreateContourLineApprox(const CCoordFrame &frame, const TopoDS_Shape &brep, double lengthTolerance,
                                       double angleTolerance)
{
    auto *polygon = new CPolygon;
    if (brep.IsNull())
        return polygon;
    ClipperLib::Paths triangles;
    try {
        // Stores the triangulation in the faces of the shape itself, where the loop below reads
        // it.
        BRepMesh_IncrementalMesh mesh(brep, lengthTolerance, false, angleTolerance, false);
        for (TopExp_Explorer ex(brep, TopAbs_FACE); ex.More(); ex.Next()) {
            const TopoDS_Face &face = TopoDS::Face(ex.Current());
            TopLoc_Location loc;
            const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
            if (tri.IsNull())
                continue;
            const gp_Trsf &t = loc.Transformation();
            const bool moved = !loc.IsIdentity();
            // Triangulation nodes count from 1, so slot 0 stays unused.
            std::vector<ClipperLib::IntPoint> nodes(size_t(tri->NbNodes()) + 1);
            for (int i = 1; i <= tri->NbNodes(); ++i) {
                gp_Pnt p = tri->Node(i);
                if (moved)
                    p.Transform(t);
                nodes[size_t(i)] = project(frame, p);
            }
            for (int i = 1; i <= tri->NbTriangles(); ++i) {
                int a, b, c;
                tri->Triangle(i).Get(a, b, c);
                const ClipperLib::IntPoint &pa = nodes[size_t(a)], &pb = nodes[size_t(b)], &pc = nodes[size_t(c)];
                // Twice the signed area, in doubles because the product of two large grid
                // differences can exceed 64 bits.
                const double twice = double(pb.X - pa.X) * double(pc.Y - pa.Y) - double(pc.X - pa.X) * double(pb.Y - pa.Y);
                if (twice == 0.0)
                    continue; // seen edge-on
                // All triangles are turned counter-clockwise for the non-zero fill. Otherwise the
                // top of a box (+1) and its underside (-1) would add up to 0 and the area would
                // count as empty; turned alike they give 2.
                if (twice > 0)
                    triangles.push_back({pa, pb, pc});
                else
                    triangles.push_back({pa, pc, pb});
            }
        }
    } catch (const Standard_Failure &) {
        // Triangles gathered before the failure are dropped, so no partial outline is returned.
        return polygon;
    }
    if (triangles.empty())
        return polygon;
    addUnion(*polygon, triangles, ClipperLib::pftNonZero);
    return polygon;
}

} // namespace vgx
