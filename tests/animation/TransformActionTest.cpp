/*
 * Checks transform actions by playing a document over small boxes and measuring where points of
 * those boxes end up. A typical test adds boxes, calls bindScene, builds an action from key frames
 * with addMove, plays a time with applyAt and compares the points with worked values. Actions in
 * the document compose in list order, so a loop that adds actions for its cases removes them
 * before the next case. Other tests look at an action's own data: its key frames, axis, JSON form
 * and the preview and undo behaviour of changeKeyFrame.
 */
#include "KindTestSupport.h"

#include <AniActionColor.h>
#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionTransfrom.h>
#include <AniDriver.h>
#include <AniObserver.h>
#include <TransformMath.h>

#include <json/json.h>

#include <cmath>

using vgx::CVec3f;

namespace {

constexpr float kPi = 3.14159265f;

class TransformActionTest : public SceneTest
{
protected:
    // A move action over the nodes with key frames of the keys.
    AniActionTransfrom *addMove(const AniNodeList &on, const std::vector<TransformKey> &keys,
                                const CVec3f &axis = {0, 0, 1})
    {
        auto *a = new AniActionTransfrom(AniKindMove);
        for (const TransformKey &k : keys) {
            KeyFrame f;
            k.toKeyFrame(f);
            a->setKeyFrame(f);
        }
        add(a, on);
        // The axis comes with an edit of the first key frame.
        TransformKey first = a->transformKeyAt(a->startTime());
        // The key is read back and handed in unchanged, so the axis is the only thing this edit
        // alters. The three flags are, in order: commit the edit, give its location to all keys,
        // clear the rotation.
        a->changeKeyFrame(a->startTime(), first, axis, true, false, false);
        return a;
    }
};

TEST_F(TransformActionTest, NewMoveActionHoldsTheIdentity)
{
    const AniNodePtr n = addBox({0, 0, 0}, {2, 2, 2});
    bindScene();
    // An end of 0 gives the new action 2000 ms, here 1000 to 3000. The times below fall before,
    // on, between and after the keys, as the identity has to hold outside the span too.
    auto *a = static_cast<AniActionTransfrom *>(createAniAction(AniKindMove, 1000, 0, {n}));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->keyFrameCount(), 2);
    EXPECT_EQ(a->startTime(), 1000u);
    EXPECT_EQ(a->endTime(), 3000u);
    doc->addAction(a);
    for (uint32_t t : {0u, 1000u, 2000u, 3000u, 9000u}) {
        doc->applyAt(t);
        EXPECT_TRUE(AniMath::matrix4IsIdentity(Animations::instance()->frameTransform(0))) << t;
    }
    // A new path action has no key frames.
    std::unique_ptr<AniAction> path(createAniAction(AniKindPath, 0, 0, {n}));
    EXPECT_EQ(path->keyFrameCount(), 0);
}

// A path without points has no samples to fill: observers that read its
// key times when told of the fill (the action tree and the position panel
// do) must not start the fill again and again.
TEST_F(TransformActionTest, APathWithoutPointsTellsItsObserversOnce)
{
    const AniNodePtr n = addBox({0, 0, 0}, {2, 2, 2});
    bindScene();
    auto *path = static_cast<AniActionTransfrom *>(createAniAction(AniKindPath, 0, 0, {n}));
    doc->addAction(path, false);
    struct Reader : AniObserver
    {
        AniActionTransfrom *path = nullptr;
        int events = 0;
        void onEvent(AniEvent, AniAction *action) override
        {
            // Events of other actions return uncounted, as the comparison comes first. Asking for
            // the times inside the event is what could restart the fill, so the cap of 50 ends
            // such a loop and lets the count check fail instead of overflowing the stack.
            if (action != path || ++events > 50)
                return;
            std::vector<uint32_t> times;
            path->keyFrameTimes(times, false);
        }
    } reader;
    reader.path = path;
    doc->addObserver(&reader);
    std::vector<uint32_t> times;
    path->keyFrameTimes(times, false);
    doc->removeObserver(&reader);
    EXPECT_TRUE(times.empty());
    EXPECT_LE(reader.events, 2);
}

