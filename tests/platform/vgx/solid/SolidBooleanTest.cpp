// Booleans, the position test and the touching regions of solids.
#include <vgx/CBooleanOperate.h>
#include <vgx/CBoxBody.h>
#include <vgx/CBrepBody.h>
#include <vgx/CCuboidBody.h>
#include <vgx/CExtrusionBody.h>
#include <vgx/CFacetedBody.h>
#include <vgx/CPositionJudge.h>
#include <vgx/CTinyPolyhedronBody.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace vgx;

namespace {

CRefPtr<CBody> box(double x, double y, double z, double sx, double sy, double sz)
{
    return CRefPtr<CBody>(new CBoxBody({x, y, z}, {sx, sy, sz}));
}

// A beam of the given width and height along the plan direction at angle
// (degrees) from (x, y), as a cuboid.
CRefPtr<CBody> turnedBeam(double x, double y, double z, double angleDeg, double length, double width, double height)
{
    const double a = angleDeg * M_PI / 180;
    const CVec3d u(std::cos(a), std::sin(a), 0), v(-std::sin(a), std::cos(a), 0);
    const CVec3d corner = CVec3d(x, y, z) - v * (width / 2);
    return CRefPtr<CBody>(new CCuboidBody(CCoord3(corner, u, v, {0, 0, 1}), length, width, height));
}

double volumeOf(const CBody *body)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(ShapeOf(body), props);
    return props.Mass();
}

CRefPtr<CBrepBody> brep(const CBody *b)
{
    return CRefPtr<CBrepBody>(static_cast<CBrepBody *>(b->CreateBrepBody()));
}

} // namespace

TEST(SolidPosition, Table)
{
    const CRefPtr<CBody> cube = box(0, 0, 0, 1000, 1000, 1000);
    struct Case {
        const char *what;
        CRefPtr<CBody> other;
        int expected;
    } cases[] = {
        {"overlap", box(500, 500, 500, 1000, 1000, 1000), CPositionJudge::Overlap},
        {"inside", box(100, 100, 100, 100, 100, 100), CPositionJudge::Overlap},
        {"face touch", box(1000, 0, 0, 500, 500, 500), CPositionJudge::Touch},
        {"edge touch", box(1000, 1000, 0, 500, 500, 500), CPositionJudge::Touch},
        {"corner touch", box(1000, 1000, 1000, 500, 500, 500), CPositionJudge::Touch},
        {"gap 0.5 mm", box(1000.5, 0, 0, 500, 500, 500), CPositionJudge::Touch},
        {"gap 2 mm", box(1002, 0, 0, 500, 500, 500), CPositionJudge::Apart},
        {"far away", box(5000, 5000, 0, 500, 500, 500), CPositionJudge::Apart},
        // The boxes of a turned beam meet the cube's, the beam does not.
        {"turned 45 degrees, apart", turnedBeam(1300, -300, 0, 45, 3000, 200, 500), CPositionJudge::Apart},
        {"turned 45 degrees, through", turnedBeam(800, -300, 0, 45, 3000, 200, 500), CPositionJudge::Overlap},
        // Its side runs through the cube's vertical edge at (1000, 0).
        {"turned 45 degrees, touching an edge",
         turnedBeam(1000 + 25 * std::sqrt(2.0) - 750 * std::sqrt(2.0), -25 * std::sqrt(2.0) - 750 * std::sqrt(2.0), 0, 45,
                    3000, 100, 500),
         CPositionJudge::Touch},
    };
    const CPositionJudge judge(1.0);
    // The bodies as made (general kernel) and as B-reps (convex solids).
    const CRefPtr<CBody> cubeBrep(cube->CreateBrepBody());
    for (const auto &c : cases) {
        EXPECT_EQ(judge.GetBodyPosition(cube.get(), c.other.get(), true), c.expected) << c.what;
        EXPECT_EQ(judge.GetBodyPosition(c.other.get(), cube.get(), true), c.expected) << c.what << " (swapped)";
        const CRefPtr<CBody> otherBrep(c.other->CreateBrepBody());
        ASSERT_TRUE(static_cast<CBrepBody *>(otherBrep.get())->Convex()) << c.what;
        EXPECT_EQ(judge.GetBodyPosition(cubeBrep.get(), otherBrep.get(), true), c.expected) << c.what << " (convex)";
        EXPECT_EQ(judge.GetBodyPosition(otherBrep.get(), cubeBrep.get(), true), c.expected)
            << c.what << " (convex, swapped)";
        // The common part of the convex path has the kernel's volume.
        CBooleanOperate op;
        CRefPtr<CBody> fast(op.Intersect(cubeBrep.get(), otherBrep.get(), 0));
        CRefPtr<CBody> general(op.Intersect(cube.get(), c.other.get(), 0));
        ASSERT_EQ(bool(fast), bool(general)) << c.what;
        if (fast) {
            EXPECT_NEAR(volumeOf(fast.get()), volumeOf(general.get()), 1e-3 * volumeOf(general.get()) + 1e-6) << c.what;
        }
    }
    // An L-shaped solid is not convex: the general kernel answers.
    auto *profile = new CPolygon;
    profile->AddLoop(CLoop::FromPoints({{0, 0}, {2000, 0}, {2000, 300}, {300, 300}, {300, 2000}, {0, 2000}}));
    CRefPtr<CBody> lShape(new CExtrusionBody(profile, 0, 500));
    CRefPtr<CBody> lBrep(lShape->CreateBrepBody());
    EXPECT_FALSE(static_cast<CBrepBody *>(lBrep.get())->Convex());
    // Its inner corner's box meets the probe's, the solid does not.
    const CRefPtr<CBody> probe(box(1000, 1000, 0, 500, 500, 500)->CreateBrepBody());
    EXPECT_EQ(judge.GetBodyPosition(lBrep.get(), probe.get(), true), CPositionJudge::Apart);
    EXPECT_EQ(judge.GetBodyPosition(cube.get(), nullptr), CPositionJudge::Failed);
}

