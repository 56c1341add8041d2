/*
 * Checks the geometry and value helpers against results worked out by hand: camera pose
 * interpolation, vector and plane normals, colour packing, decimal formatting, finite checks, line
 * and plane intersection, and the temporary type set on scene nodes. Most tests run a table of
 * cases through one helper and label failures with the case's name or input. Poses go through
 * expectNear(), unit() and finite(), which compare by component, drop vector length, or look only
 * for NaN and infinity. The scene tests build small node trees and read the types back after a
 * recursive call.
 */
#include "GeometryHelpers.h"
#include "ValueHelpers.h"

#include <vgx/CBox3.h>
#include <vgx/CGroupNode.h>
#include <vgx/CPlane.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVisualNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace GlobalUtils;
using vgx::CVec3f;

namespace {

// Loose enough for expected values written to four decimals, such as -3.5355 for -5 * sqrt(0.5).
constexpr float kTol = 1e-3f;

// Checks the components separately and without stopping the test, so one failing case reports
// every wrong axis and the later cases still run.
void expectNear(const CVec3f &got, const CVec3f &want, const char *what)
{
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}

// Lets tests compare where a vector points without fixing its length. The expected side is not
// passed through it in the pose table, so directions and ups written there must have length 1.
CVec3f unit(const CVec3f &v)
{
    return v.Normalized();
}

// True when all nine components of the pose are neither NaN nor infinite. It says nothing about
// the vectors being unit length or perpendicular.
bool finite(const CameraPose &p)
{
    for (const CVec3f *v : {&p.eye, &p.direction, &p.up})
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite((*v)[i]))
                return false;
    return true;
}

// One interpolation from a (t = 0) to b (t = 1) with the pose expected at t.
struct PoseCase
{
    const char *name;
    CameraPose a;
    CameraPose b;
    float t;
    CameraPose want;
};

