/*
 * Checks what camera, jitter, texture and follow actions do to a scene when the document is
 * applied at a given time. A test adds boxes, binds the scene, creates an action through the
 * factory, adds it to the document and calls applyAt, then reads the result back from the camera,
 * the shown box centres or the state sets. The fixture lends its own viewer to the Animations
 * singleton, which the camera cases need. The pure functions for the jitter offset, texture matrix
 * and image decoding are also called directly, with tables of expected numbers. Texture cases must
 * set the project directory before the first applyAt, because applying a frame writes the picture
 * files there.
 */
#include "KindTestSupport.h"

#include <AniActionCamera.h>
#include <AniActionFactory.h>
#include <AniActionFollow.h>
#include <AniActionJitter.h>
#include <AniActionKinds.h>
#include <AniActionTexture.h>
#include <AniActionTransfrom.h>
#include <GeometryHelpers.h>
#include <Global.h>

#include <vgx/CCamera.h>
#include <vgx/CViewer.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <json/json.h>

#include <cmath>
#include <memory>

using vgx::CVec3f;

namespace {

constexpr float kPi = 3.14159265f;

// The base fixture supplies the document and the box helpers. This one adds a viewer, which
// Animations knows only by raw pointer, so the fixture owns it and must outlast its use.
class ViewAndFlowActionTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        viewer = std::make_unique<vgx::CViewer>();
        Animations::instance()->setViewer(viewer.get());
    }
    void TearDown() override
    {
        // The base teardown runs first, while the viewer that Animations still points to is alive.
        SceneTest::TearDown();
        viewer.reset();
    }
    vgx::CCamera *camera() const { return viewer->GetCamera(); }
    // A camera key frame of a view.
    static KeyFrame viewKey(uint32_t time, const CVec3f &eye, const CVec3f &dir, const CVec3f &up)
    {
        TransformKey k;
        initTransformKey(k, true);
        k.time = time;
        k.locationTransform.position = eye;
        k.locationTransform.axis1 = dir;
        k.locationTransform.axis2 = up;
        KeyFrame f;
        k.toKeyFrame(f);
        return f;
    }
    // An orbit key is a plain view key with three more values in its data. CameraDir holds the
    // point to orbit, as "x,y,z" text, and not a direction. The view direction is fixed at +Y, so
    // a camera that ends up facing the target got its direction from the orbit and not from the
    // key.
    static KeyFrame orbitKey(uint32_t time, const CVec3f &eye, int speed, int height, const CVec3f &target)
    {
        KeyFrame f = viewKey(time, eye, {0, 1, 0}, {0, 0, 1});
        f.data["CameraSpeed"] = speed;
        f.data["CameraHeight"] = height;
        f.data["CameraDir"] = QStringLiteral("%1,%2,%3").arg(target.x).arg(target.y).arg(target.z).toStdString();
        return f;
    }
    AniActionCamera *addCamera(const std::vector<KeyFrame> &keys)
    {
        // The factory returns the base type, so the cast is right only while the kind passed in
        // matches it. Start and duration of 0 are passed because the keys set the times that
        // matter here.
        auto *a = static_cast<AniActionCamera *>(createAniAction(AniKindCamera, 0, 0, {}));
        for (const KeyFrame &k : keys)
            a->setKeyFrame(k);
        doc->addAction(a);
        return a;
    }
    // The set the first renderable draws with at this moment. The node must be a CVisualNode with
    // at least one renderable. Tests compare the returned pointer to learn whether an action has
    // swapped the set.
    vgx::CStateSet *shownSet(const AniNodePtr &n) const
    {
        return dynamic_cast<vgx::CVisualNode *>(n.get())->GetRenderable(0)->GetStateSet();
    }

    std::unique_ptr<vgx::CViewer> viewer;
};

