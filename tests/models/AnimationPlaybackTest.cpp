/*
 * Checks animation from the arithmetic up to posed scene nodes. The sampler tests fill in keys by
 * hand and look at interpolation and at the order of the transforms. The playback tests write an
 * animation text, let the manager load it for a group of nodes, advance the time and compare where
 * points end up. Loading takes each node's current pose as its base, and update() with apply set
 * then adds the tracks in ascending id. The last test drives a single track through its setters
 * and watches its sampler in the entity.
 */
#include "AnimationEntManager.h"
#include "AnimationEntity.h"
#include "AnimationSampler.h"
#include "AnimationTrack.h"

#include "AnimationTextWriter.h"
#include "TempDir.h"

#include <Global.h>
#include <Singleton.h>
#include <vgx/CGroupNode.h>
#include <vgx/CVisualNode.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using animtext::Action;
using K = AnimationKeyFrame;
using Values = AnimationKeyFrame::Values;
using vgx::CMatrix4f;
using vgx::CVec3f;

constexpr float kPi = 3.14159265358979f;

// Only the origin of frame 1 moves; both frames keep their identity axes.
Values translated(float x, float y, float z)
{
    Values v = K::identityValues();
    v[K::P1] = x;
    v[K::P1 + 1] = y;
    v[K::P1 + 2] = z;
    return v;
}

// Frame 2 turned by the angle about +z (row vectors: X row (c, s, 0)).
Values turned(float degrees, Values v = K::identityValues())
{
    // Only the Y and Z axes are stored, and X follows as Y x Z. At 90 degrees Y is (-1, 0, 0) and
    // Z is (0, 0, 1), which gives X = (0, 1, 0), so the point (1, 0, 0) lands on (0, 1, 0).
    const float a = degrees * kPi / 180.0f;
    v[K::Y2] = -std::sin(a);
    v[K::Y2 + 1] = std::cos(a);
    v[K::Y2 + 2] = 0;
    v[K::Z2] = 0;
    v[K::Z2 + 1] = 0;
    v[K::Z2 + 2] = 1;
    return v;
}

Values scaled(float s, Values v)
{
    v[K::S] = v[K::S + 1] = v[K::S + 2] = s;
    return v;
}

void expectNear(const CVec3f &got, const CVec3f &want, const char *label, float tol = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tol) << label;
    EXPECT_NEAR(got.y, want.y, tol) << label;
    EXPECT_NEAR(got.z, want.z, tol) << label;
}

TEST(AnimationSampler, TransformAppliesFrameTwoThenFrameOneThenTheScaleAboutP1)
{
    struct Case
    {
        const char *label;
        Values values;
        CVec3f point, expected;
    };
    // The last row traced: (1,0,0) turns to (0,1,0), moves to (0,1,1), and tripling its distance
    // from P1 = (0,0,1) gives (0,3,1). Scaling about the origin instead would give (0,3,3).
    const Case cases[] = {
        {"identity", K::identityValues(), {1, 2, 3}, {1, 2, 3}},
        {"frame 1 moves", translated(1, 2, 3), {1, 0, 0}, {2, 2, 3}},
        {"frame 2 turns before frame 1 moves", turned(90, translated(1, 0, 0)), {1, 0, 0}, {1, 1, 0}},
        {"scale about P1 keeps P1 in place", scaled(2, translated(1, 0, 0)), {0, 0, 0}, {1, 0, 0}},
        {"scale about P1 after the move", scaled(2, translated(1, 0, 0)), {1, 0, 0}, {3, 0, 0}},
        {"turn, move, scale", scaled(3, turned(90, translated(0, 0, 1))), {1, 0, 0}, {0, 3, 1}},
    };
    for (const Case &c : cases)
        expectNear(AnimationSampler::transformOf(c.values).TransformPoint(c.point), c.expected, c.label);

    Values frame1Turned = K::identityValues();
    frame1Turned[K::Y1] = -1; // frame 1 turned by 90 degrees about +z
    frame1Turned[K::Y1 + 1] = 0;
    frame1Turned[K::P2] = 5; // frame 2 only moves along x
    // M2 first: (1,0,0) + (5,0,0) = (6,0,0), then turned: (0,6,0).
    expectNear(AnimationSampler::transformOf(frame1Turned).TransformPoint({1, 0, 0}), {0, 6, 0},
               "frame 2 moves before frame 1 turns");
}