TEST(SolidPosition, TouchRegionIsTheSharedFace)
{
    // A 1000 cube and a 500 x 400 x 300 box standing against its x = 1000
    // face, 0.5 mm off: the region is the 400 x 300 rectangle on that face.
    const CRefPtr<CBody> cube = box(0, 0, 0, 1000, 1000, 1000);
    const CRefPtr<CBody> other = box(1000.5, 100, 200, 500, 400, 300);
    CRefPtr<CBody> pa(cube->CreatePolyhedronBody()), pb(other->CreatePolyhedronBody());
    ASSERT_TRUE(pa && pb);
    CRefPtr<CPolyhedronBody> touch(
        PolyhedronTouch(static_cast<CPolyhedronBody *>(pa.get()), static_cast<CPolyhedronBody *>(pb.get()), 1.0));
    ASSERT_TRUE(touch);
    CRefPtr<CBrepBody> region = brep(touch.get());
    ASSERT_TRUE(region);
    ASSERT_EQ(region->EdgeCount(), 4);
    CBox3d bounds;
    double total = 0;
    for (int i = 0; i < region->EdgeCount(); ++i) {
        const CRefPtr<CCurve3d> c = region->GetEdge(i)->Curve();
        bounds.AddPoint(c->StartPoint());
        bounds.AddPoint(c->EndPoint());
        total += c->Length();
    }
    EXPECT_NEAR(bounds.m_min.x, 1000, 1e-6);
    EXPECT_NEAR(bounds.m_max.x, 1000, 1e-6);
    EXPECT_NEAR(bounds.m_min.y, 100, 1e-3);
    EXPECT_NEAR(bounds.m_max.y, 500, 1e-3);
    EXPECT_NEAR(bounds.m_min.z, 200, 1e-3);
    EXPECT_NEAR(bounds.m_max.z, 500, 1e-3);
    EXPECT_NEAR(total, 1400, 1e-2);

    // Faces turned the same way, or farther than the tolerance, share nothing.
    CRefPtr<CBody> far(box(1002, 100, 200, 500, 400, 300)->CreatePolyhedronBody());
    EXPECT_FALSE(CRefPtr<CPolyhedronBody>(PolyhedronTouch(static_cast<CPolyhedronBody *>(pa.get()),
                                                          static_cast<CPolyhedronBody *>(far.get()), 1.0)));
}

