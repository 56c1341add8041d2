/*
 * Checks how an animation action turns document time into a pair of key frames and a ratio between
 * them. The first tests use probes outside any document: localTime folds the time into the key
 * frame span by loop and ping-pong, and update picks the segment and reports whether anything was
 * applied. The later tests register a probe in a document and give it nodes and an order, which
 * splits the span into one slot per node. Most expected values are worked out from key frames at
 * 1000 and 3000, or from a span of 0 to 4000.
 */
#include "AnimationTestSupport.h"

namespace {

// A probe with key frames at the times, not registered.
std::unique_ptr<ProbeAction> probe(std::vector<uint32_t> times, bool loop = false, bool pingPong = false)
{
    auto a = std::make_unique<ProbeAction>();
    for (uint32_t t : times)
        a->setKeyFrame(KeyFrame(t, Json::Value(Json::objectValue)));
    a->setLoop(loop);
    a->setPingPong(pingPong);
    return a;
}

} // namespace

// Local time is never mirrored on a backward pass; only the reverse flag tells the direction.
TEST(ActionTiming, LocalTimeByLoopAndPingPong)
{
    struct Case
    {
        bool loop, pingPong;
        uint32_t t, local;
        bool reverse;
    };
    // With a span of 2000, loop time 3500 is 2500 past the start, which leaves 500 and gives 1500.
    // The end itself, 3000, is not folded, but 5000 lands on 1000. With ping-pong, 5500 is in the
    // third pass: forward when looping, while without loop the action stays in reverse.
    const Case cases[] = {
        {false, false, 500, 500, false},  {false, false, 4000, 4000, false},
        {true, false, 2999, 2999, false}, {true, false, 3000, 3000, false},
        {true, false, 3500, 1500, false}, {true, false, 5000, 1000, false},
        {true, true, 3500, 1500, true},   {true, true, 5500, 1500, false},
        {false, true, 3500, 1500, true},  {false, true, 5500, 1500, true},
        {false, true, 2000, 2000, false},
    };
    for (const Case &c : cases) {
        auto a = probe({1000, 3000}, c.loop, c.pingPong);
        // Starts as the opposite of the expected value, so the test fails if localTime leaves the
        // flag unwritten.
        bool reverse = !c.reverse;
        EXPECT_EQ(a->localTime(c.t, reverse), c.local) << c.loop << c.pingPong << " t=" << c.t;
        EXPECT_EQ(reverse, c.reverse) << c.loop << c.pingPong << " t=" << c.t;
    }
}

TEST(ActionTiming, UpdateAppliesTheSegmentAndHolds)
{
    struct Case
    {
        bool loop, pingPong, holdBefore, holdAfter;
        uint32_t t;
        bool applied;
        int keyA, keyB;
        float ratio;
    };
    // Outside the span both keys are the same frame, with ratio 0 before the first and 1 after the
    // last. In the reverse pass at 3500 the local time is 1500, so the ratio 500 / 2000 = 0.25
    // runs from key 1 towards key 0.
    const Case cases[] = {
        {false, false, true, true, 500, true, 0, 0, 0.0f},
        {false, false, true, true, 2000, true, 0, 1, 0.5f},
        {false, false, true, true, 4000, true, 1, 1, 1.0f},
        {true, true, true, true, 3500, true, 1, 0, 0.25f},
        {true, true, true, true, 5500, true, 0, 1, 0.25f},
    };
    for (const Case &c : cases) {
        auto a = probe({1000, 3000}, c.loop, c.pingPong);
        EXPECT_EQ(a->update(c.t), c.applied) << c.t;
        EXPECT_EQ(a->lastA, c.keyA) << c.t;
        EXPECT_EQ(a->lastB, c.keyB) << c.t;
        EXPECT_FLOAT_EQ(a->lastRatio, c.ratio) << c.t;
        // The action is handed the document time, here 3500 or 5500, and not the folded local
        // time.
        EXPECT_EQ(a->lastTime, c.t);
    }
}

