#pragma once
// The rows of a grid export as an Office Open XML workbook (.xlsx): one
// sheet, title cells bold and centred, merged cells, column widths.
#include "KorvanTableViewToExcel.h"

#include <QString>
#include <QVector>
#include <vector>

namespace korvanxlsx {

// Writes the workbook atomically; false with error set when it cannot.
bool writeWorkbook(const std::vector<KorvanTableViewToExcel::Row> &rows, const QVector<int> &widths,
                   const QString &sheetName, const QString &fileName, QString *error);

// "A", "Z", "AA" ... for the 0-based column.
QString columnName(int column);

} // namespace korvanxlsx
