/*
 * Checks the animation transform maths against results worked out by hand: rotations, key
 * matrices, interpolation, corner fillets, path smoothing and heading turns. Matrices are judged
 * mostly by where they send chosen points, and many tests run a table of rows through one loop.
 * keyWith builds a single key and keysAt strings such keys into a timed path for the smoothing
 * tests. The smoothing numbers build on the fillet ones, so a change to the fillet distance shifts
 * the expected sample times as well.
 */
#include "TransformMath.h"

#include <gtest/gtest.h>

#include <cmath>

using vgx::CMatrix4f;
using vgx::CVec3f;

namespace {

constexpr float kPi = 3.14159265f;

// The tolerance applies to each component, not to the distance between the points. The checks are
// non-fatal, so a loop goes on to its other rows, and the text tells which one failed.
void expectNear(const CVec3f &a, const CVec3f &b, float tol, const char *what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(TransformMathTest, RotationAboutAxisTurnsRightHandedAndKeepsThePoint)
{
    // Each row gives an axis, an offset from the pivot and that offset after the turn. Axes of
    // length 2 and 5 must act like unit ones, and a negated axis reverses the turn.
    const struct { CVec3f axis; CVec3f from; CVec3f to; } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -2, 0}, {0, 0, 1}, {-1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -5}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, // a zero axis acts as +x
        {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}}, // a third of a turn about the diagonal
    };
    // The pivot lies off the origin, so a matrix that turned about the origin instead would move
    // it and fail the first check.
    const CVec3f p(3, -2, 7);
    for (const auto &c : cases) {
        // The diagonal needs 120 degrees to carry +x exactly onto +y; the other rows use a quarter
        // turn.
        const float angle = c.axis == CVec3f(1, 1, 1) ? 2 * kPi / 3 : kPi / 2;
        const CMatrix4f m = AniMath::rotationAboutAxis(p, c.axis, angle);
        expectNear(m.TransformPoint(p), p, 1e-5f, "pivot");
        expectNear(m.TransformPoint(p + c.from), p + c.to, 1e-5f, "turned point");
    }
    // Exact along the coordinate axes.
    const CMatrix4f half = AniMath::rotationAboutAxis(CVec3f(), CVec3f(0, 0, 1), 0.0f);
    EXPECT_TRUE(half.IsIdentity());
}

TEST(TransformMathTest, IdentityTestHasItsTolerances)
{
    // Near 1 a float moves in steps, so 1 + 2.0e-7 is stored as about 1 + 2.38e-7 and must pass,
    // while 1 - 3.0e-7 must fail. Elements 1 and 12 are off the diagonal and are compared with 0.
    const struct { int element; float value; bool identity; } cases[] = {
        {0, 1.0f + 2.0e-7f, true}, {0, 1.0f + 3.0e-7f, false}, {5, 1.0f - 3.0e-7f, false},
        {1, 2.0e-7f, true}, {12, 3.0e-7f, false}, {15, 1.0f, true},
    };
    for (const auto &c : cases) {
        // Only one element is overwritten, so the rows expecting true rely on a default matrix
        // being the identity.
        CMatrix4f m;
        m[c.element] = c.value;
        EXPECT_EQ(AniMath::matrix4IsIdentity(m), c.identity) << c.element << " = " << c.value;
    }
}

TEST(TransformMathTest, AngleBetweenVectors)
{
    EXPECT_NEAR(AniMath::vec3Angle({1, 0, 0}, {0, 3, 0}), kPi / 2, 1e-6f);
    EXPECT_NEAR(AniMath::vec3Angle({1, 0, 0}, {-2, 0, 0}), kPi, 1e-6f);
    // The cosine is flat near a zero angle: an error of 1e-7 in it amounts to about 4.5e-4
    // radians, which the wider tolerance allows for.
    EXPECT_NEAR(AniMath::vec3Angle({1, 1, 0}, {1, 1, 0}), 0.0f, 1e-3f);
    // A zero vector has no direction and yields NaN, so a caller must rule it out or handle the
    // NaN.
    EXPECT_TRUE(std::isnan(AniMath::vec3Angle({0, 0, 0}, {1, 0, 0})));
}

// initTransformKey has to run first, as it would otherwise overwrite the three fields set here.
// keyMatrix reads p0 as an offset from the centre: with centre (10, 20, 30), p0 (5, 0, 0) puts the
// pivot at (15, 20, 30).
TransformKey keyWith(const CVec3f &p0, float angle = 0, const CVec3f &scale = {1, 1, 1})
{
    TransformKey k;
    initTransformKey(k, true);
    k.pivot.position = p0;
    k.rotateAngle = angle;
    k.scale = scale;
    return k;
}

