/*
 * Draws a table from plain lines and texts rather than as a table entity. WriteToDatabase puts
 * down the frame with title and separators, then the header band, then one band per row, going
 * downwards from the top edge. Column positions come from two helpers that must agree, and the
 * height follows from the row count at the time of the call.
 */
#include "PXMCADTable.h"

#include "PXMCADLine.h"
#include "PXMCADMText.h"
#include "PXMCADPolyline.h"

#include <algorithm>

namespace Cadrel {

PXMCADTable::PXMCADTable(const std::vector<std::wstring> &headers, const std::wstring &title,
                         const vgx::CVec2<double> &position)
    : m_title(title), m_headers(headers), m_width(double(headers.size()) * 500.0), m_insertX(position.x),
      m_insertY(position.y)
{
}

double PXMCADTable::ColumnTextX(size_t j) const
{
    double x = X0() + double(j) * m_columnWidth + m_inset;
    // With three or more columns the second starts 300 further left, which narrows the first and
    // widens the second by that much.
    if (j == 1 && m_headers.size() >= 3)
        x -= 300.0;
    return x;
}

double PXMCADTable::SeparatorX(size_t i) const
{
    double x = X0() + double(i) * m_columnWidth;
    // Must stay the same shift as in ColumnTextX. With a column width of 500, separators 1 and 2
    // lie 200 and 1000 from the left edge.
    if (i == 1 && m_headers.size() >= 3)
        x -= 300.0;
    return x;
}

void PXMCADTable::ExtendExtents(double x, double y) const
{
    m_minX = std::min(m_minX, x);
    m_minY = std::min(m_minY, y);
    m_maxX = std::max(m_maxX, x);
    m_maxY = std::max(m_maxY, y);
}

void PXMCADTable::GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const
{
    // The extra band is the header: three rows make four row heights.
    m_height = double(m_rows.size() + 1) * m_rowHeight;
    const double x0 = X0(), y0 = Y0();
    ExtendExtents(x0, y0);
    ExtendExtents(x0 + m_width, y0);
    ExtendExtents(x0 + m_width, y0 - m_height);
    ExtendExtents(x0, y0 - m_height);
    min = {m_minX, m_minY};
    max = {m_maxX, m_maxY};
}

void PXMCADTable::WriteFrame(OdDbDatabase *db, OdDbBlockTableRecord *space)
{
    m_height = double(m_rows.size() + 1) * m_rowHeight;
    const double x0 = X0(), y0 = Y0();
    PXMCADPolyline frame;
    frame.m_closed = true;
    frame.m_lineWidth = 2.0;
    frame.m_points = {{x0, y0}, {x0 + m_width, y0}, {x0 + m_width, y0 - m_height}, {x0, y0 - m_height}};
    frame.WriteToDatabase(db, space);

    PXMCADMText title({x0 + m_width / 2, y0 + 100.0, 0}, m_title);
    title.m_attachment = 5;
    title.m_color = m_headerColor;
    title.m_width = 1000.0;
    title.m_height = 80.0;
    title.WriteToDatabase(db, space);

    // Starts at 1 because the frame already draws the left edge.
    for (size_t i = 1; i < m_headers.size(); ++i) {
        PXMCADLine sep({SeparatorX(i), y0, 0}, {SeparatorX(i), y0 - m_height, 0});
        sep.m_color = vgx::CColor(200, 200, 200, 255);
        sep.WriteToDatabase(db, space);
    }
}

void PXMCADTable::WriteHeader(OdDbDatabase *db, OdDbBlockTableRecord *space)
{
    const double x0 = X0(), y0 = Y0();
    for (size_t j = 0; j < m_headers.size(); ++j) {
        PXMCADMText text({ColumnTextX(j), y0 - m_rowHeight / 2, 0}, m_headers[j]);
        text.m_attachment = 4;
        text.m_color = m_headerColor;
        text.m_height = 30.0;
        text.m_width = 500.0;
        text.WriteToDatabase(db, space);
    }
    PXMCADLine line({x0, y0 - m_rowHeight, 0}, {x0 + m_width, y0 - m_rowHeight, 0});
    line.WriteToDatabase(db, space);
}

void PXMCADTable::WriteRow(OdDbDatabase *db, OdDbBlockTableRecord *space, const Row &cells, int r)
{
    const double x0 = X0(), y0 = Y0();
    for (size_t j = 0; j < cells.size(); ++j) {
        // Row r fills the band from r to r + 1 row heights below the top, so row 1 has its text
        // point at 1.5 and its upper rule at 1.
        PXMCADMText text({ColumnTextX(j), y0 - (r + 0.5) * m_rowHeight, 0}, cells[j]);
        text.m_attachment = 7;
        text.m_color = m_color;
        text.m_height = 30.0;
        text.m_width = 500.0;
        text.WriteToDatabase(db, space);
    }
    PXMCADLine line({x0, y0 - r * m_rowHeight, 0}, {x0 + m_width, y0 - r * m_rowHeight, 0});
    line.m_color = vgx::CColor(200, 200, 200, 255);
    line.WriteToDatabase(db, space);
}

void PXMCADTable::WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space)
{
    WriteFrame(db, space);
    WriteHeader(db, space);
    // WriteRow colours its cells with m_color, so the field is green for the rows and ends white
    // whatever it held before.
    m_color = vgx::CColor(0, 255, 0, 255);
    // Rows are numbered from 1, as band 0 is the header.
    for (size_t k = 0; k < m_rows.size(); ++k)
        WriteRow(db, space, m_rows[k], int(k + 1));
    m_color = vgx::CColor(255, 255, 255, 255);
}

} // namespace Cadrel