// A kind that drops a hold flag, as fades and subtitles do.
class NoHoldProbe : public ProbeAction
{
public:
    NoHoldProbe(bool before, bool after)
    {
        m_holdBeforeFirst = before;
        m_holdAfterLast = after;
    }
};

TEST(ActionTiming, WithoutHoldNothingAppliesOutsideTheSpan)
{
    NoHoldProbe a(false, false);
    a.setKeyFrame(KeyFrame(1000, Json::Value(Json::objectValue)));
    a.setKeyFrame(KeyFrame(3000, Json::Value(Json::objectValue)));
    EXPECT_FALSE(a.update(500));
    EXPECT_FALSE(a.update(4000));
    EXPECT_TRUE(a.update(1500));
    // Only the update at 1500 got through; the two refused ones did not reach the apply step.
    EXPECT_EQ(a.applied, 1);
}

// One key frame holds at any time, with both keys 0 and ratio 1. A disabled action or one without
// key frames applies nothing.
TEST(ActionTiming, SingleKeyFrame)
{
    auto a = probe({700});
    for (uint32_t t : {0u, 700u, 99999u}) {
        EXPECT_TRUE(a->update(t));
        EXPECT_EQ(a->lastA, 0);
        EXPECT_EQ(a->lastB, 0);
        EXPECT_FLOAT_EQ(a->lastRatio, 1.0f);
    }
    a->setEnabled(false);
    EXPECT_FALSE(a->update(700));
    NoHoldProbe b(true, false);
    b.setKeyFrame(KeyFrame(700, Json::Value(Json::objectValue)));
    // Even at its own time a single key frame counts as the end, so holding before the first does
    // not help when holding after the last is off.
    EXPECT_FALSE(b.update(700));
    auto none = probe({});
    EXPECT_FALSE(none->update(0));
}

TEST(ActionTiming, EqualKeyTimesGiveRatioZero)
{
    auto a = probe({1000, 3000});
    int keyA = 0, keyB = 0;
    float ratio = 5;
    // The times are passed in and need not be the probe's own. Two equal times would divide 0 by
    // 0, so the ratio has to come out as 0.
    a->findKeySegment(1000, false, {1000, 1000}, keyA, keyB, ratio);
    EXPECT_EQ(ratio, 0.0f);
    EXPECT_TRUE(std::isfinite(ratio));
    a->findKeySegment(1000, false, {1000}, keyA, keyB, ratio);
    EXPECT_EQ(ratio, 0.0f);
    // Without times there is no segment, which is told by -1 for both keys.
    a->findKeySegment(1000, false, {}, keyA, keyB, ratio);
    EXPECT_EQ(keyA, -1);
    EXPECT_EQ(keyB, -1);
}

class StaggerTest : public DocumentTest
{
protected:
    // Nodes with unit boxes centred at the given points, in that order.
    std::vector<vgx::CRefPtr<vgx::CVisualNode>> nodesAt(const std::vector<vgx::CVec3f> &centres)
    {
        // The object ids count up from 0 in the order of the points, so the schedules below can
        // name nodes by their place in that list. The returned references keep the nodes alive for
        // the test.
        std::vector<vgx::CRefPtr<vgx::CVisualNode>> out;
        uint32_t id = 0;
        for (const vgx::CVec3f &c : centres)
            out.push_back(makeMeshNode(id++, boxPoints(c - vgx::CVec3f(0.5f, 0.5f, 0.5f), c + vgx::CVec3f(0.5f, 0.5f, 0.5f))));
        AniNodeList list(out.begin(), out.end());
        doc->rebuildNodeMap(list);
        return out;
    }
    // Object ids of the schedule in offset order, with the offsets.
    static std::vector<std::pair<int, uint32_t>> schedule(const AniAction &a)
    {
        std::vector<std::pair<int, uint32_t>> out;
        for (const auto &e : a.nodeSchedule())
            out.emplace_back(e.first, aniObjectId(e.second.get()));
        return out;
    }
};

