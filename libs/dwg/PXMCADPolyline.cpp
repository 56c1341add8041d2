/*
 * Writes a list of 2D points as one polyline of straight segments, with a single width and an
 * optional named linetype.
 */
#include "PXMCADPolyline.h"

#include "DrawingSetup.h"

namespace Cadrel {

void PXMCADPolyline::WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space)
{
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->setDatabaseDefaults(space->database());
    space->appendOdDbEntity(pl);
    // Without a name the default linetype stays. The id is looked up in db, so db must be the
    // database that holds space.
    if (!m_linetypeName.isEmpty())
        pl->setLinetype(GetOrCreateLinetype(db, m_linetypeName), true);
    for (size_t i = 0; i < m_points.size(); ++i) {
        pl->addVertexAt(unsigned(i), {m_points[i].x, m_points[i].y}, 0.0, -1.0, -1.0, 0);
        pl->setWidthsAt(unsigned(i), m_lineWidth, m_lineWidth);
    }
    pl->setClosed(m_closed);
    Finish(pl.get());
}

void PXMCADPolyline::GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const
{
    GetPointsExtents(m_points, min, max);
}

void PXMCADPolyline::Move(const vgx::CVec3<double> &v)
{
    for (auto &p : m_points) {
        p.x += v.x;
        p.y += v.y;
    }
}

} // namespace Cadrel
