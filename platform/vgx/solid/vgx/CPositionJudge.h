#pragma once
#include <vgx/CBody.h>

namespace vgx {

class CPolyhedronBody;

// Where two bodies lie to each other: 0 overlap (a common volume), 1 touch
// (within the tolerance, no common volume), 2 apart. A bounding-box test
// answers "apart" before any kernel work.
class CPositionJudge {
public:
    enum { Overlap = 0, Touch = 1, Apart = 2, Failed = -1 };

    explicit CPositionJudge(double tolerance = 1.0) : m_tolerance(tolerance) {}
    // exact: true measures the bodies themselves; false stops at the boxes.
    // Failed when a body has no boundary form or the kernel fails.
    int GetBodyPosition(const CBody *a, const CBody *b, bool exact = true) const;
    void SetTolerance(double tolerance) { m_tolerance = tolerance; }
    double Tolerance() const { return m_tolerance; }

private:
    double m_tolerance;
};

// The shared regions of two touching polyhedra: where a face of one lies
// against a face of the other (opposite normals, within the tolerance),
// the overlap of the two faces in the first one's plane. A new polyhedron
// of those faces (the caller takes the reference), or null when there is
// none.
CPolyhedronBody *PolyhedronTouch(const CPolyhedronBody *a, const CPolyhedronBody *b, double tolerance);

} // namespace vgx
