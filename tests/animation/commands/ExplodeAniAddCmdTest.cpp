/*
 * Drives the command that makes an explode-and-assemble animation through its dialog, as a user
 * would. A test places boxes in point-symmetric pairs, selects them, starts the command, changes
 * fields or clicks buttons, and then reads the outcome from the document: move, fade and camera
 * keys, their times and the undo count. The expected times build on one default timeline: explode
 * for 2000 ms, stay for 1000, assemble for 1000. Further tests cover the preview, dragging the
 * explosion point, and the dialog on its own.
 */
#include "EditCommandTestSupport.h"

#include <CRubberPolyline.h>
#include <ExplodeAniAddCmd.h>
#include <ExplodeAniDlg.h>
#include <ModelMoveHandler.h>

#include <AniActionFactory.h>
#include <AniActionFadeInOut.h>
#include <AniActionKinds.h>
#include <AniActionTransfrom.h>
#include <AniDriver.h>
#include <Animations.h>
#include <Global.h>
#include <KeyFrameCodecs.h>
#include <PathSymbol.h>
#include <Singleton.h>

#include <vgx/CImage.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// Generated actions are looked up by type and first related node in the document as it is at that
// moment, so the same lookup also shows that an undo or a cancel has removed them.
class ExplodeTest : public EditCommandTest
{
protected:
    void SetUp() override
    {
        EditCommandTest::SetUp();
        // The command shows a camera model, Template/Camera.obj, so appDir has to point at the
        // tree that holds it before the command starts.
        Singleton<Global>::instance()->appDir = QStringLiteral(QUILLON_BIN_DIR);
        // Seen from -Y with Z up, world +X runs to the right on the screen, which the drag test
        // relies on.
        camera()->LookAt({0, -4000, 1500}, {0, 0, 0}, {0, 0, 1});
        camera()->SetNearFar(1, 20000);
    }
    // Elements around the origin, point-symmetric, so the explosion point
    // is the origin.
    void addPair(vgx::CVec3f at)
    {
        // Half the edge of a 20-unit cube. The cube at the given point gets the even index and its
        // mirror image the odd one after it; tests index elements by that order.
        const vgx::CVec3f h(10, 10, 10);
        addAnimatedElement(uint32_t(elements.size()), at - h, at + h);
        addAnimatedElement(uint32_t(elements.size()), -at - h, -at + h);
    }
    ExplodeAniAddCmd *startExplode()
    {
        for (const auto &e : elements) view->selectionSet().addNode(CSceneNodePtr(e.get()));
        // Taken before the command starts, so a step it adds shows up as steps + 1. A second call
        // in the same test overwrites the value.
        steps = doc->undoStepCount();
        // Gives null when the command ends itself while starting, as it does with nothing
        // selected.
        return start<ExplodeAniAddCmd>("ExplodeAniAddCmd");
    }
    // The generated move actions of an element: explosion, then assembly.
    std::vector<AniActionTransfrom *> movesOf(vgx::CSceneNode *node) const
    {
        std::vector<AniActionTransfrom *> out;
        // Null entries drop out, since dynamic_cast of a null pointer yields null. The result
        // keeps document order, so moves[0] is the explosion only as long as the command adds it
        // before the assembly.
        for (AniAction *a : doc->allActions())
            if (auto *t = dynamic_cast<AniActionTransfrom *>(a))
                if (t->aniType() == AniKindMove && !t->relatedNodes().empty() && t->relatedNodes()[0].get() == node)
                    out.push_back(t);
        return out;
    }
    template <typename Kind>
    Kind *actionOf(vgx::CSceneNode *node) const
    {
        for (AniAction *a : doc->allActions())
            if (auto *k = dynamic_cast<Kind *>(a))
                if (!k->relatedNodes().empty() && k->relatedNodes()[0].get() == node) return k;
        return nullptr;
    }
    static std::vector<uint32_t> times(const AniAction *a)
    {
        std::vector<uint32_t> t;
        for (const auto &kv : a->keyFrames()) t.push_back(kv.first);
        return t;
    }

    size_t liveActions() const
    {
        // The list may hold nulls, so its size alone would not tell how many actions the document
        // has.
        const auto all = doc->allActions();
        return size_t(std::count_if(all.begin(), all.end(), [](AniAction *a) { return a != nullptr; }));
    }

    int steps = 0;
};

