// Offscreen frames of elements under colour, fade, grow and fluid texture
// actions, each compared with a frame of the same element drawn the way
// the action should make it look.
#include "FrameHelpers.h"
#include "KindTestSupport.h"

#include <AniActionClip.h>
#include <AniActionColor.h>
#include <AniActionFadeInOut.h>
#include <AniActionKinds.h>
#include <AniActionTexture.h>
#include <Global.h>
#include <MaterialLibrary.h>

#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CShaderProgram.h>
#include <vgx/CViewer.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using vgx::CColor;
using vgx::CRefPtr;
using vgx::CStateSet;
using vgx::CVec3f;

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The share of pixels differing by more than tolerance in a channel.
double mismatch(const vgx::CImage &a, const vgx::CImage &b, int tolerance)
{
    int off = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QColor p = framePixel(a, x, y), q = framePixel(b, x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++off;
        }
    return double(off) / (kWidth * kHeight);
}

class MaterialFrameTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        vgx::InitRenderEngine();
        viewer = std::make_unique<vgx::CViewer>();
        viewer->Options().SetViewAxesEnabled(false);
        viewer->SetBackgroundColor(CColor(0, 0, 0));
        viewer->GetCamera()->LookAt({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
        viewer->GetCamera()->SetNearFar(1, 100);
        Animations::instance()->setViewer(viewer.get());
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        viewer.reset();
    }
    // An element drawn by the viewer and bound to the document.
    AniNodePtr addElement(const CVec3f &lo, const CVec3f &hi, CStateSet *set)
    {
        vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
        node->Tag().SetObjID(uint32_t(nodes.size()));
        vgx::CPrimitiveRenderable *r = boxRenderable(lo, hi);
        r->SetStateSet(set);
        node->AddRenderable(r);
        viewer->Scene()->GetRootNode()->AddChild(node.get());
        nodes.emplace_back(node.get());
        centres.push_back((lo + hi) * 0.5f);
        return nodes.back();
    }
    CRefPtr<vgx::CImage> frame() { return CRefPtr<vgx::CImage>(viewer->CreateOffscreenImage(kWidth, kHeight)); }
    // The frame with the element's set replaced by the expected one, the
    // document left out.
    CRefPtr<vgx::CImage> expectedFrame(const AniNodePtr &node, CStateSet *expected)
    {
        doc->clear();
        auto *r = dynamic_cast<vgx::CVisualNode *>(node.get())->GetRenderable(0);
        CRefPtr<CStateSet> kept(r->GetStateSet());
        r->SetStateSet(expected);
        CRefPtr<vgx::CImage> img = frame();
        r->SetStateSet(kept.get());
        return img;
    }
    static CStateSet *lit(const CColor &c)
    {
        auto *s = new CStateSet;
        s->SetMaterial(c);
        return s;
    }

    std::unique_ptr<vgx::CViewer> viewer;
};

TEST_F(MaterialFrameTest, ColouredElement)
{
    CRefPtr<CStateSet> grey(lit(CColor(200, 200, 200)));
    const AniNodePtr n = addElement({-1, -1, -1}, {1, 1, 1}, grey.get());
    bindScene();
    auto *colour = add(new AniActionColor(AniKindColor, 0, 2000), {n});
    colour->setColors(CColor(255, 0, 0), CColor(0, 0, 255));
    doc->applyAt(1000);
    CRefPtr<vgx::CImage> shown = frame();
    ASSERT_TRUE(shown);
    const QColor centre = framePixel(*shown, kWidth / 2, kHeight / 2);
    // Purple under the lamp's white highlight.
    EXPECT_NEAR(centre.red(), centre.blue(), 6);
    EXPECT_GT(centre.red(), centre.green() + 60);
    CRefPtr<vgx::CImage> expected = expectedFrame(n, MaterialLibrary::instance()->GetColorMaterial(CColor(127, 0, 127)));
    EXPECT_LT(mismatch(*shown, *expected, 3), 0.002);
}

TEST_F(MaterialFrameTest, HalfFadedElementShowsWhatIsBehind)
{
    CRefPtr<CStateSet> grey(lit(CColor(200, 200, 200))), red(lit(CColor(220, 0, 0)));
    const AniNodePtr n = addElement({-1, -1, -1}, {1, 1, 1}, grey.get());
    addElement({-5, 3, -5}, {5, 4, 5}, red.get());
    bindScene();
    add(new AniActionFadeIn(AniKindFadeIn, 0, 2000), {n});
    doc->applyAt(1000);
    CRefPtr<vgx::CImage> shown = frame();
    const QColor centre = framePixel(*shown, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.red(), centre.green() + 40) << "the wall shows through";
    EXPECT_GT(centre.green(), 40) << "the element still shows";

    CRefPtr<CStateSet> half(grey->Clone());
    half->SetDiffuse(CColor(200, 200, 200, 127));
    half->SetSceneBlending(vgx::BLEND_ALPHA);
    half->SetDepthTestEnabled(true);
    half->SetDepthWriteEnabled(false);
    CRefPtr<vgx::CImage> expected = expectedFrame(n, half.get());
    EXPECT_LT(mismatch(*shown, *expected, 3), 0.002);
}