TEST_F(TransformActionTest, KeysMoveTurnAndScaleAboutTheLiveCentre)
{
    const struct {
        const char *name;
        TransformKey start, end;
        uint32_t at;
        CVec3f probe;    // offset from the group centre
        CVec3f expected; // where it shows, offset from the group centre
    } cases[] = {
        {"lift", moveKey(0, {0, 0, 5}), moveKey(1000, {0, 0, 5}), 500, {1, 0, 0}, {1, 0, 5}},
        {"halfway", moveKey(0, {0, 0, 0}), moveKey(1000, {10, 0, 0}), 500, {0, 0, 0}, {5, 0, 0}},
        {"quarter turn", moveKey(0, {0, 0, 0}, kPi / 2), moveKey(1000, {0, 0, 0}, kPi / 2), 200, {3, 0, 0}, {0, 3, 0}},
        {"double size", moveKey(0, {0, 0, 0}, 0, {2, 2, 2}), moveKey(1000, {0, 0, 0}, 0, {2, 2, 2}), 0, {1, 1, 1},
         {2, 2, 2}},
        {"after the end holds", moveKey(0, {0, 0, 0}), moveKey(1000, {0, 8, 0}), 5000, {0, 0, 0}, {0, 8, 0}},
    };
    // Together the boxes span 0 to 12 in x and 0 to 2 in y and z, which puts the common centre at
    // (6, 1, 1). The quarter turn takes (9, 1, 1) to (6, 4, 1); about the first box's own centre
    // it would land at (1, 9, 1).
    const AniNodePtr a = addBox({0, 0, 0}, {2, 2, 2});
    const AniNodePtr b = addBox({10, 0, 0}, {12, 2, 2});
    bindScene();
    const CVec3f groupCentre(6, 1, 1);
    for (const auto &c : cases) {
        AniActionTransfrom *action = addMove({a, b}, {c.start, c.end});
        doc->applyAt(c.at);
        // The same matrix on both nodes, about their common centre.
        for (const AniNodePtr &n : {a, b})
            expectPoint(shown(n, groupCentre + c.probe), groupCentre + c.expected, 1e-3f, c.name);
        doc->removeAction(action->id());
    }
}

TEST_F(TransformActionTest, LaterActionsTurnAboutTheCentreEarlierOnesMoved)
{
    const AniNodePtr n = addBox({0, 0, 0}, {2, 2, 2});
    bindScene();
    // The corner (2, 1, 1) moves to (12, 1, 1), one unit from the moved centre, and the turn
    // brings it to (11, 2, 1). A turn about the old centre (1, 1, 1) would send it to (1, 12, 1).
    addMove({n}, {moveKey(0, {10, 0, 0}), moveKey(1000, {10, 0, 0})});
    addMove({n}, {moveKey(0, {0, 0, 0}, kPi / 2), moveKey(1000, {0, 0, 0}, kPi / 2)});
    doc->applyAt(500);
    // Moved first, then turned about the moved centre (11, 1, 1).
    expectPoint(shown(n, {2, 1, 1}), {11, 2, 1}, 1e-3f, "corner");
    expectPoint(shownCentre(n), {11, 1, 1}, 1e-3f, "centre");
}

TEST_F(TransformActionTest, TransformsComposeInTreeOrder)
{
    // Centred on the origin, so only the order of turn and stretch shows. Turned first, (1, 0, 0)
    // becomes (0, 1, 0), which a stretch along x leaves alone; stretched first, it becomes (2, 0,
    // 0) and then (0, 2, 0).
    const AniNodePtr n = addBox({-1, -1, -1}, {1, 1, 1});
    bindScene();
    const TransformKey turn = moveKey(0, {0, 0, 0}, kPi / 2), stretch = moveKey(0, {0, 0, 0}, 0, {2, 1, 1});
    const struct { const char *name; bool turnFirst; CVec3f shown; } cases[] = {
        {"turned, then stretched along x", true, {0, 1, 0}},
        {"stretched along x, then turned", false, {0, 2, 0}},
    };
    for (const auto &c : cases) {
        // Two equal keys at 0 and 1000 hold the transform constant, so time 500 shows it in full.
        auto keysOf = [](TransformKey k) {
            TransformKey end = k;
            end.time = 1000;
            return std::vector<TransformKey>{k, end};
        };
        AniActionTransfrom *first = addMove({n}, keysOf(c.turnFirst ? turn : stretch));
        AniActionTransfrom *second = addMove({n}, keysOf(c.turnFirst ? stretch : turn));
        ASSERT_LT(first->listIndex(), second->listIndex());
        doc->applyAt(500);
        expectPoint(shown(n, {1, 0, 0}), c.shown, 1e-4f, c.name);
        doc->removeAction(second->id());
        doc->removeAction(first->id());
    }
}