TEST_F(StaggerTest, NodesRunInTurnAlongTheChosenAxis)
{
    auto nodes = nodesAt({{3, 0, 0}, {1, 0, 0}, {4, 0, 0}, {2, 0, 0}});
    ProbeAction *a = addProbe("s", {0, 4000});
    a->setRelatedNodes(AniNodeList(nodes.begin(), nodes.end()));
    a->setVecOrder({2});
    EXPECT_EQ(a->cycle(), 1000);
    using S = std::vector<std::pair<int, uint32_t>>;
    // Four nodes share 4000, so each gets 1000. Order 2 sorts by rising x: the nodes with x 1, 2,
    // 3 and 4 are ids 1, 3, 0 and 2.
    EXPECT_EQ(schedule(*a), (S{{0, 1}, {1000, 3}, {2000, 0}, {3000, 2}}));
    std::vector<uint32_t> times;
    // With true the two key frames shrink to one node's slot, 0 to 1000; with false they are the
    // action's own.
    a->keyFrameTimes(times, true);
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 1000}));
    a->keyFrameTimes(times, false);
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 4000}));

    bool reverse = true;
    EXPECT_EQ(a->localTime(2500, reverse), 500u);
    EXPECT_FALSE(reverse);
    EXPECT_TRUE(a->update(2500));
    EXPECT_FLOAT_EQ(a->lastRatio, 0.5f);
    // A slot's end still belongs to that slot: 1000 stays 1000 with ratio 1 and does not wrap to
    // 0, whereas 2500 becomes 500.
    EXPECT_EQ(a->localTime(1000, reverse), 1000u);
    EXPECT_TRUE(a->update(1000));
    EXPECT_FLOAT_EQ(a->lastRatio, 1.0f);
    // Past the last key frame it runs on document time and holds the end.
    EXPECT_EQ(a->localTime(5000, reverse), 5000u);

    // Order 4 is the same axis with x falling, so the schedule runs backwards through the ids.
    a->setOrderType(4);
    EXPECT_EQ(schedule(*a), (S{{0, 2}, {1000, 0}, {2000, 3}, {3000, 1}}));
}

TEST_F(StaggerTest, TiesFallToTheNextCoordinatesThenReverseOrder)
{
    auto nodes = nodesAt({{1, 5, 0}, {1, 2, 0}, {0, 0, 0}, {0, 0, 0}});
    ProbeAction *a = addProbe("s", {0, 4000});
    a->setRelatedNodes(AniNodeList(nodes.begin(), nodes.end()));
    a->setVecOrder({2});
    using S = std::vector<std::pair<int, uint32_t>>;
    // Ids 2 and 3 share a centre and come out last given first. Ids 1 and 0 share x = 1, so y
    // decides, 2 before 5.
    EXPECT_EQ(schedule(*a), (S{{0, 3}, {1000, 2}, {2000, 1}, {3000, 0}}));
}

TEST_F(StaggerTest, ShortSpanPutsEveryNodeAtTheEnd)
{
    auto nodes = nodesAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    ProbeAction *a = addProbe("s", {0, 3});
    a->setRelatedNodes(AniNodeList(nodes.begin(), nodes.end()));
    a->setVecOrder({2});
    // A span of 3 over 5 nodes leaves less than one time unit each. The cycle is then -1, as
    // without an order, and each offset is the span's end.
    EXPECT_EQ(a->cycle(), -1);
    ASSERT_EQ(a->nodeSchedule().size(), 5u);
    for (const auto &e : a->nodeSchedule())
        EXPECT_EQ(e.first, 3);
}

TEST_F(StaggerTest, ThreeKeyFramesKeepTheirTimesButRepeatPerSlot)
{
    auto nodes = nodesAt({{0, 0, 0}, {1, 0, 0}});
    ProbeAction *a = addProbe("s", {0, 1000, 4000});
    a->setRelatedNodes(AniNodeList(nodes.begin(), nodes.end()));
    a->setVecOrder({2});
    // The slot is still the span over the nodes, 4000 / 2 = 2000, but only two key frames are
    // scaled to it; three are returned as they are.
    EXPECT_EQ(a->cycle(), 2000);
    std::vector<uint32_t> times;
    a->keyFrameTimes(times, true);
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 1000, 4000}));
    bool reverse = false;
    EXPECT_EQ(a->localTime(2500, reverse), 500u);
}
