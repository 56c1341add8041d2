/*
 * Computes line points and text nodes for axis curves and their dimensions. The line work goes
 * into the caller's point list, while the label or dimension text comes back as a node for the
 * caller to place. Both dimension functions follow the same path: find two points, append a tick
 * at each, append the arc or line between them, then set the text beside its middle.
 */
#include "QLMAxisFunctions.h"

#include "AxisNumberText.h"
#include "PXMAuxAxis.h"
#include "PXMAxisLabel.h"
#include "PXMDimText.h"

#include <vgx/CArc2d.h>
#include <vgx/CMeshParameter.h>
#include <vgx/CStateSet.h>

#include <cmath>

namespace {

constexpr float kOffsetUnit = 1500.0f;
constexpr float kTickHalf = 200.0f;
constexpr float kTickAngle = -0.7853981852531433f;
constexpr float kFloatTol = 1.1920929e-7f;
constexpr double kTwoPi = 2 * M_PI;
constexpr double kDegree = 0.017453292519943295;

const vgx::CMeshParameter &meshParameter()
{
    static const vgx::CMeshParameter p(50, 0.3490658503988, 0);
    return p;
}

// Turns the direction by -45 degrees and scales it to half a tick: (1, 0) becomes about (141.4,
// -141.4).
vgx::CVec2f turnedTick(const vgx::CVec2d &d)
{
    const float c = std::cos(kTickAngle), s = std::sin(kTickAngle);
    const float x = float(d.x), y = float(d.y);
    return {(x * c - y * s) * kTickHalf, (x * s + y * c) * kTickHalf};
}

void appendTick(std::vector<vgx::CVec3f> &points, const vgx::CVec2d &at, const vgx::CVec2d &dir, float z)
{
    // The tick runs equally far to both sides of the point, so a unit direction gives a stroke 400
    // long.
    const vgx::CVec2f t = turnedTick(dir);
    const float x = float(at.x), y = float(at.y);
    points.emplace_back(x - t.x, y - t.y, z);
    points.emplace_back(x + t.x, y + t.y, z);
}

vgx::CVec2f unitOrZero(float x, float y)
{
    const float l = std::sqrt(x * x + y * y);
    // A vector too short to have a direction gives zero, which avoids the division and leaves text
    // that is shifted along it in place.
    if (l < kFloatTol) return {0, 0};
    return {x / l, y / l};
}

double angle0To2Pi(const vgx::CVec2d &v)
{
    double a = std::atan2(v.y, v.x);
    // atan2 answers from -pi to pi, so the lower half is moved up: (0, -1) gives 1.5 pi instead of
    // -0.5 pi.
    if (a < 0) a += kTwoPi;
    return a;
}

vgx::CRefPtr<PXMDimText> makeText(float x, float y, double z, const AxisDisplaySettings *settings, int mode,
                                  vgx::CVec3d direction, const std::wstring &text)
{
    vgx::CRefPtr<PXMDimText> node(new PXMDimText(vgx::CVec3d(x, y, z), settings, mode));
    node->SetNormal(vgx::CVec3d(0, 0, 1));
    node->SetDirection(direction);
    node->SetText(text);
    // With less-or-equal, text at the same depth as what is already drawn still passes the depth
    // test.
    node->GetOrCreateNodeStateSet()->SetDepthTestFunction(vgx::CMP_LEQUAL);
    return node;
}

} // namespace

void MeshCurvesToPoints(std::vector<vgx::CVec3f> &points, const vgx::CCurve2d *curve,
                        const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &curves, double z)
{
    if (curve) meshParameter().Curve2dToLines(curve, points, z);
    for (const auto &c : curves)
        if (c) meshParameter().Curve2dToLines(c.get(), points, z);
}

vgx::CRefPtr<PXMAxisLabel> MakeCurveEndLabel(vgx::CRefPtr<vgx::CCurve2d> curve, bool atEnd, const std::wstring &text,
                                             double z, const AxisDisplaySettings *settings)
{
    if (!curve) return nullptr;
    return PXMAuxAxis::MakeEndLabel(*curve, atEnd, z, settings, text);
}