TEST_F(TransformActionTest, StaggeredNodesMoveOneAfterTheOther)
{
    const AniNodePtr a = addBox({0, 0, 0}, {1, 1, 1});
    const AniNodePtr b = addBox({10, 0, 0}, {11, 1, 1});
    const AniNodePtr c = addBox({20, 0, 0}, {21, 1, 1});
    bindScene();
    const struct { const char *name; std::vector<int32_t> order; } orders[] = {
        {"all channels", {2, 3, 4}},
        {"move alone", {2}},
    };
    for (const auto &o : orders) {
        // The nodes are given as c, a, b so that the order along x has to come from their
        // positions. They share the 3000 ms, 1000 each: at 1500 a has done its 30 units, b is
        // halfway at 15 and c has not begun. The centres start at z 0.5.
        AniActionTransfrom *action = addMove({c, a, b}, {moveKey(0, {0, 0, 0}), moveKey(3000, {0, 0, 30})});
        action->setVecOrder(o.order);
        action->setOrderType(1); // along +x: a, b, c
        ASSERT_EQ(action->cycle(), 1000) << o.name;
        doc->applyAt(1500);
        expectPoint(shownCentre(a), {0.5f, 0.5f, 30.5f}, 1e-3f, std::string(o.name) + ": finished");
        expectPoint(shownCentre(b), {10.5f, 0.5f, 15.5f}, 1e-3f, std::string(o.name) + ": running");
        expectPoint(shownCentre(c), {20.5f, 0.5f, 0.5f}, 1e-3f, std::string(o.name) + ": waiting");
        doc->removeAction(action->id());
    }
}

TEST_F(TransformActionTest, RandomStartKeysOffsetEachNodeByWholeUnits)
{
    const AniNodePtr a = addBox({0, 0, 0}, {1, 1, 1});
    const AniNodePtr b = addBox({5, 0, 0}, {6, 1, 1});
    bindScene();
    AniActionTransfrom *action = addMove({a, b}, {moveKey(0, {0, 0, 0}), moveKey(1000, {0, 0, 0})});
    std::set<float> seen;
    for (int round = 0; round < 20; ++round) {
        // A range of 10 gives whole offsets from -10 to 9, the same on x, y and z. Twenty rounds
        // over two nodes make 40 draws, so more than three different values are all but certain.
        action->setRandomValues({{AniActionTransfrom::ChannelMove, 10.0f}});
        ASSERT_EQ(action->randomStartKeys().size(), 2u);
        for (const auto &entry : action->randomStartKeys()) {
            const CVec3f p = entry.second.pivot.position;
            EXPECT_EQ(p.x, p.y);
            EXPECT_EQ(p.x, p.z);
            EXPECT_EQ(p.x, std::trunc(p.x));
            EXPECT_GE(p.x, -10.0f);
            EXPECT_LE(p.x, 9.0f);
            seen.insert(p.x);
        }
    }
    EXPECT_GT(seen.size(), 3u) << "new offsets at every change";

    // Ranges that truncate to nothing give no random change.
    action->setRandomValues({{AniActionTransfrom::ChannelMove, 0.5f},
                             {AniActionTransfrom::ChannelRotate, 0.9f},
                             {AniActionTransfrom::ChannelScale, 0.005f}});
    // 0.5 and 0.9 lose their fraction and become 0, and 0.005 is less than one hundredth, the step
    // of the scale. The tolerance is 0 because the start keys have to be exactly neutral.
    for (const auto &entry : action->randomStartKeys()) {
        expectPoint(entry.second.pivot.position, {0, 0, 0}, 0, "no move");
        expectPoint(entry.second.scale, {1, 1, 1}, 0, "no scale");
        EXPECT_EQ(entry.second.rotateAngle, 0.0f);
    }
    // A scale range adds hundredths to all three factors alike.
    action->setRandomValues({{AniActionTransfrom::ChannelScale, 0.5f}});
    // The range 0.5 is 50 hundredths and the upper end is left out, so the largest factor is 1.49.
    for (const auto &entry : action->randomStartKeys()) {
        const CVec3f s = entry.second.scale;
        EXPECT_EQ(s.x, s.y);
        EXPECT_GE(s.x, 1.0f);
        EXPECT_LT(s.x, 1.5f);
    }
}

