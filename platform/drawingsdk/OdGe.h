/*
 * Supplies the plain coordinate types of the drawing database, a bounding box that grows point by
 * point, and the line segment used as a hatch edge. The box starts inside out, which serves as its
 * empty state, so no separate flag is needed.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Plane and space points, vectors, extents and the 2-D line segment of the
// drawing database.
struct OdGePoint2d {
    double x = 0, y = 0;
    OdGePoint2d() = default;
    OdGePoint2d(double x_, double y_) : x(x_), y(y_) {}
};

struct OdGePoint3d {
    double x = 0, y = 0, z = 0;
    OdGePoint3d() = default;
    OdGePoint3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
};

struct OdGeVector3d {
    double x = 0, y = 0, z = 0;
    OdGeVector3d() = default;
    OdGeVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
};

using OdGePoint3dArray = std::vector<OdGePoint3d>;

// Axis-aligned 3-D box; invalid until a point is added.
class OdGeExtents3d
{
public:
    OdGeExtents3d() = default;
    // Takes the corners as given, without sorting them: swapped corners make a box that
    // isValidExtents() rejects.
    OdGeExtents3d(const OdGePoint3d &mn, const OdGePoint3d &mx) : m_min(mn), m_max(mx) {}
    const OdGePoint3d &minPoint() const { return m_min; }
    const OdGePoint3d &maxPoint() const { return m_max; }
    bool isValidExtents() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
    // The first point becomes both corners, so a box around one point is valid. A NaN coordinate
    // leaves its axis as it was, because comparisons with it are false.
    void addPoint(const OdGePoint3d &p)
    {
        m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
        m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z)};
    }
    void addExt(const OdGeExtents3d &e)
    {
        // An empty box has infinite corners; adding them as points would stretch this box to
        // infinity.
        if (e.isValidExtents()) {
            addPoint(e.m_min);
            addPoint(e.m_max);
        }
    }

private:
    static constexpr double inf = std::numeric_limits<double>::infinity();
    OdGePoint3d m_min{inf, inf, inf};
    OdGePoint3d m_max{-inf, -inf, -inf};
};

// A plane curve of a hatch loop.
class OdGeCurve2d
{
public:
    virtual ~OdGeCurve2d() = default;
};

class OdGeLineSeg2d : public OdGeCurve2d
{
public:
    OdGeLineSeg2d(const OdGePoint2d &start, const OdGePoint2d &end) : m_start(start), m_end(end) {}
    const OdGePoint2d &startPoint() const { return m_start; }
    const OdGePoint2d &endPoint() const { return m_end; }

private:
    OdGePoint2d m_start, m_end;
};
