#pragma once
// Helpers on bodies, curves, planes and matrix texts of the 3D layer, on
// one process-wide boolean operator (GUI thread only).
#include <vgx/CBody.h>
#include <vgx/CBox3.h>
#include <vgx/CCoord3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CPlaneCoef.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QString>

#include <vector>

namespace vgx {
class CBooleanOperate;
class CCuboidBody;
class CCurve2d;
class CCurve3d;
class CGeometry;
class CPolygon;
class CPolyhedronBody;
} // namespace vgx

namespace GlobalUtils {

// The shared boolean operator (built before main with its four flags true).
// Asserts that it is used on the GUI thread.
vgx::CBooleanOperate &booleanOperate();
// The unset distance: a quiet NaN.
extern const double kUnsetDistance;

// Segment P0-P1 against the plane through the frame's origin with its z
// axis as normal: s = -(n.(P0 - O)) / (n.(P1 - P0)); false when the
// denominator is below 1e-6 in magnitude.
bool segmentPlaneParameter(const vgx::CVec3d &p0, const vgx::CVec3d &p1, const vgx::CCoord3 &plane, double &s);
// The point P0 + s (P1 - P0); on failure s = 0 and false.
bool segmentPlaneIntersection(const vgx::CVec3d &p0, const vgx::CVec3d &p1, const vgx::CCoord3 &plane, double &s,
                              vgx::CVec3d &point);
// Their angle, negative when the z of a x b is negative.
float signedVectorAngle(const vgx::CVec3f &a, const vgx::CVec3f &b);
// a x + b y + c z + d = 0 solved for x (kind 0, given y and z), y (kind 1,
// given z and x) or z (kind 2, given x and y); other kinds change nothing.
void solvePlaneCoordinate(double a, double b, double c, double d, int kind, double first, double second,
                          vgx::CVec3d &point);
// A box on (corner, d1, d2, d3) with the lengths; a left-handed third
// direction is reversed and the corner moved by it times its length.
vgx::CCuboidBody *createCuboidBody(const vgx::CVec3d &corner, const vgx::CVec3d &d1, const vgx::CVec3d &d2,
                                   const vgx::CVec3d &d3, double l1, double l2, double l3);

// The outline of a geometry's B-rep form seen along the frame's z axis
// (0.1 and pi/100); null for an empty outline or a geometry without one.
vgx::CPolygon *bodyContourLine(const vgx::CCoord3 &frame, const vgx::CGeometry *geometry);
vgx::CPolygon *bodyContourLineApprox(const vgx::CCoord3 &frame, const vgx::CGeometry *geometry);

bool curvesCoincide(const vgx::CCurve2d &a, const vgx::CCurve2d &b);
// The number of intersections and the first one's parameters; a first
// intersection that is a shared piece gives 2147483647 and writes nothing.
int intersectCurves2d(const vgx::CCurve2d &a, const vgx::CCurve2d &b, float params[2]);

// The first 16 comma-separated numbers of the text; a shorter text fills
// what it holds and leaves the rest.
void parseMatrix16f(const QString &text, float m[16]);
void parseMatrix16d(const QString &text, double m[16]);
// 'g' with 6 significant digits, joined by ",".
void formatMatrix16f(const float m[16], QString &text);

// A polyhedron of a body (extrusion, box, round solid, B-rep, mesh),
// moved by the matrix unless it is the identity; null for other kinds.
vgx::CPolyhedronBody *toPolyhedronBody(const vgx::CGeometry *geometry, const vgx::CMatrix4d &matrix);
// Highest and lowest points of a body; false when it has none.
bool bodyTopBottomPoints(const vgx::CBody *body, vgx::CVec3d &top, vgx::CVec3d &bottom);

struct NearestCurve {
    const vgx::CCurve3d *curve = nullptr;
    vgx::CVec3d point;
    double distance = kUnsetDistance;
    bool inside = false; // strictly inside the curve's parameter range
};
// The curve nearest to the point within the limit and nearer than the
// result so far; true when the result changed.
bool nearestCurveWithin(const std::vector<const vgx::CCurve3d *> &curves, const vgx::CVec3d &point, double limit,
                        NearestCurve &result);

// True when 50 points of the curve lie on the plane's positive side
// (tolerance 0.1).
bool curveOnPlaneSide(const vgx::CPlaneCoef &plane, const vgx::CCurve3d &curve);
// The body's edges on the plane's positive side (copies of B-rep edge
// curves, segments of polyhedron edges); their number.
int edgesOnPlaneSide(const vgx::CBody *body, const vgx::CPlaneCoef &plane,
                     std::vector<vgx::CRefPtr<vgx::CCurve3d>> &curves);

// Booleans through the shared operator; null or false on failure.
vgx::CBody *intersectBodies(const vgx::CBody *a, const vgx::CBody *b);
vgx::CBody *uniteBodies(const vgx::CBody *a, const vgx::CBody *b);
vgx::CBody *subtractBodies(const vgx::CBody *a, const vgx::CBody *b);
bool splitBodyByPlane(const vgx::CBody *body, const vgx::CPlaneCoef &plane, vgx::CRefPtr<vgx::CBody> &positive,
                      vgx::CRefPtr<vgx::CBody> &negative);
// The difference as a polyhedron; false when empty or failed.
bool subtractToPolyhedron(const vgx::CBody *a, const vgx::CBody *b, vgx::CRefPtr<vgx::CPolyhedronBody> &out);
void setBooleanDistEpsilon(double epsilon);

// Where the curve meets the body nearest to the reference point; when
// that is nearer than `nearest` by more than 0.001 it replaces it. The
// gain (old distance minus new; 0 when nothing changed).
double distanceToBodyAlongCurve(const vgx::CCurve3d &curve, const vgx::CVec3d &reference, const vgx::CBody *body,
                                vgx::CVec3d &nearest);
// Normals adding up to almost nothing and constants within the tolerance.
bool planesOpposite(const vgx::CPlaneCoef &a, const vgx::CPlaneCoef &b, double tolerance);
// Widens the box by the geometry's box moved by the matrix.
void growBoundingBox(const vgx::CGeometry *geometry, const vgx::CMatrix4d &matrix, vgx::CBox3d &box);
// The new edges of a polyhedron face cut by a body (the face minus the
// body, tolerance 0.1); the face's own edges are marked "Edge" and left out.
void faceCutOutline(const vgx::CPolyhedronBody &polyhedron, size_t face, const vgx::CBody *body,
                    std::vector<vgx::CRefPtr<vgx::CCurve3d>> &segments);
// The face faces along the plane's normal and its distinct outer
// vertices lie within 1.5 of the plane.
bool faceLiesOnPlane(const vgx::CPlaneCoef &plane, const vgx::CPolyhedronBody &polyhedron, size_t face,
                     double tolerance);

} // namespace GlobalUtils
