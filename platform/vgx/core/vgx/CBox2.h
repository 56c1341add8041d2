/*
 * Collects points into a rectangle and answers containment questions. The empty state is held in
 * the limits themselves, with min above max, so no separate flag is needed and AddPoint has no
 * first-point case.
 */
#pragma once
#include "vgx/CVec2.h"

#include <algorithm>
#include <limits>

namespace vgx {

// Axis-aligned rectangle; invalid until the first point is added.
template <typename T>
class CBox2 {
public:
    CVec2<T> m_min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    // lowest() is needed here: for floating types min() is the smallest positive value, which
    // would stay as the maximum of purely negative points.
    CVec2<T> m_max{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::lowest()};

    CBox2() = default;
    CBox2(const CVec2<T> &mn, const CVec2<T> &mx) : m_min(mn), m_max(mx) {}

    const CVec2<T> &Min() const { return m_min; }
    const CVec2<T> &Max() const { return m_max; }
    bool IsValid() const {
        return double(m_max.x) + 1e-12 >= double(m_min.x) && double(m_max.y) + 1e-12 >= double(m_min.y);
    }
    void AddPoint(const CVec2<T> &p) {
        m_min.x = std::min(m_min.x, p.x); m_min.y = std::min(m_min.y, p.y);
        m_max.x = std::max(m_max.x, p.x); m_max.y = std::max(m_max.y, p.y);
    }
    void AddBox(const CBox2 &b) {
        // The limits of an invalid box are the extremes of T; adding them as points would stretch
        // this box over the whole range.
        if (b.IsValid()) { AddPoint(b.m_min); AddPoint(b.m_max); }
    }
    bool Contains(const CVec2<T> &p) const {
        return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y;
    }
    bool Contains(const CBox2 &b) const { return b.IsValid() && Contains(b.m_min) && Contains(b.m_max); }
    CVec2<T> Center() const { return (m_min + m_max) * T(0.5); }
    CVec2<T> Size() const { return m_max - m_min; }
};

using CBox2f = CBox2<float>;
using CBox2d = CBox2<double>;
using CBox2i = CBox2<int>;

} // namespace vgx
