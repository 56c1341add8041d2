// Numeric conventions of the maths types: row vectors, translation in the
// fourth row, A * B applies A first, quaternions and their matrices.
#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CQuaternion.h>
#include <vgx/VgxMath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vgx;

namespace {

// Compares each component with an absolute tolerance, so a failure shows which axis is off. The
// default leaves room for rounding in sines and cosines, where cos(pi / 2) comes out near 6e-17
// instead of 0.
void expectNear(const CVec3d &a, const CVec3d &b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Placement of a unit prototype along S->E with a cross-section scale d,
// built as a loader does: quaternion from (0,0,1) onto the direction, the
// rotation's columns as rows, scaled, then the midpoint as fourth row.
CMatrix4d pipePlacement(double d, const CVec3d &s, const CVec3d &e)
{
    const CVec3d dir = e - s;
    const double len = dir.Length();
    const CVec3d u = dir.Normalized();
    // For a direction along +Z or -Z the cross product is zero. The check for a zero axis below
    // relies on Normalized() keeping it zero; a NaN would not compare equal to 0.
    CVec3d axis = CVec3d(0, 0, 1).Cross(u).Normalized();
    // Rounding can push u.z slightly past 1 or -1, where acos would return NaN.
    const double angle = std::acos(std::clamp(u.z, -1.0, 1.0));
    // For -Z the angle is pi and any axis perpendicular to Z will do, so X is taken; for +Z the
    // angle is 0 and the axis has no effect.
    if (axis.SquaredLength() == 0) axis = {1, 0, 0};
    const CMatrix4d r = CQuaternion::FromAngleAxis(angle, axis).ToRotationMatrix();
    CMatrix4d m = r;
    // Row i is the image of axis i, so scaling the rows scales the prototype before it is turned,
    // as Scaling({d, d, len}) * r would. Row 2 is the image of Z, the pipe's direction, and
    // therefore takes the length.
    m.SetRow(0, r.Row(0) * d);
    m.SetRow(1, r.Row(1) * d);
    m.SetRow(2, r.Row(2) * len);
    // The prototype is centred on the origin and reaches from z = -0.5 to 0.5, so the origin must
    // land on the midpoint; z = 0.5 then adds another len / 2 along u and ends at e.
    m.SetTranslation(s + u * (len / 2));
    return m;
}

} // namespace

struct PointCase {
    const char *name;
    CMatrix4d matrix;
    CVec3d in;
    CVec3d expected;
};

TEST(MathConventions, PointsAreRowVectorsTimesMatrix)
{
    const double h = g_Pi / 2;
    // Worked rows: the box corner gives 0.5 * 2 + 1 = 2, 0.5 * 4 + 2 = 4 and 0.5 * 6 + 3 = 6. In A
    // * B the origin moves to (1,0,0) and is then turned to (0,1,0); in B * A the turn leaves the
    // origin alone and the move comes last. The pipe rim gives 0.5 * 0.2 = 0.1 at half the length,
    // z = 5.
    const PointCase cases[] = {
        {"translation in fourth row", CMatrix4d::Translation({1, 2, 3}), {0, 0, 0}, {1, 2, 3}},
        {"box placement: scale (2,4,6) then move to (1,2,3)",
         CMatrix4d::Scaling({2, 4, 6}) * CMatrix4d::Translation({1, 2, 3}), {0.5, 0.5, 0.5}, {2, 4, 6}},
        {"box placement: lower corner", CMatrix4d::Scaling({2, 4, 6}) * CMatrix4d::Translation({1, 2, 3}),
         {-0.5, -0.5, -0.5}, {0, 0, 0}},
        {"A * B applies A first", CMatrix4d::Translation({1, 0, 0}) * CMatrix4d::Rotation(h, {0, 0, 1}),
         {0, 0, 0}, {0, 1, 0}},
        {"B * A applies B first", CMatrix4d::Rotation(h, {0, 0, 1}) * CMatrix4d::Translation({1, 0, 0}),
         {0, 0, 0}, {1, 0, 0}},
        {"right-handed turn about Z", CMatrix4d::Rotation(h, {0, 0, 1}), {1, 0, 0}, {0, 1, 0}},
        {"right-handed turn about X", CMatrix4d::Rotation(h, {1, 0, 0}), {0, 1, 0}, {0, 0, 1}},
        {"right-handed turn about Y", CMatrix4d::Rotation(h, {0, 1, 0}), {0, 0, 1}, {1, 0, 0}},
        {"turn about a pivot", CMatrix4d::Rotation(g_Pi, {0, 0, 1}, {1, 1, 0}), {0, 0, 0}, {2, 2, 0}},
        {"pipe (0,0,0)-(0,0,10), d 0.2: top centre", pipePlacement(0.2, {0, 0, 0}, {0, 0, 10}), {0, 0, 0.5},
         {0, 0, 10}},
        {"pipe (0,0,0)-(0,0,10), d 0.2: rim", pipePlacement(0.2, {0, 0, 0}, {0, 0, 10}), {0.5, 0, 0},
         {0.1, 0, 5}},
        {"pipe along +X: end", pipePlacement(1, {1, 0, 0}, {5, 0, 0}), {0, 0, 0.5}, {5, 0, 0}},
        {"pipe along -Z (antiparallel axis)", pipePlacement(1, {0, 0, 4}, {0, 0, 0}), {0, 0, 0.5}, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.matrix.TransformPoint(c.in), c.expected);
    }
}

TEST(MathConventions, PipePlacementScalesAndCentres)
{
    const CMatrix4d m = pipePlacement(0.2, {0, 0, 0}, {0, 0, 10});
    // The pipe runs along +Z, so the rotation is the identity and the diagonal shows the bare
    // scales: d, d and the length.
    EXPECT_NEAR(m(0, 0), 0.2, 1e-12);
    EXPECT_NEAR(m(1, 1), 0.2, 1e-12);
    EXPECT_NEAR(m(2, 2), 10, 1e-12);
    expectNear(m.GetTranslation(), {0, 0, 5});
    // Translation elements 13..15 counted from 1.
    EXPECT_EQ(m[12], m.GetTranslation().x);
    // The flat index is row * 4 + column, so 14 is the fourth row's z: half of the length 10.
    EXPECT_EQ(m[14], 5.0);
}

TEST(MathConventions, DirectionsIgnoreTranslationAndPointsDivideByW)
{
    const CMatrix4d m = CMatrix4d::Translation({5, 5, 5});
    expectNear(m.TransformVector({1, 2, 3}), {1, 2, 3});
    CMatrix4d p; // w = 2 for every point
    // The rest of p stays the identity, so x, y and z pass through and are then divided by 2.
    p(3, 3) = 2;
    expectNear(p.TransformPoint({2, 4, 6}), {1, 2, 3});
}

TEST(MathConventions, InverseAndSingularMatrixUnchanged)
{
    const CMatrix4d m = CMatrix4d::Scaling({2, 3, 4}) * CMatrix4d::Rotation(0.7, {1, 2, 3}) *
                        CMatrix4d::Translation({1, -2, 5});
    const CMatrix4d prod = m * m.Inverse();
    // The flat indices 0, 5, 10 and 15 are the diagonal, which is what i % 5 == 0 picks out.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12) << i;

    // A zero scale in y makes the determinant 0. The translation gives the matrix other contents
    // that a half-finished inversion would disturb.
    CMatrix4f singular = CMatrix4f::Scaling({1, 0, 1});
    singular.SetTranslation({3, 4, 5});
    const CMatrix4f before = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(singular, before);
    // Inverse() has no return flag for failure; for a singular matrix it hands back the matrix
    // itself, so callers who need to know must use Invert().
    EXPECT_EQ(before.Inverse(), before);
}

TEST(MathConventions, ExactIdentityTest)
{
    CMatrix4f m;
    EXPECT_TRUE(m.IsIdentity());
    // Floats just above 1 are about 1.19e-7 apart, so this sum rounds to the next float and not
    // back to 1.
    m[5] = 1.0f + 1e-7f;
    EXPECT_FALSE(m.IsIdentity());
    EXPECT_FALSE(CMatrix4f::Translation({0, 0, 1e-30f}).IsIdentity());
    EXPECT_TRUE((CMatrix4f::Rotation(0.0f, {0, 0, 1})).IsIdentity());
}

TEST(MathConventions, QuaternionMatrixRoundTrips)
{
    struct Case {
        double angle;
        CVec3d axis;
    } cases[] = {{0.3, {0, 0, 1}}, {g_Pi / 2, {1, 0, 0}}, {2.5, {1, 1, 1}}, {g_Pi, {0, 1, 0}}, {3.1, {-1, 2, 0.5}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        const CMatrix4d rot = CMatrix4d::Rotation(c.angle, c.axis);
        const CQuaternion q = CQuaternion::FromRotationMatrix(rot);
        const CMatrix4d back = q.ToRotationMatrix();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], rot[i], 1e-9) << i;
        double angle;
        CVec3d axis;
        q.ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-9);
        expectNear(axis, c.axis.Normalized(), 1e-9);
        // The same rotation as the angle-axis quaternion.
        expectNear(q.Rotate({0.3, -0.2, 0.9}), rot.TransformVector({0.3, -0.2, 0.9}));
    }
}