TEST(GeometryHelpersTest, InterpolatesCameraPoses)
{
    const CVec3f z(0, 0, 1);
    const float s = std::sqrt(0.5f);
    // In "crossing" the view lines meet at the origin, 5 from both eyes, so halfway the eye has
    // turned 45 degrees on that circle: 5 * 0.7071 = 3.5355. "opposite" is a half turn and pins
    // the side it takes, through +x. "straight roll" has equal directions, so the eye moves on a
    // line from 0 to 10 while up turns 45 degrees from z to y.
    const PoseCase cases[] = {
        {"crossing", {{-5, 0, 0}, {1, 0, 0}, z}, {{0, -5, 0}, {0, 1, 0}, z}, 0.5f,
         {{-3.5355f, -3.5355f, 0}, {s, s, 0}, z}},
        {"opposite", {{0, -5, 0}, {0, 1, 0}, z}, {{0, 5, 0}, {0, -1, 0}, z}, 0.5f,
         {{5, 0, 0}, {-1, 0, 0}, z}},
        {"straight roll", {{0, 0, 0}, {1, 0, 0}, z}, {{10, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0.5f,
         {{5, 0, 0}, {1, 0, 0}, {0, s, s}}},
        {"crossing start", {{-5, 0, 0}, {1, 0, 0}, z}, {{0, -5, 0}, {0, 1, 0}, z}, 0.0f,
         {{-5, 0, 0}, {1, 0, 0}, z}},
        {"crossing end", {{-5, 0, 0}, {1, 0, 0}, z}, {{0, -5, 0}, {0, 1, 0}, z}, 1.0f,
         {{0, -5, 0}, {0, 1, 0}, z}},
        // eye, radius and height stay at the end for t above 1
        {"crossing beyond", {{-5, 0, 0}, {1, 0, 0}, z}, {{0, -5, 0}, {0, 1, 0}, z}, 1.5f,
         {{0, -5, 0}, {0, 1, 0}, z}},
        // a longer view direction does not move the orbit
        {"opposite, long direction", {{0, -5, 0}, {0, 1, 0}, z}, {{0, 5, 0}, {0, -3, 0}, z}, 0.5f,
         {{5, 0, 0}, {-1, 0, 0}, z}},
    };
    for (const PoseCase &c : cases) {
        CameraPose out;
        // The parameter sits between the two poses: start, t, end, result.
        interpolateCameraPose(c.a, c.t, c.b, out);
        expectNear(out.eye, c.want.eye, c.name);
        expectNear(unit(out.direction), c.want.direction, c.name);
        expectNear(unit(out.up), c.want.up, c.name);
    }
}

TEST(GeometryHelpersTest, KeepsEqualUpVectorsAndRollsBeyondTheEnd)
{
    const CameraPose a{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const CameraPose b{{3, 4, 5}, {0, 2, 0}, {0, 0, 1}};
    // Values outside 0 to 1 are included: equal ups and parallel directions must come through
    // unchanged there too. The direction must equal a's, not b's, which is twice as long.
    for (float t : {-0.5f, 0.0f, 0.3f, 1.0f, 2.0f}) {
        CameraPose out;
        interpolateCameraPose(a, t, b, out);
        EXPECT_EQ(out.up, CVec3f(0, 0, 1)) << t;
        EXPECT_EQ(out.direction, a.direction) << t;
    }

    // orbit with a roll of 90 degrees between the key frames: the roll goes on
    // with t while the eye stays at B
    const CameraPose c{{-5, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Up turns from z to x here, while in the table's crossing cases it is z at both ends.
    const CameraPose d{{0, -5, 0}, {0, 1, 0}, {1, 0, 0}};
    CameraPose at1, at2;
    interpolateCameraPose(c, 1.0f, d, at1);
    interpolateCameraPose(c, 2.0f, d, at2);
    expectNear(at1.eye, at2.eye, "eye stays");
    expectNear(unit(at1.up), CVec3f(1, 0, 0), "up at B");
    // Unit vectors 0.5 apart differ by about 29 degrees, so this demands a clear further turn
    // between t = 1 and t = 2, not rounding noise.
    EXPECT_GT((unit(at1.up) - unit(at2.up)).Length(), 0.5f) << "roll keeps turning";
}

TEST(GeometryHelpersTest, NeverGivesNaN)
{
    const CVec3f z(0, 0, 1);
    // As a slope this puts the crossing of the view lines far away: from (10, 1) the second line
    // reaches y = 0 at x = 10 - 1 / 0.0001 = -9990. With 0.0035 it is still about -276.
    const float tiny = 1e-4f; // nearly parallel: well under the orbit's reach
    const struct
    {
        const char *name;
        CameraPose a;
        CameraPose b;
    } cases[] = {
        {"nearly parallel", {{0, 0, 0}, {1, 0, 0}, z}, {{10, 1, 0}, {1, tiny, 0}, z}},
        {"nearly parallel, 0.2 degrees", {{0, 0, 0}, {1, 0, 0}, z}, {{10, 1, 0}, {1, 0.0035f, 0}, z}},
        {"nearly opposite", {{0, -5, 0}, {0, 1, 0}, z}, {{0, 5, 0}, {tiny, -1, 0}, z}},
        {"eye on the axis", {{0, 0, 0}, {1, 0, 0}, z}, {{0, -5, 0}, {0, 1, 0}, z}},
        {"both eyes on the axis", {{0, 0, 0}, {1, 0, 0}, z}, {{0, 0, 0}, {0, 1, 0}, z}},
        {"looking up", {{0, 0, -5}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 5}, {0, 0, -1}, {0, 1, 0}}},
        {"zero up", {{-5, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, -5, 0}, {0, 1, 0}, z}},
        {"zero direction", {{-5, 0, 0}, {0, 0, 0}, z}, {{0, -5, 0}, {0, 1, 0}, z}},
    };
    for (const auto &c : cases) {
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f}) {
            CameraPose out;
            interpolateCameraPose(c.a, t, c.b, out);
            EXPECT_TRUE(finite(out)) << c.name << " t=" << t;
        }
        CameraPose end;
        interpolateCameraPose(c.a, 1.0f, c.b, end);
        // True for names that start with "nearly". The case name therefore selects these stricter
        // checks, and renaming such a case drops them. The degenerate cases need only stay finite.
        if (std::string(c.name).rfind("nearly", 0) == 0) {
            expectNear(end.eye, c.b.eye, c.name);
            // A dot product of 0.999 allows about 2.6 degrees between the two directions.
            EXPECT_GT(unit(end.direction).Dot(unit(c.b.direction)), 0.999f) << c.name;
        }
    }
}

TEST(GeometryHelpersTest, NormalizesVectors)
{
    CVec3f v(3, 0, 4);
    // The vector is normalized in place and its former length returned: sqrt(9 + 16) = 5. The
    // second argument is the length below which a vector counts as zero.
    EXPECT_FLOAT_EQ(normalizeVector3f(v, 1.1920929e-7f), 5.0f);
    expectNear(v, CVec3f(0.6f, 0, 0.8f), "unit");
    CVec3f small(1e-8f, 0, 0);
    // 1e-8 lies under the limit, so the result is 0 and the vector is cleared rather than left as
    // it was.
    EXPECT_EQ(normalizeVector3f(small, 1.1920929e-7f), 0.0f);
    EXPECT_EQ(small, CVec3f());
    CVec3f zero;
    // With a limit of 0 a zero vector must still be caught, or the division by its length would
    // give NaN.
    EXPECT_EQ(normalizeVector3f(zero, 0), 0.0f);
    EXPECT_EQ(zero, CVec3f());
}

TEST(GeometryHelpersTest, SetsPlaneNormals)
{
    using vgx::CVec3d;
    const double r = std::sqrt(0.5);
    // In each row u x v is the unit normal. Vertical normals keep u on the x axis; the others put
    // u on z and v in the horizontal plane.
    const struct
    {
        CVec3d normal, u, v;
    } cases[] = {
        {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, // no normal: up
        {{0, 0, -2}, {1, 0, 0}, {0, -1, 0}},
        {{3, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 1, 0}, {0, 0, 1}, {r, -r, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal.x << "," << c.normal.y << "," << c.normal.z);
        // A patch away from the origin with long, skewed axes and wide ranges.
        vgx::CPlane plane({1, 2, 3}, {2, 0, 0}, {1, 3, 0}, {0, 36}, {-1, 4});
        setPlaneNormal(plane, c.normal);
        const CVec3d o(1, 2, 3);
        // PointAt(a, b) should be the origin plus a steps of u and b of v. The points (0, 0), (1,
        // 0) and (0, 1) together fix the origin and both axes, including their unit length.
        const auto expectAt = [&](double a, double b) {
            const CVec3d want = o + c.u * a + c.v * b, got = plane.PointAt(a, b);
            EXPECT_NEAR(got.Distance(want), 0, 1e-9) << a << "," << b;
        };
        expectAt(0, 0);
        expectAt(1, 0);
        expectAt(0, 1);
        vgx::CBox3d box;
        ASSERT_TRUE(plane.GetBoundingBox(box));
        vgx::CBox3d want;
        // The box spanned by the four range corners shows that 0 to 36 and -1 to 4 survive the
        // change of axes.
        for (double a : {0, 36})
            for (double b : {-1, 4})
                want.AddPoint(o + c.u * a + c.v * b);
        EXPECT_NEAR(box.Min().Distance(want.Min()), 0, 1e-9) << "ranges kept";
        EXPECT_NEAR(box.Max().Distance(want.Max()), 0, 1e-9) << "ranges kept";
    }
    // A patch without extent gets fresh axes on its origin.
    vgx::CPlane flat({1, 2, 3}, {0, 0, 0}, {0, 0, 0});
    setPlaneNormal(flat, {0, 0, 1});
    // (1, 2, 3) plus one step along x and one along y.
    EXPECT_NEAR(flat.PointAt(1, 1).Distance({2, 3, 3}), 0, 1e-12);
    EXPECT_NEAR(flat.Normal().Distance({0, 0, 1}), 0, 1e-12);
}

TEST(ValueHelpersTest, PacksColours)
{
    const vgx::CColor c(0x12, 0x34, 0x56, 0xFF);
    // Alpha takes the top byte, then red, green and blue, although the colour's constructor takes
    // alpha last.
    EXPECT_EQ(static_cast<uint32_t>(colorToArgb(c)), 0xFF123456u);
    EXPECT_EQ(colorFromArgb(colorToArgb(c)), c);
    EXPECT_EQ(colorFromArgb(0x80FF0001), vgx::CColor(0xFF, 0x00, 0x01, 0x80));
}

TEST(ValueHelpersTest, FormatsDecimals)
{
    // The decimals are an upper limit: trailing zeros and a bare point are dropped, but 10 and 100
    // keep theirs. With 0 decimals the value is cut toward zero, so -7.9 gives -7 and -0.4 gives 0
    // without a sign. 1e20f prints the float's exact value, which is too large for a 64-bit
    // integer.
    const struct
    {
        float value;
        int decimals;
        const char *text;
    } cases[] = {
        {2.5f, 2, "2.5"}, {3.0f, 2, "3"},     {10.0f, 1, "10"}, {-1.25f, 3, "-1.25"},
        {7.0f, 0, "7"},   {-7.9f, 0, "-7"},   {0.0f, 2, "0"},   {100.0f, 2, "100"},
        {1.23f, 2, "1.23"}, {-0.4f, 0, "0"},  {1e20f, 0, "100000002004087734272"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDecimal(c.value, c.decimals), QLatin1String(c.text))
            << c.value << " " << c.decimals;
}

TEST(ValueHelpersTest, ChecksDoublesAndPlanes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(isFiniteDouble(1.7976931348623157e308));
    EXPECT_FALSE(isFiniteDouble(inf));
    EXPECT_FALSE(isFiniteDouble(-inf));
    EXPECT_FALSE(isFiniteDouble(nan));
    // Infinity separates the two checks: it is not finite, yet it is a number.
    EXPECT_TRUE(isNotNaN(inf));
    EXPECT_FALSE(isNotNaN(nan));

    // The plane is n * x + d = 0, so d = -2 means z = 2. Going down from z = 5 meets it after t =
    // 3; the sideways line never does, and t is then reset to 0.
    const float p[3] = {0, 0, 5}, down[3] = {0, 0, -1}, side[3] = {1, 0, 0}, n[3] = {0, 0, 1};
    float t = 99;
    EXPECT_TRUE(intersectLineWithPlane(p, down, n, -2, t)); // plane z = 2
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_FALSE(intersectLineWithPlane(p, side, n, -2, t));
    EXPECT_EQ(t, 0);
}

TEST(ValueHelpersTest, SetsTheTempTypeOnEveryVisualNode)
{
    vgx::CRefPtr<vgx::CGroupNode> root = new vgx::CGroupNode;
    vgx::CRefPtr<vgx::CGroupNode> inner = new vgx::CGroupNode;
    vgx::CRefPtr<vgx::CVisualNode> a = new vgx::CVisualNode;
    vgx::CRefPtr<vgx::CVisualNode> b = new vgx::CVisualNode;
    ASSERT_TRUE(root->AddChild(a.get()));
    ASSERT_TRUE(root->AddChild(inner.get()));
    ASSERT_TRUE(inner->AddChild(b.get()));
    setTempNodeTypeRecursive(root.get(), vgx::CVisualNode::TEMP_AUXILIARY);
    EXPECT_EQ(a->GetTempNodeType(), 1);
    EXPECT_EQ(b->GetTempNodeType(), 1);
    // Resets just the inner subtree; a hangs directly under root and must keep its value.
    setTempNodeTypeRecursive(inner.get(), vgx::CVisualNode::TEMP_NONE);
    EXPECT_EQ(a->GetTempNodeType(), 1);
    EXPECT_EQ(b->GetTempNodeType(), 0);
    // A null node must be accepted; the test passes by not crashing.
    setTempNodeTypeRecursive(nullptr, 1);
}

TEST(ValueHelpersTest, TempTypeReachesHiddenPartsButNotSharedContent)
{
    vgx::CRefPtr<vgx::CGroupNode> model = new vgx::CGroupNode;
    vgx::CRefPtr<vgx::CVisualNode> shared = new vgx::CVisualNode;
    ASSERT_TRUE(model->AddChild(shared.get()));
    vgx::CRefPtr<vgx::CGroupNode> element = new vgx::CGroupNode;
    vgx::CRefPtr<vgx::CVisualNode> hidden = new vgx::CVisualNode;
    // Hidden on purpose: the walk must not skip invisible nodes.
    hidden->SetVisible(false);
    ASSERT_TRUE(element->AddChild(hidden.get()));
    // Refers to the whole model, which holds shared. The walk has to stop at this node, since
    // going on into the model would also change shared.
    ASSERT_TRUE(element->AddChild(new vgx::CRefGroupNode(model.get())));
    vgx::CRefPtr<vgx::CRefVisualNode> ref = new vgx::CRefVisualNode(shared.get());
    ASSERT_TRUE(element->AddChild(ref.get()));
    setTempNodeTypeRecursive(element.get(), vgx::CVisualNode::TEMP_AUXILIARY);
    EXPECT_EQ(hidden->GetTempNodeType(), 1);
    // The node drawing shared renderables is the element's own.
    EXPECT_EQ(ref->GetTempNodeType(), 1);
    // The model other copies show stays as it is.
    EXPECT_EQ(shared->GetTempNodeType(), 0);
}

} // namespace
