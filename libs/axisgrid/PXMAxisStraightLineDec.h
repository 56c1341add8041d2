/*
 * Stores what a direction net knows about one axis line until a build method turns it into child
 * nodes. The setters change only fields, so calling them after a build does not alter children
 * already added.
 */
#pragma once
#include "PXMAxisLineDec.h"

// Straight (or any non-arc) axis line of a direction net with its labels.
class LATTAN_EXPORT PXMAxisStraightLineDec : public PXMAxisLineDec {
public:
    // Takes pieces to draw in place of the whole curve; an empty list means the whole curve. Level
    // comes before label mode here.
    PXMAxisStraightLineDec(PXMDirAxisNet *dirNet, const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments,
                           vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings, int32_t dimLevel,
                           int32_t labelMode, int32_t dirSide);
    // Label mode comes before level, the reverse of the other constructor. Both are int32_t, so
    // the compiler accepts swapped arguments.
    PXMAxisStraightLineDec(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
                           int32_t labelMode, int32_t dimLevel, bool noLine, int32_t dirSide);

    // Uses the text passed in and leaves the stored name alone.
    void BuildWithLabel(const std::wstring &label) override;
    void BuildSegmentsWithLabel(const std::wstring &label, const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments) override;
    vgx::CRefPtr<vgx::CCurve2d> GetCurve() const override { return m_curve; }
    int GetDimLevel() const override { return m_dimLevel; }
    // Labels with the stored name, so SetName has to come first.
    void Build() override;
    vgx::CRefPtr<PXMAxisDimDec> CreateDimension(const std::vector<PXMAxisLineDec *> &decs,
                                                const DimensionRequest &request) override;
    std::wstring GetName() const override { return m_name; }
    void SetName(const std::wstring &name) override { m_name = name; }
    int32_t GetDirSide() const override { return m_dirSide; }
    int32_t GetLabelMode() const override { return m_labelMode; }
    void SetLabelMode(int32_t mode) override { m_labelMode = mode; }
    void SetDirSide(int32_t side) override { m_dirSide = side; }
    int32_t GetIndex() const override { return m_index; }
    void SetIndex(int32_t index) override { m_index = index; }
    // Set the partner before Build, which may leave out a label because of it.
    void SetPairedDec(PXMAxisLineDec *dec) override { m_paired = dec; }
    PXMAxisLineDec *GetPairedDec() const override { return m_paired; }
    AxisDisplaySettings *GetStyle() const override { return m_settings; }
    PXMDirAxisNet *GetDirNet() const override { return m_dirNet; }

protected:
    ~PXMAxisStraightLineDec() override = default;

private:
    void addLabel(bool atEnd, const std::wstring &text);
    void addVisual(vgx::CRefPtr<vgx::CCurve2d> curve);

    int32_t m_dirSide;
    int32_t m_labelMode;
    int32_t m_dimLevel;
    int32_t m_index = 0;
    // May be null: labels are then skipped and the visual gets an empty line.
    vgx::CRefPtr<vgx::CCurve2d> m_curve;
    // Read without a check while drawing, so it must not be null.
    AxisDisplaySettings *m_settings;
    std::vector<vgx::CRefPtr<vgx::CCurve2d>> m_segments;
    // Not owned; the partner must outlive its use here.
    PXMAxisLineDec *m_paired = nullptr;
    PXMDirAxisNet *m_dirNet;
    std::wstring m_name;
    // Suppresses the whole-curve line in BuildWithLabel, and in Build for mode 3.
    bool m_noLine = false;
};