TEST(TransformMathTest, KeyMatrixMovesTurnsAndScalesAboutTheCentre)
{
    const CVec3f c(10, 20, 30);
    const CVec3f z(0, 0, 1);
    // In the last row the offset (1, 0, 0) becomes (-1, 0, 0) after half a turn, and the moved
    // centre adds (5, 0, 0), which gives c + (4, 0, 0).
    const struct { const char *name; TransformKey key; CVec3f from; CVec3f to; } cases[] = {
        {"default", keyWith({0, 0, 0}), {1, 2, 3}, {1, 2, 3}},
        {"lift", keyWith({0, 0, 5}), {1, 2, 3}, {1, 2, 8}},
        {"quarter turn", keyWith({0, 0, 0}, kPi / 2), c + CVec3f(1, 0, 0), c + CVec3f(0, 1, 0)},
        {"turn keeps centre", keyWith({0, 0, 0}, kPi / 2), c, c},
        {"scale", keyWith({0, 0, 0}, 0, {2, 3, 4}), c + CVec3f(1, 1, 1), c + CVec3f(2, 3, 4)},
        {"moved pivot carries the centre", keyWith({5, 0, 0}, kPi), c, c + CVec3f(5, 0, 0)},
        {"and turns about it", keyWith({5, 0, 0}, kPi), c + CVec3f(1, 0, 0), c + CVec3f(4, 0, 0)},
    };
    for (const auto &k : cases)
        expectNear(AniMath::keyMatrix(k.key, c, z).TransformPoint(k.from), k.to, 1e-4f, k.name);
}

TEST(TransformMathTest, KeyMatrixFollowsItsClosedForm)
{
    // P + scale * ((v * Rf + L0 - c) * Ra) for a key using every field.
    TransformKey k = keyWith({1, -2, 3}, 0.7f, {1.5f, 0.5f, 2});
    k.locationTransform.position = {4, 5, -6};
    const float a = 0.3f;
    // These are the default axes (0, 1, 0) and (0, 0, 1) turned by 0.3 about X, so they stay
    // perpendicular and of unit length.
    k.locationTransform.axis1 = {0, std::cos(a), std::sin(a)};
    k.locationTransform.axis2 = {0, -std::sin(a), std::cos(a)};
    const CVec3f c(2, 2, 2), axis = CVec3f(1, 2, 2).Normalized();
    const CMatrix4f rf = AniMath::frameRotation(k.locationTransform);
    const CMatrix4f ra = AniMath::rotationAboutAxis(CVec3f(), axis, k.rotateAngle);
    const CVec3f p = k.pivot.position + c;
    for (const CVec3f v : {CVec3f(0, 0, 0), CVec3f(7, -3, 1), CVec3f(-2, 9, 4)}) {
        // TransformVector leaves translation out, so the shift between the two turns is added by
        // hand. Scale comes last, and as its three factors differ, swapping it with a turn would
        // give another point.
        const CVec3f inner = ra.TransformVector(rf.TransformVector(v) + k.locationTransform.position - c);
        expectNear(AniMath::keyMatrix(k, c, axis).TransformPoint(v), p + k.scale.Mul(inner), 1e-4f, "closed form");
    }
}

TEST(TransformMathTest, FrameInterpolationTakesTheShorterTurn)
{
    TransformFrame a, b;
    a.position = {0, 0, 0};
    b.position = {10, 0, 0};
    // b: the default frame turned a quarter about Z (axis1 (0,1,0) -> (-1,0,0)).
    b.axis1 = {-1, 0, 0};
    b.axis2 = {0, 0, 1};
    const TransformFrame mid = AniMath::interpolateFrame(a, 0.5f, b);
    expectNear(mid.position, {5, 0, 0}, 1e-5f, "origin");
    const float s = std::sqrt(0.5f);
    // Halfway through a quarter turn is 45 degrees, still at unit length. Mixing the components
    // would give (-0.5, 0.5, 0), which is too short.
    expectNear(mid.axis1, {-s, s, 0}, 1e-5f, "axis1");
    expectNear(mid.axis2, {0, 0, 1}, 1e-5f, "axis2");
    const TransformFrame end = AniMath::interpolateFrame(a, 1.0f, b);
    expectNear(end.axis1, b.axis1, 1e-5f, "end axis1");
}

