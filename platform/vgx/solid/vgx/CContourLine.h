#pragma once
#include <vgx/CPolygon.h>
#include <vgx/CVec3.h>

#include <TopoDS_Shape.hxx>

namespace vgx {

// A coordinate frame: origin and three axes.
struct CCoordFrame {
    CVec3d origin{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
};

// The outline of a body seen along the frame's z axis, in the frame's xy
// coordinates: the faces meshed (length and angle tolerances), faces seen
// edge-on dropped, the triangles projected and united on a 1e-3 grid. Outer
// loops run counter-clockwise, each followed by its holes (clockwise); all
// coedges are lines. An empty polygon for a shape without area.
CPolygon *hpartCreateContourLineApprox(const CCoordFrame &frame, const TopoDS_Shape &brep, double lengthTolerance,
                                       double angleTolerance);

class CSolidBody;

// The outline of a body in its placement seen along the world z axis: an
// upright prism whose placement keeps z from reaching x and y is outlined
// from its plan profile (the same chords the mesher makes); any other body
// through its boundary representation as above.
CPolygon *hpartCreateContourLineApprox(const CSolidBody &body, double lengthTolerance, double angleTolerance);

} // namespace vgx
