/*
 * Streams a workbook as spreadsheet XML to a device. The calls must come in document order:
 * beginWorkbook, then for a sheet beginSheet, its rows as beginRow, cell and endRow, then
 * endSheet, and endWorkbook last; nothing here checks this. Text gathers in m_out and is written
 * out in large pieces at row ends and once more at the end. A failed write is remembered in
 * m_written and reported by endWorkbook, so the device must stay open until then.
 */
#include "KRVSpreadsheetXml.h"

#include <QIODevice>

namespace {

// Buffer size in bytes, 1048576, from which endRow writes the text out.
constexpr int kPiece = 1 << 20;

} // namespace

QString spreadsheetSheetName(const QString &title)
{
    QString s = title;
    // Excel refuses these seven characters in a sheet name.
    for (QChar ch : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('*'), QLatin1Char('['),
                     QLatin1Char(']'), QLatin1Char(':')})
        s.replace(ch, QLatin1Char('_'));
    // Excel allows 31 characters. Trimming after the cut also removes a blank that the cut left at
    // the end. Titles alike in their first 31 characters give the same name, so the caller has to
    // keep names distinct.
    s = s.left(31).trimmed();
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

SpreadsheetXmlWriter::SpreadsheetXmlWriter(QIODevice *device) : m_device(device)
{
    // The extra 64 KiB leave room for the row that crosses the limit, as the size is checked only
    // once a row is complete.
    m_out.reserve(kPiece + (1 << 16));
}

void SpreadsheetXmlWriter::appendText(const QString &text, bool attribute)
{
    // Most texts hold nothing to escape or leave out: taken whole.
    bool plain = true;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>' || u == '"') {
            plain = false;
            break;
        }
    }
    if (plain) {
        m_out += text.toUtf8();
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // Going byte by byte is fine in UTF-8: the bytes of a longer character are all 0x80 or above,
    // match no case and are copied by the default branch.
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': m_out += "&amp;"; break;
        case '<': m_out += "&lt;"; break;
        case '>': m_out += "&gt;"; break;
        case '"': m_out += attribute ? "&quot;" : "\""; break;
        // An XML reader turns a bare carriage return into a line feed, so it is written as a
        // reference.
        case '\r': m_out += "&#13;"; break;
        case '\t':
        case '\n':
            // In an attribute a reader would turn a bare tab or line feed into a blank; in element
            // text both survive as they are.
            if (attribute)
                m_out += c == '\t' ? "&#9;" : "&#10;";
            else
                m_out += ch;
            break;
        default:
            // Other control characters are dropped, since XML 1.0 cannot hold them even as
            // references: "a", 0x01, "<" becomes "a&lt;".
            if (c >= 0x20)
                m_out += ch;
        }
    }
}

void SpreadsheetXmlWriter::flush()
{
    // Once a write has failed or fallen short, the && skips all later ones. The buffer is emptied
    // even then, so it does not keep growing.
    m_written = m_written && m_device->write(m_out) == m_out.size();
    m_out.clear();
}

void SpreadsheetXmlWriter::beginWorkbook(const QVector<Style> &styles)
{
    // The default namespace and the ss prefix are the same one, so Workbook and the ss elements
    // belong together; x serves the page breaks in endSheet.
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
             "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
             "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
             "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
             "    <ss:Styles>\n";
    for (const Style &s : styles) {
        m_out += "        <ss:Style ss:ID=\"";
        appendText(s.id, true);
        m_out += "\">\n";
        // An element without any attribute is avoided by testing all three first. The alignment
        // and border position values are written unescaped, so they must be plain keywords.
        if (s.horizontal || s.vertical || s.wrapText) {
            m_out += "            <ss:Alignment";
            if (s.horizontal)
                m_out += QByteArray(" ss:Horizontal=\"") + s.horizontal + '"';
            if (s.vertical)
                m_out += QByteArray(" ss:Vertical=\"") + s.vertical + '"';
            if (s.wrapText)
                m_out += " ss:WrapText=\"1\"";
            m_out += "/>\n";
        }
        if (!s.borders.isEmpty()) {
            m_out += "            <ss:Borders>\n";
            for (const Border &b : s.borders) {
                m_out += "                <ss:Border ss:Position=\"";
                m_out += b.position;
                m_out += "\" ss:LineStyle=\"Continuous\" ss:Weight=\"";
                m_out += QByteArray::number(b.weight);
                m_out += "\"/>\n";
            }
            m_out += "            </ss:Borders>\n";
        }
        // A size of 0 or below means not set and leaves the choice to the reading program.
        if (!s.fontName.isEmpty() || s.fontSize > 0 || s.bold) {
            m_out += "            <ss:Font";
            if (!s.fontName.isEmpty()) {
                m_out += " ss:FontName=\"";
                appendText(s.fontName, true);
                m_out += '"';
            }
            if (s.fontSize > 0)
                m_out += " ss:Size=\"" + QByteArray::number(s.fontSize) + '"';
            if (s.bold)
                m_out += " ss:Bold=\"1\"";
            m_out += "/>\n";
        }
        m_out += "        </ss:Style>\n";
    }
    m_out += "    </ss:Styles>\n";
}