TEST_F(ViewAndFlowActionTest, CameraInterpolatesTheViewInsideItsSpan)
{
    const KeyFrame a = viewKey(0, {0, -100, 10}, {0, 1, 0}, {0, 0, 1});
    const KeyFrame b = viewKey(2000, {100, 0, 10}, {-1, 0, 0}, {0, 0, 1});
    addCamera({a, b});
    doc->applyAt(1000);
    GlobalUtils::CameraPose expected;
    // 1000 ms lies halfway between the keys at 0 and 2000, hence 0.5. The expected pose comes from
    // the shared interpolation helper, so this checks that the action feeds it the right keys and
    // fraction, not the shape of the curve.
    GlobalUtils::interpolateCameraPose({{0, -100, 10}, {0, 1, 0}, {0, 0, 1}}, 0.5f,
                                       {{100, 0, 10}, {-1, 0, 0}, {0, 0, 1}}, expected);
    expectPoint(camera()->Position(), expected.eye, 1e-3f, "eye");
    expectPoint(camera()->Direction(), expected.direction.Normalized(), 1e-3f, "direction");
    doc->applyAt(2000);
    expectPoint(camera()->Position(), {100, 0, 10}, 1e-3f, "end view");

    // Outside the span the camera is left where it is.
    camera()->SetPosition({1, 2, 3});
    // 2500 is past the last key at 2000. The camera was moved by hand just before, so a held end
    // view would show up as (100, 0, 10).
    doc->applyAt(2500);
    expectPoint(camera()->Position(), {1, 2, 3}, 0, "after");
    // 1000 is inside the span again, so only the false in the third argument keeps the camera
    // still.
    doc->applyAt(1000, true, false);
    expectPoint(camera()->Position(), {1, 2, 3}, 0, "camera left out when not asked");
}

TEST_F(ViewAndFlowActionTest, OrbitTurnsTheEyeAboutTheTarget)
{
    // The expected turns fit speed * (span / 1000 + 1) degrees with integer division, spread
    // evenly over the span. For 3000 ms at speed 30 that is 30 * (3 + 1) = 120, and 60 at half
    // time. For 999 ms at speed 45 it is 45 * (0 + 1) = 45.
    const struct { uint32_t span; int speed; uint32_t at; float degrees; } cases[] = {
        {3000, 30, 3000, 120}, {3000, 30, 1500, 60}, {999, 45, 999, 45}, {999, 45, 0, 0},
    };
    for (const auto &c : cases) {
        AniActionCamera *a = addCamera({orbitKey(0, {10, 0, 0}, c.speed, 7, {0, 0, 0}),
                                        orbitKey(c.span, {10, 0, 0}, c.speed, 7, {0, 0, 0})});
        doc->applyAt(c.at);
        const float r = c.degrees * kPi / 180;
        // The eye keeps its horizontal distance of 10 from the target, and its z comes from
        // CameraHeight, not from the key's eye. At 60 degrees it stands at about (5, 8.66, 7).
        expectPoint(camera()->Position(), {10 * std::cos(r), 10 * std::sin(r), 7}, 1e-3f,
                    std::to_string(c.span) + " ms at " + std::to_string(c.at));
        // Looking at the target.
        const CVec3f toTarget = (CVec3f(0, 0, 0) - camera()->Position()).Normalized();
        expectPoint(camera()->Direction().Normalized(), toTarget, 1e-3f, "looks at the target");
        // Without this the cameras of earlier cases would stay in the document and also act on the
        // next applyAt.
        doc->removeAction(a->id());
    }
    // One key without orbit values: the view is interpolated.
    KeyFrame plain = viewKey(1000, {10, 0, 50}, {-1, 0, 0}, {0, 0, 1});
    // One key with orbit values is not enough for an orbit. At the last key the interpolation
    // yields that key's own eye with z = 50, where an orbit would have put it at the height 7.
    addCamera({orbitKey(0, {10, 0, 0}, 30, 7, {0, 0, 0}), plain});
    doc->applyAt(1000);
    expectPoint(camera()->Position(), {10, 0, 50}, 1e-3f, "view interpolation");
}

TEST_F(ViewAndFlowActionTest, CameraWithoutAViewerDoesNothing)
{
    const CVec3f before = camera()->Position();
    // Only the link is cut. The viewer itself lives on, so camera() can still be read afterwards
    // to show that nothing was written.
    Animations::instance()->setViewer(nullptr);
    addCamera({viewKey(0, {0, -100, 10}, {0, 1, 0}, {0, 0, 1}), viewKey(1000, {5, 5, 5}, {0, 1, 0}, {0, 0, 1})});
    // 500 is inside the span of the two keys, so with a viewer set this call would have moved the
    // camera.
    doc->applyAt(500);
    Animations::instance()->setViewer(viewer.get());
    expectPoint(camera()->Position(), before, 0, "untouched");
}

