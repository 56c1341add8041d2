#pragma once
// Exports of laid-out pages: PDF and SpreadsheetML 2003 (".xls"), and the
// provider texts that choose them ("Provider=pdfwriter;type=open;path=...",
// "Provider=excelwriter;type=new;option=general|single|multi;path=...").
#include "JKQMetaData.h"
#include "JKQPage.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace jkq {

struct ExportRequest {
    QString provider; // "pdfwriter", "excelwriter"; lower case
    QString type;
    QString option;
    QString path;     // everything after "path=", verbatim
    QString error;    // "" when the text is good
};
ExportRequest parseProvider(const QString &text);

enum class SheetMode { General, Single, Multi };

// Qt's PDF text map names each glyph by its lowest code point, and CJK fonts
// share a glyph between an ideograph and its radical (页 and U+2EDA): text
// copied or searched in the PDF would hold the radical. Turns the map's
// characters back into the ideographs, in place and at the same length, so
// no offset of the file moves; glyph ids are left alone.
void foldRadicalsInTextMaps(QByteArray &pdf);

bool writePdf(const std::vector<JKQPage> &pages, const JKQMetaData &meta, const QString &fileName,
              QString *error = nullptr);
bool writeSpreadsheet(const std::vector<JKQPage> &pages, const JKQMetaData &meta, SheetMode mode,
                      const QString &fileName, QString *error = nullptr);
// The request carried out on the pages; false with the reason.
bool exportPages(const std::vector<JKQPage> &pages, const JKQMetaData &meta, const ExportRequest &request,
                 QString *error = nullptr);

} // namespace jkq