// The null arguments suffice because the tests evaluate keys set here by hand. Key a comes first,
// and tb must not be smaller than ta.
AnimationSampler twoKeys(const Values &a, float ta, const Values &b, float tb)
{
    AnimationSampler s(nullptr, nullptr);
    s.keys.resize(2);
    s.keys[0] = {a, ta};
    s.keys[1] = {b, tb};
    return s;
}

// For a turn about z this axis is (-sin, cos, 0), which fixes the angle without a jump at 180
// degrees.
CVec3f axisY2(const AnimationKey &k)
{
    return {k.values[K::Y2], k.values[K::Y2 + 1], k.values[K::Y2 + 2]};
}

TEST(AnimationSampler, RotationsInterpolateAlongTheShortestArc)
{
    struct Case
    {
        const char *label;
        float from, to, t, expected; // degrees about +z
    };
    // From 100 to -100 the short way is 160 degrees across 180. Three quarters of it are 120, and
    // 100 + 120 = 220, which is the same as -140. Interpolating the plain numbers would give -50.
    const Case cases[] = {
        {"quarter turn half way", 0, 90, 0.5f, 45},
        {"across 180 the short way", 170, -170, 0.5f, 180},
        {"across 180 with quaternions of opposite sign", 100, -100, 0.5f, 180},
        {"three quarters across 180", 100, -100, 0.75f, -140},
        {"across 0 the short way", -20, 20, 0.25f, -10},
        {"end reached", 10, 100, 1.0f, 100},
    };
    for (const Case &c : cases) {
        // Keys at 0 and 1 make the time equal to the fraction of the way.
        const AnimationSampler s = twoKeys(turned(c.from), 0, turned(c.to), 1);
        const float a = c.expected * kPi / 180.0f;
        expectNear(axisY2(s.evaluate(c.t)), {-std::sin(a), std::cos(a), 0}, c.label);
    }
}

TEST(AnimationSampler, HalfTurnsComeBackThroughTheTraceMethod)
{
    // Frames whose matrix trace is -1 take the other branches of the
    // quaternion conversion.
    Values aboutZ = turned(180);
    // Y and Z are both negated, so X = Y x Z keeps its direction: a half turn about x with trace 1
    // - 1 - 1 = -1.
    Values aboutX = K::identityValues();
    aboutX[K::Y2 + 1] = -1;
    aboutX[K::Z2 + 2] = -1;
    Values aboutY = K::identityValues();
    aboutY[K::Z2 + 2] = -1; // Y stays, Z flips: X flips too
    for (const Values &v : {aboutZ, aboutX, aboutY}) {
        const AnimationKey k = twoKeys(K::identityValues(), 0, v, 1).evaluate(1);
        // Runs from the first component of Y2 to the last of Z2, which relies on Z2 coming after
        // Y2 in the value array.
        for (int i = K::Y2; i < K::Z2 + 3; ++i)
            EXPECT_NEAR(k.values[i], v[i], 1e-5f) << i;
    }
}

TEST(AnimationSampler, PositionAndScaleInterpolateLinearlyAndClampAtTheEnds)
{
    const AnimationSampler s = twoKeys(translated(0, 0, 0), 10, scaled(3, translated(10, -4, 2)), 20);
    struct Case
    {
        float time, x, y, z, scale;
    };
    // At 12.5 a quarter of the span from 10 to 20 has passed: x = 2.5, y = -1, z = 0.5 and scale =
    // 1 + 0.25 * 2 = 1.5. Times 5 and 99 lie outside the keys and give the nearer end.
    for (const Case &c : {Case{5, 0, 0, 0, 1}, Case{10, 0, 0, 0, 1}, Case{12.5f, 2.5f, -1, 0.5f, 1.5f},
                          Case{20, 10, -4, 2, 3}, Case{99, 10, -4, 2, 3}}) {
        const AnimationKey k = s.evaluate(c.time);
        EXPECT_NEAR(k.values[K::P1], c.x, 1e-5f) << c.time;
        EXPECT_NEAR(k.values[K::P1 + 1], c.y, 1e-5f) << c.time;
        EXPECT_NEAR(k.values[K::P1 + 2], c.z, 1e-5f) << c.time;
        EXPECT_NEAR(k.values[K::S + 1], c.scale, 1e-5f) << c.time;
    }
    // Two keys at one time leave a span of zero, from which no fraction can be computed, so a
    // fixed choice is needed.
    const AnimationSampler same = twoKeys(translated(1, 1, 1), 7, translated(9, 9, 9), 7);
    EXPECT_EQ(same.evaluate(7).values[K::P1], 9.0f) << "keys at one time give the second";
}

