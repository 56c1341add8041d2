#pragma once
// The independent readers the report tests check output with.
#include <QString>
#include <QStringList>

namespace reporttest {

// Standard output of the program, or "<program: error>" when it fails.
QString runTool(const QString &program, const QStringList &args);
// pdftotext -layout of the file.
QString pdfText(const QString &pdf);
// The sheets of a SpreadsheetML file as ssconvert reads them: one CSV text per sheet.
QStringList sheetsAsCsv(const QString &xls);
// The number after "Pages:" in pdfinfo's answer, -1 when none.
int pdfPages(const QString &pdf);
// Lines of the text, each trimmed, blank ones dropped, runs of blanks made one.
QStringList textLines(const QString &text);

} // namespace reporttest