TEST_F(ViewAndFlowActionTest, JitterIsATriangleWaveOnTheAbsoluteTime)
{
    // Rate 2 means two waves a second, a period of 500 ms. The offset climbs from 0 to the
    // amplitude at 250 and is back at 0 at 500. 1125 is 125 ms into its wave and gives 5, the same
    // as t = 125. A rate of 0, or an amplitude of 0 or less, gives no offset.
    const struct { uint32_t t; unsigned rate; int amplitude; float offset; } cases[] = {
        {125, 2, 10, 5}, {250, 2, 10, 10}, {375, 2, 10, 5}, {500, 2, 10, 0}, {1125, 2, 10, 5},
        {100, 0, 10, 0}, {100, 2, 0, 0}, {100, 2, -5, 0},
    };
    for (const auto &c : cases)
        expectPoint(AniActionJitter::offsetAt(c.t, c.rate, c.amplitude, {0, 0, 1}), {0, 0, c.offset}, 1e-4f,
                    "t " + std::to_string(c.t) + " rate " + std::to_string(c.rate));
}

TEST_F(ViewAndFlowActionTest, JitterShakesItsElementsWithinItsSpan)
{
    const AniNodePtr n = addBox({0, 0, 0}, {2, 2, 2});
    bindScene();
    auto *a = static_cast<AniActionJitter *>(createAniAction(AniKindJitter, 0, 0, {n}));
    ASSERT_NE(a, nullptr);
    // These are the factory's defaults. With both hold flags off, the element returns to its place
    // outside the span, which the last check of this test relies on.
    EXPECT_EQ(a->rate(), 3u);
    EXPECT_EQ(a->amplitude(), 20);
    expectPoint(a->dir(), {0, 0, 1}, 0, "dir");
    EXPECT_FALSE(a->holdBeforeFirst());
    EXPECT_FALSE(a->holdAfterLast());
    doc->addAction(a);
    a->setRate(2);
    a->setAmplitude(10);
    a->setDir({1, 0, 0});
    const int steps = doc->undoStepCount();
    // The second argument makes this a preview: the rate reads 2 again right afterwards and no
    // undo step is added. The check at 125 ms below therefore still works with a period of 500 ms.
    a->setRate(9, true);
    EXPECT_EQ(a->rate(), 2u) << "a preview takes the value back";
    EXPECT_EQ(doc->undoStepCount(), steps);
    // 125 ms is a quarter of the 500 ms wave, so the offset is 5 of 10. Along X it takes the box
    // centre from 1 to 6.
    doc->applyAt(125);
    expectPoint(shownCentre(n), {6, 1, 1}, 1e-4f, "shaken");
    doc->applyAt(3000);
    expectPoint(shownCentre(n), {1, 1, 1}, 1e-4f, "after its span");
}

TEST_F(ViewAndFlowActionTest, StaggeredJitterShakesOnlyTheRunningNode)
{
    const AniNodePtr a = addBox({0, 0, 0}, {1, 1, 1});
    const AniNodePtr b = addBox({10, 0, 0}, {11, 1, 1});
    bindScene();
    auto *j = static_cast<AniActionJitter *>(createAniAction(AniKindJitter, 0, 0, {a, b}));
    doc->addAction(j);
    j->setVecOrder({2});
    j->setOrderType(1);
    // The two nodes take turns of 1000 ms each, so at 1125 the first has had its turn and the
    // second is 125 ms into its own.
    ASSERT_EQ(j->cycle(), 1000);
    j->setRate(2);
    j->setAmplitude(10);
    doc->applyAt(1125);
    expectPoint(shownCentre(a), {0.5f, 0.5f, 0.5f}, 1e-4f, "finished");
    // The direction is left at the default +Z, so the quarter-wave offset of 5 raises z from 0.5
    // to 5.5.
    expectPoint(shownCentre(b), {10.5f, 0.5f, 5.5f}, 1e-4f, "running");
}

