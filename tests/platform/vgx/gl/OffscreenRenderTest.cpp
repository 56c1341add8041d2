// Offscreen frames checked at known pixels: backgrounds, lighting,
// transparency, clip planes with filled cut faces, stipple, overlays,
// screen-aligned nodes, batching and the widget's own picture.
#include "FrameHelpers.h"

#include <vgx/CGLRenderer.h>
#include <vgx/CGroupNode.h>
#include <vgx/CRenderDevice.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CTextLayerElement.h>
#include <vgx/CTexture.h>
#include <vgx/CTextureState.h>
#include <vgx/CViewer.h>
#include <vgx/CViewerWidget.h>
#include <vgx/CViewport.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLFunctions_3_3_Compatibility>
#include <QPainter>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

#include "TestPaths.h"

using namespace vgx;

namespace {

class Offscreen : public ::testing::Test {
protected:
    void SetUp() override {
        InitRenderEngine();
        viewer = std::make_unique<CViewer>();
        viewer->Options().SetViewAxesEnabled(false);
        viewer->SetBackgroundColor(CColor(0, 0, 0));
        // Looking along +Y at the origin, Z up.
        viewer->GetCamera()->LookAt({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
        viewer->GetCamera()->SetNearFar(1, 100);
    }
    CRefPtr<CImage> frame(int w = 160, int h = 120) {
        return CRefPtr<CImage>(viewer->CreateOffscreenImage(w, h));
    }
    CVisualNode *addBox(const CVec3f &a, const CVec3f &b, CStateSet *state) {
        auto *n = new CVisualNode;
        CPrimitiveRenderable *r = boxRenderable(a, b);
        r->SetStateSet(state);
        n->AddRenderable(r);
        viewer->Scene()->GetRootNode()->AddChild(n);
        return n;
    }
    static CStateSet *colour(const CColor &c) {
        auto *s = new CStateSet;
        s->SetMaterial(c);
        s->SetLightingEnabled(false);
        return s;
    }
    void keep(const CImage &img, const char *name) { img.ToQImage().save(testsupport::artifactPath(name)); }
    // Boxes of half a unit, a unit apart, eight to a row, facing the camera.
    static CVec3f gridCorner(int i) { return {-4 + float(i % 8), 0, -2 + float(i / 8)}; }
    std::vector<CVisualNode *> addGrid(int from, int to, CStateSet *state) {
        std::vector<CVisualNode *> nodes;
        for (int i = from; i < to; ++i) nodes.push_back(addBox(gridCorner(i), gridCorner(i) + CVec3f(0.5f, 0.5f, 0.5f), state));
        viewer->ActiveViewport()->SetSize(160, 120); // the frames' size, for WorldToScreen
        return nodes;
    }
    // Pixel of a world point in a 160 x 120 frame.
    QColor pixelAt(const CImage &img, const CVec3f &p) {
        const CVec3f s = viewer->WorldToScreen(p);
        return framePixel(img, int(s.x), int(s.y));
    }
    QColor gridPixel(const CImage &img, int i) { return pixelAt(img, gridCorner(i) + CVec3f(0.25f, 0, 0.25f)); }
    // An unlit, alpha-blended picture of a texture of its own.
    static CRefPtr<CStateSet> pictureState(const QImage &picture) {
        CRefPtr<CTexture> texture = new CTexture;
        texture->InitByImage(picture);
        CRefPtr<CStateSet> s = new CStateSet;
        s->CreateTextureState(0)->SetTexture(texture.get());
        s->SetDiffuse(CColor::White);
        s->SetSceneBlending(BLEND_ALPHA);
        s->SetDepthTestEnabled(false);
        s->SetLightingEnabled(false);
        s->SetFaceMode(FACE_BOTH);
        return s;
    }
    // A square of a picture at a point, 16 px unless told, its texture
    // coordinates as given.
    CRefPtr<CVectorGraphics2D> addPicture(const CVec3f &at, CStateSet *state, const std::vector<CVec2f> &uv, float side = 16) {
        const float h = side / 2;
        const std::vector<CVec3f> quad = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {h, h, 0}, {-h, h, 0}, {-h, -h, 0}};
        CRefPtr<CVectorGraphics2D> n = new CVectorGraphics2D(quad, std::vector<CColor>(6, CColor::White), at);
        n->RemoveAllRenderables();
        auto *r = new CPrimitiveRenderable;
        r->SetVertexArray(quad);
        r->SetTextureArray(0, uv);
        r->SetStateSet(state);
        n->AddRenderable(r);
        viewer->Scene()->GetRootNode()->AddChild(n.get());
        return n;
    }
    std::unique_ptr<CViewer> viewer;
};

} // namespace

TEST_F(Offscreen, BackgroundsColourGradientAndSky)
{
    viewer->SetBackgroundColor(CColor(200, 10, 20));
    CRefPtr<CImage> img = frame();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->Size(), CVec2i(160, 120));
    EXPECT_TRUE(near(framePixel(*img, 5, 5), QColor(200, 10, 20), 2));
    EXPECT_TRUE(near(framePixel(*img, 150, 110), QColor(200, 10, 20), 2));

    viewer->SetBackgroundColor(CColor(255, 0, 0), CColor(0, 255, 0), CColor(0, 0, 255), CColor(255, 255, 255));
    img = frame();
    EXPECT_TRUE(near(framePixel(*img, 0, 0), QColor(255, 0, 0), 8));
    EXPECT_TRUE(near(framePixel(*img, 159, 0), QColor(0, 255, 0), 8));
    EXPECT_TRUE(near(framePixel(*img, 0, 119), QColor(0, 0, 255), 8));
    EXPECT_TRUE(near(framePixel(*img, 159, 119), QColor(255, 255, 255), 8));

    // Sky at its defaults: blue above the horizon, the ground colour below.
    viewer->ActiveViewport()->SetBackgroundType(BG_SKY);
    img = frame();
    keep(*img, "vgx-sky-defaults.png");
    const QColor top = framePixel(*img, 80, 2), bottom = framePixel(*img, 80, 117);
    EXPECT_GT(top.blue(), top.red());
    EXPECT_TRUE(near(bottom, QColor(107, 153, 51), 25)) << bottom.name().toStdString();
}

