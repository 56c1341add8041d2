#pragma once
#include "LattanExport.h"

#include <vgx/CCurve2d.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <string>
#include <vector>

class AxisDisplaySettings;
class PXMAxisLabel;
class PXMDimText;

// Line work, labels and dimensions of the QLM nets. Point lists are line
// lists (two points per segment) that these functions only append to.
// Curves passed by value are taken over and released on every path.

LATTAN_EXPORT void MeshCurvesToPoints(std::vector<vgx::CVec3f> &points, const vgx::CCurve2d *curve,
                                      const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &curves, double z);

LATTAN_EXPORT vgx::CRefPtr<PXMAxisLabel> MakeCurveEndLabel(vgx::CRefPtr<vgx::CCurve2d> curve, bool atEnd,
                                                           const std::wstring &text, double z,
                                                           const AxisDisplaySettings *settings);

// Angle from direction a to b about the centre; null (nothing appended)
// for equal directions.
LATTAN_EXPORT vgx::CRefPtr<PXMDimText> MakeAngleDimension(std::vector<vgx::CVec3f> &points, const vgx::CVec2d &centre,
                                                          const vgx::CVec2d &a, const vgx::CVec2d &b,
                                                          bool radialLine, double z,
                                                          const AxisDisplaySettings *settings, double extraRadius,
                                                          bool otherSide);

// Distance (arcSign 0) or angle (arcSign +-1) between the ends of two
// curves, offsetFactor x 1500 beyond them; null when the ends meet.
LATTAN_EXPORT vgx::CRefPtr<PXMDimText> MakeCurvePairDimension(std::vector<vgx::CVec3f> &points,
                                                              vgx::CRefPtr<vgx::CCurve2d> curveA,
                                                              vgx::CRefPtr<vgx::CCurve2d> curveB, bool atEnd,
                                                              int arcSign, double offsetFactor, double z,
                                                              const AxisDisplaySettings *settings);
