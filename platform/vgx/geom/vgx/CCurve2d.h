#pragma once
#include <vgx/CGeometry.h>
#include <vgx/CVec2.h>

namespace vgx {

// Distance tolerance of the 2-D curve operations (millimetres).
extern const double g_DistEpsilon;

// Bounded plane curve with a rising parameter t in [StartT, EndT].
// The parameter of a line is the distance along its unit direction; that
// of an arc is its angle (in radians) times its sense, so it rises along
// clockwise arcs as well.
class CCurve2d : public CGeometry {
public:
    virtual double StartT() const = 0;
    virtual double EndT() const = 0;
    // (StartT, EndT).
    CVec2d Range() const { return {StartT(), EndT()}; }
    virtual CVec2d GetPoint(double t) const = 0;
    // Derivative of GetPoint by t.
    virtual CVec2d GetFirstDer(double t) const = 0;
    // Parameter of the point of the bounded curve nearest to p.
    virtual double GetNearestT(const CVec2d &p, double tol = g_DistEpsilon) const = 0;
    virtual double Length() const = 0;
    // Moves the curve by dist to its left (the side the tangent turns to
    // counter-clockwise); false, and nothing changed, when an arc would
    // lose its radius.
    virtual bool Offset(double dist) = 0;
    // Runs the curve the other way; the point set stays.
    virtual void Reverse() = 0;
    // Turns the curve by angle (radians, counter-clockwise) about a point.
    virtual void Rotate(double angle, const CVec2d &about) = 0;

    CVec2d StartPoint() const { return GetPoint(StartT()); }
    CVec2d EndPoint() const { return GetPoint(EndT()); }
    // Unit tangents in the direction of travel (zero for a point).
    CVec2d StartVt() const { return GetFirstDer(StartT()).Normalized(); }
    CVec2d EndVt() const { return GetFirstDer(EndT()).Normalized(); }

    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;

protected:
    ~CCurve2d() override = default;
};

} // namespace vgx