void SpreadsheetXmlWriter::beginSheet(const QString &name, const QVector<double> &columnWidths)
{
    m_out += "    <ss:Worksheet ss:Name=\"";
    appendText(name, true);
    m_out += "\">\n        <ss:Table>\n";
    // Widths apply in order from the first column on, as the elements carry no index.
    for (double width : columnWidths) {
        m_out += "            <ss:Column ss:Width=\"";
        m_out += QByteArray::number(width);
        m_out += "\"/>\n";
    }
}

void SpreadsheetXmlWriter::beginRow(double height)
{
    // A negative height leaves the attribute out, so the reading program picks the height; 0 is
    // written as given.
    if (height < 0) {
        m_out += "            <ss:Row>\n";
        return;
    }
    m_out += "            <ss:Row ss:Height=\"";
    m_out += QByteArray::number(height);
    m_out += "\">\n";
}

void SpreadsheetXmlWriter::cell(int column, Type type, const QString &text, double value, int mergeAcross,
                                int mergeDown, const QString &styleId)
{
    // Caches the start of the cell tag by column, counted from 1. Asking for column 3 first adds
    // the entries 1, 2 and 3 and then uses m_openings[2]; column 0 is not allowed. The tag stays
    // open for the attributes below, and its explicit index lets a row skip columns.
    while (int(m_openings.size()) < column)
        m_openings.push_back("                <ss:Cell ss:Index=\"" + QByteArray::number(qulonglong(m_openings.size() + 1))
                             + '"');
    m_out += m_openings[size_t(column - 1)];
    // Merge counts are the cells added to this one: 2 across covers three columns.
    if (mergeAcross) {
        m_out += " ss:MergeAcross=\"";
        m_out += QByteArray::number(mergeAcross);
        m_out += '"';
    }
    if (mergeDown) {
        m_out += " ss:MergeDown=\"";
        m_out += QByteArray::number(mergeDown);
        m_out += '"';
    }
    if (!styleId.isEmpty()) {
        m_out += " ss:StyleID=\"";
        appendText(styleId, true);
        m_out += '"';
    }
    // A cell without content is still written, so its style and merging take effect.
    if (type == Type::None || (type == Type::String && text.isEmpty())) {
        m_out += "/>\n";
        return;
    }
    m_out += ">\n                    <ss:Data ss:Type=\"";
    switch (type) {
    case Type::Boolean:
        m_out += "Boolean\">";
        m_out += QByteArray::number(int(value));
        break;
    case Type::Number:
        m_out += "Number\">";
        // 15 digits hide binary rounding: 0.1 + 0.2 is written as 0.3, not 0.30000000000000004.
        m_out += QByteArray::number(value, 'g', 15);
        break;
    default:
        m_out += "String\">";
        appendText(text, false);
    }
    m_out += "</ss:Data>\n                </ss:Cell>\n";
}

void SpreadsheetXmlWriter::endRow()
{
    m_out += "            </ss:Row>\n";
    // Checked here alone during the rows, so a row is never split between two writes, however long
    // it is.
    if (m_out.size() >= kPiece)
        flush();
}

void SpreadsheetXmlWriter::endSheet(const std::vector<int> &rowBreaks)
{
    m_out += "        </ss:Table>\n";
    if (!rowBreaks.empty()) {
        m_out += "        <x:PageBreaks>\n            <x:RowBreaks>\n";
        for (int row : rowBreaks) {
            m_out += "                <x:RowBreak>\n                    <x:Row>";
            m_out += QByteArray::number(row);
            m_out += "</x:Row>\n                </x:RowBreak>\n";
        }
        m_out += "            </x:RowBreaks>\n        </x:PageBreaks>\n";
    }
    m_out += "    </ss:Worksheet>\n";
}

bool SpreadsheetXmlWriter::endWorkbook()
{
    m_out += "</Workbook>\n";
    // Writes whatever stayed below the piece size; m_written is final only after this.
    flush();
    return m_written;
}