TEST_F(Offscreen, LitBoxFacingTheHeadLampShowsItsColour)
{
    CRefPtr<CStateSet> s = new CStateSet;
    s->SetMaterial(CColor(0, 200, 0));
    addBox({-1, -1, -1}, {1, 1, 1}, s.get());
    CRefPtr<CImage> img = frame();
    const QColor c = framePixel(*img, 80, 60);
    EXPECT_GT(c.green(), 180);
    EXPECT_LT(c.red(), 40);
    EXPECT_TRUE(near(framePixel(*img, 2, 2), QColor(0, 0, 0), 1));
    // Without normals the face normal is used: still lit, not black.
    viewer->Scene()->GetRootNode()->Clear();
    auto *n = new CVisualNode;
    auto *r = boxRenderable({-1, -1, -1}, {1, 1, 1});
    r->SetNormalArray({});
    r->SetStateSet(s.get());
    n->AddRenderable(r);
    viewer->Scene()->GetRootNode()->AddChild(n);
    img = frame();
    EXPECT_GT(framePixel(*img, 80, 60).green(), 180);

    // The lamp shines along the view: a wall facing the camera is evenly lit
    // out to the frame's corners.
    viewer->Scene()->GetRootNode()->Clear();
    addBox({-50, 0, -50}, {50, 1, 50}, s.get());
    img = frame();
    const QColor centre = framePixel(*img, 80, 60);
    EXPECT_GT(centre.green(), 180);
    for (const QPoint &p : {QPoint(2, 2), QPoint(157, 117)})
        EXPECT_TRUE(near(framePixel(*img, p.x(), p.y()), centre, 2)) << p.x() << "," << p.y();
}

// A camera moved after its planes were fitted (an orbit far out, a step
// close up) still sees the whole model, not only the background; planes
// that already hold the model stay as they were set.
TEST_F(Offscreen, TheModelStaysDrawnWhereverTheCameraMoves)
{
    CRefPtr<CStateSet> green = colour(CColor(0, 200, 0));
    addBox({-1, -1, -1}, {1, 1, 1}, green.get());
    CCamera *camera = viewer->GetCamera();
    camera->SetNearFar(1, 20);
    CRefPtr<CImage> img = frame();
    EXPECT_TRUE(near(framePixel(*img, 80, 60), QColor(0, 200, 0), 2));
    EXPECT_EQ(camera->GetNear(), 1.0f);
    EXPECT_EQ(camera->GetFar(), 20.0f);

    struct Move {
        const char *what;
        CVec3f eye;
    };
    const Move moves[] = {
        {"beyond the far plane", {0, -40, 0}},
        {"above and out, as an orbit", {25, 0, 20}},
        {"closer than the near plane", {0, -1.5f, 0}},
    };
    for (const Move &m : moves) {
        camera->SetNearFar(1, 20);
        camera->LookAt(m.eye, {0, 0, 0}, {0, 0, 1});
        img = frame();
        EXPECT_TRUE(near(framePixel(*img, 80, 60), QColor(0, 200, 0), 2)) << m.what;
        EXPECT_LT(camera->GetNear(), (m.eye.Length() - 1)) << m.what;
        EXPECT_GT(camera->GetFar(), (m.eye.Length() + 1.8f)) << m.what;
    }
}

TEST_F(Offscreen, TransparencyBlendsOverWhatIsBehind)
{
    addBox({-2, 2, -2}, {2, 3, 2}, colour(CColor(255, 0, 0)));
    CStateSet *glass = colour(CColor(0, 0, 255, 128));
    glass->SetSceneBlending(BLEND_ALPHA);
    glass->SetDepthWriteEnabled(false);
    // Added first, drawn after the opaque box anyway.
    viewer->Scene()->GetRootNode()->GetChild(0)->SetPriority(0);
    CRefPtr<CVisualNode> front = addBox({-1, -1, -1}, {1, 0, 1}, glass);
    viewer->Scene()->GetRootNode()->RemoveChild(front.get());
    viewer->Scene()->GetRootNode()->AddChild(front.get());
    CRefPtr<CImage> img = frame();
    keep(*img, "vgx-transparency.png");
    // Two glass faces (front and back) at alpha 0.5 over red.
    const QColor c = framePixel(*img, 80, 60);
    EXPECT_NEAR(c.red(), 64, 12);
    EXPECT_NEAR(c.blue(), 191, 12);
    // Outside the glass only the red box.
    EXPECT_TRUE(near(framePixel(*img, 80 + 20, 60), QColor(255, 0, 0), 3));
}

TEST_F(Offscreen, ClipPlaneCutsAndFillsTheCutFace)
{
    // Camera looks along +Y; keep y >= 0 of a box spanning y -1..1, so the
    // cut face is towards the camera.
    CStateSet *s = colour(CColor(250, 250, 0));
    s->SetLightingEnabled(true);
    s->SetFaceMode(FACE_FRONT);
    s->AddClipPlane(0, 0, 1, 0, 0);
    addBox({-1, -1, -1}, {1, 1, 1}, s);
    CRefPtr<CImage> open = frame();
    // Only back faces are left to see inside: culled, so the background.
    EXPECT_TRUE(near(framePixel(*open, 80, 60), QColor(0, 0, 0), 2));

    s->EnableClipPlaneFillFace(true);
    s->SetShaderProgram(CShaderProgramManager::GetInstance().GetOrCreate("ClipPlaneFillFacePhongLighting", 0));
    CRefPtr<CImage> filled = frame();
    keep(*filled, "vgx-clip-fill.png");
    const QColor cap = framePixel(*filled, 80, 60);
    EXPECT_GT(cap.red(), 100);
    EXPECT_GT(cap.green(), 100);
    EXPECT_LT(cap.red(), 250); // darkened against the uncut colour

    // Growing: the plane moves and more of the box is cut away.
    s->AddClipPlane(0, 1, 0, 0, -0.5);
    CRefPtr<CImage> grown = frame();
    EXPECT_TRUE(near(framePixel(*grown, 60, 60), QColor(0, 0, 0), 2)); // x < 0.5 removed
    EXPECT_FALSE(near(framePixel(*grown, 95, 60), QColor(0, 0, 0), 2));
}

TEST_F(Offscreen, LineStippleLeavesGaps)
{
    auto countLit = [&](uint16_t pattern) {
        viewer->Scene()->GetRootNode()->Clear();
        auto *n = new CVisualNode;
        auto *r = new CPrimitiveRenderable;
        r->SetVertexArray({{-3, 0, 0}, {3, 0, 0}});
        r->SetPrimitiveType(PRIM_LINES);
        CStateSet *s = colour(CColor::White);
        s->SetLineStipple(2, pattern);
        s->SetLineWidth(2);
        r->SetStateSet(s);
        n->AddRenderable(r);
        viewer->Scene()->GetRootNode()->AddChild(n);
        CRefPtr<CImage> img = frame();
        keep(*img, pattern == 0xFFFF ? "vgx-line-solid.png" : "vgx-line-stipple.png");
        int lit = 0, first = -1, last = -1;
        for (int x = 0; x < img->Width(); ++x) {
            bool on = false;
            for (int y = 57; y <= 62; ++y) on = on || framePixel(*img, x, y).red() > 80;
            if (on) {
                ++lit;
                if (first < 0) first = x;
                last = x;
            }
        }
        return std::make_pair(lit, last - first + 1);
    };
    const auto solid = countLit(0xFFFF);
    const auto dashed = countLit(0x00FF);
    ASSERT_GT(solid.first, 50);
    EXPECT_EQ(solid.first, solid.second);
    EXPECT_LT(dashed.first, solid.first * 3 / 4);
    EXPECT_GT(dashed.first, solid.first / 4);
}

