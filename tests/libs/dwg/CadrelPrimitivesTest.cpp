/*
 * Writes CAD primitives into fresh in-memory drawings and reads the resulting entities back to
 * check geometry, colours, styles and linetypes. Most checks go through one helper that holds the
 * service, a database and its model space, and collects the entities of a given type. The last
 * test counts how often the drawing library is started and stopped, which depends on the lifetime
 * of the shared service, so no test may keep a service beyond its own end.
 */
#include <CADOdService.h>
#include <DrawingFunctions.h>
#include <DrawingSetup.h>
#include <IDbLocateDWG.h>
#include <PXMCADDimension.h>
#include <PXMCADLine.h>
#include <PXMCADMText.h>
#include <PXMCADPolyline.h>
#include <PXMCADTable.h>
#include <PXMCADText.h>

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace Cadrel;

namespace {

// A database of a live service, as a writer holds it.
struct Drawing {
    // Declaration order matters: the service is set up before the database it creates and, as
    // members are destroyed in reverse, outlives both the database and the model space.
    std::shared_ptr<CADOdService> service = CADOdService::Instance();
    OdDbDatabasePtr db = service->m_services.createDatabase(true, OdDb::kEnglish);
    OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);

    // Collects the model space entities that cast to T, in the order of entityIds(), and skips the
    // rest. Tests index into the result, so they rely on that order matching the order of writing.
    template <typename T>
    std::vector<OdSmartPtr<T>> entities() const
    {
        std::vector<OdSmartPtr<T>> out;
        for (const OdDbObjectId &id : ms->entityIds()) {
            OdDbObjectPtr o = id.openObject();
            if (auto t = std::dynamic_pointer_cast<T>(o.shared()))
                out.push_back(OdSmartPtr<T>(t));
        }
        return out;
    }
};

} // namespace

// Move has two meanings here. Lines and polylines add the offset, so (1, 1) becomes (11, 21),
// while both kinds of text drop their old position and take the offset itself, so (500, 500)
// becomes (10, 20).
TEST(CadPrimitives, MoveShiftsLinesAndPlacesTexts)
{
    const vgx::CVec3<double> v(10, 20, 0);
    PXMCADLine line({1, 1, 0}, {2, 3, 0});
    line.Move(v);
    EXPECT_EQ(line.m_start, vgx::CVec3<double>(11, 21, 0));
    EXPECT_EQ(line.m_end, vgx::CVec3<double>(12, 23, 0));
    PXMCADPolyline pl;
    pl.m_points = {{1, 1}, {-1, 0}};
    pl.Move(v);
    EXPECT_EQ(pl.m_points[1], vgx::CVec2<double>(9, 20));
    PXMCADText text;
    text.m_position = {500, 500, 0};
    text.Move(v);
    EXPECT_EQ(text.m_position, v);
    PXMCADMText mtext({500, 500, 0}, L"A");
    mtext.Move(v);
    EXPECT_EQ(mtext.m_location, v);
    PXMCADDimension dim({0, 0, 0}, {3000, 4000, 0}, {0, 100, 0});
    dim.Move(v);
    EXPECT_EQ(dim.m_point1, v);
    // The dimension line's point does not follow the move; only the first measured point is
    // checked to have changed.
    EXPECT_EQ(dim.m_dimLine, vgx::CVec3<double>(0, 100, 0));

    // An empty polyline leaves the caller's extents as they were.
    PXMCADPolyline empty;
    vgx::CVec2<double> mn(7, 7), mx(8, 8);
    empty.GetExtents(mn, mx);
    EXPECT_EQ(mn, vgx::CVec2<double>(7, 7));
    EXPECT_EQ(mx, vgx::CVec2<double>(8, 8));
}