// --- playback on scene nodes -------------------------------------------------

class AnimationPlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global *g = Singleton<Global>::instance();
        // The folder is global state. TearDown() puts the old one back so that later tests do not
        // look for files in a deleted folder.
        m_savedFolder = g->projectAppDir;
        g->projectAppDir = m_dir.path() + QStringLiteral("/");
        m_group = new vgx::CGroupNode;
        // Actions name their targets by position among the group's nodes, so elements 0 to 2 are
        // these three in the order added.
        for (int i = 0; i < 3; ++i) {
            auto *v = new vgx::CVisualNode;
            m_group->AddChild(v);
            m_nodes.push_back(v);
        }
        // The first node stands 5 above the ground: its base matrix.
        m_nodes[0]->SetTransform(CMatrix4f::Translation({0, 0, 5}));
    }
    void TearDown() override { Singleton<Global>::instance()->projectAppDir = m_savedFolder; }

    // Id 9 goes to max3d_file/9/9.3ds.Animation under the project folder set above. Writing must
    // come before loadEntity().
    void writeAnimation(quint64 id, const std::vector<Action> &actions)
    {
        m_dir.write(QStringLiteral("max3d_file/%1/%1.3ds.Animation").arg(id), animtext::fileText(actions));
    }
    // A node without a matrix counts as untransformed. Only the node's own matrix is used, which
    // is enough here because the group has none of its own.
    CVec3f placed(int node, const CVec3f &p = {0, 0, 0}) const
    {
        const CMatrix4f *m = m_nodes[size_t(node)]->GetTransform();
        return m ? m->TransformPoint(p) : p;
    }

    testsupport::TempDir m_dir;
    QString m_savedFolder;
    vgx::CRefPtr<vgx::CGroupNode> m_group;
    std::vector<vgx::CRefPtr<vgx::CVisualNode>> m_nodes;
    // Declared last and therefore destroyed first, while the nodes it has posed still exist.
    AnimationEntManager m_manager;
};

// Moves along x from 0 to the given distance between the two times; halfway through the default
// slide, x is 5.
Action slide(qint64 id, qint64 start, qint64 end, std::vector<qint64> elements, float distance = 10)
{
    Action a;
    a.id = id;
    a.start = start;
    a.end = end;
    a.elements = std::move(elements);
    a.to = translated(distance, 0, 0);
    return a;
}

TEST_F(AnimationPlayback, TrackTimeLineWithLoopAndPingPong)
{
    struct Case
    {
        const char *label;
        bool loop, pingPong;
        float time, x;
    };
    // The track runs from 10 to 20. With loop, time 37.5 is 27.5 after the start, and the
    // remainder by 10 is 7.5. Ping-pong doubles the cycle to 20: time 45 is 35 after the start,
    // the remainder is 15, and 5 into the way back leaves x = 5.
    const Case cases[] = {
        {"before the start: base", false, false, 5, 0},
        {"at the start", false, false, 10, 0},
        {"half way", false, false, 15, 5},
        {"at the end", false, false, 20, 10},
        {"after the end without loop: end frame", false, false, 25, 10},
        {"loop wraps by the remainder", true, false, 25, 5},
        {"loop wraps twice", true, false, 37.5f, 7.5f},
        {"ping-pong half way back", false, true, 25, 5},
        {"ping-pong with loop back at the start", true, true, 30, 0},
        {"ping-pong without loop stays at the start", false, true, 45, 0},
        {"ping-pong with loop wraps the double cycle", true, true, 45, 5},
    };
    for (const Case &c : cases) {
        Action a = slide(1, 10, 20, {0});
        a.loop = c.loop;
        a.pingPong = c.pingPong;
        writeAnimation(9, {a});
        // A load takes the node's pose as its base: start each case afresh.
        m_nodes[0]->SetTransform(CMatrix4f::Translation({0, 0, 5}));
        m_manager.loadEntity(9, 9, m_group.get());
        ASSERT_NE(m_manager.entity(9), nullptr) << c.label;
        m_manager.update(c.time, true);
        expectNear(placed(0), {c.x, 0, 5}, c.label);
    }
}