namespace {

// An overlay painted by a function, over a rectangle of the view.
class PaintedElement : public CLayerElement {
public:
    PaintedElement(const QRectF &r, std::function<void(QPainter &)> paint) : m_rect(r), m_paint(std::move(paint)) {}
    QRectF Bounds(const QSize &) const override { return m_rect; }
    void Paint(QPainter &p, const QSize &) const override { m_paint(p); }

protected:
    ~PaintedElement() override = default;

private:
    QRectF m_rect;
    std::function<void(QPainter &)> m_paint;
};

} // namespace

// Overlays with half-transparent colours and anti-aliased edges over a
// plain background come out as Qt composites the same painting over it.
TEST_F(Offscreen, TranslucentOverlaysCompositeAsPaintedOverTheBackground)
{
    struct Case {
        const char *name;
        CColor background;
        std::function<void(QPainter &)> paint;
    };
    const QRectF area(20, 10, 100, 80);
    const Case cases[] = {
        {"half-transparent white over black", CColor(0, 0, 0),
         [&](QPainter &p) { p.fillRect(area, QColor(255, 255, 255, 128)); }},
        {"a quarter of red over grey", CColor(100, 100, 100), [&](QPainter &p) { p.fillRect(area, QColor(255, 0, 0, 64)); }},
        {"anti-aliased disc, opaque and half-transparent", CColor(0, 40, 0),
         [&](QPainter &p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 255, 255));
             p.drawEllipse(QRectF(25.3, 15.6, 50.5, 40.2));
             p.setBrush(QColor(255, 200, 0, 128));
             p.drawEllipse(QRectF(60.7, 30.2, 45.1, 50.3));
         }},
    };
    const QSize view(160, 120);
    for (const Case &c : cases) {
        viewer->SetBackgroundColor(c.background);
        CRefPtr<PaintedElement> e = new PaintedElement(area, c.paint);
        viewer->ActiveViewport()->AddOverlayElement(e.get());
        CRefPtr<CImage> img = frame(view.width(), view.height());
        viewer->ActiveViewport()->RemoveOverlayElement(e.get());
        keep(*img, "vgx-overlay-translucent.png");
        QImage expected(view, QImage::Format_RGB32);
        expected.fill(QColor(c.background.r, c.background.g, c.background.b));
        {
            QPainter p(&expected);
            p.setClipRect(area);
            c.paint(p);
        }
        int differing = 0;
        QString first;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const QColor got = framePixel(*img, x, y), want = expected.pixelColor(x, y);
                if (near(got, want, 3)) continue;
                if (differing++ == 0)
                    first = QStringLiteral("(%1, %2): %3, not %4").arg(x).arg(y).arg(got.name(), want.name());
            }
        EXPECT_EQ(differing, 0) << c.name << "; first at " << first.toStdString();
    }
}

// A label in a half-transparent colour over black: no pixel brighter than
// half the colour, the text there.
TEST_F(Offscreen, HalfTransparentLabelsAreNoBrighterThanTheirColour)
{
    viewer->ActiveViewport()->SetSize(160, 120);
    CRefPtr<CVectorText2D> label =
        new CVectorText2D({0, 0, 0}, {0, 0, 0}, QStringLiteral("Mark 88"), {}, 24, CColor(255, 255, 255, 128));
    viewer->Scene()->GetRootNode()->AddChild(label.get());
    CRefPtr<CImage> img = frame();
    keep(*img, "vgx-label-translucent.png");
    int brightest = 0, lit = 0;
    for (int y = 0; y < img->Height(); ++y)
        for (int x = 0; x < img->Width(); ++x) {
            const QColor c = framePixel(*img, x, y);
            brightest = std::max({brightest, c.red(), c.green(), c.blue()});
            if (c.red() > 40) ++lit;
        }
    EXPECT_LE(brightest, 128 + 3);
    EXPECT_GT(lit, 20);
}