TEST(TransformMathTest, SampleInterpolationMixesEveryField)
{
    TransformKey a = keyWith({0, 0, 0}, 0, {1, 1, 1}), b = keyWith({10, 20, 30}, 2, {3, 1, 0});
    a.time = 100;
    b.time = 900;
    const TransformKey m = AniMath::interpolateSamples(a, b, 0.25f);
    expectNear(m.pivot.position, {2.5f, 5, 7.5f}, 1e-5f, "pivot");
    expectNear(m.scale, {1.5f, 1, 0.75f}, 1e-6f, "scale");
    EXPECT_FLOAT_EQ(m.rotateAngle, 0.5f);
    // The time is not mixed: it stays at the first sample's 100 instead of 300, so a caller that
    // wants another time sets it itself.
    EXPECT_EQ(m.time, 100u);
}

TEST(TransformMathTest, FilletOfARightAngleIsAQuarterCircle)
{
    AniMath::Fillet f;
    ASSERT_TRUE(AniMath::filletCorner({0, 0, 0}, {100, 0, 0}, {100, 100, 0}, f));
    // The tangent points lie 0.2 x 100 = 20 from the corner, which for a right angle is also the
    // radius. A quarter circle is then 20 x pi / 2 = 10 pi long, and the arc starts at 80 of 100
    // along the first leg.
    EXPECT_NEAR(f.length, 10 * M_PI, 1e-3);
    EXPECT_NEAR(f.ratio, 0.8, 1e-6);
    expectNear(f.pointAt(0), {80, 0, 0}, 1e-3f, "start");
    expectNear(f.pointAt(1), {100, 20, 0}, 1e-3f, "end");
    // The arc's centre is (80, 20), so its middle is about (94.14, 5.86), with d being 5.86.
    const float d = 20 - 20 * std::sqrt(0.5f);
    expectNear(f.pointAt(0.5), {80 + 20 - d, d, 0}, 1e-3f, "middle");
}

TEST(TransformMathTest, FilletFailsWhereNoArcFits)
{
    // In the last row the tangent points are 0.04 from the corner and so only about 0.057 apart.
    // The result must be checked before the fillet is used.
    const struct { const char *name; CVec3f a, b, c; } cases[] = {
        {"straight", {0, 0, 0}, {50, 0, 0}, {100, 0, 0}},
        {"short first leg", {0, 0, 0}, {0.00005f, 0, 0}, {0, 100, 0}},
        {"short second leg", {0, 0, 0}, {100, 0, 0}, {100, 0.00005f, 0}},
        {"tangent points too close", {0, 0, 0}, {0.2f, 0, 0}, {0.2f, 0.2f, 0}},
    };
    for (const auto &c : cases) {
        AniMath::Fillet f;
        EXPECT_FALSE(AniMath::filletCorner(c.a, c.b, c.c, f)) << c.name;
    }
}

TEST(TransformMathTest, FilletOfUnequalLegsStartsNearerTheCorner)
{
    AniMath::Fillet f;
    ASSERT_TRUE(AniMath::filletCorner({0, 0, 0}, {200, 0, 0}, {200, 50, 0}, f));
    // Tangent points at 0.2 x 50 = 10 from the corner on both legs.
    EXPECT_NEAR(f.ratio, 1 - 0.2 * 50 / 200, 1e-6);
    // The shorter leg sets the distance for both, so the arc cannot overrun it; 190 of 200 is the
    // ratio 0.95.
    expectNear(f.pointAt(0), {190, 0, 0}, 1e-3f, "start");
    expectNear(f.pointAt(1), {200, 10, 0}, 1e-3f, "end");
}

// Takes pairs of time and position and keeps their order without sorting, so the caller lists them
// by ascending time.
std::vector<TransformKey> keysAt(const std::vector<std::pair<uint32_t, CVec3f>> &points)
{
    std::vector<TransformKey> keys;
    for (const auto &p : points) {
        TransformKey k = keyWith(p.second);
        k.time = p.first;
        keys.push_back(k);
    }
    return keys;
}

TEST(TransformMathTest, SmoothedCornerGivesTwentyOneArcSamples)
{
    const auto samples = AniMath::smoothSamples(keysAt({{0, {0, 0, 0}}, {1000, {100, 0, 0}}, {2000, {100, 100, 0}}}));
    // Both end keys plus 21 arc samples; the corner key itself is replaced by the arc.
    ASSERT_EQ(samples.size(), 23u);
    EXPECT_EQ(samples.front().time, 0u);
    EXPECT_EQ(samples.back().time, 2000u);
    // The arc keeps the first segment's pace of 100 units in 1000 ms. Its 10 pi units take about
    // 314.16 ms from 800 on, or 5 pi ms for each of 20 steps, and the cast drops the fraction.
    for (int j = 0; j <= 20; ++j)
        EXPECT_EQ(samples[size_t(j) + 1].time, uint32_t(800 + j * 5 * M_PI)) << j;
    EXPECT_EQ(samples[21].time, 1114u);
    expectNear(samples[1].pivot.position, {80, 0, 0}, 1e-3f, "first arc sample");
    expectNear(samples[21].pivot.position, {100, 20, 0}, 1e-3f, "last arc sample");
}

