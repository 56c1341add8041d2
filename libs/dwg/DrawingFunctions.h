#pragma once
#include "CadrelExport.h"

#include <OdDbDatabase.h>
#include <vgx/CPolygon.h>

namespace Cadrel {

// Id of the viewport record named "*active" (any case); null when none.
CADREL_EXPORT OdDbObjectId GetActiveViewportId(OdDbDatabase *db);
// Centres the active view on centre and makes it cover width x height,
// keeping its aspect ratio. A zero-size box keeps the default view.
CADREL_EXPORT void ZoomActiveViewport(OdDbDatabase *db, const OdGePoint2d &centre, double width, double height);
// One white line per coedge (chords for curves), moved by the offset.
// Takes over the caller's reference.
CADREL_EXPORT void AddPolygonOutline(vgx::CRefPtr<vgx::CPolygon> &polygon, OdDbDatabase *db,
                                     OdDbBlockTableRecord *space, const OdGePoint2d &offset);
// A white hatch with one loop of segments per polygon loop; kind 0 solid,
// 1 the pattern "ANSI37". Takes over the caller's reference.
CADREL_EXPORT void AddPolygonHatch(vgx::CRefPtr<vgx::CPolygon> &polygon, OdDbDatabase *db,
                                   OdDbBlockTableRecord *space, const OdGePoint2d &offset, int kind);

} // namespace Cadrel