TEST_F(ViewAndFlowActionTest, TextureMatrixFlowsOneUnitPerSecondAtSpeedFifty)
{
    // x is the fraction of the span that has passed, uv the texture point sent through the matrix
    // and shown where it lands.
    const struct {
        uint32_t duration; int speed, rotate, dirRotate; vgx::CVec2f offset, scale; float x; vgx::CVec2f uv, shown;
    } cases[] = {
        {2000, 50, 0, 0, {0, 0}, {1, 1}, 1, {0, 0}, {0, 2}},
        {2000, 100, 0, 0, {0, 0}, {1, 1}, 1, {0, 0}, {0, 4}},
        {2000, 50, 0, 90, {0, 0}, {1, 1}, 1, {0, 0}, {-2, 0}},
        {2000, 50, 0, 0, {0, 0}, {1, 1}, 0.5f, {0, 0}, {0, 1}},
        {2000, 50, 0, 0, {0.5f, 0}, {1, 1}, 0, {0, 0}, {50, 0}},
        {2000, 50, 90, 0, {0, 0}, {1, 1}, 0, {1, 0}, {0, 1}},
        {2000, 50, 0, 0, {0, 0}, {2, 3}, 0, {1, 1}, {2, 3}},
        {2000, 50, 0, 0, {0, 0}, {0, -1}, 0, {1, 1}, {1e-6f, 1e-6f}},
    };
    // The flow is x * seconds * speed / 50 units along V: 1 * 2 * 50 / 50 = 2, and 4 at speed 100.
    // A dirRotate of 90 turns that (0, 2) into (-2, 0), while rotate turns the picture itself and
    // takes (1, 0) to (0, 1). An offset of 0.5 shifts by 50, a factor of 100. A scale of 0 or less
    // collapses to nearly zero instead of mirroring: -1 would land at y = -1.
    for (const auto &c : cases) {
        const vgx::CMatrix4f m =
            AniActionTexture::textureMatrix(c.duration, c.speed, c.rotate, c.dirRotate, c.offset, c.scale, c.x);
        const CVec3f p = m.TransformPoint({c.uv.x, c.uv.y, 0});
        EXPECT_NEAR(p.x, c.shown.x, 1e-4f) << c.speed << "/" << c.rotate << "/" << c.dirRotate << " x " << c.x;
        EXPECT_NEAR(p.y, c.shown.y, 1e-4f) << c.speed << "/" << c.rotate << "/" << c.dirRotate << " x " << c.x;
    }
}

TEST_F(ViewAndFlowActionTest, TextureIsWrittenUnderTheProjectAndClaimed)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    // The slash belongs to the directory value, since the files are expected at its path plus
    // "texture/...". It has to be set before applyAt, which writes them.
    Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
    const AniNodePtr opaque = addBox({0, 0, 0}, {1, 1, 1});
    const AniNodePtr clear = addBox({5, 0, 0}, {6, 1, 1});
    bindScene();
    // Holding a reference keeps the original set alive while the texture action has another one in
    // its place, so comparing addresses later cannot match a new set in reused memory.
    vgx::CRefPtr<vgx::CStateSet> original(shownSet(opaque));

    auto *a = static_cast<AniActionTexture *>(createAniAction(AniKindTexture, 1000, 0, {opaque}));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed(), 50);
    EXPECT_TRUE(a->globalTime());
    doc->addAction(a);
    a->setContent(base64Image(false));
    // The key frame carries only a digest of the picture. The picture itself is read through
    // content().
    EXPECT_EQ(a->firstKeyFrame().data["content"].asString(), AniActionTexture::contentKey(a->content()).toStdString());
    auto *b = static_cast<AniActionTexture *>(createAniAction(AniKindTexture, 1000, 0, {clear}));
    doc->addAction(b);
    b->setContent(base64Image(true));

    doc->applyAt(2000);
    // The extension follows the picture: base64Image(false) ends up as a .jpg, base64Image(true)
    // as a .png, which also gets the alpha test checked below.
    const QString jpg = project.path() + "/texture/0.jpg", png = project.path() + "/texture/1.png";
    EXPECT_TRUE(QFileInfo::exists(jpg));
    EXPECT_TRUE(QFileInfo::exists(png));
    vgx::CStateSet *s0 = shownSet(opaque);
    ASSERT_NE(s0->GetTextureState(0), nullptr);
    EXPECT_EQ(s0->GetTextureState(0)->GetTextureName(), jpg);
    EXPECT_EQ(s0->GetShaderProgram()->GetName(), QStringLiteral("GPUTwoSideLightingTextured"));
    EXPECT_EQ(s0->GetAlphaTestFunction(), vgx::CMP_ALWAYS);
    // Sending the origin through the transform leaves just its translation. The span starts at
    // 1000 and lasts 2000 ms, so at 2000 x is 0.5 and the flow is 0.5 * 2 = 1 unit.
    const CVec3f shift = s0->GetTextureState(0)->GetTransform().TransformPoint({0, 0, 0});
    expectPoint(shift, {0, 1, 0}, 1e-4f, "half the span: one unit");
    vgx::CStateSet *s1 = shownSet(clear);
    EXPECT_EQ(s1->GetAlphaTestFunction(), vgx::CMP_GREATER);
    EXPECT_FLOAT_EQ(s1->GetAlphaTestReferenceValue(), 0.1f);

    // Held after the span at its end position, shown before it too.
    doc->applyAt(9000);
    expectPoint(shownSet(opaque)->GetTextureState(0)->GetTransform().TransformPoint({0, 0, 0}), {0, 2, 0}, 1e-4f,
                "after");
    // Time 0 lies before the span. With globalTime on, the texture is shown there too, at its
    // start position and so without a shift.
    doc->applyAt(0);
    expectPoint(shownSet(opaque)->GetTextureState(0)->GetTransform().TransformPoint({0, 0, 0}), {0, 0, 0}, 1e-4f,
                "before");
    a->setGlobalTime(false);
    doc->applyAt(0);
    EXPECT_EQ(shownSet(opaque), original.get()) << "not shown before its span";

    // The next frame without the action brings the original set back.
    doc->removeAction(a->id());
    EXPECT_EQ(shownSet(opaque), original.get());
}