vgx::CRefPtr<PXMDimText> MakeAngleDimension(std::vector<vgx::CVec3f> &points, const vgx::CVec2d &C,
                                            const vgx::CVec2d &a, const vgx::CVec2d &b, bool radialLine, double z,
                                            const AxisDisplaySettings *settings, double extraRadius, bool otherSide)
{
    if ((a - b).SquaredLength() <= vgx::g_DistEpsilon * vgx::g_DistEpsilon) return nullptr;
    const float fz = float(z);
    // The directions are taken as unit vectors, so the arc lies 1000 beyond the extra radius: 500
    // gives a radius of 1500.
    const double R = double(float(extraRadius + 1000));
    const vgx::CVec2d A1 = C + a * R, B1 = C + b * R;
    if (radialLine) {
        // The radial line follows direction b only and is 1500 long whatever the arc's radius.
        points.emplace_back(float(C.x), float(C.y), fz);
        points.emplace_back(float(C.x) + kOffsetUnit * float(b.x), float(C.y) + kOffsetUnit * float(b.y), fz);
    }
    appendTick(points, A1, a, fz);
    appendTick(points, B1, b, fz);

    vgx::CArc2d arc(C, A1, B1, otherSide ? -1 : 1);
    meshParameter().Curve2dToLines(&arc, points, z);

    const vgx::CVec2f k = unitOrZero(float(B1.x - A1.x), float(B1.y - A1.y));
    const vgx::CVec2d M = arc.GetPoint((arc.StartT() + arc.EndT()) * 0.5);

    // For a at 0 and b at 90 degrees, delta is -90 and wraps to 270. The normal side then shows
    // |270 - 360| = 90 and the other side 270, in step with the arc's sense above.
    double delta = angle0To2Pi(a) - angle0To2Pi(b);
    if (delta < 0) delta += kTwoPi;
    const double value = otherSide ? delta : std::fabs(delta - kTwoPi);
    const std::wstring text = formatDegrees4(value / kDegree);

    // (-k.y, k.x) is the left normal of the chord from A1 to B1, so the text sits 375 to the left
    // of the arc's middle.
    return makeText(float(M.x) - k.y * 375.0f, float(M.y) + k.x * 375.0f, z, settings, PXMDimText::LabelText,
                    vgx::CVec3d(k.x, k.y, 0), text);
}

vgx::CRefPtr<PXMDimText> MakeCurvePairDimension(std::vector<vgx::CVec3f> &points, vgx::CRefPtr<vgx::CCurve2d> curveA,
                                                vgx::CRefPtr<vgx::CCurve2d> curveB, bool atEnd, int arcSign,
                                                double offsetFactor, double z, const AxisDisplaySettings *settings)
{
    if (!curveA || !curveB) return nullptr;
    const vgx::CVec2d PA = atEnd ? curveA->EndPoint() : curveA->StartPoint();
    const vgx::CVec2d PB = atEnd ? curveB->EndPoint() : curveB->StartPoint();
    // The start tangent points into the curve and is reversed, so that at either end the direction
    // leads out of the curve.
    const vgx::CVec2d dA = atEnd ? curveA->EndVt() : curveA->StartVt() * -1.0;
    const vgx::CVec2d dB = atEnd ? curveB->EndVt() : curveB->StartVt() * -1.0;
    const double F = double(float(offsetFactor * kOffsetUnit));
    const vgx::CVec2d A1 = PA + dA * F, B1 = PB + dB * F;
    // The offset points are compared, before anything is appended. The limit is the square of
    // about 2.2e-16, so only practically equal points count as one.
    if ((A1 - B1).SquaredLength() <= 4.930380657631324e-32) return nullptr;

    const float fz = float(z);
    appendTick(points, A1, dA, fz);
    appendTick(points, B1, dB, fz);

    std::wstring text;
    float tx, ty;
    vgx::CVec2f k;
    if (arcSign != 0) {
        // This is the turn from dB to dA in the sense of arcSign. With dA at 90 and dB at 30
        // degrees, sign 1 gives 60, and sign -1 gives -60, wrapped to 300.
        double V = (angle0To2Pi(dA) - angle0To2Pi(dB)) * arcSign;
        if (V < 0) V += kTwoPi;
        // The tangent of a quarter of the sweep is the arc's bulge, and its sign sets the sense:
        // 60 degrees give about 0.268.
        vgx::CArc2d arc(B1, A1, std::tan(V * 0.25) * arcSign);
        meshParameter().Curve2dToLines(&arc, points, z);
        // The sign turns the chord direction with the arc's sense, so its left normal points to
        // the outside of the arc for both signs.
        k = unitOrZero(float((B1.x - A1.x) * arcSign), float((B1.y - A1.y) * arcSign));
        const vgx::CVec2d M = arc.GetPoint((arc.StartT() + arc.EndT()) * 0.5);
        text = formatDegrees4(V / kDegree);
        tx = float(M.x) - k.y * 750.0f;
        ty = float(M.y) + k.x * 750.0f;
    } else {
        text = formatGeneral((A1 - B1).Length());
        points.emplace_back(float(A1.x), float(A1.y), fz);
        points.emplace_back(float(B1.x), float(B1.y), fz);
        // The text moves out along the mean of both directions. If they cancel out, n is zero and
        // the text stays on the middle of the line.
        const vgx::CVec2f n = unitOrZero(float(dA.x + dB.x), float(dA.y + dB.y));
        tx = float((A1.x + B1.x) * 0.5) + n.x * 750.0f;
        ty = float((A1.y + B1.y) * 0.5) + n.y * 750.0f;
        k = vgx::CVec2f(float(B1.x - A1.x), float(B1.y - A1.y));
    }
    // The y test comes last and decides: (-1, 0) is turned to (1, 0), while (0.8, -0.6) ends as
    // (-0.8, 0.6). The small tolerance keeps rounding noise around zero from turning the text.
    if (k.x < -0.001f) k = k * -1.0f;
    if (k.y < -0.001f) k = k * -1.0f;
    return makeText(tx, ty, z, settings, PXMDimText::DimensionText, vgx::CVec3d(k.x, k.y, 0), text);
}