TEST_F(MaterialFrameTest, GrowingElementIsCutWithAFilledFace)
{
    CRefPtr<CStateSet> yellow(lit(CColor(230, 230, 0)));
    const AniNodePtr n = addElement({-1, -1, -1}, {1, 1, 1}, yellow.get());
    bindScene();
    add(new AniActionClip(AniKindGrow, 0, 2000), {n});
    // Half way the plane stands at z = 0, seen edge-on: the lower half of
    // a box.
    doc->applyAt(1000);
    CRefPtr<vgx::CImage> shown = frame();
    // Black ground within 2 units a channel.
    EXPECT_TRUE(near(framePixel(*shown, kWidth / 2, kHeight / 2 - 10), QColor(0, 0, 0), 2)) << "the upper half is cut away";
    EXPECT_FALSE(near(framePixel(*shown, kWidth / 2, kHeight / 2 + 10), QColor(0, 0, 0), 2));
    vgx::CRefPtr<vgx::CVisualNode> lower(new vgx::CVisualNode);
    lower->AddRenderable(boxRenderable({-1, -1, -1}, {1, 1, 0}));
    lower->GetRenderable(0)->SetStateSet(yellow.get());
    doc->clear();
    viewer->Scene()->GetRootNode()->RemoveChild(n.get());
    viewer->Scene()->GetRootNode()->AddChild(lower.get());
    CRefPtr<vgx::CImage> expected = frame();
    EXPECT_LT(mismatch(*shown, *expected, 3), 0.004);
    viewer->Scene()->GetRootNode()->RemoveChild(lower.get());
    viewer->Scene()->GetRootNode()->AddChild(n.get());

    // From above the cut face is drawn filled, not open to the inside.
    add(new AniActionClip(AniKindGrow, 0, 2000), {n});
    viewer->GetCamera()->LookAt({0, -6, 8}, {0, 0, 0}, {0, 0, 1});
    doc->applyAt(1000);
    CRefPtr<vgx::CImage> above = frame();
    const QColor cap = framePixel(*above, kWidth / 2, kHeight / 2);
    EXPECT_GT(cap.red(), 60);
    EXPECT_GT(cap.green(), 60);
    EXPECT_LT(cap.blue(), 40);
}

TEST_F(MaterialFrameTest, FlowingTextureShiftsItsImage)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
    // Upper half white, lower half blue, and the same rolled by half.
    QImage image(16, 16, QImage::Format_RGB32), rolled(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            image.setPixel(x, y, y < 8 ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
            rolled.setPixel(x, y, y < 8 ? qRgb(0, 0, 255) : qRgb(255, 255, 255));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString rolledFile = project.path() + "/rolled.png";
    ASSERT_TRUE(rolled.save(rolledFile));

    CRefPtr<CStateSet> plain(lit(CColor(255, 255, 255)));
    // A thin wall facing the camera: its front face spans the view's middle.
    const AniNodePtr n = addElement({-2, -0.1f, -2}, {2, 0.1f, 2}, plain.get());
    bindScene();
    auto *texture = add(new AniActionTexture(AniKindTexture, 0, 2000), {n});
    texture->setContent(QString::fromLatin1(bytes.toBase64()));
    // Speed 50 over 2 s: one unit at the end, half a unit at a quarter.
    doc->applyAt(500);
    CRefPtr<vgx::CImage> shown = frame();

    CRefPtr<CStateSet> expected(plain->Clone());
    expected->CreateTextureState(0)->SetTextureName(rolledFile);
    expected->SetShaderProgram(
        vgx::CShaderProgramManager::GetInstance().GetOrCreate(QStringLiteral("GPUTwoSideLightingTextured"), 0));
    CRefPtr<vgx::CImage> reference = expectedFrame(n, expected.get());
    EXPECT_LT(mismatch(*shown, *reference, 12), 0.02);
    // And it did move: the unshifted image differs.
    EXPECT_NE(framePixel(*shown, kWidth / 2, kHeight / 2 - 20), framePixel(*shown, kWidth / 2, kHeight / 2 + 20));
}

} // namespace