TEST_F(TransformActionTest, SmoothingBuildsArcSamplesThatPlayInOrder)
{
    const AniNodePtr n = addBox({-1, -1, -1}, {1, 1, 1});
    bindScene();
    AniActionTransfrom *action = addMove({n}, {moveKey(0, {0, 0, 0}), moveKey(1000, {100, 0, 0}),
                                               moveKey(2000, {100, 100, 0})});
    EXPECT_EQ(action->samples().size(), 3u);
    action->setSmooth(true);
    // The corner key gives way to 21 arc samples between the first and last key: 1 + 21 + 1 = 23.
    // The arc begins 20 units before the corner, at 800 ms. Its quarter circle of radius 20 is
    // about 31.4 units long, which at 0.1 units per ms takes 314 ms and ends at 1114.
    ASSERT_EQ(action->samples().size(), 23u);
    std::vector<uint32_t> times;
    action->keyFrameTimes(times, false);
    EXPECT_EQ(times[1], 800u);
    EXPECT_EQ(times[21], 1114u);
    // On the arc, 20 from the corner's legs' ends.
    doc->applyAt(800);
    expectPoint(shownCentre(n), {80, 0, 0}, 1e-2f, "arc start");
    doc->applyAt(1114);
    expectPoint(shownCentre(n), {100, 20, 0}, 0.5f, "arc end");
    // Halfway through the rest: 443 of the 886 ms between 1114 and 2000, so y is 20 + 40 = 60.
    doc->applyAt(1557);
    EXPECT_NEAR(shownCentre(n).x, 100, 1e-3f);
    EXPECT_NEAR(shownCentre(n).y, 20 + 80 * (1557 - 1114) / 886.0f, 1e-2f);
}

TEST_F(TransformActionTest, AutoHeadingTurnsAlongThePath)
{
    const AniNodePtr n = addBox({-1, -1, -1}, {1, 1, 1});
    bindScene();
    AniActionTransfrom *action = addMove({n}, {moveKey(0, {0, 0, 0}), moveKey(1000, {100, 0, 0}),
                                               moveKey(2000, {100, 100, 0})});
    action->setAutoDir(true);
    EXPECT_NEAR(action->initialHeading(), 0.0f, 1e-5f);
    // The driver is a shared instance, so its speed is set here rather than taken from whatever
    // ran before.
    AniDriver::instance().setSpeed(1.0);

    // Along +x: faces +x; along +y: turned a quarter; past the end the
    // probe looks back 50 ms and keeps the last heading.
    const struct { uint32_t t; CVec3f centre; CVec3f forward; } cases[] = {
        {500, {50, 0, 0}, {1, 0, 0}},
        {1500, {100, 50, 0}, {0, 1, 0}},
        {2000, {100, 100, 0}, {0, 1, 0}},
        {4000, {100, 100, 0}, {0, 1, 0}},
    };
    for (const auto &c : cases) {
        doc->applyAt(c.t);
        const CVec3f at = shownCentre(n);
        expectPoint(at, c.centre, 1e-2f, "centre at " + std::to_string(c.t));
        expectPoint(shown(n, {1, 0, 0}) - at, c.forward, 1e-3f, "forward at " + std::to_string(c.t));
        EXPECT_EQ(doc->currentTime(), c.t) << "the probe puts the current time back";
    }
}

