#pragma once
#include "LattanExport.h"

#include <cstdint>
#include <string>
#include <vector>

// One text of the axis grid with its position.
struct AxisTextItem {
    std::wstring text;
    float x = 0, y = 0, z = 0;
};

// Texts of a net's labels and dimensions per direction side (0 to 3); with
// the shared flag every side uses list 0.
class LATTAN_EXPORT AxisTextSet {
public:
    void SetShared(uint8_t shared) { m_shared = shared; }
    uint8_t IsShared() const { return m_shared; }

    // side must be 0 to 3.
    void AddLabel(const AxisTextItem &item, int side) { m_labels[size_t(side)].push_back(item); }
    void AddDimText(const AxisTextItem &item, int side) { m_dimTexts[size_t(side)].push_back(item); }
    const std::vector<AxisTextItem> &Labels(int side) const { return m_labels[m_shared ? 0 : size_t(side)]; }
    const std::vector<AxisTextItem> &DimTexts(int side) const { return m_dimTexts[m_shared ? 0 : size_t(side)]; }
    // The side's own lists (the shared flag not applied); side 0 to 3.
    std::vector<AxisTextItem> &LabelList(int side) { return m_labels[size_t(side)]; }
    std::vector<AxisTextItem> &DimTextList(int side) { return m_dimTexts[size_t(side)]; }
    // A side above 3 appends nothing.
    void AppendLabels(std::vector<AxisTextItem> &out, int side) const { append(m_labels, out, side); }
    void AppendDimTexts(std::vector<AxisTextItem> &out, int side) const { append(m_dimTexts, out, side); }

private:
    using Lists = std::vector<AxisTextItem>[4];
    void append(const Lists &lists, std::vector<AxisTextItem> &out, int side) const
    {
        if (side < 0 || side > 3) return;
        const auto &l = lists[m_shared ? 0 : size_t(side)];
        out.insert(out.end(), l.begin(), l.end());
    }

    uint8_t m_shared = 0;
    std::vector<AxisTextItem> m_labels[4];
    std::vector<AxisTextItem> m_dimTexts[4];
};