TEST(CadPrimitives, TableSeparatorsRowsAndFrame)
{
    struct Case {
        std::vector<std::wstring> headers;
        int rows;
        std::vector<double> separators; // relative to the frame's left edge
    } cases[] = {
        {{L"a"}, 0, {}},
        {{L"a", L"b"}, 2, {500}},
        {{L"a", L"b", L"c"}, 1, {200, 1000}},
        {{L"a", L"b", L"c", L"d"}, 3, {200, 1000, 1500}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headers.size());
        Drawing d;
        PXMCADTable table(c.headers, L"T", {0, 0});
        // Every row gets as many cells as there are headers.
        for (int r = 0; r < c.rows; ++r)
            table.AddRow(std::vector<std::wstring>(c.headers.size(), L"x"));
        table.WriteToDatabase(d.db.get(), d.ms.get());
        // The header counts as a row of 100, so 3 rows give a height of 400.
        EXPECT_DOUBLE_EQ(table.Height(), (c.rows + 1) * 100.0);
        std::vector<double> seps;
        int greyRowLines = 0;
        // Sorts the lines by shape: equal x at both ends means a column separator, taken relative
        // to the frame's left edge at x = 1000. Of the others, those with red 200 are counted as
        // grey row lines.
        for (const auto &l : d.entities<OdDbLine>()) {
            const bool grey = l->color().red() == 200;
            if (l->startPoint().x == l->endPoint().x)
                seps.push_back(l->startPoint().x - 1000.0);
            else if (grey)
                ++greyRowLines;
        }
        EXPECT_EQ(seps, c.separators);
        EXPECT_EQ(greyRowLines, c.rows);
        const auto frames = d.entities<OdDbPolyline>();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0]->isClosed());
        // The frame hangs down from y = 0: with 2 rows its third vertex lies at -300.
        EXPECT_DOUBLE_EQ(frames[0]->vertexAt(2).y, -(c.rows + 1) * 100.0);
        // Header white, rows green: the table's own colour ends white.
        EXPECT_EQ(table.m_color.g, 255);
        EXPECT_EQ(table.m_color.r, 255);
    }
}

TEST(CadPrimitives, ZoomKeepsTheViewAspect)
{
    // The box to show is 1200 x 600, an aspect of 2. A view of aspect 4 must widen to 2400, and
    // one of aspect 1 must grow to a height of 1200, so the box fits in each case and the aspect
    // stays.
    struct Case {
        double aspect, width, height;
    } cases[] = {{2.0, 1200, 600}, {4.0, 2400, 600}, {1.0, 1200, 1200}};
    for (const Case &c : cases) {
        Drawing d;
        // The record is opened before the zoom and read after it, so it has to see the values the
        // zoom writes.
        OdDbViewportTableRecordPtr vp = GetActiveViewportId(d.db.get()).safeOpenObject(OdDb::kForWrite);
        vp->setHeight(10);
        vp->setWidth(10 * c.aspect);
        ZoomActiveViewport(d.db.get(), {3, 4}, 1200, 600);
        EXPECT_DOUBLE_EQ(vp->width(), c.width) << c.aspect;
        EXPECT_DOUBLE_EQ(vp->height(), c.height) << c.aspect;
        EXPECT_DOUBLE_EQ(vp->centerPoint().x, 3);
        EXPECT_DOUBLE_EQ(vp->centerPoint().y, 4);
    }
    // A zero-size box keeps the default view.
    Drawing d;
    OdDbViewportTableRecordPtr vp = GetActiveViewportId(d.db.get()).safeOpenObject();
    // The default size is read first, as its values are not fixed here; a division by the zero
    // height would show up as a changed or non-finite size.
    const double w = vp->width(), h = vp->height();
    ZoomActiveViewport(d.db.get(), {3, 4}, 0, 0);
    EXPECT_EQ(vp->width(), w);
    EXPECT_EQ(vp->height(), h);
    EXPECT_TRUE(std::isfinite(vp->height()));
}