TEST_F(Offscreen, TextOverlayAndScreenAlignedGraphics)
{
    CRefPtr<CTextLayerElement> text = new CTextLayerElement({0.0f, 0.0f}, "Subtitle", 24, CColor::White, CColor(0, 0, 255, 255));
    viewer->ActiveViewport()->AddOverlayElement(text.get());
    // A 20 px square at the origin's projection.
    const std::vector<CVec3f> quad = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    CRefPtr<CVectorGraphics2D> marker = new CVectorGraphics2D(quad, std::vector<CColor>(6, CColor::Red), {0, 0, 0});
    viewer->Scene()->GetRootNode()->AddChild(marker.get());
    CRefPtr<CImage> img = frame(320, 240);
    keep(*img, "vgx-text-overlay.png");
    const QRectF r = text->Bounds(QSize(320, 240));
    int white = 0, blue = 0;
    for (int y = int(r.top()) + 1; y < int(r.bottom()) - 1; ++y)
        for (int x = int(r.left()) + 1; x < int(r.right()) - 1; ++x) {
            const QColor c = framePixel(*img, x, y);
            if (c.red() > 200 && c.blue() > 200) ++white;
            if (near(c, QColor(0, 0, 255), 10)) ++blue;
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(blue, white);
    EXPECT_TRUE(near(framePixel(*img, 160, 120), QColor(255, 0, 0), 3));
    EXPECT_TRUE(near(framePixel(*img, 160 + 14, 120), QColor(0, 0, 0), 3)); // fixed 20 px size

    text->SetVisible(4, false);
    img = frame(320, 240);
    EXPECT_TRUE(near(framePixel(*img, int(r.center().x()), int(r.center().y())), QColor(0, 0, 0), 2));
}

// Textured screen-aligned squares, several of one picture (drawn
// together), blended over the background texel by texel: an opaque left
// half, a half-transparent right half, clear top rows and right columns,
// only a narrow foot in the bottom rows; one square darkened by its colour.
TEST_F(Offscreen, PicturesOfScreenNodesBlendTheirTexelsOverTheBackground)
{
    viewer->SetBackgroundColor(CColor(100, 100, 100));
    viewer->ActiveViewport()->SetSize(160, 120);
    QImage picture(16, 16, QImage::Format_RGBA8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixelColor(x, y, y < 4 || x >= 14 || (y >= 12 && x >= 4) ? QColor(0, 0, 0, 0)
                                        : x < 8      ? QColor(255, 0, 0, 255)
                                                     : QColor(0, 255, 0, 128));
    CRefPtr<CStateSet> plain = pictureState(picture);
    const std::vector<CVec2f> uv = {{0, 1}, {1, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 1}};
    // Anchors off the pixel grid as well as on it.
    const CVec3f anchors[] = {{-3, 0, -2}, {-1.03f, 0, -1.97f}, {1, 0, 2}, {3.05f, 0, 0.02f}};
    std::vector<CRefPtr<CVectorGraphics2D>> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(addPicture(anchors[i], plain.get(), uv));
        if (i == 3) nodes.back()->GetOrCreateNodeStateSet()->SetDiffuse(CColor(128, 128, 128, 255));
    }
    auto check = [&](const CImage &img, int darkSquare) {
        for (int i = 0; i < 4; ++i) {
            const CVec3f a = viewer->WorldToScreen(anchors[i]);
            const int x = int(a.x), y = int(a.y);
            const int k = i == darkSquare ? 128 : 255;
            const std::string d = "square " + std::to_string(i);
            EXPECT_TRUE(near(framePixel(img, x - 4, y), QColor(k, 0, 0), 8)) << d;
            EXPECT_TRUE(near(framePixel(img, x - 6, y + 6), QColor(k, 0, 0), 8)) << d;
            // Half the green over half the background.
            EXPECT_TRUE(near(framePixel(img, x + 4, y), QColor(50, 50 + k / 2, 50), 8)) << d;
            // The picture's top rows and last columns are clear.
            EXPECT_TRUE(near(framePixel(img, x - 4, y - 6), QColor(100, 100, 100), 2)) << d;
            EXPECT_TRUE(near(framePixel(img, x + 7, y), QColor(100, 100, 100), 2)) << d;
            EXPECT_TRUE(near(framePixel(img, x + 4, y + 6), QColor(100, 100, 100), 2)) << d;
            EXPECT_TRUE(near(framePixel(img, x - 4, y - 11), QColor(100, 100, 100), 2)) << d;
            EXPECT_TRUE(near(framePixel(img, x + 11, y), QColor(100, 100, 100), 2)) << d;
        }
    };
    CRefPtr<CImage> img = frame();
    keep(*img, "vgx-screen-pictures.png");
    check(*img, 3);
    nodes[3]->SetNodeStateSet(nullptr);
    check(*frame(), -1);
}

// Many overlapping squares of one picture (an opaque disc shaded by texel,
// a half-transparent ring, clear corners; off centre), some half-transparent
// by their colour, some partly off the frame, all on whole pixels: drawn
// together they must look as when each is drawn alone, all of its texels,
// in the same order. Both ways the picture lies with its rows up and down,
// and mirrored; small and wide.
TEST_F(Offscreen, OverlappingPicturesOfScreenNodesLookAsWhenEachIsDrawnWhole)
{
    viewer->SetBackgroundColor(CColor(100, 100, 100));
    viewer->ActiveViewport()->SetSize(160, 120);
    struct Layout {
        const char *name;
        std::vector<CVec2f> uv;
    };
    const Layout layouts[] = {
        {"rows down", {{0, 1}, {1, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 1}}},
        {"mirrored, rows up", {{1, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 1}, {1, 0}}},
    };
    // Anchors a few whole pixels apart, repeats among them, the last ones
    // over the frame's edges; every fifth square
    // half-transparent. The plane y = 0 lies square to the view: pixels
    // follow x and z linearly (the screen's pixel centres at whole numbers).
    const CVec3f o = viewer->WorldToScreen({0, 0, 0});
    const float perX = viewer->WorldToScreen({1, 0, 0}).x - o.x, perZ = viewer->WorldToScreen({0, 0, 1}).y - o.y;
    auto atPixel = [&](int x, int y) {
        return CVec3f((float(x) - 0.5f - o.x) / perX, 0, (float(y) - 0.5f - o.y) / perZ);
    };
    std::vector<CVec3f> anchors;
    for (int i = 0; i < 40; ++i) anchors.push_back(atPixel(70 + (i * 7) % 11, 60 + (i * 5) % 9));
    anchors.push_back(anchors[3]);
    anchors.push_back(anchors[3]);
    for (const auto &edge : {std::make_pair(3, 50), {90, 117}, {120, 2}, {157, 30}})
        anchors.push_back(atPixel(edge.first, edge.second));
    // 16 px, and wider than a word of 64 pixels.
    for (const int side : {16, 90}) {
        for (const Layout &l : layouts) {
            const double k = side / 16.0;
            QImage picture(side, side, QImage::Format_RGBA8888);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const double d = std::hypot(x - 6.5 * k, y - 7.0 * k) / k;
                    picture.setPixelColor(x, y, d < 4.5 ? QColor(40 + 12 * x / k, 40 + 12 * y / k, 200, 255)
                                                : d < 6.5 ? QColor(250, 250, 0, 100)
                                                        : QColor(0, 0, 0, 0));
                }
            auto place = [&](const CVec3f &at, CStateSet *state, const std::vector<CVec2f> &uv, bool halfSeen) {
                CRefPtr<CVectorGraphics2D> n = addPicture(at, state, uv, float(side));
                if (halfSeen) n->GetOrCreateNodeStateSet()->SetDiffuse(CColor(255, 255, 255, 128));
                return n;
            };
            const std::string name = std::string(l.name) + ", " + std::to_string(side) + " px";
            // Together: one picture for all.
            std::vector<CRefPtr<CVectorGraphics2D>> nodes;
            CRefPtr<CStateSet> shared = pictureState(picture);
            for (size_t i = 0; i < anchors.size(); ++i) nodes.push_back(place(anchors[i], shared.get(), l.uv, i % 5 == 4));
            CRefPtr<CImage> together = frame();
            for (auto &n : nodes) viewer->Scene()->GetRootNode()->RemoveChild(n.get());
            nodes.clear();
            // Each alone: a picture of its own.
            std::vector<CRefPtr<CStateSet>> own;
            for (size_t i = 0; i < anchors.size(); ++i) {
                own.push_back(pictureState(picture));
                nodes.push_back(place(anchors[i], own.back().get(), l.uv, i % 5 == 4));
            }
            CRefPtr<CImage> alone = frame();
            for (auto &n : nodes) viewer->Scene()->GetRootNode()->RemoveChild(n.get());
            keep(*together, "vgx-screen-pictures-overlapping.png");
            int differing = 0, drawn = 0, worst = 0;
            for (int y = 0; y < together->Height(); ++y)
                for (int x = 0; x < together->Width(); ++x) {
                    const QColor a = framePixel(*together, x, y), b = framePixel(*alone, x, y);
                    worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                      std::abs(a.blue() - b.blue())});
                    if (!near(a, b, 3)) ++differing;
                    if (!near(b, QColor(100, 100, 100), 2)) ++drawn;
                }
            EXPECT_EQ(differing, 0) << name << ", differing by up to " << worst;
            EXPECT_GT(drawn, 500) << name; // the squares are there
        }
    }
}

TEST_F(Offscreen, AnchorDrawnWhenVisibleAndOptionallyOnlyWhileNavigating)
{
    CViewerOptions &o = viewer->Options();
    o.SetAnchorSpherePosition({0, 0, 0});
    o.SetAnchorSphereSize(20);
    struct Case { bool visible, onlyWhileNavigating, navigating, drawn; };
    const Case cases[] = {
        {false, false, false, false}, {false, true, true, false}, {true, false, false, true},
        {true, true, false, false},   {true, true, true, true},
    };
    for (const Case &c : cases) {
        o.SetAnchorSphereVisibility(c.visible);
        o.SetAnchorSphereOnlyWhileNavigating(c.onlyWhileNavigating);
        viewer->SetNavigating(c.navigating);
        CRefPtr<CImage> img = frame();
        const QColor mid = framePixel(*img, 80, 60);
        EXPECT_EQ(mid.red() > 100 && mid.blue() > 100, c.drawn)
            << c.visible << c.onlyWhileNavigating << c.navigating << " " << mid.name().toStdString();
    }
}