TEST_F(AnimationPlayback, LoadPosesAtMinusOneAndUpdateWithoutApplyOnlyStoresTheTime)
{
    // The track starts at 0, so the time -1 set by loading lies before it and shows the base pose.
    writeAnimation(9, {slide(1, 0, 10, {0})});
    m_manager.loadEntity(9, 9, m_group.get());
    EXPECT_EQ(m_manager.currentTime(), -1.0f);
    expectNear(placed(0), {0, 0, 5}, "base at -1");
    m_manager.update(5, false);
    EXPECT_EQ(m_manager.currentTime(), 5.0f);
    expectNear(placed(0), {0, 0, 5}, "not applied");
    // The time is the same as in the call before, so applying must not depend on the time having
    // changed.
    m_manager.update(5, true);
    expectNear(placed(0), {5, 0, 5}, "applied");
}

TEST_F(AnimationPlayback, TracksComposeOnANodeInAscendingTrackId)
{
    Action turn;
    turn.id = 1;
    turn.start = 0;
    turn.end = 10;
    turn.elements = {0};
    // Equal first and last frames make the pose constant, so only the order of the tracks can
    // affect the result.
    turn.from = turn.to = turned(90);
    Action move = slide(2, 1, 10, {0});
    move.from = move.to = translated(1, 0, 0);
    writeAnimation(9, {move, turn}); // the earlier start goes first
    m_manager.loadEntity(9, 9, m_group.get());
    m_manager.update(5, true);
    // base (up 5), then the turn, then the move.
    expectNear(placed(0, {1, 0, 0}), {1, 1, 5}, "base x turn x move");
    ASSERT_EQ(m_manager.tracks().size(), 2u);
    EXPECT_EQ(m_manager.tracks().begin()->second->actionId(), 1u);
}

TEST_F(AnimationPlayback, GroupTrackComesBeforeItsChildren)
{
    Action group;
    group.id = 5;
    group.group = true;
    group.start = 0;
    group.end = 10;
    group.elements = {1};
    group.from = group.to = turned(90);
    Action child = slide(6, 0, 10, {1});
    child.pid = 5;
    child.from = child.to = translated(1, 0, 0);
    // The child is written first, yet the group must get the lower id, because tracks are applied
    // in ascending id.
    writeAnimation(9, {child, group});
    m_manager.loadEntity(9, 9, m_group.get());
    std::vector<quint32> ids;
    for (const auto &t : m_manager.tracks())
        ids.push_back(t.first);
    EXPECT_EQ(ids, (std::vector<quint32>{100, 101}));
    const AnimationTrack *g = m_manager.tracks().at(100).get();
    EXPECT_TRUE(g->isGroup());
    ASSERT_EQ(g->children().size(), 1u);
    EXPECT_EQ(g->children()[0]->actionId(), 6u);
    m_manager.update(5, true);
    expectNear(placed(1, {1, 0, 0}), {1, 1, 0}, "group turn, then child move");

    // The flag alone does not move nodes; the update() further down is what puts them back at
    // their base.
    m_manager.tracks().at(100)->setEnabled(false);
    EXPECT_FALSE(g->children()[0]->sampler()->enabled) << "disabling a group disables its children";
    m_manager.update(5, true);
    expectNear(placed(1, {1, 0, 0}), {1, 0, 0}, "disabled tracks give the base");
}