TEST(MathConventions, QuaternionFromScaledMatrixAndIdentity)
{
    // Neither the uniform scale of 3 nor the translation may affect the extracted angle.
    const CMatrix4d m = CMatrix4d::Scaling({3, 3, 3}) * CMatrix4d::Rotation(1.0, {0, 0, 1}) *
                        CMatrix4d::Translation({7, 8, 9});
    double angle;
    CVec3d axis;
    CQuaternion::FromRotationMatrix(m).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 1.0, 1e-9);
    expectNear(axis, {0, 0, 1});

    // A zero turn has no axis of its own, so the check is just that the division by a zero sine
    // does not leak out as NaN.
    CQuaternion().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0);
    EXPECT_FALSE(std::isnan(axis.x));
    // A degenerate (all-zero) matrix yields the identity, never NaN.
    CMatrix4d zero;
    // A default matrix is the identity, so the elements have to be cleared one by one.
    for (double &v : zero.m) v = 0;
    const CQuaternion q = CQuaternion::FromRotationMatrix(zero);
    EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
}

TEST(MathConventions, SlerpInterpolatesOnTheArc)
{
    const CQuaternion a = CQuaternion::FromAngleAxis(0, {0, 0, 1});
    const CQuaternion b = CQuaternion::FromAngleAxis(g_Pi / 2, {0, 0, 1});
    struct Case {
        double t, angle;
    } cases[] = {{0, 0}, {0.25, g_Pi / 8}, {0.5, g_Pi / 4}, {1, g_Pi / 2}};
    for (const auto &c : cases) {
        double angle;
        CVec3d axis;
        CQuaternion::Slerp(c.t, a, b, true).ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.t;
    }
    // Equal inputs and nearly equal inputs stay unit length.
    EXPECT_NEAR(CQuaternion::Slerp(0.5, b, b, true).Norm(), 1.0, 1e-12);
}