TEST(CadPrimitives, ArcEdgesBecomeChordsInOutlineAndHatch)
{
    Drawing d;
    // A half disc: the base runs from (-100, 0) to (100, 0) and the arc returns over the top from
    // angle 0 to pi. The rectangular hole lies inside it and is wound the other way.
    auto *loop = new vgx::CLoop;
    loop->AddCoedge(new vgx::CCoedge(new vgx::CLine2d(vgx::CVec2d(-100, 0), vgx::CVec2d(100, 0))));
    loop->AddCoedge(new vgx::CCoedge(new vgx::CArc2d(vgx::CVec2d(0, 0), 100, 0, M_PI)));
    auto *hole = vgx::CLoop::FromPoints({{-10, 10}, {-10, 20}, {10, 20}, {10, 10}});
    vgx::CRefPtr<vgx::CPolygon> polygon(new vgx::CPolygon);
    polygon->AddLoop(loop);
    polygon->AddLoop(hole);
    // A second reference is needed because the outline call empties the one it is given, and the
    // hatch call does the same to its own.
    vgx::CRefPtr<vgx::CPolygon> forHatch = polygon;
    AddPolygonOutline(polygon, d.db.get(), d.ms.get(), {1000, 0});
    EXPECT_FALSE(polygon);
    AddPolygonHatch(forHatch, d.db.get(), d.ms.get(), {1000, 0}, 0);
    EXPECT_FALSE(forHatch);
    const auto lines = d.entities<OdDbLine>();
    // One base line, one chord for the arc and four hole edges; the offset of 1000 moves the
    // chord's ends to 1100 and 900.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_DOUBLE_EQ(lines[1]->startPoint().x, 1100); // the arc from (100, 0) ...
    EXPECT_DOUBLE_EQ(lines[1]->endPoint().x, 900);    // ... to (-100, 0)
    EXPECT_NEAR(lines[1]->endPoint().y, 0, 1e-9);
    const auto hatches = d.entities<OdDbHatch>();
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_TRUE(hatches[0]->isSolidFill());
    // Loop 0 is the half disc with two segments, loop 1 the hole with four.
    ASSERT_EQ(hatches[0]->numLoops(), 2);
    EXPECT_EQ(hatches[0]->loopSegments(0).size(), 2u);
    EXPECT_EQ(hatches[0]->loopSegments(1).size(), 4u);

    // No loops: an empty hatch and no lines.
    vgx::CRefPtr<vgx::CPolygon> empty(new vgx::CPolygon);
    vgx::CRefPtr<vgx::CPolygon> emptyToo = empty;
    AddPolygonOutline(empty, d.db.get(), d.ms.get(), {0, 0});
    AddPolygonHatch(emptyToo, d.db.get(), d.ms.get(), {0, 0}, 1);
    // The drawing still holds the first polygon's output, so the line count stays at 6 and the
    // empty hatch is the second one. Its last argument of 1 selects the pattern, where 0 gave a
    // solid fill.
    EXPECT_EQ(d.entities<OdDbLine>().size(), 6u);
    ASSERT_EQ(d.entities<OdDbHatch>().size(), 2u);
    EXPECT_EQ(d.entities<OdDbHatch>()[1]->numLoops(), 0);
    EXPECT_EQ(d.entities<OdDbHatch>()[1]->patternName(), OdString(L"ANSI37"));
}

TEST(DrawingSetup, StylesAreMadeOncePerDatabase)
{
    Drawing d;
    // Two texts are written so that the second has to find the style made by the first; a second
    // record of that name would raise the count below to 2.
    PXMCADMText a({0, 0, 0}, L"A"), b({0, 0, 0}, L"B");
    a.WriteToDatabase(d.db.get(), d.ms.get());
    b.WriteToDatabase(d.db.get(), d.ms.get());
    OdDbTextStyleTablePtr styles = d.db->getTextStyleTableId().safeOpenObject();
    int named = 0;
    for (const OdDbObjectId &id : styles->recordIds())
        named += OdDbTextStyleTableRecordPtr(id.safeOpenObject())->getName() == OdString(L"zyvTextStyle");
    EXPECT_EQ(named, 1);
    OdDbTextStyleTableRecordPtr style = styles->getAt(L"zyvTextStyle");
    EXPECT_EQ(style->textSize(), 100.0);
    EXPECT_EQ(style->obliquingAngle(), 0.0);
    EXPECT_FALSE(style->isVertical());
    OdString face;
    bool bold, italic;
    int charset, pitch;
    style->font(face, bold, italic, charset, pitch);
    EXPECT_EQ(face, OdString(L"仿宋"));
    EXPECT_EQ(d.entities<OdDbMText>()[1]->textStyle(), style->objectId());

    const OdDbObjectId dimId = GetOrCreateDimStyle(d.db.get(), L"zyvDimStyle");
    // Asking again for the same name must return the existing record.
    EXPECT_EQ(GetOrCreateDimStyle(d.db.get(), L"zyvDimStyle"), dimId);
    OdDbDimStyleTableRecordPtr dim = dimId.safeOpenObject();
    EXPECT_EQ(dim->dimtxt(), 40.0);
    EXPECT_EQ(dim->dimasz(), 30.0);
    EXPECT_EQ(dim->dimexe(), 30.0);
    EXPECT_EQ(dim->dimdec(), 0);
    EXPECT_EQ(dim->dimtad(), 1);
    EXPECT_EQ(dim->dimtxsty(), d.db->getTextStyleStandardId());
    EXPECT_EQ(OdDbBlockTableRecordPtr(dim->dimblk1().safeOpenObject())->getName(), OdString(L"_DotSmall"));
    EXPECT_EQ(dim->dimblk2(), dim->dimblk1());

    // The points are 3000 and 4000 apart along the axes, so the measured length is 5000 by the
    // 3-4-5 triangle.
    PXMCADDimension measure({0, 0, 0}, {3000, 4000, 0}, {0, -500, 0});
    measure.WriteToDatabase(d.db.get(), d.ms.get());
    ASSERT_EQ(d.entities<OdDbAlignedDimension>().size(), 1u);
    EXPECT_EQ(d.entities<OdDbAlignedDimension>()[0]->dimensionText(), OdString(L"5000 mm"));
}

