/*
 * Turns laid-out pages into a PDF or a SpreadsheetML workbook. A provider text is parsed into a
 * request, and exportPages either passes on the request's error or hands the pages to one of the
 * two writers. Both write through QSaveFile, so the target file changes only at the final commit.
 * The PDF is built in memory first because its text maps are patched before the bytes go to the
 * file, while the workbook is written straight from row ranges that point into the pages.
 */
#include "JKQExport.h"

#include "JKQPagePainter.h"
#include "JKQRadicals_p.h"

#include <KRVSpreadsheetXml.h>


#include <QCoreApplication>
#include <QBuffer>
#include <QVector>
#include <algorithm>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace jkq {

// Reads key=value parts split at semicolons; case matters only in the path. The path has to come
// last: "provider=pdfwriter;path=C:/a;b.pdf" gives "C:/a;b.pdf".
ExportRequest parseProvider(const QString &text)
{
    ExportRequest r;
    bool hasPath = false;
    int pos = 0;
    while (pos <= text.size()) {
        int semi = text.indexOf(QLatin1Char(';'), pos);
        if (semi < 0)
            semi = text.size();
        const QString part = text.mid(pos, semi - pos);
        const int eq = part.indexOf(QLatin1Char('='));
        // left(-1) gives the whole part, so a part without "=" is a key with an empty value, and a
        // bare "path" names no file.
        const QString key = part.left(eq).trimmed().toLower();
        if (eq >= 0 && key == QLatin1String("path")) {
            // The rest of the text, ";" and all: a path adds no options.
            const int start = pos + eq + 1;
            r.path = text.mid(start);
            hasPath = true;
            break;
        }
        const QString value = eq < 0 ? QString() : part.mid(eq + 1).trimmed().toLower();
        if (key == QLatin1String("provider"))
            r.provider = value;
        else if (key == QLatin1String("type"))
            r.type = value;
        else if (key == QLatin1String("option"))
            r.option = value;
        // Passes text.size() after the last part, which ends the loop.
        pos = semi + 1;
    }
    // Only the first failed check is reported; excelwriter without an option is refused too.
    if (r.provider != QLatin1String("pdfwriter") && r.provider != QLatin1String("excelwriter"))
        r.error = QCoreApplication::translate("JKQExport", "unknown export provider \"%1\"").arg(r.provider);
    else if (r.provider == QLatin1String("excelwriter") && r.option != QLatin1String("general") &&
             r.option != QLatin1String("single") && r.option != QLatin1String("multi"))
        r.error = QCoreApplication::translate("JKQExport", "unknown spreadsheet option \"%1\"").arg(r.option);
    else if (!hasPath || r.path.isEmpty())
        r.error = QCoreApplication::translate("JKQExport", "the export names no file");
    return r;
}

namespace {

ushort ideographOf(ushort c)
{
    // The binary search needs the table sorted by radical; a character not in it comes back
    // unchanged.
    const auto *end = std::end(kRadicalIdeographs);
    const auto *it = std::lower_bound(std::begin(kRadicalIdeographs), end, c,
                                      [](const RadicalIdeograph &r, ushort v) { return r.radical < v; });
    return it != end && it->radical == c ? it->ideograph : c;
}

int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// Rewrites, in place, one "<XXXX>" character of a text map when it is a
// radical; the length stays, so no offset of the file moves.
void foldAt(QByteArray &pdf, int at)
{
    // Only a token of exactly four digits has ">" five bytes on; a longer one, such as a surrogate
    // pair, is left alone.
    if (at + 5 >= pdf.size() || pdf[at] != '<' || pdf[at + 5] != '>')
        return;
    int v = 0;
    for (int k = 1; k <= 4; ++k) {
        const int d = hexDigit(pdf[at + k]);
        if (d < 0)
            return;
        v = v * 16 + d;
    }
    const ushort to = ideographOf(ushort(v));
    if (to == v)
        return;
    // Padding to four digits keeps the length: "<2EDA>" and "<9875>" take the same six bytes.
    const QByteArray hex = QByteArray::number(to, 16).toUpper().rightJustified(4, '0');
    for (int k = 0; k < 4; ++k)
        pdf[at + 1 + k] = hex[k];
}

} // namespace