TEST_F(TransformActionTest, HeadingProbeLeavesTheRestOfTheFrameAlone)
{
    const AniNodePtr mover = addBox({-1, -1, -1}, {1, 1, 1});
    const AniNodePtr other = addBox({50, 50, 0}, {52, 52, 2});
    bindScene();
    // Earlier in the tree: a move of the other element and a colour that
    // shows only up to 1000 ms.
    addMove({other}, {moveKey(0, {0, 0, 7}), moveKey(3000, {0, 0, 7})});
    auto *colour = add(new AniActionColor(AniKindColor, 0, 1000), {other});
    colour->setColors(vgx::CColor(255, 0, 0), vgx::CColor(255, 0, 0));
    AniActionTransfrom *action = addMove({mover}, {moveKey(0, {0, 0, 0}), moveKey(3000, {0, 300, 0})});
    action->setAutoDir(true);
    ASSERT_GT(std::fabs(action->initialHeading()), 1.0f);

    // The colour ends at 1000, between the two probe times, so a probe that left its state behind
    // would show it as ended already. The other box's centre goes from z 1 to 8; a move applied
    // twice would put it at 15.
    doc->applyAt(990); // the probe runs the document at 990 and 1040
    expectPoint(shownCentre(other), {51, 51, 8}, 1e-3f, "other element keeps its move");
    const auto &materials = Animations::instance()->nodeMaterials();
    EXPECT_TRUE(materials.empty()) << "materials are written and emptied once per frame";
    auto *visual = dynamic_cast<vgx::CVisualNode *>(other.get());
    EXPECT_EQ(visual->GetRenderable(0)->GetStateSet()->GetDiffuse(), vgx::CColor(255, 0, 0));
    doc->applyAt(1200); // the colour has ended; the probe still sees 1200 and 1250 only
    EXPECT_EQ(visual->GetRenderable(0)->GetStateSet()->GetDiffuse(), vgx::CColor(200, 200, 200));
}

TEST_F(TransformActionTest, VerticalMotionHasNoHeadingButStaysFinite)
{
    const AniNodePtr n = addBox({-1, -1, -1}, {1, 1, 1});
    bindScene();
    // The move has no x or y part, so there is no direction to face. Normalising a zero-length
    // direction would put NaN in the matrix, which is why its 16 entries are checked. The motion
    // itself goes on: half of 100 at 500 ms.
    AniActionTransfrom *action = addMove({n}, {moveKey(0, {0, 0, 0}), moveKey(1000, {0, 0, 100})});
    action->setAutoDir(true);
    doc->applyAt(500);
    const vgx::CMatrix4f *m = n->GetTransform();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite((*m)[i])) << i;
    EXPECT_NEAR(shownCentre(n).z, 50, 1e-2f);
}

TEST_F(TransformActionTest, JsonFormKeepsItsKeys)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    AniActionTransfrom *action = addMove({n}, {moveKey(0, {0, 0, 0}), moveKey(1000, {1, 2, 3})});
    // Given with 4 first, yet written with 2 first: the entries go out in channel order with two
    // decimals.
    action->setRandomValues({{4, 0.5f}, {2, 30.0f}});
    action->setSmooth(true);
    Json::Value object;
    action->toJson(object);
    EXPECT_EQ(object["mapRandomValue"].asString(), "2:30.00,4:0.50");
    EXPECT_EQ(object["isSmooth"], Json::Value(1));
    EXPECT_EQ(object["isAutoDir"], Json::Value(0));
    EXPECT_EQ(object["axis"].asString(), "0,0,1");

    AniActionTransfrom copy(AniKindMove);
    copy.fromJson(object);
    EXPECT_TRUE(copy.isSmooth());
    EXPECT_EQ(copy.randomValues(), action->randomValues());
    expectPoint(copy.axis(), {0, 0, 1}, 0, "axis");

    // Older objects: "m_isSmooth", a malformed random entry, no axis.
    Json::Value legacy = object;
    legacy.removeMember("isSmooth");
    legacy.removeMember("axis");
    legacy["m_isSmooth"] = 1;
    // An entry counts only as one key with one value: "bad" and "2:1:2" are dropped, and the
    // second entry for 3 replaces 12.50 with 4.00.
    legacy["mapRandomValue"] = "3:12.50,bad,2:1:2,3:4.00";
    AniActionTransfrom old(AniKindMove);
    old.fromJson(legacy);
    EXPECT_TRUE(old.isSmooth());
    EXPECT_EQ(old.randomValues(), (std::map<int, float>{{3, 4.0f}}));
    expectPoint(old.axis(), {1, 0, 0}, 0, "no rotation in the keys: axis stays");
}