void expectNear(const vgx::CVec3f &a, const vgx::CVec3f &b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(ExplodeTest, WithoutAnElementBoxTheCommandEndsAndNoDialogShows)
{
    EXPECT_EQ(startExplode(), nullptr);
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_TRUE(view->findChildren<ExplodeAniDlg *>().isEmpty());
}

TEST_F(ExplodeTest, TheDialogOpensWithTheSelectionsCameraAndTheViewFollowsItsFields)
{
    addPair({450, 0, 0});
    ExplodeAniAddCmd *cmd = startExplode();
    ASSERT_NE(cmd, nullptr);
    ExplodeAniDlg *dlg = cmd->dialog();
    ASSERT_TRUE(dlg && dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("爆炸组合动画"));
    // The two cubes span x from -460 to 460, so their common box is centred on the origin.
    expectNear(cmd->target(), {0, 0, 0}, 1e-3f);
    EXPECT_EQ(dlg->cameraSpeed(), 3);
    EXPECT_EQ(dlg->cameraHeight(), 40);                  // twice the height of 20, above z 0
    // Half the diagonal of the 920 by 20 by 20 box is sqrt(460² + 10² + 10²) = 460.2; five times
    // that is 2301, within 5 of 2300.
    EXPECT_NEAR(dlg->cameraRadius(), 5 * 460, 5 * 1.0);  // five times half the diagonal
    // One point per degree from 0 to 360, both ends included.
    ASSERT_EQ(cmd->orbitPoints().size(), 361u);
    // 360 steps of one degree in floats come back within a few hundredths.
    expectNear(cmd->orbitPoints().back(), cmd->orbitPoints().front(), 0.05f);
    // A closed line has as many segments as points; read as separate pairs, 361 points would give
    // 180.
    EXPECT_EQ(cmd->orbitLine()->segmentCount(), 361);
    EXPECT_EQ(cmd->cameraLine()->PointCount(), 2);
    ASSERT_TRUE(cmd->targetHandle() && cmd->targetHandle()->isShown());
    ASSERT_NE(cmd->cameraModel(), nullptr) << "Template/Camera.obj";

    // Copied by value, because the pointer could show the transform after the edits as well, and
    // the last check would compare it with itself.
    const vgx::CMatrix4f modelBefore = *cmd->cameraModel()->GetTransform();
    // Typing alone has to move the orbit: no button is clicked before the checks.
    dlg->m_cameraRadius->setText(QStringLiteral("1000"));
    dlg->m_cameraHeight->setText(QStringLiteral("500"));
    expectNear(cmd->orbitPoints().front(), {1000, 0, 500}, 1e-3f);
    // Index 90 is a quarter turn, from +X onto +Y. The tolerance is wider because rounding adds up
    // over the steps.
    expectNear(cmd->orbitPoints()[90], {0, 1000, 500}, 0.5f);
    EXPECT_EQ(cmd->cameraLinePoints().back(), cmd->target());
    EXPECT_NE(*cmd->cameraModel()->GetTransform(), modelBefore);
}

TEST_F(ExplodeTest, DraggingTheHandleMovesTheExplosionPointAndTheOrbit)
{
    addPair({450, 0, 0});
    ExplodeAniAddCmd *cmd = startExplode();
    ASSERT_NE(cmd, nullptr);
    cmd->dialog()->m_btnSelTarget->click(); // "调整" hides the dialog
    EXPECT_FALSE(cmd->dialog()->isVisible());
    ModelMoveHandler *h = cmd->targetHandle();
    // A point 60 gizmo pixels along the X arrow, taken to world space and then to a widget pixel,
    // so that the press grabs the X handle.
    const QPoint from = pixel(h->matrix().TransformPoint({60, 0, 0}));
    press(from);
    dragMove(from + QPoint(20, 10));
    // The pointer also goes 20 pixels down, but a drag on the X arrow keeps to its axis, so y and
    // z have to stay exactly 0.
    release(from + QPoint(40, 20));
    EXPECT_GT(cmd->target().x, 1);
    EXPECT_EQ(cmd->target().y, 0);
    EXPECT_EQ(cmd->target().z, 0);
    // The first orbit point lies one radius along +X from the target, so this holds only if the
    // orbit was rebuilt around the moved point.
    EXPECT_NEAR(cmd->orbitPoints().front().x, cmd->target().x + cmd->dialog()->cameraRadius(), 1e-2);
    // Esc brings the dialog back, and changes nothing while it is shown.
    key(Qt::Key_Escape);
    EXPECT_TRUE(cmd->dialog()->isVisible());
    key(Qt::Key_Escape);
    EXPECT_TRUE(cmd->dialog()->isVisible());
    EXPECT_EQ(activeName(), L"ExplodeAniAddCmd");
}

TEST_F(ExplodeTest, DefaultsExplodeStayAndAssembleOneBandAsOneUndoStep)
{
    addPair({450, 0, 0});
    // The camera keys go into this existing track, not into a new action, so its own key times are
    // kept for comparison after the undo.
    AniAction *cam = createAniAction(AniKindCamera, 0, 0, {});
    doc->addAction(cam, true);
    const std::vector<uint32_t> camTimes = times(cam);
    ExplodeAniAddCmd *cmd = startExplode();
    ASSERT_NE(cmd, nullptr);
    cmd->dialog()->m_ok->click();
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto moves = movesOf(elements[size_t(i)].get());
        ASSERT_EQ(moves.size(), 2u);
        // Explosion from 0 to 2000, a stay of 1000, then assembly from 3000 to 4000.
        EXPECT_EQ(times(moves[0]), (std::vector<uint32_t>{0, 2000}));
        EXPECT_EQ(times(moves[1]), (std::vector<uint32_t>{3000, 4000}));
        const float side = i == 0 ? 1.0f : -1.0f;
        // At the default rate the element at 450 travels 3 * 450 = 1350 outwards, and its mirror
        // image the other way. The assembly's last key holds the opposite offset, not zero,
        // because each move counts from where it begins.
        expectNear(moves[0]->transformKeyAt(2000).pivot.position, {side * 1350, 0, 0}, 1e-2f);
        expectNear(moves[1]->transformKeyAt(4000).pivot.position, {-side * 1350, 0, 0}, 1e-2f);
        AniAction *group = doc->action(moves[0]->parentId());
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isGroup());
        EXPECT_EQ(group->name(), QStringLiteral("<一键动画>"));
        EXPECT_EQ(moves[0]->name(), QStringLiteral("<新动作>"));
        EXPECT_EQ(actionOf<AniActionFadeInOut>(elements[size_t(i)].get()), nullptr);
    }
    // The camera circles by 3 degrees for each of the 4 + 1 seconds.
    ASSERT_EQ(cam->keyFrames().count(0), 1u);
    ASSERT_EQ(cam->keyFrames().count(4000), 1u);
    const KeyFrame &first = cam->keyFrames().at(0), &last = cam->keyFrames().at(4000);
    EXPECT_EQ(first.data["CameraSpeed"].asInt(), 3);
    EXPECT_EQ(QString::fromStdString(first.data["CameraDir"].asString()), QStringLiteral("0,0,0"));
    TransformKey a, b;
    initTransformKey(a, true);
    initTransformKey(b, true);
    a.fromKeyFrame(first);
    b.fromKeyFrame(last);
    const vgx::CVec3f pa = a.locationTransform.position, pb = b.locationTransform.position;
    EXPECT_NEAR(pa.z, 40, 1e-3);
    // The orbit starts on +X and the turn is only 15 degrees, so the difference stays clear of the
    // jump of atan2 at 180 degrees.
    const float turned = std::atan2(pb.y, pb.x) - std::atan2(pa.y, pa.x);
    EXPECT_NEAR(turned * 180 / M_PI, 15, 1e-2);
    // One undo takes all of it back.
    const uint32_t camId = cam->id();
    ASSERT_TRUE(doc->undo());
    EXPECT_TRUE(movesOf(elements[0].get()).empty());
    EXPECT_EQ(times(doc->action(camId)), camTimes);
}

