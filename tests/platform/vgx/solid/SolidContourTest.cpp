/*
 * Checks the plan outlines that solids cast onto the xy plane, comparing loop counts, signed areas
 * and bounds with hand-computed values. Most tests build a body, place it if needed, and pass its
 * shape through a shared helper that traces the outline and joins collinear pieces, so edge counts
 * reflect real corners. Another test sets the overload taking a body against the one taking a
 * shape, and the two must agree. The remaining checks cover the steps around this: turning
 * triangle meshes into solids, joining coedges on a bare loop, and shapes that yield an empty
 * outline.
 */
#include <vgx/CArc2d.h>
#include <vgx/CBoxBody.h>
#include <vgx/CContourLine.h>
#include <vgx/CCylinderSolid.h>
#include <vgx/CExtrusionBody.h>
#include <vgx/CLine2d.h>
#include <vgx/CTinyPolyhedronBody.h>

#include <TopAbs_ShapeEnum.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

#include <cmath>

using namespace vgx;

namespace {

// Dereferences the result at once, so it relies on getting a polygon object even for a shape
// without an outline. Callers wrap the returned pointer in a CRefPtr.
CPolygon *outline(const CSolidBody &body)
{
    CPolygon *p = hpartCreateContourLineApprox(CCoordFrame(), body.GetBrep(), 0.1, M_PI / 100);
    p->MergeCoedges();
    return p;
}

CTinyPolyhedronBody *meshBox(float x, float y, float sx, float sy, float sz)
{
    std::vector<std::array<float, 3>> v;
    // The bits of i pick the corner: bit 0 moves along x, bit 1 along y, bit 2 along z. Corner 5
    // (binary 101) is thus (x + sx, y, sz). The triangle table depends on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back({x + ((i & 1) ? sx : 0), y + ((i & 2) ? sy : 0), (i & 4) ? sz : 0});
    // Two triangles per side, each wound so its normal points out of the box: 0, 2, 1 runs along y
    // and then x, which faces down.
    const std::vector<std::array<uint32_t, 3>> t = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return new CTinyPolyhedronBody(v, t);
}

// The map keeps a shared subshape once, so a box yields 12 edges although each edge borders two
// faces.
int count(const TopoDS_Shape &s, TopAbs_ShapeEnum kind)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(s, kind, map);
    return map.Extent();
}

} // namespace

TEST(SolidContour, OutlinesOfTheBodyKinds)
{
    // L-shaped profile 3000 x 3000, legs 800 thick, a 400 hole in the corner.
    auto *lProfile = new CPolygon;
    lProfile->AddLoop(CLoop::FromPoints({{0, 0}, {3000, 0}, {3000, 800}, {800, 800}, {800, 3000}, {0, 3000}}));
    lProfile->AddLoop(CLoop::FromPoints({{100, 100}, {100, 500}, {500, 500}, {500, 100}}));
    struct Case {
        const char *name;
        CRefPtr<CSolidBody> body;
        int loops;
        int firstLoopEdges; // -1: not checked
        double area;        // outer minus holes
        // Relative: multiplied by the expected area, so 0.01 allows the round column about 2827 of
        // its 282743.
        double areaTol;
    } cases[] = {
        {"box", new CBoxBody({-250, -250, 0}, {500, 500, 3000}), 1, 4, 250000, 1e-6},
        {"L wall with hole", new CExtrusionBody(lProfile, 0, 3000), 2, 6, 3000.0 * 800 + 800.0 * 2200 - 160000, 1e-6},
        {"round column", new CCylinderSolid({0, 0, 0}, 300, 3000), 1, -1, M_PI * 300 * 300, 0.01},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        CRefPtr<CPolygon> p(outline(*c.body));
        ASSERT_EQ(p->LoopCount(), c.loops);
        if (c.firstLoopEdges >= 0) {
            EXPECT_EQ(p->GetLoop(0)->CoedgeCount(), c.firstLoopEdges);
        }
        double area = 0;
        for (int i = 0; i < p->LoopCount(); ++i) {
            // Areas are signed, so adding a hole's loop subtracts it: 4160000 - 160000 = 4000000
            // for the L wall.
            area += p->GetLoop(i)->Area();
            // Curved sides must arrive as chords too, so even the round column may hold nothing
            // but line segments.
            for (int k = 0; k < p->GetLoop(i)->CoedgeCount(); ++k)
                EXPECT_EQ(p->GetLoop(i)->GetCoedge(k)->Curve()->GetType(), GEOM_LINE2D);
        }
        EXPECT_GT(p->GetLoop(0)->Area(), 0); // outer loop counter-clockwise
        if (c.loops > 1) {
            EXPECT_LT(p->GetLoop(1)->Area(), 0); // hole clockwise
        }
        EXPECT_NEAR(area, c.area, c.area * c.areaTol);
    }
}