TEST_F(TransformActionTest, RotationHeldInThePivotFrameBecomesAnAngle)
{
    AniActionTransfrom action(AniKindRotate);
    TransformKey k = moveKey(0, {0, 0, 0});
    // The pivot frame turned a quarter about z.
    k.pivot.axis1 = {-1, 0, 0};
    k.pivot.axis2 = {0, 0, 1};
    KeyFrame f0, f1;
    k.toKeyFrame(f0);
    moveKey(1000, {0, 0, 0}).toKeyFrame(f1);
    action.setKeyFrames({{0, f0}, {1000, f1}});
    // axis1 x axis2 = (-1, 0, 0) x (0, 0, 1) = (0, 1, 0), so the frame's x axis points along +y, a
    // quarter turn about z. The call takes that turn out of the pivot frame and keeps it as axis
    // (0, 0, 1) with angle pi/2.
    action.deriveAxisFromKeys();
    expectPoint(action.axis(), {0, 0, 1}, 1e-5f, "axis");
    const TransformKey first = action.transformKeyAt(0);
    EXPECT_NEAR(first.rotateAngle, kPi / 2, 1e-5f);
    // The pivot axes now show the axis: X' = axis1 x axis2 = +z.
    expectPoint(first.pivot.axis1.Cross(first.pivot.axis2), {0, 0, 1}, 1e-5f, "pivot frame");
    EXPECT_EQ(action.transformKeyAt(1000).rotateAngle, 0.0f);
}

TEST_F(TransformActionTest, InterpolatedKeyAtATime)
{
    const AniNodePtr n = addBox({0, 0, 0}, {1, 1, 1});
    bindScene();
    AniActionTransfrom *action = addMove({n}, {moveKey(1000, {0, 0, 0}), moveKey(3000, {20, 0, 0})});
    // Times outside 1000 to 3000 hold the nearest key's position. Inside it runs linearly: 2500 is
    // three quarters of the way, 15 of 20. The returned key carries the time asked for, not that
    // of a key frame.
    const struct { uint32_t t; float x; } cases[] = {{0, 0}, {1000, 0}, {2000, 10}, {2500, 15}, {3000, 20}, {9000, 20}};
    for (const auto &c : cases) {
        const TransformKey k = action->transformAt(c.t);
        EXPECT_NEAR(k.pivot.position.x, c.x, 1e-4f) << c.t;
        EXPECT_EQ(k.time, c.t);
    }
    AniActionTransfrom empty(AniKindPath);
    // A cleared flag means no key: transformAt returns it for an action without key frames,
    // transformKeyAt when none stands at exactly that time, even between two keys.
    EXPECT_FALSE(empty.transformAt(500).flag);
    EXPECT_FALSE(action->transformKeyAt(2000).flag);
    EXPECT_TRUE(action->transformKeyAt(3000).flag);
}

TEST_F(TransformActionTest, PreviewEditShowsAndTakesBack)
{
    const AniNodePtr n = addBox({0, 0, 0}, {2, 2, 2});
    bindScene();
    AniActionTransfrom *action = addMove({n}, {moveKey(0, {0, 0, 0}), moveKey(1000, {0, 0, 0})});
    doc->applyAt(1000);
    const int steps = doc->undoStepCount();
    const KeyFrameMap before = action->keyFrames();
    // With the commit flag off the view shows the edit, centre z 1 + 9 = 10, while keys, axis and
    // undo count come out unchanged. The document already stands at 1000, the time of the edited
    // key.
    action->changeKeyFrame(1000, moveKey(1000, {0, 0, 9}), {1, 0, 0}, false, false, false);
    EXPECT_NEAR(shownCentre(n).z, 10, 1e-4f) << "the view shows the preview";
    EXPECT_EQ(action->keyFrames(), before);
    expectPoint(action->axis(), {0, 0, 1}, 0, "axis back");
    EXPECT_EQ(doc->undoStepCount(), steps);

    action->changeKeyFrame(1000, moveKey(1000, {0, 0, 9}, 0.5f), {0, 0, 1}, true, false, false);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_NEAR(action->transformKeyAt(1000).pivot.position.z, 9, 1e-5f);
    // Resetting the rotation clears it on every key frame.
    action->changeKeyFrame(0, moveKey(0, {0, 0, 0}, 0.3f), {0, 0, 1}, true, false, true);
    EXPECT_EQ(action->transformKeyAt(0).rotateAngle, 0.0f);
    EXPECT_EQ(action->transformKeyAt(1000).rotateAngle, 0.0f);
    // An edit where no key frame stands changes nothing.
    action->changeKeyFrame(500, moveKey(500, {5, 5, 5}), {1, 0, 0}, true, false, false);
    EXPECT_EQ(action->keyFrameCount(), 2);
    // One step each for the commit and the reset, none for the edit at 500.
    EXPECT_EQ(doc->undoStepCount(), steps + 2);
}

