#pragma once
#include "PXMAxisDimDec.h"

#include <vgx/CColor.h>

#include <cstdint>
#include <memory>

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

    // A built dimension's text, line and ticks are made when the children
    // are first asked for. Until then the group keeps what they are made of.
    struct Deferred {
        vgx::CVec2d text;      // text position (at the elevation)
        vgx::CVec2d direction; // reading direction (in the plane)
        vgx::CVec2d p1, p2;    // dimension points
        double length = 0;     // the text, formatGeneral(length)
    };
    // The display values a build reads, as they were at the build; equal
    // looks of consecutive builds are one shared object.
    struct Look {
        std::shared_ptr<const std::wstring> font;
        double elevation = 0, tickLength = 0, textHeight = 0;
        vgx::CColor lineColor, textColor;
        uint8_t onTop = 0;
        uint64_t objId = 0;
        bool operator==(const Look &o) const;
    };
    // The dimensions still to be made (none once the children are made).
    int DeferredCount() const { return HasDeferredChildren() ? m_deferredCount : 0; }
    const Deferred &DeferredAt(int i) const { return i == 0 ? m_deferred : *m_otherEnd; }
    const Look &DeferredLook() const;

protected:
    ~PXMAxisDimLineDec() override = default;
    void MakeDeferredChildren() override;

private:
    // Reading direction of a pair end: from PA to PB, or as given.
    enum class Reading { PaToPb, PaToPbLeftToRight, StartToStart, XAxis };
    void buildAt(const vgx::CCurve2d &a, const vgx::CCurve2d &b, bool atEnd, Reading reading);
    Look lookNow() const;
    Deferred &deferredSlot(int i);

    const AxisDisplaySettings *m_settings;
    PXMAxisLineDec *m_first = nullptr;
    PXMAxisLineDec *m_second = nullptr;
    int m_end;
    int m_level = 0;
    // Up to two dimensions (both ends of a pair) share one group; the
    // second end is rare, so it is kept apart.
    int m_deferredCount = 0;
    std::shared_ptr<const Look> m_look;
    Deferred m_deferred;
    std::unique_ptr<Deferred> m_otherEnd;
};