TEST_F(ExplodeTest, SettingsShapeTheKeys)
{
    // The cases share two elements, and each is undone at its end so that its actions are not
    // found by the next one.
    struct Case
    {
        const char *name;
        int direction;
        const char *timeLast;
        bool fade;
        vgx::CVec3f offset;                 // explosion of the element at (450, 100, 60)
        // Key times in milliseconds. The fade lists stay empty where no fade action is expected.
        std::vector<uint32_t> fadeOut, fadeIn, assembly;
    };
    // Three times the element's position (450, 100, 60): the full offset when no axis is left out.
    const vgx::CVec3f far(1350, 300, 180);
    // The second column is the index in the direction box: 0 keeps X of the offset, 3 keeps X and
    // Y, 6 keeps the whole. With fades, the explosion ends at 2000, the fade-out at 3000, the stay
    // at 4000, the fade-in at 5000 and the assembly at 6000. An assembly time of 0 still gets 10
    // ms, so its two keys do not fall on the same time.
    const Case cases[] = {
        {"along X", 0, "1", false, {1350, 0, 0}, {}, {}, {3000, 4000}},
        {"in XY", 3, "1", false, {1350, 300, 0}, {}, {}, {3000, 4000}},
        {"from the centre", 6, "1", false, far, {}, {}, {3000, 4000}},
        {"faded", 6, "1", true, far, {2000, 3000}, {4000, 5000}, {5000, 6000}},
        {"no assembly time", 6, "0", false, far, {}, {}, {3000, 3010}},
    };
    addPair({450, 100, 60});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExplodeAniAddCmd *cmd = startExplode();
        ASSERT_NE(cmd, nullptr);
        ExplodeAniDlg *dlg = cmd->dialog();
        dlg->m_cmbExplodeDir->setCurrentIndex(c.direction);
        dlg->m_timeLast->setText(QString::fromLatin1(c.timeLast));
        dlg->m_checkFadeInOut->setChecked(c.fade);
        dlg->m_ok->click();
        vgx::CSceneNode *node = elements[0].get();
        const auto moves = movesOf(node);
        ASSERT_EQ(moves.size(), 2u);
        expectNear(moves[0]->transformKeyAt(2000).pivot.position, c.offset, 1e-2f);
        EXPECT_EQ(times(moves[1]), c.assembly);
        auto *out = actionOf<AniActionFadeOut>(node);
        auto *in = actionOf<AniActionFadeIn>(node);
        // An ASSERT ends the test here, so times() below is not given a null action.
        ASSERT_EQ(out != nullptr, c.fade);
        ASSERT_EQ(in != nullptr, c.fade);
        if (c.fade) {
            EXPECT_EQ(times(out), c.fadeOut);
            EXPECT_EQ(times(in), c.fadeIn);
        }
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        ASSERT_TRUE(doc->undo());
    }
}

