// One offscreen frame of an axis grid: straight and arc axes with labels at
// both ends, a dimension row, an angle dimension, and an on-top axis drawn
// over a box that hides a depth-tested one. Checked at the points the code
// placed, in the colours it set; the frame is kept with the artifacts.
#include "../../platform/vgx/gl/FrameHelpers.h"

#include "AxisDisplaySettings.h"
#include "NetFixtures.h"
#include "AxisNode.h"
#include "AxisRenderStates.h"
#include "DimensionRequest.h"
#include "PXMAxisArcDec.h"
#include "PXMAxisDimArcDec.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisStraightLineDec.h"

#include <vgx/CArc2d.h>
#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CLine2d.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <gtest/gtest.h>

#include "TestPaths.h"

using namespace vgx;

namespace {
CRefPtr<CCurve2d> line(double x1, double y1, double x2, double y2) { return new CLine2d(CVec2d(x1, y1), CVec2d(x2, y2)); }

// Any pixel within r of (x, y) near the colour (vertex colours come out
// modulated by the unset material, about 0.8).
bool colourNear(const CImage &img, const CVec3f &s, const QColor &c, int r = 2, int tol = 60)
{
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int x = int(s.x) + dx, y = int(s.y) + dy;
            if (x >= 0 && y >= 0 && x < img.Width() && y < img.Height() && near(framePixel(img, x, y), c, tol)) return true;
        }
    return false;
}
} // namespace

TEST(AxisRender, GridLabelsDimensionsAndOnTop)
{
    InitRenderEngine();
    auto viewer = std::make_unique<CViewer>();
    viewer->Options().SetViewAxesEnabled(false);
    viewer->SetBackgroundColor(CColor(0, 0, 0));
    viewer->GetCamera()->LookAt({14000, 9000, 80000}, {14000, 9000, 0}, {0, 1, 0});
    viewer->GetCamera()->SetNearFar(1000, 200000);
    const int W = 640, H = 480;
    viewer->ActiveViewport()->SetSize(W, H);

    AxisDisplaySettings s;
    const uint8_t oldFlag = getAlwaysOnTopFlag();

    // Net 1, always on top: axis A with labels at both ends.
    setAlwaysOnTopFlag(1);
    CRefPtr<AxisNode> top(new AxisNode(1.0));
    CRefPtr<PXMAxisStraightLineDec> a(new PXMAxisStraightLineDec(nullptr, line(0, 0, 0, 12000), &s, 3, 1, false, 1));
    a->SetName(L"1");
    a->Build();
    top->AddChild(a.get());
    top->SetAlwaysOnTop(true);

    // Net 2, depth-tested: axis B, the dimension row, the arc axis and an
    // angle dimension.
    setAlwaysOnTopFlag(0);
    CRefPtr<AxisNode> tested(new AxisNode(1.0));
    CRefPtr<PXMAxisStraightLineDec> b(new PXMAxisStraightLineDec(nullptr, line(6000, 0, 6000, 12000), &s, 3, 1, false, 1));
    b->SetName(L"2");
    b->Build();
    tested->AddChild(b.get());
    CRefPtr<PXMAxisDimLineDec> row(new PXMAxisDimLineDec(&s, 2));
    DimensionRequest r;
    r.endMask = 2;
    r.dirSide = 1;
    row->BuildFromLineDecs(a.get(), b.get(), r);
    tested->AddChild(row.get());
    CRefPtr<PXMAxisArcDec> arc(
        new PXMAxisArcDec(nullptr, new CArc2d(CVec2d(20000, 0), 10000.0, M_PI / 2, M_PI), &s, 3, 1, false));
    arc->SetName(L"A");
    arc->Build();
    tested->AddChild(arc.get());
    const double c45 = std::sqrt(0.5);
    CRefPtr<PXMAxisStraightLineDec> r1(new PXMAxisStraightLineDec(nullptr, line(20000, 0, 20000, 8000), &s, 0, 1, false, 0));
    CRefPtr<PXMAxisStraightLineDec> r2(
        new PXMAxisStraightLineDec(nullptr, line(20000, 0, 20000 + 8000 * c45, 8000 * c45), &s, 0, 1, false, 0));
    r1->Build();
    r2->Build();
    tested->AddChild(r1.get());
    tested->AddChild(r2.get());
    CRefPtr<PXMAxisDimArcDec> angle(new PXMAxisDimArcDec(&s, 0));
    DimensionRequest ra;
    ra.kind = 1;
    ra.endMask = 2;
    ra.originX = 20000;
    angle->BuildFromLineDecs(r2.get(), r1.get(), ra);
    tested->AddChild(angle.get());
    tested->SetAlwaysOnTop(false);

    // A grey slab above both axes at y 4000..6000, drawn before the grid.
    auto *slab = new CVisualNode;
    CPrimitiveRenderable *box = boxRenderable({-2000, 4000, 500}, {8000, 6000, 3000});
    auto *grey = new CStateSet;
    grey->SetMaterial(CColor(128, 128, 128));
    grey->SetLightingEnabled(false);
    box->SetStateSet(grey);
    slab->AddRenderable(box);
    slab->SetPriority(-10);

    CGroupNode *root = viewer->Scene()->GetRootNode();
    root->AddChild(slab);
    root->AddChild(top.get());
    root->AddChild(tested.get());
    setAlwaysOnTopFlag(oldFlag);

    CRefPtr<CImage> img(viewer->CreateOffscreenImage(W, H));
    ASSERT_TRUE(img);
    img->ToQImage().save(testsupport::artifactPath("lattan-axis-grid.png"));

    auto px = [&](double x, double y) { return viewer->WorldToScreen(CVec3f(float(x), float(y), 0)); };
    const QColor red(255, 0, 0), green(0, 255, 0), white(255, 255, 255), greyC(128, 128, 128), black(0, 0, 0);
    // Axis lines in axisColor where nothing covers them.
    EXPECT_TRUE(colourNear(*img, px(0, 2000), red));
    EXPECT_TRUE(colourNear(*img, px(6000, 2000), red));
    // On top: axis A shows through the slab; axis B is hidden under it.
    EXPECT_TRUE(colourNear(*img, px(0, 5000), red));
    EXPECT_FALSE(colourNear(*img, px(6000, 5000), red));
    EXPECT_TRUE(colourNear(*img, px(6000, 5000), greyC, 0, 20));
    // Leaders continue the axes 4000 beyond both ends; circles of radius 1000
    // around the names (white) 5000 beyond.
    EXPECT_TRUE(colourNear(*img, px(0, 12000 + 2000), green));
    EXPECT_TRUE(colourNear(*img, px(0, -2000), green));
    EXPECT_TRUE(colourNear(*img, px(1000, 12000 + 5000), green));
    EXPECT_TRUE(colourNear(*img, px(6000, -5000), white, 6, 60));
    EXPECT_FALSE(colourNear(*img, px(3000, 12000 + 5000), white, 3, 60));
    // The dimension row 1000 beyond the ends, its text 300 further.
    EXPECT_TRUE(colourNear(*img, px(1500, 13000), green));
    EXPECT_TRUE(colourNear(*img, px(3000, 13300), white, 6, 60));
    // The arc axis in red on its circle, the angle's arc at radius 9000.
    EXPECT_TRUE(colourNear(*img, px(20000 - 10000 * c45, 10000 * c45), red));
    const double m = std::cos(M_PI * 3 / 8) * 9000, n = std::sin(M_PI * 3 / 8) * 9000;
    EXPECT_TRUE(colourNear(*img, px(20000 + m, n), green));
    // Empty background between the parts.
    EXPECT_TRUE(colourNear(*img, px(12000, 3000), black, 0, 5));
}