TEST_F(Offscreen, MissingTextureIsSkippedAndDegenerateDataIsHarmless)
{
    CStateSet *s = colour(CColor(10, 200, 10));
    s->CreateTextureState(0)->SetTextureName(QStringLiteral("/nonexistent/missing.png"));
    addBox({-1, -1, -1}, {1, 1, 1}, s);
    // Indices past the vertices and an empty renderable.
    auto *n = new CVisualNode;
    auto *bad = new CPrimitiveRenderable;
    bad->SetVertexArray({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    bad->SetIndexArray({0, 1, 2, 7, 8, 9});
    n->AddRenderable(bad);
    n->AddRenderable(new CPrimitiveRenderable);
    viewer->Scene()->GetRootNode()->AddChild(n);
    CRefPtr<CImage> img = frame();
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(framePixel(*img, 70, 50), QColor(10, 200, 10), 3));
}

TEST_F(Offscreen, FourKFramesAndViewportRestored)
{
    viewer->ActiveViewport()->SetSize(300, 200);
    viewer->SetBackgroundColor(CColor(1, 2, 3));
    CRefPtr<CImage> img = frame(3840, 2160);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->ByteCount(), size_t(3840) * 2160 * 3);
    EXPECT_TRUE(near(framePixel(*img, 3839, 2159), QColor(1, 2, 3), 1));
    EXPECT_EQ(viewer->ActiveViewport()->Width(), 300);
    EXPECT_EQ(viewer->ActiveViewport()->Height(), 200);
    EXPECT_EQ(viewer->CreateOffscreenImage(0, 10), nullptr);
}

TEST_F(Offscreen, StreamedFramesComeOneCallLaterAsTheOffscreenFramesAtEverySize)
{
    addBox({-1, 0, -1}, {1, 1, 1}, colour(CColor(200, 40, 40)));
    viewer->ActiveViewport()->SetSize(300, 200);
    const struct {
        int w, h;
        CColor background;
    } frames[] = {{160, 120, {0, 0, 90}}, {160, 120, {0, 90, 0}}, {100, 80, {90, 0, 0}}, {100, 80, {60, 60, 0}}};
    std::vector<CRefPtr<CImage>> expected, streamed;
    for (const auto &f : frames) {
        viewer->SetBackgroundColor(f.background);
        expected.push_back(frame(f.w, f.h));
    }
    for (size_t i = 0; i < std::size(frames); ++i) {
        viewer->SetBackgroundColor(frames[i].background);
        CRefPtr<CImage> given(viewer->CreateStreamedImage(frames[i].w, frames[i].h));
        EXPECT_EQ(bool(given), i > 0) << "each call gives the frame of the call before: " << i;
        if (given) streamed.push_back(given);
    }
    streamed.push_back(CRefPtr<CImage>(viewer->TakeLastStreamedImage()));
    EXPECT_EQ(viewer->TakeLastStreamedImage(), nullptr);
    ASSERT_EQ(streamed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(expected[i] && streamed[i]) << i;
        ASSERT_EQ(streamed[i]->Size(), expected[i]->Size()) << i;
        const int w = expected[i]->Width(), h = expected[i]->Height();
        for (const QPoint p : {QPoint(1, 1), QPoint(w / 2, h / 2), QPoint(w - 2, h - 2)})
            EXPECT_TRUE(near(framePixel(*streamed[i], p.x(), p.y()), framePixel(*expected[i], p.x(), p.y()), 1))
                << i << " at " << p.x() << "," << p.y();
    }
    EXPECT_TRUE(near(framePixel(*streamed[0], 1, 1), QColor(0, 0, 90), 1));
    EXPECT_TRUE(near(framePixel(*streamed[3], 1, 1), QColor(60, 60, 0), 1));
    EXPECT_TRUE(near(framePixel(*streamed[2], 50, 40), QColor(200, 40, 40), 2)) << "the box is drawn";
    EXPECT_EQ(viewer->ActiveViewport()->Width(), 300);
    EXPECT_EQ(viewer->ActiveViewport()->Height(), 200);
}

TEST_F(Offscreen, BatchesDetachMovedMembers)
{
    CRefPtr<CStateSet> shared = colour(CColor(255, 128, 0));
    std::vector<CVisualNode *> nodes;
    for (int i = 0; i < 40; ++i) {
        const float x = -4 + float(i % 8);
        const float z = -2 + float(i / 8);
        nodes.push_back(addBox({x, 0, z}, {x + 0.5f, 0.5f, z + 0.5f}, shared.get()));
    }
    CRefPtr<CImage> img = frame();
    // Draw once more: now from the batch.
    img = frame();
    CGLRenderer *r = nullptr;
    (void)r;
    const QColor before = framePixel(*img, 80, 60);
    // Move one member out of its batch onto the view centre.
    nodes[0]->SetTransform(CMatrix4f::Translation({4.0f - 0.25f, -1, 2.0f - 0.25f}));
    img = frame();
    keep(*img, "vgx-batch-detach.png");
    EXPECT_TRUE(near(framePixel(*img, 80, 60), QColor(255, 128, 0), 3)) << before.name().toStdString();
    // Hidden members vanish from their batch.
    for (CVisualNode *n : nodes) n->SetVisible(false);
    img = frame();
    EXPECT_TRUE(near(framePixel(*img, 80, 60), QColor(0, 0, 0), 2));
}

TEST_F(Offscreen, BatchesRebuiltForNewBoxesKeepTheirMembers)
{
    CRefPtr<CStateSet> shared = colour(CColor(255, 128, 0));
    addGrid(0, 20, shared.get());
    frame();
    frame(); // the first 20 drawn by a batch
    // Enough new boxes to build batches anew: old and new members all drawn,
    // frame after frame.
    addGrid(20, 40, shared.get());
    for (int f = 0; f < 3; ++f) {
        CRefPtr<CImage> img = frame();
        for (int i : {0, 19, 20, 39})
            EXPECT_TRUE(near(gridPixel(*img, i), QColor(255, 128, 0), 3))
                << "frame " << f << " box " << i << " " << gridPixel(*img, i).name().toStdString();
    }
}

