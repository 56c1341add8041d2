#pragma once
#include <vgx/CBox2.h>
#include <vgx/CCurve2d.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>

#include <vector>

namespace vgx {

// One edge of a loop: a plane curve run from its start to its end.
class CCoedge : public CReferenced {
public:
    explicit CCoedge(CCurve2d *curve) : m_curve(curve) {}
    CCurve2d *Curve() const { return m_curve.get(); }

private:
    CRefPtr<CCurve2d> m_curve;
};

// Closed chain of coedges, each starting where the previous one ends.
class CLoop : public CReferenced {
public:
    int CoedgeCount() const { return int(m_coedges.size()); }
    CCoedge *GetCoedge(int i) const { return m_coedges.at(size_t(i)).get(); }
    void AddCoedge(CCoedge *c) { m_coedges.emplace_back(c); }
    // Closed loop of line coedges through the points (a last edge back to
    // the first point is added).
    static CLoop *FromPoints(const std::vector<CVec2d> &points);
    // Signed area of the chords (counter-clockwise positive).
    double Area() const;
    // Joins neighbouring line coedges that run on one straight line.
    void MergeCoedges(double tol = 1e-6);

private:
    std::vector<CRefPtr<CCoedge>> m_coedges;
};

// Plane region bounded by loops: outer loops counter-clockwise, holes
// clockwise, each hole after its outer loop.
class CPolygon : public CReferenced {
public:
    int LoopCount() const { return int(m_loops.size()); }
    CLoop *GetLoop(int i) const { return m_loops.at(size_t(i)).get(); }
    void AddLoop(CLoop *l) { m_loops.emplace_back(l); }
    bool IsEmpty() const;
    void MergeCoedges(double tol = 1e-6);
    // Box of the coedges' end points; invalid for an empty polygon.
    CBox2d Box() const;

private:
    std::vector<CRefPtr<CLoop>> m_loops;
};

} // namespace vgx