TEST(MathConventions, SlerpShortestPathFlag)
{
    // q and -q are one rotation; with the flag the midpoint stays on it.
    const CQuaternion a = CQuaternion::FromAngleAxis(0.2, {0, 0, 1});
    const CQuaternion b = -CQuaternion::FromAngleAxis(0.6, {0, 0, 1});
    double angle;
    CVec3d axis;
    CQuaternion::Slerp(0.5, a, b, true).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 0.4, 1e-9);
    expectNear(axis, {0, 0, 1});
    // Without it the long way round is taken.
    CQuaternion::Slerp(0.5, a, b, false).ToAngleAxis(angle, axis);
    // The half-angles then run from 0.1 to 0.3 - pi, so the midpoint turns by 0.4 - pi, about 2.74
    // in size and far from 0.4.
    EXPECT_GT(std::fabs(angle - 0.4), 0.1);
}

TEST(MathConventions, FrameInterpolationByRows)
{
    // A frame as rows X = Y x Z, Y, Z; halfway between a frame and its turn
    // of 90 degrees about Z gives the 45-degree frame.
    auto frame = [](const CVec3d &y, const CVec3d &z) {
        CMatrix4d m;
        // Y x Z keeps the rows right-handed; y and z must be perpendicular unit vectors for this
        // to be a rotation. The second frame below gets (-1,0,0) x (0,0,1) = (0,1,0) as its X row.
        m.SetRow(0, y.Cross(z));
        m.SetRow(1, y);
        m.SetRow(2, z);
        return m;
    };
    const CQuaternion qa = CQuaternion::FromRotationMatrix(frame({0, 1, 0}, {0, 0, 1}));
    const CQuaternion qb = CQuaternion::FromRotationMatrix(frame({-1, 0, 0}, {0, 0, 1}));
    const CMatrix4d mid = CQuaternion::Slerp(0.5, qa, qb, true).ToRotationMatrix();
    const double s = std::sqrt(0.5);
    expectNear(mid.Row(1), {-s, s, 0});
    expectNear(mid.Row(2), {0, 0, 1});
}

TEST(MathConventions, BoxValidityAndTransform)
{
    CBox3f empty;
    EXPECT_FALSE(empty.IsValid());
    CBox3f point;
    point.AddPoint({1, 2, 3});
    EXPECT_TRUE(point.IsValid());
    EXPECT_EQ(point.Diagonal(), 0.0f);
    // IsValid() tolerates a tiny inversion: a maximum 1e-13 below the minimum passes, 1e-6 below
    // does not.
    EXPECT_TRUE(CBox3f({0, 0, 0}, {0, 0, -1e-13f}).IsValid());
    EXPECT_FALSE(CBox3f({0, 0, 0}, {0, 0, -1e-6f}).IsValid());

    const CBox3f unit({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    const CBox3f placed = unit.Transformed(CMatrix4f::Scaling({2, 4, 6}) * CMatrix4f::Translation({1, 2, 3}));
    // The corners come out as -0.5 * 2 + 1 = 0 and 0.5 * 2 + 1 = 2, and likewise in y and z; these
    // values are exact in float, so plain equality holds.
    EXPECT_EQ(placed.Min(), CVec3f(0, 0, 0));
    EXPECT_EQ(placed.Max(), CVec3f(2, 4, 6));
    // An empty box must stay empty when moved, not turn into a real one made from its unset
    // corners.
    EXPECT_FALSE(empty.Transformed(CMatrix4f::Translation({1, 1, 1})).IsValid());
}
