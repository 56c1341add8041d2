#pragma once
#include "LattanExport.h"

#include <vgx/CColor.h>
#include <vgx/CCurve2d.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>

#include <memory>
#include <optional>
#include <string>

class PXMAxisDimArcDec;

// Display values of one net: colours, sizes, font and meshing values. The
// net holds it; decorations, labels, dimensions and visuals point to it.
class LATTAN_EXPORT AxisDisplaySettings {
public:
    // Sizes follow the library-wide display scale at construction.
    AxisDisplaySettings();

    // "<program>/Fonts/simhei.ttf" when that file exists, else empty (the
    // text layer then uses a packaged CJK face).
    static std::wstring DefaultFontPath();

    const std::wstring &GetFontPath() const { return *fontPath; }
    // The font path as shared by whatever was made with it.
    const std::shared_ptr<const std::wstring> &SharedFontPath() const { return fontPath; }
    const vgx::CColor &GetTextColor() const { return textColor; }
    const vgx::CColor &GetLineColor() const { return lineColor; }
    const vgx::CColor &GetAxisColor() const { return axisColor; }
    const vgx::CColor &GetAuxAxisColor() const { return auxAxisColor; }
    double GetTextHeight() const { return textHeight; }
    double GetElevation() const { return elevation; }
    double GetMeshAngle() const { return meshAngle; }
    double GetMeshLength() const { return meshLength; }
    double GetLeaderLength() const { return leaderLength; }
    double GetCircleRadius() const { return circleRadius; }
    double GetTickLength() const { return tickLength; }
    double GetDimRowSpacing() const { return dimRowSpacing; }
    double GetTextAngle() const { return textAngle; }
    double GetArcTextGap() const { return arcTextGap; }

    void SetElevation(double v) { elevation = v; }
    void SetLeaderLength(double v) { leaderLength = v; }
    void SetCircleRadius(double v) { circleRadius = v; }
    void SetTextHeight(double v) { textHeight = v; }
    void SetDimRowSpacing(double v) { dimRowSpacing = v; }
    void SetTickLength(double v) { tickLength = v; }
    void SetAxisColor(const vgx::CColor &c) { axisColor = c; }
    void SetLineColor(const vgx::CColor &c) { lineColor = c; }
    void SetTextColor(const vgx::CColor &c) { textColor = c; }
    void SetFontPath(const std::wstring &p) { fontPath = std::make_shared<const std::wstring>(p); }
    void SetSharedFontPath(std::shared_ptr<const std::wstring> p)
    {
        if (p) fontPath = std::move(p);
    }
    void SetTextAngle(double v) { textAngle = v; }

    // Dimension of one arc: the arc offset by offset, its ticks and its text
    // (the swept angle in whole degrees unless a text is given, which then
    // stands at textPos). Null when the curve is not an arc.
    vgx::CRefPtr<PXMAxisDimArcDec> BuildArcDimension(vgx::CRefPtr<vgx::CCurve2d> arc, const vgx::CVec2d &textPos,
                                                     double offset,
                                                     const std::optional<std::wstring> &text = std::nullopt) const;
    vgx::CRefPtr<PXMAxisDimArcDec> BuildArcAngleDimension(vgx::CRefPtr<vgx::CCurve2d> arc, double offset) const;

private:
    std::shared_ptr<const std::wstring> fontPath;
    vgx::CColor textColor;
    vgx::CColor lineColor;
    vgx::CColor axisColor;
    vgx::CColor auxAxisColor;
    double textHeight;
    double factor1 = 1.0;
    double elevation = 0;
    double meshAngle;
    double meshLength = 100;
    double leaderLength = 4000;
    double circleRadius;
    double tickLength;
    double dimRowSpacing = 1000;
    double textAngle = 0;
    double factor2 = 1.0;
    double arcTextGap = 300;
};
