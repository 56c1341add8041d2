/*
 * Lays out an axis net whose two line directions meet at an angle other than the rotation alone
 * gives, reusing the steps of the orthogonal net. Build keeps that net's sequence, but creates the
 * direction nets in another order and returns the number of curves.
 */
#include "PXMObliqueAxisNet.h"

#include <cmath>

using namespace ZYVAxisNet;

PXMObliqueAxisNet::PXMObliqueAxisNet(AxisEdoInfo *record) : PXMOrthoAxisNet(record)
{
    // Set here because this class's Build, unlike the base one, does not set it.
    m_settings.SetElevation(record->elevation);
}

int PXMObliqueAxisNet::CreateAxisCurves(AxisEdoInfo *r)
{
    // The factor is pi / 180, from degrees to radians.
    const double a = propertyReal(r->PropertyAt(QStringLiteral("IncludedAngle"))) * 0.017453292519943295;
    const double th = r->rotation;
    const vgx::CVec2d x(std::cos(th), std::sin(th)), turned(std::cos(th + a), std::sin(th + a));
    // With rotation 0 and an angle of 60, bay lines are spaced along (1, 0) and run along (0.5,
    // 0.866); depth lines are spaced along (0.5, 0.866) and run along (1, 0).
    layLines(x, turned, turned, x);
    size_t n = 0;
    for (const auto &c : m_curves) n += c.size();
    return int(n);
}

int PXMObliqueAxisNet::Build()
{
    ComputeRanges(m_record);
    const int curves = CreateAxisCurves(m_record);
    CreateLineSegments(m_record);
    PrepareExtra(m_record);
    CopyNames(m_record);
    for (size_t s = 0; s < 4; ++s) m_labelModes[s] = m_record->sides[s].labelModes;
    assignLabelModes();
    for (int s : {0, 1, 3, 2}) makeDirNet(s);
    linkPairs();
    for (const auto &d : m_dirNets)
        if (d) d->AttachLineDecs();
    for (int s : {0, 1, 3, 2})
        if (m_dirNets[size_t(s)]) m_dirNets[size_t(s)]->BuildDimensions();
    return curves;
}
