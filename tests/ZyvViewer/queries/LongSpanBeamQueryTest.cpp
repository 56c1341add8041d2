// The long-span and upturned-beam queries on the fixture frame and on
// small element sets: spans, supports, floors and progress.
#include "SpanFrame.h"

#include <LongSpanBeamQuery.h>
#include <MirelEdoManager.h>
#include <UpturnBeamQuery.h>

#include <vgx/CBoxBody.h>

#include <gtest/gtest.h>

#include <functional>

#include <vector>

using namespace spanframe;

namespace {

// The element manager is shared by the whole process, so it is emptied after each test, also when
// an assertion ends the test early.
class SpanQueryTest : public ::testing::Test
{
protected:
    void TearDown() override { clearElements(); }
};

// Returns the progress values in the order they were reported. The hits go to ids when it is
// given, replacing what the list held before.
std::vector<double> progressOf(SpecialProgramQueryBase &q, QList<quint64> *ids = nullptr)
{
    std::vector<double> calls;
    const QList<quint64> found = q.query([&](double f) { calls.push_back(f); });
    if (ids)
        *ids = found;
    return calls;
}

} // namespace

// Conditions are in metres, the frame's lengths in millimetres. The limit itself counts: the 6000
// beams are listed at "6" and gone at "6.001". A beam without a span is not listed at 0, so "0"
// gives the same nine beams as "5.9", while a threshold just below zero brings in all 17 beams of
// the frame.
TEST_F(SpanQueryTest, FrameListsItsLongBeams)
{
    const Frame frame = buildFrame();
    const QStringList at6{"air-defence wall", "concrete wall", "on a higher beam", "on a wider beam", "overlap 6000",
                          "turned 30 degrees"};
    const QStringList at59 = QStringList(at6) << "L-shaped 5999.9" << "floor 3 5950" << "resting 5950";
    struct Case {
        const char *condition;
        QStringList expected;
    } cases[] = {
        {"6", at6},
        {"6.001", {}},
        {"5.9", at59},
        {"0", at59},
        // Not a number: the threshold 0.
        {"abc", at59},
        {"-0.001", frame.beams.keys()},
    };
    for (const auto &c : cases) {
        QStringList expected = c.expected;
        // Both sides are sorted because the order of hits is not part of the check; joining them
        // makes a failure print the beam names.
        expected.sort();
        QStringList got = frame.listedFor(QString::fromUtf8(c.condition));
        got.sort();
        EXPECT_EQ(got.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString())
            << "condition " << c.condition;
    }
}

TEST_F(SpanQueryTest, RunsReplaceTheirHitsAndEmptyCallbacksAreNotCalled)
{
    buildFrame();
    LongSpanBeamQuery q;
    EXPECT_TRUE(q.condition().isEmpty());
    EXPECT_EQ(q.name(), QStringLiteral("梁单跨跨度≥ %1(m): "));
    EXPECT_EQ(q.name().size(), 14);
    EXPECT_EQ(QString(q.name()).replace(QStringLiteral("%1"), QStringLiteral("8")), QStringLiteral("梁单跨跨度≥ 8(m): "));
    EXPECT_TRUE(q.needsCondition());
    EXPECT_EQ(q.conditionType(), 1);
    EXPECT_EQ(q.conditionDecimals(), 1);

    // The negative condition lists every beam first. The same object then runs with 6, so hits
    // left over from the first run would show as a result that has not shrunk.
    q.setCondition(QStringLiteral("-1"));
    const QList<quint64> all = q.query({});
    q.setCondition(QStringLiteral("6"));
    QList<quint64> withCallback;
    const std::vector<double> calls = progressOf(q, &withCallback);
    // An empty std::function throws when called, so this run also shows that the query tests its
    // callback before use.
    const QList<quint64> without = q.query({});
    EXPECT_LT(without.size(), all.size());
    EXPECT_EQ(withCallback, without);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), 1.0);
    // Progress may repeat a value but must not fall.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1], calls[i]);
}

TEST_F(SpanQueryTest, ProgressRunsOverTheElementFloors)
{
    // No elements: only the final 1.0.
    {
        LongSpanBeamQuery q;
        q.setCondition(QStringLiteral("0"));
        QList<quint64> ids;
        EXPECT_EQ(progressOf(q, &ids), std::vector<double>{1.0});
        EXPECT_TRUE(ids.isEmpty());
    }
    // Three floors with columns and no beams: each floor's share of one
    // half, then 1.0, whatever the floor table holds.
    for (quint64 floor : {1, 2, 3})
        addElement(100 + floor, floor, kColumn, columnBox(0, 0), concrete());
    LongSpanBeamQuery q;
    q.setCondition(QStringLiteral("0"));
    const std::vector<double> calls = progressOf(q);
    ASSERT_EQ(calls.size(), 4u);
    // Three floors share the first half, so each adds 0.5 / 3 = 1/6 and the loop ends at 0.5
    // before the closing 1.0.
    EXPECT_DOUBLE_EQ(calls[0], 1.0 / 6);
    EXPECT_DOUBLE_EQ(calls[1], 2.0 / 6);
    EXPECT_DOUBLE_EQ(calls[2], 3.0 / 6);
    EXPECT_EQ(calls[3], 1.0);
}