TEST_F(ViewAndFlowActionTest, TextureWithoutContentLeavesTheElementAlone)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    vgx::CRefPtr<vgx::CStateSet> original(shownSet(n));
    doc->addAction(createAniAction(AniKindTexture, 0, 0, {n}));
    // The times fall at the start, in the middle and after the end of the span. Without a picture
    // none of them may replace the state set.
    for (uint32_t t : {0u, 1000u, 5000u}) {
        doc->applyAt(t);
        EXPECT_EQ(shownSet(n), original.get()) << t;
    }
}

TEST_F(ViewAndFlowActionTest, FirstTextureOfAFrameOwnsTheElement)
{
    QTemporaryDir project;
    Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *first = static_cast<AniActionTexture *>(createAniAction(AniKindTexture, 0, 0, {n}));
    doc->addAction(first);
    first->setContent(base64Image(false));
    // Both actions cover the same element over the same time, so only the order in which they were
    // added decides between them. Their pictures need different extensions, so the file that
    // appears tells which action wrote it.
    auto *second = static_cast<AniActionTexture *>(createAniAction(AniKindTexture, 0, 0, {n}));
    doc->addAction(second);
    second->setContent(base64Image(true));
    doc->applyAt(1000);
    // The second is covered: it moves the owner's texture but writes none.
    EXPECT_TRUE(QFileInfo::exists(project.path() + "/texture/0.jpg"));
    EXPECT_FALSE(QFileInfo::exists(project.path() + "/texture/0.png"));
    EXPECT_EQ(shownSet(n)->GetTextureState(0)->GetTextureName(), project.path() + "/texture/0.jpg");
}

