/*
 * Writes a segment as one line entity in the given block, using that block's database rather than
 * the one passed in.
 */
#include "PXMCADLine.h"

namespace Cadrel {

void PXMCADLine::WriteToDatabase(OdDbDatabase *, OdDbBlockTableRecord *space)
{
    OdDbLinePtr line = OdDbLine::createObject();
    line->setDatabaseDefaults(space->database());
    space->appendOdDbEntity(line);
    line->setStartPoint({m_start.x, m_start.y, m_start.z});
    line->setEndPoint({m_end.x, m_end.y, m_end.z});
    // Comes after the defaults, which would otherwise replace m_color.
    Finish(line.get());
}

void PXMCADLine::GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const
{
    GetPointsExtents({{m_start.x, m_start.y}, {m_end.x, m_end.y}}, min, max);
}

void PXMCADLine::Move(const vgx::CVec3<double> &v)
{
    m_start = m_start + v;
    m_end = m_end + v;
}

} // namespace Cadrel
