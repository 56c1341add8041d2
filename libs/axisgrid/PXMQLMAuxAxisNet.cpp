/*
 * Draws one auxiliary axis from its record as a line node with label and dimension children. Build
 * and UpdateDisplay only prepare the settings and then hand over to BuildRenderables, which
 * recreates the children from scratch. Curves and dimensions share one point array, and the colour
 * array is brought to the same length before both go into the node.
 */
#include "PXMQLMAuxAxisNet.h"

#include "AxisRenderStates.h"
#include "PXMAxisLabel.h"
#include "PXMDimText.h"
#include "PXMQLMAxisNet.h"
#include "QLMAxisFunctions.h"

#include <vgx/CCurvCurvIntersector.h>
#include <vgx/CVisualNode.h>

#include <algorithm>
#include <cmath>

using namespace ZYVAxisNet;

int PXMQLMAuxAxisNet::Build()
{
    m_settings.SetElevation(0);
    BuildRenderables();
    return 0;
}

void PXMQLMAuxAxisNet::UpdateDisplay(double, double, double)
{
    // Sizes follow the display scale, so a scale of 2 gives 900 and 1000. They must be set before
    // the rebuild, which reads them through m_settings.
    m_settings.SetTextHeight(getDisplayScale() * 450);
    m_settings.SetCircleRadius(getDisplayScale() * 500);
    BuildRenderables();
}

void PXMQLMAuxAxisNet::SetAlwaysOnTop(bool on)
{
    // One state set is shared by the children present at this call, so it has to come after a
    // build to reach the drawn nodes.
    const vgx::CRefPtr<vgx::CStateSet> s = getLineStateSet(on);
    for (int i = 0; i < NumChildren(); ++i) {
        GetChild(i)->SetPriority(-3);
        GetChild(i)->SetNodeStateSet(s.get());
    }
}

void PXMQLMAuxAxisNet::BuildRenderables()
{
    // Clearing precedes the null test, so a record without a first curve leaves an empty net
    // instead of old lines.
    Clear();
    const AxisEdoInfo &r = *m_record;
    if (!r.qlmCurve1) return;
    const vgx::CColor c = m_settings.GetAuxAxisColor();
    std::vector<vgx::CVec3f> points;
    MeshCurvesToPoints(points, r.qlmCurve1.get(), r.qlmCurves, 0);
    std::vector<vgx::CColor> colours(points.size(), c);

    const int flags = r.qlmInt2;
    if (!r.qlmName.isEmpty()) {
        const std::wstring name = r.qlmName.toStdWString();
        CurvePtr candidate = r.qlmCurves.empty() ? r.qlmCurve1 : r.qlmCurves.front();
        if (flags & 1) {
            // The start label belongs on the piece with the lowest start parameter: of pieces
            // running 0 to 10 and 10 to 25, the first gets it and the second gets the end label.
            for (const auto &k : r.qlmCurves)
                if (k && k->StartT() < candidate->StartT()) candidate = k;
            if (auto l = MakeCurveEndLabel(candidate, false, name, 0, &m_settings)) AddChild(l.get());
        }
        if (flags & 2) {
            for (const auto &k : r.qlmCurves)
                if (k && k->EndT() > candidate->EndT()) candidate = k;
            if (auto l = MakeCurveEndLabel(candidate, true, name, 0, &m_settings)) AddChild(l.get());
        }
    }
    const CurvePtr A = r.qlmCurve1, R = r.qlmCurve2;
    const bool rev = r.qlmFlags[0], other = r.qlmFlags[1];
    const int k = r.qlmInt1;
    // Reversal negates the tangents, which changes the angle being measured but not the drawn
    // curve.
    const double sign = rev ? -1.0 : 1.0;
    vgx::CRefPtr<PXMDimText> angle;
    if ((k == 2 || k == 3) && R) {
        if (flags & 1)
            if (auto t = MakeCurvePairDimension(points, A, R, false, 0, 0.6, 0, &m_settings)) AddChild(t.get());
        if (flags & 2)
            if (auto t = MakeCurvePairDimension(points, A, R, true, 0, 0.6, 0, &m_settings)) AddChild(t.get());
    } else if (k == 1) {
        const vgx::CVec2d C = A->GetPoint(0);
        const vgx::CVec2d a = A->GetFirstDer(0) * sign;
        angle = MakeAngleDimension(points, C, a, vgx::CVec2d(1, 0), true, 0, &m_settings, 0, other);
    } else if (k == 6 && R) {
        std::vector<vgx::CCurvCurvIntersection> hits;
        vgx::CCurvCurvIntersector::IntersectEx(*A, *R, hits);
        // Without an intersection the angle falls back to parameter 0 of the first curve.
        double t = 0;
        vgx::CVec2d P = A->GetPoint(0);
        if (!hits.empty()) {
            t = hits.front().t1;
            P = hits.front().point;
        }
        const vgx::CVec2d a = A->GetFirstDer(t) * sign;
        const vgx::CVec2d b = R->GetFirstDer(R->GetNearestT(P, vgx::g_DistEpsilon)) * sign;
        double extra = 0;
        // When the crossing lies beyond the curve, the gap to the nearer end is passed along. With
        // ends (0,0) and (100,0) and a crossing at (130,0), the distances 130 and 30 give 30.
        if (t < A->StartT() || t > A->EndT()) {
            const vgx::CVec2d s = A->StartPoint(), e = A->EndPoint();
            extra = std::min(std::hypot(P.x - s.x, P.y - s.y), std::hypot(P.x - e.x, P.y - e.y));
        }
        angle = MakeAngleDimension(points, P, a, b, false, 0, &m_settings, extra, other);
    } else if ((k == 4 || k == 5) && R) {
        const vgx::CVec2d C = A->GetPoint(0);
        const vgx::CVec2d a = A->GetFirstDer(0) * sign;
        const vgx::CVec2d b = R->GetFirstDer(R->GetNearestT(C, vgx::g_DistEpsilon)) * sign;
        angle = MakeAngleDimension(points, C, a, b, false, 0, &m_settings, 0, other);
    }
    if (angle) AddChild(angle.get());
    // Only entries past the curve points are filled with green, so the axis keeps its own colour.
    colours.resize(points.size(), vgx::CColor(0, 128, 0, 255));
    AddChild(makeQLMLineNode(std::move(points), std::move(colours), Tag().GetObjID()).get());
    SetTransform(narrowMatrix(r.transform));
}