TEST_F(TransformActionTest, LocationForAllKeepsEachKeysPlace)
{
    AniActionTransfrom action(AniKindMove);
    TransformKey a = moveKey(0, {0, 0, 0}), b = moveKey(1000, {4, 0, 0});
    a.locationTransform.position = {1, 0, 0};
    KeyFrame fa, fb;
    a.toKeyFrame(fa);
    b.toKeyFrame(fb);
    action.setKeyFrames({{0, fa}, {1000, fb}});
    TransformKey edit = b;
    edit.locationTransform.position = {3, 0, 0};
    // Without rotation or scale a key's place is location plus pivot position. The first key
    // stands at 1 + 0 = 1, so taking over the location 3 makes its pivot position -2.
    action.changeKeyFrame(1000, edit, {1, 0, 0}, true, true, false);
    const TransformKey first = action.transformKeyAt(0);
    expectPoint(first.locationTransform.position, {3, 0, 0}, 1e-6f, "L0");
    expectPoint(first.pivot.position, {-2, 0, 0}, 1e-6f, "P0");
}

TEST_F(TransformActionTest, BoxAxisModesPickTheEdges)
{
    const AniNodePtr n = addBox({0, 0, 0}, {10, 2, 5});
    bindScene();
    auto *action = add(new AniActionTransfrom(AniKindRotate, 0, 1000), {n});
    // The edges are 10 along x, 2 along y and 5 along z. On this box mode 1 picks the longest, 3
    // the middle and 2 the shortest; mode 4 gives the y edge as well.
    const struct { int mode; CVec3f edge; } cases[] = {{4, {0, 1, 0}}, {2, {0, 1, 0}}, {1, {1, 0, 0}}, {3, {0, 0, 1}}};
    for (const auto &c : cases) {
        const CVec3f v = action->boxAxis(c.mode);
        // The fitted box may run its axes either way.
        expectPoint(CVec3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)), c.edge, 1e-4f,
                    "mode " + std::to_string(c.mode));
    }
    EXPECT_TRUE(action->isEnabled());
    action->autoAdjustAxis(1);
    const CVec3f axis = action->axis();
    EXPECT_NEAR(std::fabs(axis.x), 1, 1e-4f);
    const TransformKey k = action->transformKeyAt(0);
    const CVec3f shownAxis = k.pivot.axis1.Cross(k.pivot.axis2);
    // Compared with its sign, unlike the edges above: whichever way the axis runs, the pivot axes
    // have to agree with it.
    expectPoint(shownAxis, axis, 1e-4f, "pivot axes show the axis");

    // A path action without key frames stays as it is.
    auto *path = add(new AniActionTransfrom(AniKindPath), {n});
    const int steps = doc->undoStepCount();
    path->autoAdjustAxis(1);
    EXPECT_EQ(path->keyFrameCount(), 0);
    EXPECT_EQ(doc->undoStepCount(), steps);
}

TEST(TransformActionEulerTest, QuaternionToEuler)
{
    const double h = std::sqrt(0.5);
    // The components go w, x, y, z: (h, h, 0, 0) is a quarter turn about x, and the cosine and
    // sine of 30 degrees in w and y make 60 degrees about y.
    const struct { vgx::CQuaternion q; CVec3f euler; } cases[] = {
        {{1, 0, 0, 0}, {0, 0, 0}},
        {{h, h, 0, 0}, {kPi / 2, 0, 0}},
        {{h, 0, 0, h}, {0, 0, kPi / 2}},
        {{std::cos(kPi / 6), 0, std::sin(kPi / 6), 0}, {0, kPi / 3, 0}},
        {{1, 0, 1, 0}, {kPi, kPi / 2, kPi}}, // unnormalised: the asin argument passes 1
    };
    // For (1, 0, 1, 0) the sine term 2 * (w * y - z * x) is 2, beyond what asin accepts, so the
    // angle has to be held at pi/2 instead of becoming NaN. The other two come from atan2(0, -1),
    // which is pi.
    for (const auto &c : cases)
        expectPoint(AniActionTransfrom::quaternionToEuler(c.q), c.euler, 1e-4f, "euler");
}

} // namespace