void foldRadicalsInTextMaps(QByteArray &pdf)
{
    int from = 0;
    for (;;) {
        const int begin = pdf.indexOf("beginbf", from);
        if (begin < 0)
            return;
        // The seven letters of "beginbf" are followed by "range" or "char", which decides how the
        // lines are read.
        const bool range = pdf.mid(begin + 7, 5) == "range";
        const int end = pdf.indexOf(range ? "endbfrange" : "endbfchar", begin);
        if (end < 0)
            return;
        // Entries start on the line after the keyword; without a line break indexOf gives -1, line
        // becomes 0 and the loop ends.
        for (int line = pdf.indexOf('\n', begin) + 1; line > 0 && line < end;) {
            int next = pdf.indexOf('\n', line);
            if (next < 0 || next > end)
                next = end;
            QVector<int> tokens;
            for (int at = pdf.indexOf('<', line); at >= 0 && at < next; at = pdf.indexOf('<', at + 1))
                tokens.append(at);
            // The bracket found may belong to a later line, hence the test against next below.
            const int list = pdf.indexOf('[', line);
            if (!range) {
                // <glyph> <character>
                if (tokens.size() == 2)
                    foldAt(pdf, tokens[1]);
            } else if (list >= 0 && list < next) {
                // <first> <last> [<character> ...]
                for (int t : tokens)
                    if (t > list)
                        foldAt(pdf, t);
            } else if (tokens.size() == 3 && pdf.mid(tokens[0], 6) == pdf.mid(tokens[1], 6)) {
                // <first> <last> <character>: consecutive characters, so
                // only a range of one glyph is folded.
                foldAt(pdf, tokens[2]);
            }
            line = next + 1;
        }
        from = end;
    }
}

