/*
 * Gathers points and boxes into bounds, then tests, measures or transforms them. The corners are
 * public and the setters unchecked, so a box can become invalid again at any time; methods that
 * combine, measure or transform boxes therefore check validity where the extreme default limits
 * would spoil the result.
 */
#pragma once
#include "vgx/CMatrix4.h"
#include "vgx/CVec3.h"

#include <algorithm>
#include <limits>

namespace vgx {

// Axis-aligned box. A default box is invalid (min above max); it becomes
// valid with the first point added. Valid means max + 1e-12 >= min on every
// axis, tested in double.
template <typename T>
class CBox3 {
public:
    CVec3<T> m_min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    CVec3<T> m_max{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::lowest(), std::numeric_limits<T>::lowest()};

    CBox3() = default;
    CBox3(const CVec3<T> &mn, const CVec3<T> &mx) : m_min(mn), m_max(mx) {}
    template <typename U>
    explicit CBox3(const CBox3<U> &o) {
        // An invalid source leaves the default limits of the new type in place; the largest
        // double, for one, does not fit a float.
        if (o.IsValid()) { m_min = CVec3<T>(o.m_min); m_max = CVec3<T>(o.m_max); }
    }

    const CVec3<T> &Min() const { return m_min; }
    const CVec3<T> &Max() const { return m_max; }
    void SetMin(const CVec3<T> &v) { m_min = v; }
    void SetMax(const CVec3<T> &v) { m_max = v; }

    bool IsValid() const {
        for (int i = 0; i < 3; ++i)
            if (double(m_max[i]) + 1e-12 < double(m_min[i])) return false;
        return true;
    }
    void Reset() { *this = CBox3(); }

    void AddPoint(const CVec3<T> &p) {
        for (int i = 0; i < 3; ++i) {
            m_min[i] = std::min(m_min[i], p[i]);
            m_max[i] = std::max(m_max[i], p[i]);
        }
    }
    void AddBox(const CBox3 &b) {
        if (!b.IsValid()) return;
        AddPoint(b.m_min);
        AddPoint(b.m_max);
    }

    CVec3<T> Center() const { return (m_min + m_max) * T(0.5); }
    CVec3<T> Size() const { return m_max - m_min; }
    T Diagonal() const { return IsValid() ? Size().Length() : T(0); }

    // Faces count as inside. No validity check is needed, as no point lies between limits that are
    // the wrong way round.
    bool Contains(const CVec3<T> &p) const {
        for (int i = 0; i < 3; ++i)
            if (p[i] < m_min[i] || p[i] > m_max[i]) return false;
        return true;
    }
    bool Intersects(const CBox3 &b) const {
        if (!IsValid() || !b.IsValid()) return false;
        // One separated axis is enough to rule out an overlap; boxes that merely touch do
        // intersect.
        for (int i = 0; i < 3; ++i)
            if (b.m_min[i] > m_max[i] || b.m_max[i] < m_min[i]) return false;
        return true;
    }

    // Corner i (0..7): bit 0 picks x, bit 1 y, bit 2 z from max.
    CVec3<T> Corner(int i) const {
        // Corner 5 is binary 101: x and z from max, y from min.
        return {(i & 1) ? m_max.x : m_min.x, (i & 2) ? m_max.y : m_min.y, (i & 4) ? m_max.z : m_min.z};
    }

    // Box around the eight transformed corners.
    CBox3 Transformed(const CMatrix4<T> &m) const {
        CBox3 r;
        if (!IsValid()) return r;
        // All eight corners are needed because a rotation can make any of them the extreme one.
        // The result encloses but is not tight: a unit square turned by 45 degrees measures 1.414
        // across, and turning that box back gives 2, so transform the original box and not an
        // earlier result.
        for (int i = 0; i < 8; ++i) r.AddPoint(m.TransformPoint(Corner(i)));
        return r;
    }

    bool operator==(const CBox3 &o) const { return m_min == o.m_min && m_max == o.m_max; }
};

using CBox3f = CBox3<float>;
using CBox3d = CBox3<double>;

} // namespace vgx