TEST(SolidBooleans, ResultsAndFailures)
{
    CBooleanOperate op(true, true, true, true);
    const CRefPtr<CBody> a = box(0, 0, 0, 1000, 1000, 1000), b = box(500, 0, 0, 1000, 1000, 1000);
    CRefPtr<CBody> common(op.Intersect(a.get(), b.get(), 0));
    ASSERT_TRUE(common);
    EXPECT_NEAR(volumeOf(common.get()), 0.5e9, 1);
    CRefPtr<CBody> united(op.Unite(a.get(), b.get()));
    ASSERT_TRUE(united);
    EXPECT_NEAR(volumeOf(united.get()), 1.5e9, 1);
    // Coplanar faces of the union are unified: one box again.
    EXPECT_EQ(static_cast<CBrepBody *>(united.get())->FaceCount(), 6);
    CRefPtr<CBody> cut(op.Subtract(a.get(), b.get()));
    ASSERT_TRUE(cut);
    EXPECT_NEAR(volumeOf(cut.get()), 0.5e9, 1);

    // Nothing left, nothing shared: no result.
    EXPECT_FALSE(CRefPtr<CBody>(op.Subtract(box(100, 100, 100, 10, 10, 10).get(), a.get())));
    EXPECT_FALSE(CRefPtr<CBody>(op.Intersect(a.get(), box(3000, 0, 0, 10, 10, 10).get(), 0)));
    EXPECT_FALSE(CRefPtr<CBody>(op.Intersect(a.get(), nullptr, 0)));

    // A split: the two parts make up the whole, each on its side.
    CRefPtr<CBody> above, below;
    ASSERT_TRUE(op.SplitBody(a.get(), CPlaneCoef(0, 0, 1, -300), above, below));
    EXPECT_NEAR(volumeOf(above.get()), 0.7e9, 1);
    EXPECT_NEAR(volumeOf(below.get()), 0.3e9, 1);
    EXPECT_NEAR(volumeOf(above.get()) + volumeOf(below.get()), volumeOf(a.get()), 1);
    // A turned plane too.
    ASSERT_TRUE(op.SplitBody(a.get(), CPlaneCoef(1, 1, 0, -1000), above, below));
    EXPECT_NEAR(volumeOf(above.get()) + volumeOf(below.get()), 1e9, 1);
    EXPECT_NEAR(volumeOf(above.get()), 0.5e9, 1);
    // A plane that misses the body splits nothing.
    EXPECT_FALSE(op.SplitBody(a.get(), CPlaneCoef(0, 0, 1, -5000), above, below));
    EXPECT_FALSE(above || below);

    // Shells: a square face across the cube keeps its part inside; two
    // crossing faces meet in a segment; a face splits in two by a plane.
    CRefPtr<CBody> sheet(new CFacetedBody({{-500, -500, 500}, {1500, -500, 500}, {1500, 1500, 500}, {-500, 1500, 500}},
                                          {{0, 1, 2, 3}}));
    CRefPtr<CBody> inside(op.ShellIntersectBody(sheet.get(), a.get()));
    ASSERT_TRUE(inside);
    CBox3d insideBox;
    ASSERT_TRUE(inside->GetBoundingBox(insideBox));
    EXPECT_NEAR(insideBox.m_min.x, 0, 1e-3);
    EXPECT_NEAR(insideBox.m_max.y, 1000, 1e-3);
    CRefPtr<CBody> wall(new CFacetedBody({{300, -500, 0}, {300, 1500, 0}, {300, 1500, 1000}, {300, -500, 1000}},
                                         {{0, 1, 2, 3}}));
    CRefPtr<CBody> meet(op.ShellIntersectShell(sheet.get(), wall.get()));
    ASSERT_TRUE(meet);
    const auto *meetBrep = static_cast<CBrepBody *>(meet.get());
    ASSERT_GE(meetBrep->EdgeCount(), 1);
    double meetLength = 0;
    for (int i = 0; i < meetBrep->EdgeCount(); ++i)
        meetLength += meetBrep->GetEdge(i)->Curve()->Length();
    EXPECT_NEAR(meetLength, 2000, 1e-3);
    CRefPtr<CBody> left, right;
    ASSERT_TRUE(op.SplitShell(sheet.get(), CPlaneCoef(1, 0, 0, -1000), right, left));
    CBox3d rightBox;
    ASSERT_TRUE(right->GetBoundingBox(rightBox));
    EXPECT_NEAR(rightBox.m_min.x, 1000, 1e-3);
    EXPECT_FALSE(op.SplitShell(sheet.get(), CPlaneCoef(1, 0, 0, -9000), right, left));

    // A mesh box takes part through its solid.
    CRefPtr<CBody> mesh(new CTinyPolyhedronBody(
        {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}, {0, 0, 1000}, {1000, 0, 1000}, {1000, 1000, 1000}, {0, 1000, 1000}},
        {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}}));
    CRefPtr<CBody> meshCommon(op.Intersect(mesh.get(), b.get(), 0));
    ASSERT_TRUE(meshCommon);
    EXPECT_NEAR(volumeOf(meshCommon.get()), 0.5e9, 1);
}

