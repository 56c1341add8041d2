#pragma once
#include "vgx/CMatrix4.h"
#include "vgx/CVec3.h"

namespace vgx {

// Ray given by two points: origin (near) and a second point (far) on it.
template <typename T>
class CRay3 {
public:
    CVec3<T> m_start, m_end;

    CRay3() = default;
    CRay3(const CVec3<T> &start, const CVec3<T> &end) : m_start(start), m_end(end) {}

    const CVec3<T> &Start() const { return m_start; }
    const CVec3<T> &End() const { return m_end; }
    CVec3<T> Direction() const { return (m_end - m_start).Normalized(); }
    CVec3<T> PointAt(T t) const { return m_start + Direction() * t; }
    CRay3 Transformed(const CMatrix4<T> &m) const {
        return {m.TransformPoint(m_start), m.TransformPoint(m_end)};
    }
};

using CRay3f = CRay3<float>;
using CRay3d = CRay3<double>;

} // namespace vgx
