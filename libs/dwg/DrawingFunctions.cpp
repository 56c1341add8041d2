/*
 * Fits the active view to a drawn area and turns polygons into line or hatch entities in a block.
 * Both polygon functions walk loops and coedges the same way, using just the end points of each
 * curve plus the offset. Each takes the caller's reference, so drawing a polygon in both forms
 * needs a separate reference for each call.
 */
#include "DrawingFunctions.h"

#include "PXMCADLine.h"

#include <QString>

namespace Cadrel {

OdDbObjectId GetActiveViewportId(OdDbDatabase *db)
{
    OdDbViewportTablePtr table = db->getViewportTableId().safeOpenObject(OdDb::kForRead);
    for (OdDbSymbolTableIterator it = table->newIterator(); !it.done(); it.step()) {
        OdDbViewportTableRecordPtr vp = it.getRecord(OdDb::kForRead);
        if (vp->getName().iCompare(L"*active") == 0)
            return vp->objectId();
    }
    return OdDbObjectId::kNull;
}

void ZoomActiveViewport(OdDbDatabase *db, const OdGePoint2d &centre, double width, double height)
{
    const OdDbObjectId id = GetActiveViewportId(db);
    if (id.isNull())
        return;
    // A zero-size box (one point drawn) has no aspect to fit: keep the view.
    if (!(width > 0.0) || !(height > 0.0))
        return;
    OdDbAbstractViewTableRecordPtr view = id.safeOpenObject(OdDb::kForWrite);
    view->setCenterPoint(centre);
    // Read before the size changes; a view without a positive height counts as square.
    const double r = view->height() > 0.0 ? view->width() / view->height() : 1.0;
    double w = width;
    // The side that needs more room decides. For a 100 x 100 box a 2:1 view becomes 200 x 100; for
    // a 300 x 100 box a 1:1 view becomes 300 x 300.
    if (r > width / height)
        w = r * height;
    const double h = w / r;
    view->setHeight(h);
    view->setWidth(w);
}

void AddPolygonOutline(vgx::CRefPtr<vgx::CPolygon> &polygon, OdDbDatabase *db, OdDbBlockTableRecord *space,
                       const OdGePoint2d &offset)
{
    vgx::CRefPtr<vgx::CPolygon> taken = std::move(polygon);
    if (!taken)
        return;
    for (int i = 0; i < taken->LoopCount(); ++i) {
        const vgx::CLoop *loop = taken->GetLoop(i);
        for (int j = 0; j < loop->CoedgeCount(); ++j) {
            const vgx::CCurve2d *c = loop->GetCoedge(j)->Curve();
            const vgx::CVec2d a = c->StartPoint(), b = c->EndPoint();
            PXMCADLine line({a.x, a.y, 0}, {b.x, b.y, 0});
            // Writing copies the points into the entity, so the shift must come first.
            line.Move({offset.x, offset.y, 0});
            line.WriteToDatabase(db, space);
        }
    }
}

void AddPolygonHatch(vgx::CRefPtr<vgx::CPolygon> &polygon, OdDbDatabase *db, OdDbBlockTableRecord *space,
                     const OdGePoint2d &offset, int kind)
{
    vgx::CRefPtr<vgx::CPolygon> taken = std::move(polygon);
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->setDatabaseDefaults(db);
    space->appendOdDbEntity(hatch);
    // The loops are plain coordinates with no source entities to follow.
    hatch->setAssociative(false);
    hatch->setPattern(OdDbHatch::kPreDefined, kind == 1 ? L"ANSI37" : L"SOLID");
    if (kind == 1) {
        hatch->setPatternScale(127.0);
        hatch->setPatternAngle(0.7853981633974483);
    }
    // Normal style alternates filled and empty areas going inwards, so a loop inside another stays
    // open as a hole.
    hatch->setHatchStyle(OdDbHatch::kNormal);
    OdCmColor white;
    white.setRGB(vgx::CColor::White.r, vgx::CColor::White.g, vgx::CColor::White.b);
    hatch->setColor(white, true);
    if (!taken)
        return;
    for (int i = 0; i < taken->LoopCount(); ++i) {
        const vgx::CLoop *loop = taken->GetLoop(i);
        OdDbHatch::EdgeArray edges;
        for (int j = 0; j < loop->CoedgeCount(); ++j) {
            const vgx::CCurve2d *c = loop->GetCoedge(j)->Curve();
            const vgx::CVec2d a = c->StartPoint(), b = c->EndPoint();
            edges.push_back(new OdGeLineSeg2d({a.x + offset.x, a.y + offset.y}, {b.x + offset.x, b.y + offset.y}));
        }
        hatch->appendLoop(0, edges);
    }
}

} // namespace Cadrel