TEST_F(ExplodeTest, AStartTimeOtherThanZeroShiftsEveryKey)
{
    addPair({450, 0, 0});
    // The command takes the document's current time as its start, so this must come before
    // startExplode().
    doc->applyAt(1500);
    ExplodeAniAddCmd *cmd = startExplode();
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->startTime(), 1500);
    cmd->dialog()->m_checkFadeInOut->setChecked(true);
    cmd->dialog()->m_ok->click();
    vgx::CSceneNode *node = elements[0].get();
    const auto moves = movesOf(node);
    ASSERT_EQ(moves.size(), 2u);
    // The explosion ends at 1500 + 2000 = 3500, the fade-out at 4500, the stay at 5500, the
    // fade-in at 6500 and the assembly at 7500.
    EXPECT_EQ(times(moves[0]), (std::vector<uint32_t>{1500, 3500}));
    EXPECT_EQ(times(moves[1]), (std::vector<uint32_t>{6500, 7500}));
    EXPECT_EQ(times(actionOf<AniActionFadeOut>(node)), (std::vector<uint32_t>{3500, 4500}));
    EXPECT_EQ(times(actionOf<AniActionFadeIn>(node)), (std::vector<uint32_t>{5500, 6500}));
    EXPECT_EQ(doc->currentTime(), 1500u);
}