TEST(SolidBodies, CuboidFramesAndEdges)
{
    // A left-handed frame gives the same solid volume, facing outwards.
    const CCoord3 right({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const CCoord3 left({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    for (const CCoord3 &f : {right, left}) {
        CRefPtr<CBody> c(new CCuboidBody(f, 300, 200, 100));
        EXPECT_NEAR(volumeOf(c.get()), 6e6, 1e-3);
        CRefPtr<CBrepBody> b = brep(c.get());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->FaceCount(), 6);
        EXPECT_EQ(b->EdgeCount(), 12);
        double longest = 0;
        for (int i = 0; i < b->EdgeCount(); ++i)
            longest = std::max(longest, b->GetEdge(i)->Curve()->Length());
        EXPECT_NEAR(longest, 300, 1e-9);
        EXPECT_FALSE(b->GetEdge(12));
        EXPECT_FALSE(b->GetEdge(-1));
    }
    // A placed box's bounds without its shape equal its shape's bounds.
    CRefPtr<CBody> turned = box(10, 20, 30, 300, 200, 100);
    ASSERT_TRUE(turned->Transform(CMatrix4d::Rotation(0.5, {0, 0, 1}) * CMatrix4d::Translation({5, 6, 7})));
    CBox3d fast, exact;
    ASSERT_TRUE(turned->GetBoundingBox(fast));
    CRefPtr<CBrepBody> turnedBrep = brep(turned.get());
    ASSERT_TRUE(turnedBrep->GetBoundingBox(exact));
    EXPECT_NEAR((fast.m_min - exact.m_min).Length(), 0, 1e-6);
    EXPECT_NEAR((fast.m_max - exact.m_max).Length(), 0, 1e-6);

    // A faceted box rebuilds a closed solid.
    CRefPtr<CBody> poly(box(0, 0, 0, 10, 20, 30)->CreatePolyhedronBody());
    ASSERT_TRUE(poly);
    EXPECT_EQ(static_cast<CPolyhedronBody *>(poly.get())->Faces().size(), 6u);
    CRefPtr<CBrepBody> rebuilt = brep(poly.get());
    ASSERT_TRUE(rebuilt);
    EXPECT_NEAR(volumeOf(rebuilt.get()), 6000, 1e-6);
    // A transformed B-rep moves its edges.
    CRefPtr<CBrepBody> moved = brep(box(0, 0, 0, 10, 10, 10).get());
    ASSERT_TRUE(moved->Transform(CMatrix4d::Translation({100, 0, 0})));
    CBox3d bounds;
    for (int i = 0; i < moved->EdgeCount(); ++i)
        bounds.AddPoint(moved->GetEdge(i)->Curve()->StartPoint());
    EXPECT_NEAR(bounds.m_min.x, 100, 1e-9);
}
