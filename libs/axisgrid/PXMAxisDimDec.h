#pragma once
#include "LattanExport.h"

#include <vgx/CCurve2d.h>
#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <optional>
#include <string>

class AxisDisplaySettings;
class PXMAxisLineDec;

// The two ticks of a dimension from p1 to p2 (BuildTicks): ends[0], ends[1]
// at p1 and ends[2], ends[3] at p2, all at z.
void dimTickEnds(double tickLength, double z, const vgx::CVec2d &p1, const vgx::CVec2d &p2,
                 std::optional<vgx::CVec2d> d1, std::optional<vgx::CVec2d> d2, vgx::CVec3d ends[4]);
class PXMDimText;
struct DimensionRequest;

// A dimension between two axis lines: text, line (or arc) and ticks.
class LATTAN_EXPORT PXMAxisDimDec : public vgx::CGroupNode {
public:
    virtual void BuildFromLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, const DimensionRequest &request);
    virtual void BuildBetweenLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, int level, int sideMode, int end);
    virtual void BuildFromCurves(vgx::CRefPtr<vgx::CCurve2d> first, vgx::CRefPtr<vgx::CCurve2d> second, int level,
                                 int sideMode, int end, int endsOf3);
    virtual PXMAxisLineDec *GetFirstLineDec() const;
    virtual PXMAxisLineDec *GetSecondLineDec() const;
    virtual int GetEnd() const;
    virtual int GetLevel() const = 0;

protected:
    ~PXMAxisDimDec() override = default;

    // The shared building steps; all points at the settings' elevation.
    void BuildDimLine(const AxisDisplaySettings &s, const vgx::CVec2d &p1, const vgx::CVec2d &p2);
    void BuildTicks(const AxisDisplaySettings &s, const vgx::CVec2d &p1, const vgx::CVec2d &p2,
                    std::optional<vgx::CVec2d> d1, std::optional<vgx::CVec2d> d2, bool linear);
    PXMDimText *BuildDimText(const AxisDisplaySettings &s, const vgx::CVec2d &at, const vgx::CVec3d &direction,
                             std::wstring text, bool linear);
};