TEST_F(ExplodeTest, BandsGoBackNearestFirstOneBandTimeApart)
{
    // Distances 450, 200 and 100 from the origin (two elements each).
    addPair({450, 0, 0});
    addPair({0, 200, 0});
    addPair({0, 0, 100});
    struct Case
    {
        int tolerance;
        uint32_t starts[3]; // assembly start by pair
    };
    // The nearest band starts at 3000, after explosion and stay, and each further one 1000 ms
    // later. The uneven gaps between 100, 200 and 450 add no wait, so only bands that hold
    // elements take time. With 250, the distance 450 falls into band 1, as 450 / 250 is 1 in whole
    // numbers.
    const Case cases[] = {
        {100, {5000, 4000, 3000}},
        {0, {5000, 4000, 3000}},   // every whole distance its own band
        {250, {4000, 3000, 3000}}, // 200 and 100 share band 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tolerance);
        ExplodeAniAddCmd *cmd = startExplode();
        ASSERT_NE(cmd, nullptr);
        expectNear(cmd->target(), {0, 0, 0}, 1e-2f);
        cmd->dialog()->m_tolerance->setText(QString::number(c.tolerance));
        cmd->dialog()->m_ok->click();
        for (int pair = 0; pair < 3; ++pair)
            for (int k = 0; k < 2; ++k) {
                // Both elements of a pair lie equally far out, so they must start together.
                const auto moves = movesOf(elements[size_t(2 * pair + k)].get());
                ASSERT_EQ(moves.size(), 2u);
                EXPECT_EQ(moves[1]->startTime(), c.starts[pair]) << "pair " << pair;
            }
        ASSERT_TRUE(doc->undo());
    }
}

TEST_F(ExplodeTest, PreviewCancelLeavesTheDocumentAsItWasAndNeverRestartsAStoppedPlay)
{
    addPair({450, 0, 0});
    const size_t actionsBefore = liveActions();
    ExplodeAniAddCmd *cmd = startExplode();
    ASSERT_NE(cmd, nullptr);
    ExplodeAniDlg *dlg = cmd->dialog();
    dlg->m_preView->click();
    EXPECT_EQ(dlg->m_preView->text(), QStringLiteral("停止预览"));
    EXPECT_TRUE(cmd->isGenerated());
    EXPECT_TRUE(AniDriver::instance().isPlaying());
    EXPECT_FALSE(cmd->targetHandle()->isShown());
    EXPECT_FALSE(cmd->orbitLine()->IsVisible());
    // The preview played to its end.
    AniDriver::instance().stop();
    dlg->m_cancel->click();
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    // The one toggle is the click on the preview button. Another one on cancel would start the
    // stopped play again.
    EXPECT_EQ(page->playToggles, 1);
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_EQ(doc->undoStepCount(), steps);
    // The preview's actions must go without leaving a redo step that could bring them back.
    EXPECT_EQ(doc->redoStepCount(), 0);
    EXPECT_EQ(liveActions(), actionsBefore);
    EXPECT_TRUE(movesOf(elements[0].get()).empty());
}

// The preview's camera circles five times farther out than zoom-all put
// it: the view there still draws the elements, not only the background.
TEST_F(ExplodeTest, TheViewFromThePreviewsOrbitShowsTheElements)
{
    // The cubes reach from -420 to 420 in x, so half the box diagonal is sqrt(420² + 120² + 120²)
    // = 453 and the orbit radius about 2265.
    const vgx::CVec3f half(120, 120, 120);
    for (const vgx::CVec3f &at : {vgx::CVec3f(-300, 0, 0), vgx::CVec3f(300, 0, 0)})
        addAnimatedElement(uint32_t(elements.size()), at - half, at + half);
    view->sceneViewer()->ZoomAll();
    // The document's camera track, which the preview drives.
    Animations::instance()->setViewer(view->sceneViewer());
    doc->addAction(createAniAction(AniKindCamera, 0, 0, {}), true);
    ExplodeAniAddCmd *cmd = startExplode();
    ASSERT_NE(cmd, nullptr);
    cmd->dialog()->m_preView->click();
    ASSERT_TRUE(cmd->isGenerated());
    AniDriver::instance().stop();
    // The play may have stopped at any moment; applying time 0 puts the camera on its first key
    // and the elements where they were before the explosion.
    doc->applyAt(0, true, true, false);
    const float orbit = (camera()->Position() - cmd->target()).Length();
    // The camera's height only adds to the distance, so it is at least the radius; the factor 0.99
    // leaves room for rounding.
    ASSERT_GT(orbit, float(cmd->dialog()->cameraRadius()) * 0.99f) << "the camera is on the orbit";

    auto frame = [this] { return vgx::CRefPtr<vgx::CImage>(view->sceneViewer()->CreateOffscreenImage(200, 200)); };
    // Two frames from the same camera, with and without the elements: whatever else the view draws
    // is in both and drops out of the difference.
    const vgx::CRefPtr<vgx::CImage> shown = frame();
    for (const auto &e : elements) e->SetVisible(false);
    const vgx::CRefPtr<vgx::CImage> hidden = frame();
    for (const auto &e : elements) e->SetVisible(true);
    ASSERT_TRUE(shown && hidden);
    int elementPixels = 0;
    // Three bytes per pixel. A pixel counts when its channel differences sum to more than 24 of a
    // possible 765, which ignores slight shading changes.
    for (int i = 0; i < 200 * 200 * 3; i += 3)
        if (std::abs(shown->Data()[i] - hidden->Data()[i]) + std::abs(shown->Data()[i + 1] - hidden->Data()[i + 1]) +
                std::abs(shown->Data()[i + 2] - hidden->Data()[i + 2]) > 24)
            ++elementPixels;
    // Two cubes of 240 seen from about 2,300 away cover some hundreds of pixels.
    EXPECT_GT(elementPixels, 100);
    cmd->dialog()->m_cancel->click();
    // The Animations instance is shared beyond this test and must not keep a viewer that goes away
    // with the fixture.
    Animations::instance()->setViewer(nullptr);
}