TEST_F(AnimationPlayback, TracksThatContributeNothing)
{
    // Node 1 is hidden: the track on nodes 0 and 1 leaves both alone.
    m_nodes[1]->SetVisible(false);
    Action both = slide(1, 0, 10, {0, 1});
    // Start equals end, so this track has no length. If it counted, its slide would shift node 2
    // by 10 along x.
    Action instant = slide(2, 3, 3, {2});
    Action beyond = slide(3, 0, 10, {2, 99, -4});
    beyond.to = translated(0, 10, 0);
    writeAnimation(9, {both, instant, beyond});
    m_manager.loadEntity(9, 9, m_group.get());
    m_manager.update(5, true);
    expectNear(placed(0), {0, 0, 5}, "hidden partner keeps the visible node still");
    expectNear(placed(1), {0, 0, 0}, "hidden node");
    expectNear(placed(2), {0, 5, 0}, "a track without length adds nothing; indices past the list drop out");

    // Visibility is looked at during update(), so showing the node again needs no reload.
    m_nodes[1]->SetVisible(true);
    m_manager.update(5, true);
    expectNear(placed(0), {5, 0, 5}, "shown again");
}

TEST_F(AnimationPlayback, NodesAreCollectedChildrenFirstAndFlattened)
{
    // root (moved 1 along x) { A (moved 2 along y), S (scaled 2) { B, C }, D }
    vgx::CRefPtr<vgx::CGroupNode> root(new vgx::CGroupNode);
    root->SetTransform(CMatrix4f::Translation({1, 0, 0}));
    vgx::CRefPtr<vgx::CVisualNode> a(new vgx::CVisualNode), b(new vgx::CVisualNode), c(new vgx::CVisualNode),
        d(new vgx::CVisualNode);
    vgx::CRefPtr<vgx::CGroupNode> s(new vgx::CGroupNode);
    a->SetTransform(CMatrix4f::Translation({0, 2, 0}));
    s->SetTransform(CMatrix4f::Scaling({2, 2, 2}));
    c->SetTransform(CMatrix4f::Translation({0, 0, 1}));
    root->AddChild(a.get());
    root->AddChild(s.get());
    s->AddChild(b.get());
    s->AddChild(c.get());
    root->AddChild(d.get());
    // Taken before loading, because loading rewrites the matrices. The point goes to (1,0,1) in C,
    // to (2,0,2) under the scaled group and to (3,0,2) under the root.
    const CVec3f cWorld = c->GetWorldMatrix().TransformPoint({1, 0, 0});

    // Groups are not counted, so the list is A, B, C, D and element 2 is C.
    writeAnimation(3, {slide(1, 0, 10, {2}, 10)});
    m_manager.loadEntity(3, 3, root.get());
    AnimationEntity *e = m_manager.entity(3);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->nodeList().size(), 4u);
    EXPECT_EQ(e->nodeList()[0].get(), a.get());
    EXPECT_EQ(e->nodeList()[1].get(), b.get());
    EXPECT_EQ(e->nodeList()[2].get(), c.get());
    EXPECT_EQ(e->nodeList()[3].get(), d.get());
    ASSERT_NE(root->GetTransform(), nullptr);
    // The group matrices have been multiplied into the nodes below and reset. A now carries
    // (0,2,0) + (1,0,0) itself.
    EXPECT_TRUE(root->GetTransform()->IsIdentity());
    EXPECT_TRUE(s->GetTransform()->IsIdentity());
    expectNear(c->GetWorldMatrix().TransformPoint({1, 0, 0}), cWorld, "world placement kept");
    expectNear(a->GetWorldMatrix().TransformPoint({0, 0, 0}), {1, 2, 0}, "A flattened");

    // With the scale of 2 still above C, the slide of 10 would show up as 20.
    m_manager.update(10, true);
    // The track moves C by 10 in world space, after its own placement.
    expectNear(c->GetWorldMatrix().TransformPoint({1, 0, 0}), cWorld + CVec3f{10, 0, 0}, "C moved");
    expectNear(b->GetWorldMatrix().TransformPoint({0, 0, 0}), {1, 0, 0}, "B not moved");
}