bool writePdf(const std::vector<JKQPage> &pages, const JKQMetaData &meta, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QCoreApplication::translate("JKQExport", "cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QByteArray bytes;
    {
        // The inner block ends the writer and the buffer before the bytes are patched.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Quillon"));
        pdf.setTitle(meta.name);
        pdf.setResolution(1200);
        const JKQPageSetting &ps = meta.pageSetting;
        // Paper sizes are in 0.1 mm, so 2100 becomes 210 mm; they are given upright and the
        // orientation turns them.
        const QPageSize size = ps.paperNum == 9 ? QPageSize(QPageSize::A4)
                                                : QPageSize(QSizeF(ps.paperWidth / 10.0, ps.paperHeight / 10.0),
                                                            QPageSize::Millimeter);
        // With no writer margins the painter's origin is the corner of the paper.
        pdf.setPageLayout(QPageLayout(size, ps.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            if (error)
                *error = QCoreApplication::translate("JKQExport", "cannot start the PDF %1").arg(fileName);
            file.cancelWriting();
            return false;
        }
        // begin() has already opened the first page, so newPage comes only before the later ones;
        // no pages at all give one blank page.
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                pdf.newPage();
            paintPage(&painter, pages[i], meta);
        }
        painter.end();
    }
    foldRadicalsInTextMaps(bytes);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QCoreApplication::translate("JKQExport", "cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

namespace {

double points(double units)
{
    // 254 units of 0.1 mm make an inch of 72 points, so 2100 becomes about 595.3.
    return units * 72.0 / 254.0;
}

QVector<SpreadsheetXmlWriter::Style> sheetStyles(const JKQMetaData &meta)
{
    QVector<SpreadsheetXmlWriter::Style> styles;
    for (int i = 0; i < meta.formats.size(); ++i) {
        const JKQCellFormat &f = meta.formats[i];
        SpreadsheetXmlWriter::Style s;
        // Ids count from one like the cells' format numbers: format 1 is "f1".
        s.id = QStringLiteral("f%1").arg(i + 1);
        s.horizontal = f.horzAlign == 2 ? "Right" : f.horzAlign == 3 ? "Center" : "Left";
        s.vertical = f.vertAlign == 1 ? "Top" : f.vertAlign == 3 ? "Bottom" : "Center";
        s.wrapText = f.wordWrap;
        const struct {
            const char *side;
            int width;
        } sides[] = {{"Left", f.leftLine}, {"Top", f.topLine}, {"Right", f.rightLine}, {"Bottom", f.bottomLine}};
        // Line widths are halved and kept within 1 to 3: 1 gives 1, 4 gives 2, 8 gives 3.
        for (const auto &side : sides)
            if (side.width > 0)
                s.borders.append({side.side, qBound(1, side.width / 2, 3)});
        s.fontName = f.fontName.isEmpty() ? defaultFontFamily() : f.fontName;
        s.fontSize = f.fontSize;
        s.bold = f.bold;
        styles.append(s);
    }
    return styles;
}

// One grid row as the cells from first up to, but not including, end. It only borrows the page, so
// the pages must outlive it.
struct RowRef {
    const JKQPage *page;
    int first;
    int end;
};

// Rows of the pages as one sheet shows them; breaks gets the index of
// each row that starts a new page.
void sheetRows(const std::vector<JKQPage> &pages, size_t from, size_t to, SheetMode mode, std::vector<RowRef> &rows,
               std::vector<int> *breaks)
{
    for (size_t p = from; p < to; ++p) {
        const JKQPage &page = pages[p];
        // Taken before the page's rows are added: after ten rows of the first page the second
        // one's break is 10.
        if (p > from && breaks)
            breaks->push_back(int(rows.size()));
        // Each row ends where the next starts, so the last entry only closes the last row: 0, 4, 8
        // are two rows.
        for (int i = 0; i + 1 < page.rowStarts.size(); ++i) {
            const int a = page.rowStarts[i], b = page.rowStarts[i + 1];
            if (a == b)
                continue;
            // The row's first cell speaks for the whole row; the test above makes sure there is
            // one.
            const int band = page.cells[a].band;
            // One header at the top and one footer at the end.
            if (mode == SheetMode::Single && ((band == 0 && p != from) || (band == 2 && p + 1 != to)))
                continue;
            rows.push_back({&page, a, b});
        }
    }
}

void writeSheet(SpreadsheetXmlWriter &w, const QString &name, const std::vector<RowRef> &rows,
                const std::vector<int> &breaks, const QVector<double> &widths, const QVector<SpreadsheetXmlWriter::Style> &styles)
{
    QVector<double> columns;
    for (double width : widths)
        columns.append(points(width));
    w.beginSheet(name, columns);
    for (const RowRef &r : rows) {
        w.beginRow(points(r.page->cells[r.first].rect.height()));
        for (int i = r.first; i < r.end; ++i) {
            const JKQPageCell &c = r.page->cells[i];
            // Leaving a cell out shifts nothing, as each written cell names its column.
            if (c.text.isEmpty() && c.format == 0)
                continue;
            // A format number past the styles gives a cell without a style.
            const QString &style = c.format > 0 && c.format <= styles.size() ? styles[c.format - 1].id : QString();
            w.cell(c.gridCol + 1, SpreadsheetXmlWriter::Type::String, c.text, 0, 0, 0, style);
        }
        w.endRow();
    }
    w.endSheet(breaks);
}

} // namespace

bool writeSpreadsheet(const std::vector<JKQPage> &pages, const JKQMetaData &meta, SheetMode mode,
                      const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QCoreApplication::translate("JKQExport", "cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    // Sheet columns: the detail grid's widths, else the other bands'.
    QVector<double> widths;
    if (!pages.empty())
        for (const JKQPageCell &cell : pages.front().cells) {
            if (cell.gridCol >= widths.size())
                widths.resize(cell.gridCol + 1);
            // A detail cell overrides what is there, others only fill a zero: header 230, detail
            // 177, footer 230 leave 177.
            if (cell.band == 1 || widths[cell.gridCol] == 0)
                widths[cell.gridCol] = cell.rect.width();
        }
    SpreadsheetXmlWriter w(&file);
    const QVector<SpreadsheetXmlWriter::Style> styles = sheetStyles(meta);
    w.beginWorkbook(styles);
    std::vector<RowRef> rows;
    std::vector<int> breaks;
    if (mode == SheetMode::Multi) {
        for (size_t p = 0; p < pages.size(); ++p) {
            rows.clear();
            sheetRows(pages, p, p + 1, mode, rows, nullptr);
            writeSheet(w, QStringLiteral("第%1页").arg(p + 1), rows, breaks, widths, styles);
        }
        // Even without pages the workbook gets one sheet.
        if (pages.empty())
            writeSheet(w, QStringLiteral("第1页"), rows, breaks, widths, styles);
    } else {
        // Only General records page breaks; Single runs on without them, with one header and one
        // footer.
        sheetRows(pages, 0, pages.size(), mode, rows, mode == SheetMode::General ? &breaks : nullptr);
        writeSheet(w, spreadsheetSheetName(meta.name), rows, breaks, widths, styles);
    }
    // If endWorkbook fails, commit is not reached and the old file stays.
    if (!w.endWorkbook() || !file.commit()) {
        if (error)
            *error = QCoreApplication::translate("JKQExport", "cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

bool exportPages(const std::vector<JKQPage> &pages, const JKQMetaData &meta, const ExportRequest &request,
                 QString *error)
{
    if (!request.error.isEmpty()) {
        if (error)
            *error = request.error;
        return false;
    }
    if (request.provider == QLatin1String("pdfwriter"))
        return writePdf(pages, meta, request.path, error);
    // parseProvider lets only three options through, so what remains here is "general".
    const SheetMode mode = request.option == QLatin1String("single")  ? SheetMode::Single
                           : request.option == QLatin1String("multi") ? SheetMode::Multi
                                                                      : SheetMode::General;
    return writeSpreadsheet(pages, meta, mode, request.path, error);
}

} // namespace jkq