TEST(SolidContour, ArcProfilesAndPlacementsAreFollowed)
{
    // Half-disc profile: the arc's outline bulges to y = 1000.
    auto *half = new CPolygon;
    auto *loop = new CLoop;
    loop->AddCoedge(new CCoedge(new CLine2d(CVec2d(-1000, 0), CVec2d(1000, 0))));
    // Runs from (1000, 0) over the top back to (-1000, 0), where the line starts, which closes the
    // loop counter-clockwise.
    loop->AddCoedge(new CCoedge(new CArc2d(CVec2d(0, 0), 1000, 0, M_PI)));
    half->AddLoop(loop);
    CRefPtr<CSolidBody> body(new CExtrusionBody(half, 0, 100));
    CRefPtr<CPolygon> p(outline(*body));
    ASSERT_EQ(p->LoopCount(), 1);
    EXPECT_NEAR(p->Box().m_max.y, 1000, 0.2);
    EXPECT_NEAR(p->GetLoop(0)->Area(), M_PI * 1e6 / 2, M_PI * 1e6 / 2 * 0.01);

    // A quarter turn about z and a shift.
    CRefPtr<CSolidBody> box(new CBoxBody({0, 0, 0}, {2000, 500, 300}));
    // The left factor acts first. The turn takes (x, y) to (-y, x), giving x from -500 to 0 and y
    // from 0 to 2000; the shift then moves x to 9500..10000. In the other order the shift would be
    // turned as well and end up along y.
    box->Transform(CMatrix4d::Rotation(M_PI / 2, CVec3d(0, 0, 1)) * CMatrix4d::Translation({10000, 0, 0}));
    CRefPtr<CPolygon> q(outline(*box));
    const CBox2d b = q->Box();
    EXPECT_NEAR(b.m_min.x, 9500, 1e-3);
    EXPECT_NEAR(b.m_max.x, 10000, 1e-3);
    EXPECT_NEAR(b.m_max.y, 2000, 1e-3);
}

TEST(SolidContour, MeshBoxesBecomeSolidsWithUnifiedFaces)
{
    CRefPtr<CTinyPolyhedronBody> mesh(meshBox(100, 200, 400, 300, 50));
    CRefPtr<CSolidBody> solid(mesh->CreatePolyhedronBody());
    ASSERT_TRUE(solid);
    const TopoDS_Shape s = solid->GetBrep();
    EXPECT_EQ(count(s, TopAbs_SOLID), 1);
    // The 12 triangles have merged into 6 faces, and the 6 diagonals are gone from the 18 mesh
    // edges, leaving 12.
    EXPECT_EQ(count(s, TopAbs_FACE), 6);
    EXPECT_EQ(count(s, TopAbs_EDGE), 12);
    CRefPtr<CPolygon> p(outline(*solid));
    ASSERT_EQ(p->LoopCount(), 1);
    EXPECT_EQ(p->GetLoop(0)->CoedgeCount(), 4);
    EXPECT_NEAR(p->Box().m_min.x, 100, 1e-3);
    EXPECT_NEAR(p->Box().m_max.y, 500, 1e-3);

    // An open mesh does not close into a solid.
    CRefPtr<CTinyPolyhedronBody> open(new CTinyPolyhedronBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    EXPECT_EQ(open->CreatePolyhedronBody(), nullptr);
}

TEST(SolidContour, FlatOrEmptyShapesGiveNoOutline)
{
    // A null shape still gives a polygon object, only an empty one, which is what lets the outline
    // helper skip a null check.
    CRefPtr<CPolygon> none(hpartCreateContourLineApprox(CCoordFrame(), TopoDS_Shape(), 0.1, M_PI / 100));
    EXPECT_TRUE(none->IsEmpty());
    // A zero-height box has no shape at all.
    CRefPtr<CSolidBody> flat(new CBoxBody({0, 0, 0}, {100, 100, 0}));
    CRefPtr<CPolygon> p(outline(*flat));
    EXPECT_TRUE(p->IsEmpty());
}

TEST(Polygon, MergeCoedgesJoinsCollinearLinesOnly)
{
    // The points (50, 0) and (0, 50) lie in the middle of straight sides, so 6 coedges become 4
    // while the area stays 100 x 100.
    CRefPtr<CLoop> loop(CLoop::FromPoints({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}}));
    loop->MergeCoedges();
    EXPECT_EQ(loop->CoedgeCount(), 4);
    EXPECT_DOUBLE_EQ(loop->Area(), 10000);
    CRefPtr<CLoop> turn(CLoop::FromPoints({{0, 0}, {100, 0}, {100, 100}}));
    turn->MergeCoedges();
    EXPECT_EQ(turn->CoedgeCount(), 3);
}

