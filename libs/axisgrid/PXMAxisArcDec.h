/*
 * Describes one arc axis and what is needed to draw it: curve or segments, label mode, dimension
 * level and name. The setters only store their values, so name and label mode must be in place
 * before a build method reads them. The curve is held by counted reference, while the settings and
 * the direction net are plain pointers that must outlive their use here.
 */
#pragma once
#include "PXMAxisLineDec.h"

// Arc axis line of the direction nets of an arc net with its labels.
class LATTAN_EXPORT PXMAxisArcDec : public PXMAxisLineDec {
public:
    // Leaves curve and settings null, so the build methods add nothing.
    explicit PXMAxisArcDec(PXMDirAxisNet *dirNet);
    // The label mode stays 0, so Build draws no labels unless SetLabelMode is called first.
    PXMAxisArcDec(PXMDirAxisNet *dirNet, const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments,
                  vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings, int32_t dimLevel);
    // Leaves m_segments empty, so Build draws the whole curve.
    PXMAxisArcDec(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
                  int32_t labelMode, int32_t dimLevel, bool noLine);

    void BuildWithLabel(const std::wstring &label) override;
    void BuildSegmentsWithLabel(const std::wstring &label, const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments) override;
    vgx::CRefPtr<vgx::CCurve2d> GetCurve() const override { return m_curve; }
    int GetDimLevel() const override { return m_dimLevel; }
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
    AxisDisplaySettings *GetStyle() const override { return m_settings; }
    PXMDirAxisNet *GetDirNet() const override { return m_dirNet; }

protected:
    ~PXMAxisArcDec() override = default;

private:
    // Labels of the mode (2 end, 1 start, 3 end then start); false for a
    // mode outside 0 to 3.
    bool addLabels(const std::wstring &text, bool tagged);
    void addArcVisual(vgx::CRefPtr<vgx::CCurve2d> curve, bool tagged);

    int32_t m_dirSide = 0;
    int32_t m_labelMode = 0;
    // CreateDimension accepts an axis as partner when its level is at least the requested one.
    int32_t m_dimLevel = 0;
    int32_t m_index = 0;
    vgx::CRefPtr<vgx::CCurve2d> m_curve;
    AxisDisplaySettings *m_settings = nullptr;
    PXMDirAxisNet *m_dirNet;
    // Read only by BuildWithLabel, which then adds the labels alone.
    bool m_noLine = false;
    std::vector<vgx::CRefPtr<vgx::CCurve2d>> m_segments;
    std::wstring m_name;
};
