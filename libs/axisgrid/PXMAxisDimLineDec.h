#pragma once
#include "PXMAxisDimDec.h"

// Linear dimension: the spacing of two axis lines in a row beyond their ends.
class LATTAN_EXPORT PXMAxisDimLineDec : public PXMAxisDimDec {
public:
    PXMAxisDimLineDec(const AxisDisplaySettings *settings, int end) : m_settings(settings), m_end(end) {}

    void BuildFromLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, const DimensionRequest &request) override;
    void BuildBetweenLineDecs(PXMAxisLineDec *first, PXMAxisLineDec *second, int level, int sideMode, int end) override;
    void BuildFromCurves(vgx::CRefPtr<vgx::CCurve2d> first, vgx::CRefPtr<vgx::CCurve2d> second, int level, int sideMode,
                         int end, int endsOf3) override;
    PXMAxisLineDec *GetFirstLineDec() const override { return m_first; }
    PXMAxisLineDec *GetSecondLineDec() const override { return m_second; }
    int GetEnd() const override { return m_end; }
    int GetLevel() const override { return m_level; }

protected:
    ~PXMAxisDimLineDec() override = default;

private:
    // Reading direction of a pair end: from PA to PB, or as given.
    enum class Reading { PaToPb, PaToPbLeftToRight, StartToStart, XAxis };
    void buildAt(const vgx::CCurve2d &a, const vgx::CCurve2d &b, bool atEnd, Reading reading);

    const AxisDisplaySettings *m_settings;
    PXMAxisLineDec *m_first = nullptr;
    PXMAxisLineDec *m_second = nullptr;
    int m_end;
    int m_level = 0;
};