TEST_F(Offscreen, MovedBatchMembersDrawAtTheirNewPlaceEveryFrame)
{
    CRefPtr<CStateSet> shared = colour(CColor(255, 128, 0));
    const std::vector<CVisualNode *> nodes = addGrid(0, 40, shared.get());
    frame();
    frame();
    // Every box moves each frame (as an animation does); a box's old place
    // is empty afterwards, its new one filled.
    struct Step {
        float dz; // lift of every box
    };
    const Step steps[] = {{0.25f}, {-0.25f}, {0.0f}, {0.25f}};
    for (const Step &st : steps) {
        for (CVisualNode *n : nodes) n->SetTransform(CMatrix4f::Translation({0, 0, st.dz}));
        CRefPtr<CImage> img = frame();
        for (int i : {0, 17, 39}) {
            const CVec3f c = gridCorner(i) + CVec3f(0.25f, 0, st.dz);
            EXPECT_TRUE(near(pixelAt(*img, c + CVec3f(0, 0, 0.1f)), QColor(255, 128, 0), 3)) << st.dz << " " << i;
            EXPECT_TRUE(near(pixelAt(*img, c + CVec3f(0, 0, 0.4f)), QColor(255, 128, 0), 3)) << st.dz << " " << i;
            // Just below the box: background (boxes are a unit apart).
            EXPECT_TRUE(near(pixelAt(*img, c - CVec3f(0, 0, 0.2f)), QColor(0, 0, 0), 3)) << st.dz << " " << i;
        }
    }
}