TEST_F(SpanQueryTest, SmallCases)
{
    // Each case: elements on floor 1, a condition, whether beam 1 is listed.
    struct Case {
        const char *what;
        std::function<void()> build;
        const char *condition;
        bool listed;
    } cases[] = {
        {"a beam without a graphic object",
         [] { addElement(1, 1, kBeam, nullptr, section(300, 500)); }, "-0.001", true},
        {"a beam without a graphic object at 0",
         [] { addElement(1, 1, kBeam, nullptr, section(300, 500)); }, "0", false},
        {"a box body with every edge under 1 mm is skipped",
         [] {
             // The tiny box lies inside the column below, so it is not lack of contact that keeps
             // it off the list.
             addElement(1, 1, kBeam, new vgx::CBoxBody({0, 0, 2500}, {0.5, 0.5, 0.5}), section(300, 500));
             addElement(2, 1, kColumn, columnBox(0, 0), concrete());
         },
         "0", false},
        {"a masonry column does not carry",
         [] {
             addElement(1, 1, kBeam, beamBox(-400, 6400, 0), section(300, 500));
             addElement(2, 1, kColumn, columnBox(-200, 0), concrete());
             // The second column stands where it would give a span of 6000, but with it ignored
             // one support remains, and one support makes no span.
             addElement(3, 1, kColumn, columnBox(6200, 0), masonry(false));
         },
         "0", false},
        {"a link beam carries",
         [] {
             addElement(1, 1, kBeam, beamBox(-400, 6400, 0), section(300, 500));
             addElement(2, 1, kColumn, columnBox(-200, 0), concrete());
             // The link beam's near face is at x = 6000 and the column's at 0, which gives exactly
             // 6 m. It is filed without any properties, so it carries by its type alone.
             addElement(3, 1, kLinkBeam, new vgx::CBoxBody({6000, -1500, 2500}, {200, 3000, 500}));
         },
         "6", true},
        {"supports apart from the beam give nothing",
         [] {
             addElement(1, 1, kBeam, beamBox(-400, 6400, 0), section(300, 500));
             // These columns cover y from 800 to 1200 while the beam ends at y = 150, so the gap
             // is 650.
             addElement(2, 1, kColumn, columnBox(-200, 1000), concrete());
             addElement(3, 1, kColumn, columnBox(6200, 1000), concrete());
         },
         "0", false},
        {"a child element's body belongs to the beam",
         [] {
             Edo *parent = addElement(1, 1, kBeam, beamBox(-400, 3000, 0), section(300, 500));
             // The bodies meet at x = 3000. Taken as one beam they would span the 6000 between the
             // columns.
             Edo *child = addElement(4, 1, 0, beamBox(3000, 6400, 0));
             parent->addChild(child);
             addElement(2, 1, kColumn, columnBox(-200, 0), concrete());
             addElement(3, 1, kColumn, columnBox(6200, 0), concrete());
         },
         // Each body meets one column only: no span in either.
         "0", false},
    };
    for (const auto &c : cases) {
        // The cases reuse ids 1 to 4, so the elements of the previous case must go first.
        clearElements();
        c.build();
        LongSpanBeamQuery q;
        q.setCondition(QString::fromUtf8(c.condition));
        EXPECT_EQ(q.query({}).contains(1), c.listed) << c.what;
    }
}

TEST_F(SpanQueryTest, UpturnedBeamsFindNothing)
{
    buildFrame();
    UpturnBeamQuery q;
    EXPECT_EQ(q.name(), QStringLiteral("Upturn beam"));
    EXPECT_FALSE(q.needsCondition());
    EXPECT_EQ(q.conditionType(), 1);
    EXPECT_EQ(q.conditionDecimals(), 1);
    for (const char *condition : {"", "0", "-5", "x"}) {
        q.setCondition(QString::fromUtf8(condition));
        // The list starts with an id so that the check below proves it was replaced, not merely
        // left empty.
        QList<quint64> ids{1};
        // Unlike the long-span query, this one does not even report a final 1.0.
        EXPECT_TRUE(progressOf(q, &ids).empty());
        EXPECT_TRUE(ids.isEmpty());
    }
}