// A picture is decoded once per content, however many actions show it, and
// no larger than it is drawn.
TEST_F(ViewAndFlowActionTest, PicturesAreDecodedOncePerContentAtTheDrawnSize)
{
    // Builds a one-colour PNG in memory and returns it as base64 text, the form decodeImage takes.
    auto picture = [](int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(20, 200, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString::fromLatin1(png.toBase64());
    };
    // The longer side is limited to 2048 and the ratio kept: 3000 x 1500 times 2048 / 3000 gives
    // 2048 x 1024, and 512 x 4096 is halved to 256 x 2048. A picture below the limit is not
    // enlarged.
    const struct { const char *name; int w, h; QSize decoded; } cases[] = {
        {"small", 64, 32, {64, 32}},
        {"wider than drawn", 3000, 1500, {2048, 1024}},
        {"taller than drawn", 512, 4096, {256, 2048}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString content = picture(c.w, c.h);
        const QImage first = AniActionTexture::decodeImage(content);
        EXPECT_EQ(first.size(), c.decoded);
        for (int i = 0; i < 20; ++i) {
            const QImage again = AniActionTexture::decodeImage(content);
            // QImage shares its pixels between copies and constBits() does not detach, so equal
            // pointers mean the very same buffer. As first stays alive through the loop, a second
            // decoding could not land at that address.
            ASSERT_EQ(again.constBits(), first.constBits()) << "decoded again";
        }
    }
}

TEST_F(ViewAndFlowActionTest, OversizedOrBrokenImagesAreRefused)
{
    EXPECT_TRUE(AniActionTexture::decodeImage(QStringLiteral("bm90IGFuIGltYWdl")).isNull());
    // A PNG header claiming 100000 x 100000 pixels is refused before decoding.
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00806000000");
    EXPECT_TRUE(AniActionTexture::decodeImage(QString::fromLatin1(png.toBase64())).isNull());
    // The counterpart to the two refusals: a good picture still gets through.
    EXPECT_FALSE(AniActionTexture::decodeImage(base64Image(false)).isNull());
    // The same content again keys the same MD5: no undo step.
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *a = static_cast<AniActionTexture *>(createAniAction(AniKindTexture, 0, 0, {n}));
    doc->addAction(a);
    a->setContent(base64Image(false));
    // Counted after the first setContent, which may record a step of its own. Only the repeated
    // call is under test.
    const int steps = doc->undoStepCount();
    a->setContent(base64Image(false));
    EXPECT_EQ(doc->undoStepCount(), steps);
}

TEST_F(ViewAndFlowActionTest, PictureChangeUndoesAndRedoes)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    auto *a = static_cast<AniActionTexture *>(createAniAction(AniKindTexture, 0, 0, {n}));
    doc->addAction(a);
    // The id is kept instead of the pointer, because undo and redo may put another action object
    // in the document. The lambda below looks the live one up at each call.
    const uint32_t id = a->id();
    // The second argument sets the red level. 10 and 240 are so far apart that the picture on disk
    // can be told by one pixel.
    const QString dark = base64Image(false, 10), bright = base64Image(false, 240);
    a->setContent(dark);
    const int steps = doc->undoStepCount();
    a->setContent(bright);
    EXPECT_EQ(doc->undoStepCount(), steps + 1) << "one step for one change";

    // The picture shown, the key frame's digest and the content agree.
    const QString file = project.path() + "/texture/0.jpg";
    auto expectPicture = [&](const QString &content, int red, const char *what) {
        auto *live = static_cast<AniActionTexture *>(doc->action(id));
        ASSERT_NE(live, nullptr) << what;
        EXPECT_EQ(live->content(), content) << what;
        EXPECT_EQ(live->firstKeyFrame().data["content"].asString(),
                  AniActionTexture::contentKey(content).toStdString())
            << what;
        // The file has to be rewritten by a frame before it is read, or the picture of the
        // previous state would be checked.
        doc->applyAt(500);
        const QImage shown(file);
        ASSERT_FALSE(shown.isNull()) << what;
        // JPEG is lossy, so the red level may be off by a little.
        EXPECT_NEAR(qRed(shown.pixel(4, 4)), red, 8) << what;
    };
    expectPicture(bright, 240, "changed");
    doc->undo();
    expectPicture(dark, 10, "undone");
    doc->redo();
    expectPicture(bright, 240, "redone");
}

TEST_F(ViewAndFlowActionTest, FollowActionLinksFollowersToTheTarget)
{
    const AniNodePtr target = addBox({0, 0, 0}, {1, 1, 1});
    const AniNodePtr follower = addBox({5, 0, 0}, {6, 1, 1});
    bindScene();
    auto *move = new AniActionTransfrom(AniKindMove, 0, 2000);
    move->setRelatedNodes({target});
    TransformKey end;
    initTransformKey(end, true);
    end.time = 2000;
    // The target rises 20 units in 2000 ms, that is 10 a second, which the expected heights below
    // are built on.
    end.pivot.position = {0, 0, 20};
    KeyFrame f;
    end.toKeyFrame(f);
    move->setKeyFrame(f);
    doc->addAction(move);
    auto *follow = static_cast<AniActionFollow *>(createAniAction(AniKindFollow, 500, 0, {follower}));
    ASSERT_NE(follow, nullptr);
    // A follow action from the factory has no target yet, marked by -1. 0 is a real id, that of
    // the first box.
    EXPECT_EQ(follow->targetNodeId(), -1);
    doc->addAction(follow);
    const int steps = doc->undoStepCount();
    follow->setTargetNodeId(0);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    follow->setTargetNodeId(0);
    EXPECT_EQ(doc->undoStepCount(), steps + 1) << "the same target records nothing";
    // The links are keyed by the target's id, not the follower's.
    ASSERT_EQ(Animations::instance()->followLinks().count(0), 1u);

    // Follows during [500, 2500], keeps the end offset after it.
    const struct { uint32_t t; float z; } cases[] = {{0, 0.5f}, {500, 0.5f}, {1500, 10.5f}, {2000, 15.5f}, {4000, 15.5f}};
    // The follower moves by what the target has risen since the follow began. At 500 the target
    // stands at 5. At 1500 it is at 15, so the follower's centre is at 0.5 + 10 = 10.5, and at
    // 2000 it is at 0.5 + 15 = 15.5, where it stays.
    for (const auto &c : cases) {
        doc->applyAt(c.t);
        EXPECT_NEAR(shownCentre(follower).z, c.z, 1e-3f) << c.t;
    }
    // Setting the target was the last recorded step, so one undo takes the target away and its
    // link with it.
    doc->undo();
    EXPECT_TRUE(Animations::instance()->followLinks().empty());
}

// A target turned along its path evaluates other frames while the links
// are built; that puts back a snapshot of the compositor's tables.
TEST_F(ViewAndFlowActionTest, FollowLinksSurviveATargetTurnedAlongItsPath)
{
    const struct { bool autoDir; int followers; } cases[] = {{true, 1}, {true, 3}, {false, 2}};
    for (const auto &c : cases) {
        // Each case starts from an empty scene. The fixture's lists have to go as well, so that
        // the new target is element 0 again, the id that setTargetNodeId names below.
        doc->clear();
        nodes.clear();
        centres.clear();
        const AniNodePtr target = addBox({0, 0, 0}, {1, 1, 1});
        std::vector<AniNodePtr> followers;
        for (int i = 0; i < c.followers; ++i)
            followers.push_back(addBox({5.0f + 2 * float(i), 0, 0}, {6.0f + 2 * float(i), 1, 1}));
        bindScene();
        auto *move = new AniActionTransfrom(AniKindMove, 0, 2000);
        move->setRelatedNodes({target});
        move->setAutoDir(c.autoDir);
        TransformKey end;
        initTransformKey(end, true);
        end.time = 2000;
        end.pivot.position = {0, 0, 20};
        KeyFrame f;
        end.toKeyFrame(f);
        move->setKeyFrame(f);
        doc->addAction(move);
        for (const AniNodePtr &n : followers) {
            auto *follow = static_cast<AniActionFollow *>(createAniAction(AniKindFollow, 0, 0, {n}));
            ASSERT_NE(follow, nullptr);
            doc->addAction(follow);
            follow->setTargetNodeId(0);
        }
        const std::string what = std::string(c.autoDir ? "turned" : "straight") + " x" + std::to_string(c.followers);
        ASSERT_EQ(Animations::instance()->followLinks().count(0), 1u) << what;
        // One entry for the shared target holds all its followers. Losing some of them while the
        // links are built would show here.
        EXPECT_EQ(Animations::instance()->followLinks().at(0).size(), size_t(c.followers)) << what;
        doc->applyAt(0);
        const float rest = shownCentre(followers.front()).z;
        doc->applyAt(2000);
        // The target climbs 20, so a gain of 5 proves only that the link works. Exact heights are
        // the business of the test above.
        EXPECT_GT(shownCentre(followers.front()).z, rest + 5) << what << ": the follower moves with its target";
    }
}

TEST_F(ViewAndFlowActionTest, FollowJsonReadsTheOlderKey)
{
    // With both keys present m_followTargetNodeId wins, and followTargetNodeId is read when it
    // stands alone. An object with neither gives 0, not the -1 of a new action from the factory.
    const struct { const char *json; int target; } cases[] = {
        {R"({"followTargetNodeId": 4})", 4},
        {R"({"m_followTargetNodeId": 7, "followTargetNodeId": 4})", 7},
        {R"({"strName": "x"})", 0},
    };
    for (const auto &c : cases) {
        Json::Value object;
        ASSERT_TRUE(Json::Reader().parse(c.json, object));
        AniActionFollow a;
        a.fromJson(object);
        EXPECT_EQ(a.targetNodeId(), c.target) << c.json;
    }
    AniActionFollow a;
    a.setTargetNodeId(12);
    Json::Value out;
    a.toJson(out);
    // Writing uses the name without the prefix.
    EXPECT_EQ(out["followTargetNodeId"].asInt(), 12);
}

} // namespace
