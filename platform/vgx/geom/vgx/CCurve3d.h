#pragma once
#include <vgx/CGeometry.h>
#include <vgx/CVec3.h>

namespace vgx {

// Bounded space curve over the parameter range [StartT, EndT].
class CCurve3d : public CGeometry {
public:
    virtual double StartT() const = 0;
    virtual double EndT() const = 0;
    virtual CVec3d GetPoint(double t) const = 0;
    virtual double Length() const = 0;
    CVec3d StartPoint() const { return GetPoint(StartT()); }
    CVec3d EndPoint() const { return GetPoint(EndT()); }

protected:
    ~CCurve3d() override = default;
};

} // namespace vgx