TEST_F(ExplodeTest, PreviewThenOkKeepsOnlyTheAnimationOfTheOkSettings)
{
    addPair({450, 0, 0});
    ExplodeAniAddCmd *cmd = startExplode();
    ASSERT_NE(cmd, nullptr);
    ExplodeAniDlg *dlg = cmd->dialog();
    dlg->m_preView->click();
    ASSERT_TRUE(AniDriver::instance().isPlaying());
    // Changed while the preview plays, so OK has to drop the previewed actions and generate anew:
    // 5 * 450 = 2250 instead of 1350, and two moves per element instead of four.
    dlg->m_explodeRate->setText(QStringLiteral("5"));
    dlg->m_ok->click();
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    const auto moves = movesOf(elements[0].get());
    ASSERT_EQ(moves.size(), 2u);
    expectNear(moves[0]->transformKeyAt(2000).pivot.position, {2250, 0, 0}, 1e-2f);
    // "调整" while previewing stops and takes the preview back.
    ExplodeAniAddCmd *again = startExplode();
    ASSERT_NE(again, nullptr);
    again->dialog()->m_preView->click();
    ASSERT_TRUE(again->isGenerated());
    again->dialog()->m_btnSelTarget->click();
    EXPECT_FALSE(again->isGenerated());
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    EXPECT_EQ(again->dialog()->m_preView->text(), QStringLiteral("预览"));
    EXPECT_EQ(doc->undoStepCount(), steps); // counted again at the second start
}

TEST_F(ExplodeTest, TheDialogReadsItsFieldsAndKeepsItsGeometry)
{
    ExplodeAniDlg dlg(view);
    struct Case
    {
        const char *stop, *last;
        int stopMs, lastMs;
    };
    // Seconds typed, milliseconds read: 1.25 becomes 1250 and an empty stop time 0, while an
    // assembly time of 0 is raised to 10.
    const Case cases[] = {{"1", "1", 1000, 1000}, {"1.25", "0", 1250, 10}, {"", "0.5", 0, 500}};
    for (const Case &c : cases) {
        dlg.m_stopTime->setText(QString::fromLatin1(c.stop));
        dlg.m_timeLast->setText(QString::fromLatin1(c.last));
        EXPECT_EQ(dlg.stopTime(), c.stopMs) << c.stop;
        EXPECT_EQ(dlg.timeLast(), c.lastMs) << c.last;
    }
    // A 1 marks an axis that takes part. The zero vector at index 6 stands for the direction away
    // from the centre, not for no motion.
    const vgx::CVec3f dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        dlg.m_cmbExplodeDir->setCurrentIndex(i);
        EXPECT_EQ(dlg.explodeDirection(), dirs[i]) << i;
    }
    EXPECT_FALSE(dlg.m_cmbOrderType->isEnabled());
    EXPECT_EQ(dlg.m_cmbExplodeDir->count(), 7);
    EXPECT_FALSE(dlg.widget_3->isVisible());

    dlg.show();
    dlg.setGeometry(QRect(130, 140, 520, 500));
    // Read back instead of reusing the rectangle above, since the window system may adjust what
    // was asked for.
    const QRect kept = dlg.geometry();
    dlg.close();
    ExplodeAniDlg next(view);
    next.show();
    EXPECT_EQ(next.geometry(), kept);
}
