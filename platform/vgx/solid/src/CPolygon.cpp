/*
 * Builds and simplifies closed 2D loops of coedges, and measures loops and the polygons made of
 * them. A loop is a cyclic list in which each curve ends where the next begins, and MergeCoedges
 * keeps it closed while joining straight neighbours. CPolygon passes such work on to its loops.
 */
#include <vgx/CLine2d.h>
#include <vgx/CPolygon.h>

#include <cmath>

namespace vgx {

CLoop *CLoop::FromPoints(const std::vector<CVec2d> &points)
{
    auto *loop = new CLoop;
    for (size_t i = 0; i < points.size(); ++i) {
        // The modulo joins the last point back to the first, so callers should not repeat the
        // first point at the end.
        const CVec2d &a = points[i], &b = points[(i + 1) % points.size()];
        loop->AddCoedge(new CCoedge(new CLine2d(a, b)));
    }
    return loop;
}

double CLoop::Area() const
{
    // Shoelace sum, positive for a counter-clockwise loop: the square (0,0), (2,0), (2,2), (0,2)
    // adds 0 + 4 + 4 + 0 = 8 and gives 4.
    double twice = 0;
    for (const auto &c : m_coedges) {
        const CVec2d a = c->Curve()->StartPoint(), b = c->Curve()->EndPoint();
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

namespace {

bool isLine(const CCoedge &c)
{
    return c.Curve() && c.Curve()->GetType() == GEOM_LINE2D;
}

// b lies on the straight line a -> c, between them.
bool collinear(const CVec2d &a, const CVec2d &b, const CVec2d &c, double tol)
{
    const double dx = c.x - a.x, dy = c.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len <= tol)
        return false;
    const double dist = std::fabs((b.x - a.x) * dy - (b.y - a.y) * dx) / len;
    // Requiring b strictly between a and c keeps a line that doubles back on itself from being
    // merged away.
    const double along = ((b.x - a.x) * dx + (b.y - a.y) * dy) / len;
    return dist <= tol && along > 0 && along < len;
}

} // namespace

void CLoop::MergeCoedges(double tol)
{
    if (m_coedges.size() < 3)
        return;
    bool merged = true;
    // A merge can make a new pair mergeable, so passes repeat until one changes nothing; two
    // coedges are always left.
    while (merged && m_coedges.size() > 2) {
        merged = false;
        for (size_t i = 0; i < m_coedges.size() && m_coedges.size() > 2; ++i) {
            const size_t j = (i + 1) % m_coedges.size();
            CCoedge &c1 = *m_coedges[i], &c2 = *m_coedges[j];
            if (!isLine(c1) || !isLine(c2))
                continue;
            // The points are copied because c1 and c2 are replaced or erased below.
            const CVec2d a = c1.Curve()->StartPoint(), b = c1.Curve()->EndPoint(), c = c2.Curve()->EndPoint();
            if (!collinear(a, b, c, tol))
                continue;
            m_coedges[i] = new CCoedge(new CLine2d(a, c));
            m_coedges.erase(m_coedges.begin() + long(j));
            merged = true;
            // When the pair wraps round, j is 0 and the erase shifts the merged coedge down by
            // one, so i follows it.
            if (j < i)
                --i;
        }
    }
}

bool CPolygon::IsEmpty() const
{
    for (const auto &l : m_loops)
        if (l && l->CoedgeCount() > 0)
            return false;
    return true;
}

void CPolygon::MergeCoedges(double tol)
{
    for (auto &l : m_loops)
        l->MergeCoedges(tol);
}

CBox2d CPolygon::Box() const
{
    CBox2d box;
    for (const auto &l : m_loops)
        for (int i = 0; i < l->CoedgeCount(); ++i) {
            const CCurve2d *c = l->GetCoedge(i)->Curve();
            box.AddPoint(c->StartPoint());
            box.AddPoint(c->EndPoint());
        }
    return box;
}

} // namespace vgx
