#pragma once
#include "PXMCADEntity.h"

#include <string>
#include <vector>

namespace Cadrel {

// A framed table growing downwards from its frame's top-left corner
// (insertion point + frame offset): title above, a white header row,
// green data rows, grey row and column lines.
class CADREL_EXPORT PXMCADTable : public PXMCADEntity
{
public:
    using Row = std::vector<std::wstring>;
    PXMCADTable(const std::vector<std::wstring> &headers, const std::wstring &title, const vgx::CVec2<double> &position);

    void WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space) override;
    // The frame's corners; the stored extents only grow.
    void GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const override;

    void AddRow(const Row &row) { m_rows.push_back(row); }
    void GetRows(std::vector<Row> &out) const { out.insert(out.end(), m_rows.begin(), m_rows.end()); }
    double Height() const { return m_height; }
    // x of column j's texts.
    double ColumnTextX(size_t j) const;
    // x of the separator before column i (1 .. count - 1).
    double SeparatorX(size_t i) const;

    void WriteFrame(OdDbDatabase *db, OdDbBlockTableRecord *space);
    void WriteHeader(OdDbDatabase *db, OdDbBlockTableRecord *space);
    void WriteRow(OdDbDatabase *db, OdDbBlockTableRecord *space, const Row &cells, int r);

    std::wstring m_title;
    std::vector<std::wstring> m_headers;
    std::vector<Row> m_rows;
    vgx::CColor m_headerColor{255, 255, 255, 255};
    double m_width;
    mutable double m_height = 2000.0;
    double m_rowHeight = 100.0;
    double m_inset = 20.0;
    double m_columnWidth = 500.0;
    double m_insertX, m_insertY;
    double m_frameOffsetX = 1000.0, m_frameOffsetY = 0.0;
    mutable double m_minX = 1.7976931348623157e308, m_minY = 1.7976931348623157e308;
    mutable double m_maxX = -1.7976931348623157e308, m_maxY = -1.7976931348623157e308;

private:
    void ExtendExtents(double x, double y) const;
    double X0() const { return m_insertX + m_frameOffsetX; }
    double Y0() const { return m_insertY + m_frameOffsetY; }
};

} // namespace Cadrel