// Runs the overload taking the body and the one taking its shape on the same placed solid and
// compares the results loop by loop, so both must also deliver their loops in the same order and
// direction.
TEST(SolidContour, PlanProfilesOutlineLikeTheMeshedSolid)
{
    auto *lProfile = new CPolygon;
    lProfile->AddLoop(CLoop::FromPoints({{0, 0}, {3000, 0}, {3000, 800}, {800, 800}, {800, 3000}, {0, 3000}}));
    lProfile->AddLoop(CLoop::FromPoints({{100, 100}, {100, 500}, {500, 500}, {500, 100}}));
    const CMatrix4d turned = CMatrix4d::Rotation(0.3, CVec3d(0, 0, 1)) * CMatrix4d::Translation({500, -200, 1000});
    // Mirroring reverses the winding of the profile, yet the signed areas must still match those
    // of the meshed outline.
    const CMatrix4d mirrored = CMatrix4d::Scaling({-1, 1, 1});
    const CMatrix4d tilted = CMatrix4d::Rotation(M_PI / 2, CVec3d(1, 0, 0)); // z reaches y
    struct Case {
        const char *name;
        CRefPtr<CSolidBody> body;
        CMatrix4d placement;
    } cases[] = {
        {"box", new CBoxBody({0, 0, 0}, {500, 400, 3000}), turned},
        {"round column", new CCylinderSolid({100, 100, 0}, 300, 3000), turned},
        {"L wall with hole", new CExtrusionBody(lProfile, 0, 3000), turned},
        {"mirrored L wall", new CExtrusionBody(lProfile, 0, 3000), mirrored},
        {"tilted box", new CBoxBody({0, 0, 0}, {500, 400, 3000}), tilted},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Changes the body in place, so it has to come before both outlines are taken.
        c.body->Transform(c.placement);
        CRefPtr<CPolygon> fast(hpartCreateContourLineApprox(*c.body, 0.1, M_PI / 100));
        CRefPtr<CPolygon> meshed(hpartCreateContourLineApprox(CCoordFrame(), c.body->GetBrep(), 0.1, M_PI / 100));
        fast->MergeCoedges();
        meshed->MergeCoedges();
        // Stops here on a mismatch, since the loop below uses one index for both polygons.
        ASSERT_EQ(fast->LoopCount(), meshed->LoopCount());
        double a = 0, b = 0;
        for (int i = 0; i < fast->LoopCount(); ++i) {
            a += fast->GetLoop(i)->Area();
            b += meshed->GetLoop(i)->Area();
            // b already includes this loop, so the tolerance is 0.2 % of the running net area plus
            // 1. For the L wall's hole that is 0.002 x 4000000 + 1 = 8001, not a share of the
            // hole's own 160000.
            EXPECT_NEAR(fast->GetLoop(i)->Area(), meshed->GetLoop(i)->Area(), std::fabs(b) * 0.002 + 1);
        }
        EXPECT_NEAR(a, b, std::fabs(b) * 0.002);
        EXPECT_NEAR(fast->Box().m_min.x, meshed->Box().m_min.x, 0.2);
        EXPECT_NEAR(fast->Box().m_max.y, meshed->Box().m_max.y, 0.2);
    }
    // The tilted box stands on its 500 x 3000 side.
    CRefPtr<CSolidBody> box(new CBoxBody({0, 0, 0}, {500, 400, 3000}));
    box->Transform(tilted);
    CRefPtr<CPolygon> side(hpartCreateContourLineApprox(*box, 0.1, M_PI / 100));
    EXPECT_NEAR(side->GetLoop(0)->Area(), 500.0 * 3000, 1);
}
