/*
 * Checks how numbered labels are moved apart when their boxes overlap. Hand-made cases fix the
 * expected positions, and a large random sample then compares the indexed arrangement with the
 * plain pairwise one, which serves as the reference. Both arrangements change the labels in place,
 * so each run gets its own freshly built list. The original position is kept in a separate anchor.
 */
#include <IndexPlacement.h>

#include <gtest/gtest.h>

#include <random>

using namespace Cadrel;

namespace {

// A non-zero fixed value marks a column's label, which others must avoid but which never moves
// itself.
struct Label {
    int index;
    double x, y;
    int fixed;
};

OrderIndexList labelsOf(const std::vector<Label> &in)
{
    OrderIndexList out;
    for (const Label &l : in)
        out.push_back(std::make_shared<DbLocateOrderIndex>(l.index, vgx::CVec2<double>(l.x, l.y), l.fixed));
    return out;
}

} // namespace

TEST(IndexPlacement, Cases)
{
    const double d = 800;
    // Eight neighbours that block every offset of a label at the origin.
    std::vector<Label> ring = {{1, 0, 0, 0}};
    // A label that has to move takes one of these eight offsets. The cases below show that (800,
    // 800) comes first and (-800, -800) next.
    const double offsets[8][2] = {{d, d}, {-d, -d}, {-d, d}, {d, -d}, {-d, 20}, {d, 20}, {20, d}, {20, -d}};
    for (int i = 0; i < 8; ++i)
        ring.push_back({10 + i, offsets[i][0], offsets[i][1], 1});
    ring.push_back({2, 100, 0, 1}); // overlaps the first place

    struct Case {
        const char *name;
        std::vector<Label> labels;
        std::vector<std::pair<double, double>> positions; // per label
    } cases[] = {
        {"coincident centres move one way, then the other",
         {{1, 0, 0, 0}, {2, 0, 0, 0}},
         {{800, 800}, {-800, -800}}},
        {"a label surrounded on all eight offsets stays", ring,
         {{0, 0}, {d, d}, {-d, -d}, {-d, d}, {d, -d}, {-d, 20}, {d, 20}, {20, d}, {20, -d}, {100, 0}}},
        {"a column never moves; the other number does",
         {{5, 0, 0, 1}, {6, 0, 0, 0}},
         {{0, 0}, {800, 800}}},
        {"two columns overlap and both stay", {{5, 0, 0, 1}, {6, 0, 0, 1}}, {{0, 0}, {0, 0}}},
        // "12" is 400 x 200: centres 399 apart collide, 401 apart are free.
        {"12 is 400 wide", {{12, 0, 0, 0}, {12, 401, 0, 1}}, {{0, 0}, {401, 0}}},
        {"12 is 400 wide, touching", {{12, 0, 0, 0}, {12, 399, 0, 1}}, {{800, 800}, {399, 0}}},
        {"7 is 200 wide", {{7, 0, 0, 0}, {7, 201, 0, 1}}, {{0, 0}, {201, 0}}},
        {"12 is 200 high", {{12, 0, 0, 0}, {12, 0, 199, 1}}, {{800, 800}, {0, 199}}},
        {"labels without a number are left out",
         {{-1, 0, 0, 0}, {3, 0, 0, 0}},
         {{0, 0}, {0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs through both arrangements, which must give the same places.
        for (bool indexed : {true, false}) {
            OrderIndexList labels = labelsOf(c.labels);
            indexed ? ArrangeOrderIndexes(labels) : ArrangeOrderIndexesByPairs(labels);
            ASSERT_EQ(labels.size(), c.positions.size());
            for (size_t i = 0; i < labels.size(); ++i) {
                EXPECT_DOUBLE_EQ(labels[i]->m_position.x, c.positions[i].first) << "label " << i;
                EXPECT_DOUBLE_EQ(labels[i]->m_position.y, c.positions[i].second) << "label " << i;
                // Only the position may change; the anchor still holds the starting point.
                EXPECT_EQ(labels[i]->m_anchor.x, c.labels[i].x);
            }
        }
    }
}

TEST(IndexPlacement, BoxesCollideByTheirCorners)
{
    // The second argument is the number of digits: two digits make a box 400 wide and 200 high,
    // centred on the point.
    const IndexBox twelve = IndexBox::Around({0, 0}, 2);
    EXPECT_DOUBLE_EQ(twelve.maxX - twelve.minX, 400);
    EXPECT_DOUBLE_EQ(twelve.maxY - twelve.minY, 200);
    // A wide box crossing a tall one: no corner of either lies in the other.
    const IndexBox wide{-700, -100, 700, 100}, tall{-100, -500, 100, 500};
    EXPECT_FALSE(wide.Collides(tall));
    EXPECT_FALSE(tall.Collides(wide));
    // The shared corner is (700, 100); limits are inclusive, so touching there counts as a
    // collision.
    const IndexBox touching{700, 100, 900, 300}; // shares one corner
    EXPECT_TRUE(wide.Collides(touching));
}

TEST(IndexPlacement, IndexedWalkPlacesLikeThePairWalk)
{
    // The fixed seed repeats the same sample on every run with the same standard library.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> coord(0, 20000);
    // Numbers start at -1 so that some labels have none, and reach four digits so that box widths
    // vary. The second range makes about one label in five fixed.
    std::uniform_int_distribution<int> number(-1, 3000), fixed(0, 4);
    std::vector<Label> in;
    for (int i = 0; i < 2000; ++i) {
        // Clusters, so that many labels collide and move.
        const double cx = std::floor(coord(random) / 2000) * 2000, cy = std::floor(coord(random) / 2000) * 2000;
        // Cluster origins are multiples of 2000 from 0 to 18000, 100 in all, and dividing by 40
        // spreads labels by less than 500 around them. That puts about 20 labels in each cluster.
        in.push_back({number(random), cx + coord(random) / 40, cy + coord(random) / 40, fixed(random) == 0});
    }
    OrderIndexList a = labelsOf(in), b = labelsOf(in);
    ArrangeOrderIndexes(a);
    ArrangeOrderIndexesByPairs(b);
    int moved = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // The comparison is exact, as both walks have to choose the same offset, not merely a near
        // one.
        ASSERT_EQ(a[i]->m_position.x, b[i]->m_position.x) << i;
        ASSERT_EQ(a[i]->m_position.y, b[i]->m_position.y) << i;
        moved += a[i]->m_position.x != a[i]->m_anchor.x || a[i]->m_position.y != a[i]->m_anchor.y;
    }
    EXPECT_GT(moved, 100); // the sample exercises the offsets
}