TEST_F(AnimationPlayback, ReloadingReplacesTheEntityAndItsTracks)
{
    writeAnimation(9, {slide(1, 0, 10, {0}), slide(2, 5, 10, {1})});
    m_manager.loadEntity(9, 9, m_group.get());
    std::vector<quint32> first;
    for (const auto &t : m_manager.tracks())
        first.push_back(t.first);
    EXPECT_EQ(first, (std::vector<quint32>{100, 200}));

    // The entity with this id is replaced, not joined by a second one, and its new tracks get
    // fresh ids instead of 100 and 200 again.
    m_manager.loadEntity(9, 9, m_group.get());
    EXPECT_EQ(m_manager.entities().size(), 1u);
    std::vector<quint32> second;
    for (const auto &t : m_manager.tracks())
        second.push_back(t.first);
    EXPECT_EQ(second, (std::vector<quint32>{400, 500})) << "numbering goes on after a gap of one";
    EXPECT_EQ(m_manager.entity(9)->samplers().size(), 2u);

    m_manager.loadEntity(9, 9, nullptr);
    EXPECT_EQ(m_manager.entity(9), nullptr) << "a null group removes the entity";
    EXPECT_TRUE(m_manager.tracks().empty());

    m_manager.loadEntity(9, 9, m_group.get());
    // The first argument picks the animation text and the second the entity, so this call concerns
    // entity 9 although the text sought is that of model 8.
    m_manager.loadEntity(8, 9, m_group.get()); // no text for model 8
    EXPECT_EQ(m_manager.entity(9), nullptr) << "a model without animation removes the earlier entity";
    EXPECT_TRUE(m_manager.tracks().empty());
}

TEST_F(AnimationPlayback, TwoEntitiesPlayIndependently)
{
    vgx::CRefPtr<vgx::CGroupNode> other(new vgx::CGroupNode);
    vgx::CRefPtr<vgx::CVisualNode> v(new vgx::CVisualNode);
    other->AddChild(v.get());
    writeAnimation(1, {slide(1, 0, 10, {0})});
    writeAnimation(2, {slide(1, 0, 20, {0}, 40)});
    m_manager.loadEntity(1, 1, m_group.get());
    m_manager.loadEntity(2, 2, other.get());
    // One time drives both entities: at 10 the first slide is complete, while the second has
    // covered half of its 40.
    m_manager.update(10, true);
    expectNear(placed(0), {10, 0, 5}, "first model at its end");
    expectNear(v->GetTransform()->TransformPoint({0, 0, 0}), {20, 0, 0}, "second model half way");
    // Removing an entity takes its track along and leaves the other entity's track in place.
    m_manager.remove(1);
    EXPECT_EQ(m_manager.entities().size(), 1u);
    EXPECT_EQ(m_manager.tracks().size(), 1u);
}

TEST(AnimationTrack, SettersRebuildTheSamplerWhenSomethingChanged)
{
    AnimationEntity entity(1);
    AnimationTrack track(&entity);
    // The times are given in reverse, and the track puts the smaller one first.
    track.setNameAndTimes(QStringLiteral("t"), 20, 10);
    EXPECT_EQ(track.startTime(), 10);
    EXPECT_EQ(track.endTime(), 20);
    track.rebuild();
    EXPECT_EQ(track.sampler(), nullptr) << "no sampler while the id is 0";
    track.setId(300);
    track.setPingPong(true);
    ASSERT_NE(track.sampler(), nullptr);
    AnimationSampler *s = track.sampler();
    // Ping-pong adds a third key one duration after the end, 20 + 10 = 30, while the duration
    // stays that of one direction.
    ASSERT_EQ(s->keys.size(), 3u);
    EXPECT_EQ(s->keys[2].time, 30.0f);
    EXPECT_EQ(s->duration, 10.0f);
    // The entity's map holds the sampler under the track id. The checks below keep reading through
    // s, so a rebuild has to refill this same object.
    EXPECT_EQ(entity.samplers().at(300).get(), s);

    AnimationKeyFrame f;
    f.values[K::Extra] = 42; // not evaluated: no rebuild
    track.setStartKeyFrame(f);
    EXPECT_EQ(s->keys[0].values[K::Extra], 0.0f);
    f.values[K::P1] = 1;
    track.setStartKeyFrame(f);
    EXPECT_EQ(s->keys[0].values[K::P1], 1.0f);
    EXPECT_EQ(s->keys[2].values[K::P1], 1.0f) << "the third key follows the first";

    track.setPingPong(false);
    EXPECT_EQ(s->keys.size(), 2u);
    track.setLoop(true);
    EXPECT_TRUE(s->loop);
    // Detaching removes the sampler from the entity, so s is not read after this.
    track.detach();
    EXPECT_TRUE(entity.samplers().empty());
}

} // namespace