// The net the floor export writes to a drawing, drawn by the scene library:
// kept next to the drawing's pictures.
TEST(AxisRender, FloorNetOffscreen)
{
    InitRenderEngine();
    auto viewer = std::make_unique<CViewer>();
    viewer->Options().SetViewAxesEnabled(false);
    viewer->SetBackgroundColor(CColor(0, 0, 0));
    viewer->GetCamera()->LookAt({4000, 0, 60000}, {4000, 0, 0}, {0, 1, 0});
    viewer->GetCamera()->SetNearFar(1000, 200000);
    const int W = 640, H = 480;
    viewer->ActiveViewport()->SetSize(W, H);

    const nettest::Record record = nettest::parse(nettest::orthoText());
    CRefPtr<PXMAxisNet> net = ZYVAxisNet::CreateAndBuildAxisNet(record.get());
    ASSERT_NE(net, nullptr);
    viewer->Scene()->GetRootNode()->AddChild(net.get());
    CRefPtr<CImage> img(viewer->CreateOffscreenImage(W, H));
    ASSERT_TRUE(img);
    img->ToQImage().save(testsupport::artifactPath("lattan-floor-vgx.png"));
    auto px = [&](double x, double y) { return viewer->WorldToScreen(CVec3f(float(x), float(y), 0)); };
    // Axis 2's drawn piece in the axis colour; a bubble's text in white.
    EXPECT_TRUE(colourNear(*img, px(6000, 2500), QColor(255, 0, 0)));
    EXPECT_FALSE(colourNear(*img, px(3000, 2500), QColor(255, 0, 0)));
    viewer->Scene()->GetRootNode()->RemoveChild(net.get());
}