TEST_F(Offscreen, BatchMembersTakeNewColoursFrameByFrame)
{
    CRefPtr<CStateSet> shared = colour(CColor(255, 128, 0));
    const std::vector<CVisualNode *> nodes = addGrid(0, 40, shared.get());
    frame();
    frame(); // drawn by the batch
    const QColor orange(255, 128, 0);
    // Each step: the colours set on boxes 5 and 6 (invalid: node set
    // dropped); every other box stays orange.
    struct Step {
        QColor five, six;
        bool moveSix;
    };
    const Step steps[] = {
        {QColor(0, 200, 0), QColor(0, 0, 255), false},
        {QColor(200, 0, 200), QColor(0, 0, 255), false}, // five changes again, six stays
        {QColor(), QColor(10, 250, 250), true},          // five back to its batch's colour; six also moves
        {QColor(), QColor(), false},
    };
    for (size_t k = 0; k < std::size(steps); ++k) {
        const Step &st = steps[k];
        for (int i : {5, 6}) {
            const QColor c = i == 5 ? st.five : st.six;
            if (!c.isValid()) {
                nodes[size_t(i)]->SetNodeStateSet(nullptr);
                continue;
            }
            nodes[size_t(i)]->GetOrCreateNodeStateSet()->SetDiffuse(CColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
        }
        nodes[6]->SetTransform(CMatrix4f::Translation({0, 0, st.moveSix ? 0.1f : 0.0f}));
        CRefPtr<CImage> img = frame();
        EXPECT_TRUE(near(gridPixel(*img, 5), st.five.isValid() ? st.five : orange, 3))
            << k << " " << gridPixel(*img, 5).name().toStdString();
        EXPECT_TRUE(near(gridPixel(*img, 6), st.six.isValid() ? st.six : orange, 3))
            << k << " " << gridPixel(*img, 6).name().toStdString();
        for (int i : {4, 7, 30})
            EXPECT_TRUE(near(gridPixel(*img, i), orange, 3)) << k << " " << i << " " << gridPixel(*img, i).name().toStdString();
    }
}

TEST_F(Offscreen, MembersSharingTheirDataDrawTheSameMovingOrStill)
{
    // One box's data at the origin on every node, placed by the node's
    // transform; box 3 mirrored (the same place), box 5 in its own colour.
    CRefPtr<CStateSet> shared = new CStateSet;
    shared->SetMaterial(CColor(255, 128, 0));
    std::vector<CVisualNode *> nodes;
    for (int i = 0; i < 40; ++i) {
        auto *n = new CVisualNode;
        CPrimitiveRenderable *r = boxRenderable({0, 0, 0}, {0.5f, 0.5f, 0.5f});
        r->SetStateSet(shared.get());
        n->AddRenderable(r);
        viewer->Scene()->GetRootNode()->AddChild(n);
        nodes.push_back(n);
    }
    nodes[5]->GetOrCreateNodeStateSet()->SetDiffuse(CColor(0, 200, 0));
    viewer->ActiveViewport()->SetSize(160, 120);
    auto place = [&](int i, float dz) {
        const CMatrix4f own = i == 3 ? CMatrix4f::Scaling({-1, 1, 1}) * CMatrix4f::Translation({0.5f, 0, 0})
                                     : CMatrix4f();
        nodes[size_t(i)]->SetTransform(own * CMatrix4f::Translation(gridCorner(i) + CVec3f(0, 0, dz)));
    };
    auto pixel = [&](const CImage &img, int i, float dz) {
        return pixelAt(img, gridCorner(i) + CVec3f(0.25f, 0, 0.25f + dz));
    };
    for (int i = 0; i < 40; ++i) place(i, 0);
    frame();
    const CRefPtr<CImage> still = frame(); // drawn by their batch
    const int probes[] = {0, 3, 5, 17, 39};
    ASSERT_FALSE(near(pixel(*still, 0, 0), QColor(0, 0, 0), 10));
    // Which boxes move and how far, frame by frame: all (drawn instanced),
    // none (merged again), one, all back in place.
    struct Step {
        int moving; // boxes 0 .. moving - 1 move
        float dz;
    };
    const Step steps[] = {{40, 0.25f}, {40, -0.25f}, {0, -0.25f}, {1, 0.25f}, {40, 0.0f}, {0, 0.0f}};
    float lift[40] = {};
    for (size_t k = 0; k < std::size(steps); ++k) {
        for (int i = 0; i < steps[k].moving; ++i) {
            lift[i] = steps[k].dz;
            place(i, lift[i]);
        }
        CRefPtr<CImage> img = frame();
        for (int i : probes) {
            // Each box where it was put, lit and coloured as when still.
            EXPECT_TRUE(near(pixel(*img, i, lift[i]), pixel(*still, i, 0), 3))
                << k << " box " << i << " " << pixel(*img, i, lift[i]).name().toStdString() << " "
                << pixel(*still, i, 0).name().toStdString();
            const float below = lift[i] - 0.25f;
            EXPECT_TRUE(near(pixelAt(*img, gridCorner(i) + CVec3f(0.25f, 0, below)), QColor(0, 0, 0), 3))
                << k << " box " << i << " below";
        }
    }
}

TEST_F(Offscreen, PlacedCopiesOfASharedGroupDrawEachAtItsOwnPlace)
{
    // One model of eight boxes (row 0 of the grid), shown by two placed
    // copies: A where the model is, B two rows up, in its own colour or in
    // A's (then both in the same batches). The boxes have their own data
    // (merged batches) or one box's data placed by each node (instanced).
    const QColor orange(255, 128, 0), green(0, 200, 0);
    struct Case {
        bool sharedData, colourB;
    };
    for (const Case cs : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        const bool sharedData = cs.sharedData;
        viewer->Scene()->GetRootNode()->Clear();
        CRefPtr<CStateSet> state = colour(CColor(255, 128, 0));
        CRefPtr<CGroupNode> model = new CGroupNode;
        for (int i = 0; i < 8; ++i) {
            auto *n = new CVisualNode;
            CPrimitiveRenderable *r = sharedData ? boxRenderable({0, 0, 0}, {0.5f, 0.5f, 0.5f})
                                                 : boxRenderable(gridCorner(i), gridCorner(i) + CVec3f(0.5f, 0.5f, 0.5f));
            if (sharedData) n->SetTransform(CMatrix4f::Translation(gridCorner(i)));
            r->SetStateSet(state.get());
            n->AddRenderable(r);
            model->AddChild(n);
        }
        auto *a = new CRefGroupNode(model.get());
        auto *b = new CRefGroupNode(model.get());
        if (cs.colourB) b->GetOrCreateNodeStateSet()->SetDiffuse(CColor(0, 200, 0));
        viewer->Scene()->GetRootNode()->AddChild(a);
        viewer->Scene()->GetRootNode()->AddChild(b);
        viewer->ActiveViewport()->SetSize(160, 120);
        // Lift of each copy and of the model's box 0 (in both copies), frame
        // by frame: still (the second frame from the batches), B moving, A
        // moving, both back in place, the shared box moving.
        struct Step {
            float liftA, liftB, liftBox0;
        };
        const Step steps[] = {{0, 0, 0}, {0, 0, 0}, {0, 0.25f, 0}, {0, -0.25f, 0}, {0.25f, -0.25f, 0},
                              {0, 0, 0}, {0, 0, 0}, {0, 0, 0.25f}, {0, 0, 0}};
        for (size_t k = 0; k < std::size(steps); ++k) {
            const Step &st = steps[k];
            a->SetTransform(CMatrix4f::Translation({0, 0, st.liftA}));
            b->SetTransform(CMatrix4f::Translation({0, 0, 2 + st.liftB}));
            model->GetChild(0)->SetTransform(
                CMatrix4f::Translation((sharedData ? gridCorner(0) : CVec3f()) + CVec3f(0, 0, st.liftBox0)));
            CRefPtr<CImage> img = frame();
            for (int i : {0, 3, 7}) {
                struct Copy {
                    const char *name;
                    float z;
                    QColor colour;
                };
                for (const Copy &c : {Copy{"A", st.liftA, orange}, Copy{"B", 2 + st.liftB, cs.colourB ? green : orange}}) {
                    const CVec3f at = gridCorner(i) + CVec3f(0.25f, 0, c.z + (i == 0 ? st.liftBox0 : 0));
                    EXPECT_TRUE(near(pixelAt(*img, at + CVec3f(0, 0, 0.25f)), c.colour, 3))
                        << "data shared " << sharedData << ", B coloured " << cs.colourB << ", step " << k << " copy " << c.name << " box " << i << " "
                        << pixelAt(*img, at + CVec3f(0, 0, 0.25f)).name().toStdString();
                    // Just below the box: background.
                    EXPECT_TRUE(near(pixelAt(*img, at - CVec3f(0, 0, 0.2f)), QColor(0, 0, 0), 3))
                        << "data shared " << sharedData << ", B coloured " << cs.colourB << ", step " << k << " copy " << c.name << " box " << i << " below";
                }
            }
        }
    }
}

TEST_F(Offscreen, PlacedCopiesShowScreenAlignedNodesAtTheirOwnAnchors)
{
    // A model holding a 10 px square at its origin, shown by two copies.
    const std::vector<CVec3f> quad = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    CRefPtr<CGroupNode> model = new CGroupNode;
    model->AddChild(new CVectorGraphics2D(quad, std::vector<CColor>(6, CColor::Red), {0, 0, 0}));
    for (const float x : {-2.0f, 2.0f}) {
        auto *copy = new CRefGroupNode(model.get());
        copy->SetTransform(CMatrix4f::Translation({x, 0, 0}));
        viewer->Scene()->GetRootNode()->AddChild(copy);
    }
    viewer->ActiveViewport()->SetSize(160, 120);
    CRefPtr<CImage> img = frame();
    EXPECT_TRUE(near(pixelAt(*img, {-2, 0, 0}), QColor(255, 0, 0), 3));
    EXPECT_TRUE(near(pixelAt(*img, {2, 0, 0}), QColor(255, 0, 0), 3));
    EXPECT_TRUE(near(pixelAt(*img, {0, 0, 0}), QColor(0, 0, 0), 3)); // the model's own place
}

TEST_F(Offscreen, TranslucentBoxesBlendFarToNearWhetherOrNotTheyShareTheirData)
{
    // Pairs of glass boxes, one behind the other, each in its own colour:
    // the same frame from boxes made at their place and from one box's
    // data placed by the nodes' transforms (drawn together).
    struct Pair {
        float x;
        CColor back, front;
    };
    const Pair pairs[] = {{-3, CColor(255, 0, 0, 128), CColor(0, 255, 0, 128)},
                          {-1, CColor(0, 0, 255, 160), CColor(255, 255, 0, 96)},
                          {1, CColor(0, 255, 0, 128), CColor(255, 0, 0, 128)},
                          {3, CColor(255, 0, 255, 200), CColor(0, 255, 255, 64)}};
    CRefPtr<CStateSet> glass = colour(CColor(255, 255, 255, 128));
    glass->SetSceneBlending(BLEND_ALPHA);
    glass->SetDepthWriteEnabled(false);
    CRefPtr<CImage> img[2];
    for (const bool sharedData : {false, true}) {
        viewer->Scene()->GetRootNode()->Clear();
        for (const Pair &p : pairs)
            for (const bool front : {false, true}) {
                const CVec3f at(p.x, front ? 0.0f : 1.0f, -0.25f);
                auto *n = new CVisualNode;
                CPrimitiveRenderable *r = sharedData ? boxRenderable({0, 0, 0}, {0.5f, 0.5f, 0.5f})
                                                     : boxRenderable(at, at + CVec3f(0.5f, 0.5f, 0.5f));
                r->SetStateSet(glass.get());
                n->AddRenderable(r);
                if (sharedData) n->SetTransform(CMatrix4f::Translation(at));
                n->GetOrCreateNodeStateSet()->SetDiffuse(front ? p.front : p.back);
                viewer->Scene()->GetRootNode()->AddChild(n);
            }
        viewer->ActiveViewport()->SetSize(160, 120);
        img[sharedData] = frame();
    }
    keep(*img[1], "vgx-translucent-shared.png");
    for (const Pair &p : pairs) {
        const QColor separate = pixelAt(*img[0], {p.x + 0.25f, 0, 0});
        const QColor together = pixelAt(*img[1], {p.x + 0.25f, 0, 0});
        EXPECT_FALSE(near(separate, QColor(0, 0, 0), 20)) << p.x;
        EXPECT_TRUE(near(together, separate, 2))
            << p.x << " " << together.name().toStdString() << " " << separate.name().toStdString();
    }
}

namespace {

// A renderable drawing itself with immediate-mode GL, like a gizmo.
struct ImmediateQuad : CPrimitiveRenderable {
    void Render(CRenderDevice *device) override {
        QOpenGLFunctions_3_3_Compatibility *gl = device->GL();
        ASSERT_NE(gl, nullptr);
        gl->glDisable(GL_DEPTH_TEST);
        gl->glColor3f(1, 0, 1);
        gl->glBegin(GL_QUADS);
        gl->glVertex3f(-1, 0, -1);
        gl->glVertex3f(1, 0, -1);
        gl->glVertex3f(1, 0, 1);
        gl->glVertex3f(-1, 0, 1);
        gl->glEnd();
    }
    CBox3f GetLocalBoundingBox() const override { return CBox3f({-1, 0, -1}, {1, 0, 1}); }
};

} // namespace

TEST_F(Offscreen, BatchedMembersFollowEditsOfTheirStateSets)
{
    enum Edit { OwnSet, GroupSet, NewNodeSet };
    for (const Edit edit : {OwnSet, GroupSet, NewNodeSet}) {
        viewer->Scene()->GetRootNode()->Clear();
        CRefPtr<CStateSet> shared = colour(CColor(255, 128, 0));
        auto *group = new CGroupNode;
        group->GetOrCreateNodeStateSet();
        viewer->Scene()->GetRootNode()->AddChild(group);
        std::vector<CVisualNode *> nodes;
        for (int i = 0; i < 40; ++i) {
            const float x = -4 + float(i % 8), z = -2 + float(i / 8);
            auto *n = new CVisualNode;
            CPrimitiveRenderable *r = boxRenderable({x, 0, z}, {x + 0.5f, 0.5f, z + 0.5f});
            r->SetStateSet(shared.get());
            n->AddRenderable(r);
            group->AddChild(n);
            nodes.push_back(n);
        }
        viewer->ActiveViewport()->SetSize(160, 120); // the frames' size, for WorldToScreen
        auto pixelOf = [&](const CImage &img, int i) {
            const CVec3f s = viewer->WorldToScreen({-4 + float(i % 8) + 0.25f, 0, -2 + float(i / 8) + 0.25f});
            return framePixel(img, int(s.x), int(s.y));
        };
        frame();
        CRefPtr<CImage> img = frame(); // drawn by the batch
        ASSERT_TRUE(near(pixelOf(*img, 20), QColor(255, 128, 0), 3));
        const QColor green(0, 200, 0);
        switch (edit) {
        case OwnSet: shared->SetMaterial(CColor(0, 200, 0)); break;
        case GroupSet: group->GetNodeStateSet()->SetMaterial(CColor(0, 200, 0)); break;
        case NewNodeSet: nodes[20]->SetNodeStateSet(colour(CColor(0, 200, 0))); break;
        }
        img = frame();
        EXPECT_TRUE(near(pixelOf(*img, 20), green, 3)) << edit << " " << pixelOf(*img, 20).name().toStdString();
        EXPECT_TRUE(near(pixelOf(*img, 21), edit == NewNodeSet ? QColor(255, 128, 0) : green, 3)) << edit;
    }
}

TEST_F(Offscreen, CustomRenderHooksGetTheCameraMatrices)
{
    auto *n = new CVisualNode;
    n->AddRenderable(new ImmediateQuad);
    n->SetTransform(CMatrix4f::Translation({2, 0, 0}));
    viewer->Scene()->GetRootNode()->AddChild(n);
    CRefPtr<CImage> img = frame();
    // Drawn where the node is: right of the centre.
    EXPECT_TRUE(near(framePixel(*img, 80, 60), QColor(0, 0, 0), 2));
    const CVec3f s = viewer->WorldToScreen({2, 0, 0});
    EXPECT_TRUE(near(framePixel(*img, int(s.x * 160 / viewer->ActiveViewport()->Width()),
                                int(s.y * 120 / viewer->ActiveViewport()->Height())),
                     QColor(255, 0, 255), 3));
}

TEST(OffscreenWidget, SamePictureAsTheWindow)
{
    InitRenderEngine();
    CViewerWidget w;
    w.resize(200, 150);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    CViewer *v = w.viewer();
    v->Options().SetViewAxesEnabled(false);
    v->SetBackgroundColor(CColor(30, 60, 90));
    v->GetCamera()->LookAt({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
    auto *n = new CVisualNode;
    CPrimitiveRenderable *r = boxRenderable({-2, -1, -1}, {1, 1, 2});
    auto *s = new CStateSet;
    s->SetMaterial(CColor(200, 100, 50));
    r->SetStateSet(s);
    n->AddRenderable(r);
    v->Scene()->GetRootNode()->AddChild(n);
    const QImage window = w.grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(window.size(), QSize(200, 150));
    EXPECT_GT(w.FrameCount(), 0);
    CRefPtr<CImage> off = v->CreateOffscreenImage(200, 150);
    ASSERT_TRUE(off);
    const QImage offscreen = off->ToQImage();
    long diff = 0, edges = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor a = window.pixelColor(x, y), b = offscreen.pixelColor(x, y);
            const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            diff += d;
            if (d > 30) ++edges; // antialiased edges only
        }
    EXPECT_LT(double(diff) / (200 * 150 * 3), 2.0);
    EXPECT_LT(edges, 600);
}

namespace {

// Lets the widgets' redraw polls run for a while.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(OffscreenWidget, TwoViewsOfOneSceneRedrawEachForItsOwnChangesBothForTheScenes)
{
    InitRenderEngine();
    CRefPtr<CScene> scene = new CScene;
    CViewerWidget a, b;
    for (CViewerWidget *w : {&a, &b}) {
        w->viewer()->SetScene(scene.get());
        w->resize(160, 120);
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->show();
    }
    auto *n = new CVisualNode;
    n->AddRenderable(boxRenderable({-1, -1, -1}, {1, 1, 1}));
    scene->GetRootNode()->AddChild(n);
    spin(150);
    ASSERT_GT(a.FrameCount(), 0);
    ASSERT_GT(b.FrameCount(), 0);
    // Drawn views stay drawn: one view's frame does not mark the other.
    int fa = a.FrameCount(), fb = b.FrameCount();
    spin(120);
    EXPECT_EQ(a.FrameCount(), fa);
    EXPECT_EQ(b.FrameCount(), fb);

    a.viewer()->GetCamera()->SetPosition({4, -12, 3});
    spin(120);
    EXPECT_GT(a.FrameCount(), fa);
    EXPECT_EQ(b.FrameCount(), fb);

    fa = a.FrameCount();
    b.resize(170, 120);
    spin(120);
    EXPECT_GT(b.FrameCount(), fb);
    EXPECT_EQ(a.FrameCount(), fa);

    fa = a.FrameCount();
    fb = b.FrameCount();
    n->SetVisible(false);
    spin(120);
    EXPECT_GT(a.FrameCount(), fa);
    EXPECT_GT(b.FrameCount(), fb);
}