TEST(DrawingSetup, LinetypesLoadIntoEveryDatabase)
{
    // The linetypes are read from a file on disk; checking for it first separates a missing file
    // from a failed load.
    ASSERT_TRUE(QFile::exists(QString::fromStdWString(LinetypeFilePath().str())));
    // The second pass uses a new database, so a linetype remembered from the first one would not
    // do.
    for (int k = 0; k < 2; ++k) {
        Drawing d;
        PXMCADPolyline pl;
        pl.m_points = {{0, 0}, {100, 0}};
        pl.m_linetypeName = L"DASHED";
        pl.WriteToDatabase(d.db.get(), d.ms.get());
        OdDbLinetypeTableRecordPtr lt = d.entities<OdDbPolyline>()[0]->linetypeId().safeOpenObject();
        EXPECT_EQ(lt->getName(), OdString(L"DASHED")) << "drawing " << k;
        ASSERT_EQ(lt->numDashes(), 2);
        EXPECT_EQ(lt->dashLengthAt(0), 10.0);
        // In a linetype a positive length is a dash and a negative one a gap.
        EXPECT_EQ(lt->dashLengthAt(1), -6.35);
        // Without a name the polyline keeps the default linetype.
        PXMCADPolyline plain;
        plain.WriteToDatabase(d.db.get(), d.ms.get());
        EXPECT_EQ(d.entities<OdDbPolyline>()[1]->linetypeId(), d.db->getLinetypeByLayerId());
    }
    Drawing d;
    // An unknown name raises an error and does not fall back to a default linetype.
    EXPECT_THROW(GetOrCreateLinetype(d.db.get(), L"NOSUCHTYPE"), OdError);
}

TEST(DrawingService, StartsOnceForOverlappingWritersAndAgainAfter)
{
    // The counters cover the whole process, so the test compares against their values at its
    // start.
    const int starts = odInitializeCount(), stops = odUninitializeCount();
    {
        auto a = CreateLocateDWG();
        auto b = CreateLocateDWG();
        // Two overlapping writers share one start, and the stop comes only when both are gone. The
        // writers c and e do not overlap and add a start and a stop each, which makes three of
        // both.
        EXPECT_EQ(odInitializeCount(), starts + 1);
        EXPECT_EQ(odUninitializeCount(), stops);
    }
    EXPECT_EQ(odUninitializeCount(), stops + 1);
    { auto c = CreateLocateDWG(); }
    { auto e = CreateLocateDWG(); }
    EXPECT_EQ(odInitializeCount(), starts + 3);
    EXPECT_EQ(odUninitializeCount(), stops + 3);
    EXPECT_FALSE(odIsInitialized());

    // The services answer environment requests without touching them.
    auto service = CADOdService::Instance();
    OdString value(L"kept");
    // Both calls report success, yet the caller's string keeps its value and the process
    // environment stays unset.
    EXPECT_EQ(service->m_services.getEnvVar(L"PATH", value), eOk);
    EXPECT_EQ(value, OdString(L"kept"));
    EXPECT_EQ(service->m_services.setEnvVar(L"QUILLON_DWG_PROBE", L"1"), eOk);
    EXPECT_TRUE(qgetenv("QUILLON_DWG_PROBE").isEmpty());
    EXPECT_EQ(service->m_dwgVersion, 31);
    EXPECT_EQ(service->m_fileType, 0);
    EXPECT_EQ(service->m_services.numRefs(), 1);
}