TEST(TransformMathTest, SmoothingKeepsStraightAndShortPathsAsKeys)
{
    const auto straight = AniMath::smoothSamples(keysAt({{0, {0, 0, 0}}, {1000, {50, 0, 0}}, {2000, {100, 0, 0}}}));
    ASSERT_EQ(straight.size(), 3u);
    EXPECT_EQ(straight[1].time, 1000u);
    // A tiny, fast corner: less than a millisecond per sample, left out.
    const auto quick = AniMath::smoothSamples(keysAt({{0, {0, 0, 0}}, {10, {100, 0, 0}}, {20, {100, 100, 0}}}));
    // The arc would last about 3.14 ms, or 0.157 ms per step. The corner key goes too, so only the
    // ends remain.
    ASSERT_EQ(quick.size(), 2u);
    EXPECT_EQ(quick[1].time, 20u);
}

TEST(TransformMathTest, SmoothedSampleTimesStayAscendingWithUnevenTiming)
{
    // A slow first segment carries its arc far past the quick corners after it.
    const auto samples = AniMath::smoothSamples(keysAt({{0, {0, 0, 0}},
                                                        {10000, {100, 0, 0}},
                                                        {10100, {100, 100, 0}},
                                                        {10200, {0, 100, 0}},
                                                        {10300, {0, 200, 0}}}));
    // At 100 ms per unit the first arc alone would run from 8000 to about 11142, beyond the last
    // key at 10300. The end times must still hold, and equal neighbouring times fail too.
    ASSERT_GE(samples.size(), 2u);
    EXPECT_EQ(samples.front().time, 0u);
    EXPECT_EQ(samples.back().time, 10300u);
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_LT(samples[i - 1].time, samples[i].time) << "sample " << i;
}

TEST(TransformMathTest, HeadingOfAMotion)
{
    const struct { CVec3f dir; float heading; } cases[] = {
        {{1, 0, 0}, 0}, {{0, 1, 0}, kPi / 2}, {{0, -1, 0}, -kPi / 2}, {{-1, 0, 0}, kPi},
        {{0.05f, 0.05f, 0}, 0}, // |dir|^2 <= 0.01: no heading
    };
    for (const auto &c : cases)
        EXPECT_NEAR(AniMath::headingOf(c.dir), c.heading, 1e-5f) << c.dir.x << "," << c.dir.y;
}

TEST(TransformMathTest, HeadingTurnYawsPitchesAndNeverGoesNaN)
{
    const CVec3f c1(0, 0, 0);
    // Moving along +Y with the path starting along +X: a quarter turn left.
    CMatrix4f m = AniMath::headingTurn(c1, {0, 5, 0}, c1, 0);
    expectNear(m.TransformPoint({1, 0, 0}), {0, 1, 0}, 1e-5f, "yaw");
    // The initial heading is taken off.
    m = AniMath::headingTurn(c1, {0, 5, 0}, c1, kPi / 2);
    expectNear(m.TransformPoint({1, 0, 0}), {1, 0, 0}, 1e-5f, "no yaw");
    // A rise of 10 or less does not pitch; more does.
    m = AniMath::headingTurn(c1, {20, 0, 10}, c1, 0);
    expectNear(m.TransformPoint({1, 0, 0}), {1, 0, 0}, 1e-5f, "no pitch");
    m = AniMath::headingTurn(c1, {20, 0, 20}, c1, 0);
    // A rise of 20 over a run of 20 is 45 degrees.
    const float s = std::sqrt(0.5f);
    expectNear(m.TransformPoint({1, 0, 0}), {s, 0, s}, 1e-5f, "pitched up");
    // Straight up: no heading to take, yet a finite matrix.
    m = AniMath::headingTurn(c1, {0, 0, 50}, c1, 0.3f);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << i;
    m = AniMath::headingTurn(c1, {0, 0, 5}, c1, 0.3f);
    // With neither a heading nor enough rise the result is the identity, and the initial heading
    // of 0.3 is not taken off either.
    EXPECT_TRUE(AniMath::matrix4IsIdentity(m));
}

} // namespace
