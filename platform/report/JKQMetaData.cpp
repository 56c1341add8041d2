/*
 * Reads report templates from XML into JKQMetaData and writes them back. Reader walks the stream
 * with one method per kind of element, checks numbers against ranges and puts attributes and
 * elements it does not know aside. toData writes those back along with the known values, so both
 * sides must agree on names and on the keys of otherInside. Limits on file size, cells, formats
 * and nesting bound what a template can make the program allocate. Loading builds a new object and
 * returns null on failure, and saving replaces the file only when everything has been written.
 */
#include "JKQMetaData.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Keeps what still fits and fills up the rest: new columns get width 0 and new rows height 60, so
// heights {80} resized to three rows become 80, 60, 60.
void JKQGrid::resize(int rows, int cols)
{
    colWidths.resize(cols);
    rowHeights.resize(rows);
    for (int &h : rowHeights)
        if (h <= 0)
            h = 60;
    // Rows first, then the columns of every row, so that added rows get their full width as well.
    cells.resize(rows);
    for (auto &row : cells)
        row.resize(cols);
}

namespace {

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
// readNode calls itself for each level, so the depth limit protects the stack.
constexpr int kMaxDepth = 64;
// One budget for all grids of a template together, not for each; computed in 64 bits so that the
// product cannot overflow an int.
constexpr qint64 kMaxCells = qint64(JKQMetaData::maxRows) * JKQMetaData::maxCols;

QString boolText(bool on)
{
    return on ? kTrue : kFalse;
}

// Pull parser for one template, used once. A method that reads an element is entered on its start
// tag and, when it succeeds, has consumed the matching end tag; only readPageSetting leaves that
// to its caller. A method that fails returns false with error set, and the first error stays.
class Reader
{
public:
    explicit Reader(const QByteArray &data) : r(data) {}

    // Skips what comes before the root, reads it, and then runs to the end of the document, so
    // that a fault after the root also fails the load.
    bool read(JKQMetaData &m)
    {
        while (next()) {
            if (r.isStartElement()) {
                if (r.name() != QLatin1String("Report"))
                    return fail(QCoreApplication::translate("JKQMetaData", "the root element is not Report"));
                return readReport(m) && finish();
            }
        }
        return fail(r.hasError() ? QString() : QCoreApplication::translate("JKQMetaData", "no Report element"));
    }

    QString error;

private:
    // Next token; DTDs and entity references are refused.
    bool next()
    {
        // After a failure no further token is read, so every loop over next() ends.
        if (!error.isEmpty())
            return false;
        r.readNext();
        if (r.hasError())
            return fail(QString());
        // Without a document type no entities can be declared, so none can expand to huge text.
        // The built-in ones such as &amp; reach the code as plain characters.
        if (r.tokenType() == QXmlStreamReader::DTD)
            return fail(QCoreApplication::translate("JKQMetaData", "document type declarations are not allowed"));
        if (r.tokenType() == QXmlStreamReader::EntityReference)
            return fail(QCoreApplication::translate("JKQMetaData", "entity references are not allowed"));
        // False both at the end of the document and after an error; callers that still expect an
        // end tag then call fail.
        return !r.atEnd();
    }

    bool finish()
    {
        // The reader itself reports a second root element or stray text here as an error.
        while (next()) {
        }
        return error.isEmpty() && !r.hasError();
    }

    bool fail(const QString &text)
    {
        // Keeps only the first error, since later ones are its consequences. An empty text stands
        // for the stream reader's own message, and the constant false lets callers write "return
        // fail(...)".
        if (error.isEmpty()) {
            const QString what = text.isEmpty() ? r.errorString() : text;
            error = QCoreApplication::translate("JKQMetaData", "bad report template (line %1): %2")
                .arg(r.lineNumber()).arg(what);
        }
        return false;
    }

    bool intAttr(const QXmlStreamAttributes &a, const QString &name, int &value, int lo, int hi)
    {
        // A missing attribute leaves value as it is, so whatever the caller put there serves as
        // the default.
        if (!a.hasAttribute(name))
            return true;
        bool ok = false;
        const int v = a.value(name).trimmed().toInt(&ok);
        // Both bounds are allowed: with 0 to 100, "100" passes, while "101", "-1" and "abc" fail
        // the whole load.
        if (!ok || v < lo || v > hi)
            return fail(QCoreApplication::translate("JKQMetaData", "%1 \"%2\" of %3 is not a number from %4 to %5")
                            .arg(name, a.value(name).toString(), r.name().toString())
                            .arg(lo)
                            .arg(hi));
        value = v;
        return true;
    }

    bool boolAttr(const QXmlStreamAttributes &a, const QString &name, bool &value)
    {
        // "true" in any case and "1" mean true, any other text false. It cannot fail, so callers
        // may ignore the result.
        if (a.hasAttribute(name))
            value = a.value(name).compare(kTrue, Qt::CaseInsensitive) == 0 || a.value(name) == QLatin1String("1");
        return true;
    }

    // Returns the attributes not named in known, in their order, to be saved again. Each name that
    // toData writes itself has to be in the list, or it would be written twice in one element,
    // which is not well-formed XML.
    static QXmlStreamAttributes others(const QXmlStreamAttributes &a, std::initializer_list<const char *> known)
    {
        QXmlStreamAttributes out;
        for (const QXmlStreamAttribute &x : a) {
            bool k = false;
            for (const char *n : known)
                k = k || x.qualifiedName() == QLatin1String(n);
            if (!k)
                out.append(x);
        }
        return out;
    }

    // Keeps an unknown element with everything inside it.
    bool readNode(JKQXmlNode &node, int depth)
    {
        // Called with depth 1 for the outermost kept element, so 64 levels pass and the 65th
        // fails.
        if (depth > kMaxDepth)
            return fail(QCoreApplication::translate("JKQMetaData", "elements nested too deep"));
        node.name = r.qualifiedName().toString();
        // Copied before next(), because the reader's attributes belong to the current token only.
        node.attributes = r.attributes();
        while (next()) {
            if (r.isEndElement())
                return true;
            // White space alone is dropped: it is mostly indentation, and toData indents anew.
            if (r.isCharacters() && !r.isWhitespace())
                node.text += r.text();
            else if (r.isStartElement()) {
                node.children.append(JKQXmlNode());
                // The reference to the last child stays good during the call, because the call
                // adds only to that child's own list.
                if (!readNode(node.children.last(), depth + 1))
                    return false;
            }
        }
        // Reached when the tokens stop before the end tag; an error already recorded is kept.
        return fail(QString());
    }

    bool skipToEnd(QList<JKQXmlNode> &other)
    {
        // Consumes the rest of an element whose attributes are already read, keeping its child
        // elements in other. Text directly inside it is not kept.
        while (next()) {
            if (r.isEndElement())
                return true;
            if (r.isStartElement()) {
                other.append(JKQXmlNode());
                if (!readNode(other.last(), 1))
                    return false;
            }
        }
        return fail(QString());
    }

    bool readReport(JKQMetaData &m)
    {
        const QXmlStreamAttributes a = r.attributes();
        m.version = a.value(QStringLiteral("Version")).toString();
        m.engineVersion = a.value(QStringLiteral("EngineVersion")).toString();
        m.name = a.value(QStringLiteral("Name")).toString();
        m.description = a.value(QStringLiteral("Description")).toString();
        m.otherAttributes = others(a, {"Version", "EngineVersion", "Name", "Description"});
        // Emptied first, so that these lists hold just what the file states.
        m.formats.clear();
        m.options.clear();
        m.moreOptions.clear();
        bool optionRead = false;
        while (next()) {
            if (r.isEndElement())
                return true;
            if (!r.isStartElement())
                continue;
            // Refers to the reader's current token, so it may be compared only until a branch
            // reads on.
            const QStringRef n = r.name();
            bool ok = true;
            if (n == QLatin1String("CellFormats"))
                ok = readFormats(m);
            else if (n == QLatin1String("PageHeader"))
                ok = readBand(m.header);
            else if (n == QLatin1String("Detail"))
                ok = readBand(m.detail);
            else if (n == QLatin1String("PageFooter"))
                ok = readBand(m.footer);
            else if (n == QLatin1String("Option") && optionRead) {
                // Kept apart: merged into the first, a name both hold would
                // be written twice in one element.
                m.moreOptions.append(JKQXmlNode());
                ok = readNode(m.moreOptions.last(), 1);
            } else if (n == QLatin1String("Option")) {
                // Only the first Option fills options; it is also the one setOption changes and
                // option() searches first.
                optionRead = true;
                for (const QXmlStreamAttribute &x : r.attributes())
                    m.options.append({x.qualifiedName().toString(), x.value().toString()});
                // The element's name is the key under which toData looks for these children again.
                ok = skipToEnd(m.otherInside[QStringLiteral("Option")]);
            } else if (n == QLatin1String("PageSetting"))
                ok = readPageSetting(m.pageSetting) && skipToEnd(m.otherInside[QStringLiteral("PageSetting")]);
            else if (n == QLatin1String("OuterRim")) {
                boolAttr(r.attributes(), QStringLiteral("Enabled"), m.outerRim);
                ok = skipToEnd(m.otherInside[QStringLiteral("OuterRim")]);
            } else if (n == QLatin1String("WaterMark")) {
                const QXmlStreamAttributes w = r.attributes();
                // Used when the attributes are missing.
                int opacity = 50, style = 0;
                ok = intAttr(w, QStringLiteral("Opacity"), opacity, 0, 100) &&
                     intAttr(w, QStringLiteral("PictureStyle"), style, 0, 2);
                // The watermark is touched only after both numbers have passed.
                if (ok) {
                    m.waterMark()->setBackImage(w.value(QStringLiteral("BackImage")).toString());
                    m.waterMark()->setBackImageOpacity(opacity);
                    m.waterMark()->setBackImagePictureStyle(style);
                    ok = skipToEnd(m.otherInside[QStringLiteral("WaterMark")]);
                }
            } else {
                m.other.append(JKQXmlNode());
                ok = readNode(m.other.last(), 1);
            }
            // Whichever branch failed has already recorded why.
            if (!ok)
                return false;
        }
        return fail(QString());
    }

    bool readFormats(JKQMetaData &m)
    {
        // The order counts: cells name a format by its place in this list, starting at 1.
        while (next()) {
            if (r.isEndElement())
                return true;
            if (!r.isStartElement())
                continue;
            if (r.name() != QLatin1String("CellFormat")) {
                // Kept with the format before it, or with the report.
                QList<JKQXmlNode> &keep =
                    m.formats.isEmpty() ? m.otherInside[QStringLiteral("CellFormats")] : m.formats.last().other;
                // Those met before the first format are written back before it by toData.
                keep.append(JKQXmlNode());
                if (!readNode(keep.last(), 1))
                    return false;
                continue;
            }
            // 4096 is also the highest Format number readGrid accepts for a cell.
            if (m.formats.size() >= 4096)
                return fail(QCoreApplication::translate("JKQMetaData", "too many cell formats"));
            JKQCellFormat f;
            const QXmlStreamAttributes a = r.attributes();
            // Stops at the first bad attribute, so that one is named in the error; missing ones
            // keep the defaults of JKQCellFormat.
            const bool ok = intAttr(a, QStringLiteral("LeftLine"), f.leftLine, 0, 100) &&
                            intAttr(a, QStringLiteral("TopLine"), f.topLine, 0, 100) &&
                            intAttr(a, QStringLiteral("RightLine"), f.rightLine, 0, 100) &&
                            intAttr(a, QStringLiteral("BottomLine"), f.bottomLine, 0, 100) &&
                            intAttr(a, QStringLiteral("HorzAlign"), f.horzAlign, 0, 3) &&
                            intAttr(a, QStringLiteral("VertAlign"), f.vertAlign, 0, 3);
            if (!ok)
                return false;
            boolAttr(a, QStringLiteral("WordWrap"), f.wordWrap);
            boolAttr(a, QStringLiteral("Bold"), f.bold);
            f.fontName = a.value(QStringLiteral("FontName")).toString();
            if (a.hasAttribute(QStringLiteral("FontSize"))) {
                bool okSize = false;
                const double size = a.value(QStringLiteral("FontSize")).toDouble(&okSize);
                if (!okSize || size < 1 || size > 200)
                    return fail(QStringLiteral("FontSize \"%1\" is not a size from 1 to 200")
                                    .arg(a.value(QStringLiteral("FontSize")).toString()));
                f.fontSize = size;
            }
            // Has to list every attribute read above, as toData writes these names itself.
            f.otherAttributes = others(a, {"LeftLine", "TopLine", "RightLine", "BottomLine", "HorzAlign", "VertAlign",
                                           "WordWrap", "Bold", "FontName", "FontSize"});
            if (!skipToEnd(f.other))
                return false;
            m.formats.append(f);
        }
        return fail(QString());
    }

    bool readBand(JKQBand &band)
    {
        const QXmlStreamAttributes a = r.attributes();
        if (!intAttr(a, QStringLiteral("DisplayType"), band.displayType, 0, 1))
            return false;
        band.otherAttributes = others(a, {"DisplayType"});
        // Starts from a fresh grid, so when a band or its Grid appears twice the last one decides.
        band.grid = JKQGrid();
        while (next()) {
            if (r.isEndElement())
                return true;
            if (!r.isStartElement())
                continue;
            if (r.name() == QLatin1String("Grid")) {
                if (!readGrid(band.grid))
                    return false;
            } else {
                band.other.append(JKQXmlNode());
                if (!readNode(band.other.last(), 1))
                    return false;
            }
        }
        return fail(QString());
    }

    bool readGrid(JKQGrid &g)
    {
        const QXmlStreamAttributes a = r.attributes();
        int rows = 0, cols = 0;
        if (!intAttr(a, QStringLiteral("RowCount"), rows, 0, JKQMetaData::maxRows) ||
            !intAttr(a, QStringLiteral("ColCount"), cols, 0, JKQMetaData::maxCols))
            return false;
        // Counted and checked before resize allocates anything. The sum runs on over all grids, so
        // three bands cannot each use the full limit.
        m_cells += qint64(rows) * cols;
        if (m_cells > kMaxCells)
            return fail(QCoreApplication::translate("JKQMetaData", "more than %1 cells").arg(kMaxCells));
        g.otherAttributes = others(a, {"RowCount", "ColCount"});
        // The size comes from the two counts alone; the elements that follow only fill in places
        // that already exist.
        g.resize(rows, cols);
        while (next()) {
            if (r.isEndElement())
                return true;
            if (!r.isStartElement())
                continue;
            const QXmlStreamAttributes e = r.attributes();
            const QStringRef n = r.name();
            if (n == QLatin1String("Col")) {
                // A Col without an Index keeps 0 and is passed over by the range test below.
                int index = 0, width = 0;
                // qMax keeps the allowed range from becoming 1 to 0 in a grid without columns.
                // Index 1 then passes here, and the test against cols stops the write.
                if (!intAttr(e, QStringLiteral("Index"), index, 1, qMax(1, cols)) ||
                    !intAttr(e, QStringLiteral("Width"), width, 0, 100000))
                    return false;
                if (index >= 1 && index <= cols)
                    g.colWidths[index - 1] = width;
            } else if (n == QLatin1String("Row")) {
                // The same height that resize gives a row, so leaving out Height changes nothing.
                int index = 0, height = 60;
                if (!intAttr(e, QStringLiteral("Index"), index, 1, qMax(1, rows)) ||
                    !intAttr(e, QStringLiteral("Height"), height, 1, 100000))
                    return false;
                if (index >= 1 && index <= rows)
                    g.rowHeights[index - 1] = height;
            } else if (n == QLatin1String("Cell")) {
                // Unlike Col and Row elements, a cell without its Row or Col is an error: the 0
                // left here fails the test below.
                int row = 0, col = 0, format = 0;
                if (!intAttr(e, QStringLiteral("Row"), row, 1, qMax(1, rows)) ||
                    !intAttr(e, QStringLiteral("Col"), col, 1, qMax(1, cols)) ||
                    !intAttr(e, QStringLiteral("Format"), format, 0, 4096))
                    return false;
                if (row < 1 || col < 1 || row > rows || col > cols)
                    return fail(QCoreApplication::translate("JKQMetaData", "a cell outside its grid"));
                // The template counts from 1 and the grid from 0: Row 2, Col 3 is cell(1, 2).
                JKQCell &c = g.cell(row - 1, col - 1);
                c.text = e.value(QStringLiteral("Text")).toString();
                c.format = format;
                c.otherAttributes = others(e, {"Row", "Col", "Format", "Text"});
                if (!skipToEnd(c.other))
                    return false;
                continue;
            } else {
                g.other.append(JKQXmlNode());
                if (!readNode(g.other.last(), 1))
                    return false;
                continue;
            }
            // Whatever a column or row holds has no place elsewhere: dropped.
            QList<JKQXmlNode> inner;
            // Needed even for empty elements: it consumes their end tag, which the loop would
            // otherwise take for the end of the Grid.
            if (!skipToEnd(inner))
                return false;
        }
        return fail(QString());
    }

    bool readPageSetting(JKQPageSetting &p)
    {
        // Reads attributes only and stays on the start tag; readReport then calls skipToEnd for
        // the rest.
        const QXmlStreamAttributes a = r.attributes();
        const bool ok = intAttr(a, QStringLiteral("Orientation"), p.orientation, 0, 1) &&
                        intAttr(a, QStringLiteral("PaperNum"), p.paperNum, 0, 1000) &&
                        intAttr(a, QStringLiteral("PaperWidth"), p.paperWidth, 100, 100000) &&
                        intAttr(a, QStringLiteral("PaperHeight"), p.paperHeight, 100, 100000) &&
                        intAttr(a, QStringLiteral("LeftMargin"), p.leftMargin, 0, 10000) &&
                        intAttr(a, QStringLiteral("TopMargin"), p.topMargin, 0, 10000) &&
                        intAttr(a, QStringLiteral("RightMargin"), p.rightMargin, 0, 10000) &&
                        intAttr(a, QStringLiteral("BottomMargin"), p.bottomMargin, 0, 10000) &&
                        intAttr(a, QStringLiteral("Binding"), p.binding, 0, 10000);
        if (!ok)
            return false;
        // Checked after all values are in, as the margins may come from the file and the paper
        // size from the defaults. Equality fails too: margins of 1050 and 1050 on a width of 2100
        // leave nothing.
        if (p.leftMargin + p.rightMargin >= p.pageWidth() || p.topMargin + p.bottomMargin >= p.pageHeight())
            return fail(QCoreApplication::translate("JKQMetaData", "the margins leave no room on the paper"));
        p.otherAttributes = others(a, {"Orientation", "PaperNum", "PaperWidth", "PaperHeight", "LeftMargin",
                                       "TopMargin", "RightMargin", "BottomMargin", "Binding"});
        return true;
    }

    QXmlStreamReader r;
    // Cells of all grids read so far, held against kMaxCells.
    qint64 m_cells = 0;
};

void writeNode(QXmlStreamWriter &w, const JKQXmlNode &node)
{
    // Counterpart of readNode, which stored the name with its prefix. The stream writer takes
    // attributes only before any text or child, so the order of these steps is fixed.
    w.writeStartElement(node.name);
    w.writeAttributes(node.attributes);
    if (!node.text.isEmpty())
        w.writeCharacters(node.text);
    for (const JKQXmlNode &c : node.children)
        writeNode(w, c);
    w.writeEndElement();
}

void writeNodes(QXmlStreamWriter &w, const QList<JKQXmlNode> &nodes)
{
    for (const JKQXmlNode &n : nodes)
        writeNode(w, n);
}

void writeBand(QXmlStreamWriter &w, const QString &name, const JKQBand &band)
{
    // Writes what readBand and readGrid read. The counts are attributes of Grid and so come before
    // its cells, which lets the reader size the grid first.
    w.writeStartElement(name);
    w.writeAttribute(QStringLiteral("DisplayType"), QString::number(band.displayType));
    w.writeAttributes(band.otherAttributes);
    const JKQGrid &g = band.grid;
    w.writeStartElement(QStringLiteral("Grid"));
    w.writeAttribute(QStringLiteral("RowCount"), QString::number(g.rowCount()));
    w.writeAttribute(QStringLiteral("ColCount"), QString::number(g.colCount()));
    w.writeAttributes(g.otherAttributes);
    for (int c = 0; c < g.colCount(); ++c) {
        w.writeEmptyElement(QStringLiteral("Col"));
        w.writeAttribute(QStringLiteral("Index"), QString::number(c + 1));
        // Width 0 is left out; readGrid takes a missing Width as 0.
        if (g.colWidths[c] > 0)
            w.writeAttribute(QStringLiteral("Width"), QString::number(g.colWidths[c]));
    }
    for (int r = 0; r < g.rowCount(); ++r) {
        w.writeEmptyElement(QStringLiteral("Row"));
        w.writeAttribute(QStringLiteral("Index"), QString::number(r + 1));
        w.writeAttribute(QStringLiteral("Height"), QString::number(g.rowHeights[r]));
    }
    for (int r = 0; r < g.rowCount(); ++r)
        for (int c = 0; c < g.colCount(); ++c) {
            const JKQCell &cell = g.cell(r, c);
            // Blank cells need no entry because the counts already give the grid its size. A cell
            // holding only unknown attributes or children is written, or these would be lost.
            if (cell.text.isEmpty() && cell.format == 0 && cell.other.isEmpty() && cell.otherAttributes.isEmpty())
                continue;
            w.writeStartElement(QStringLiteral("Cell"));
            w.writeAttribute(QStringLiteral("Row"), QString::number(r + 1));
            w.writeAttribute(QStringLiteral("Col"), QString::number(c + 1));
            w.writeAttribute(QStringLiteral("Format"), QString::number(cell.format));
            w.writeAttribute(QStringLiteral("Text"), cell.text);
            w.writeAttributes(cell.otherAttributes);
            writeNodes(w, cell.other);
            w.writeEndElement();
        }
    writeNodes(w, g.other);
    w.writeEndElement();
    writeNodes(w, band.other);
    w.writeEndElement();
}

} // namespace

JKQMetaData JKQMetaData::emptyReport()
{
    // Starting template for a new report: four formats, a two-row header and footer, and a
    // five-row detail grid with one framed row.
    JKQMetaData m;
    // Changed between the appends, each of which stores a copy. Format 1 has left, top and bottom
    // lines, format 2 drops the left one, and format 3 adds a right one to that; format 4 is the
    // plain default.
    JKQCellFormat framed;
    framed.horzAlign = 3;
    framed.leftLine = framed.topLine = framed.bottomLine = 2;
    m.formats.append(framed);
    framed.leftLine = 0;
    m.formats.append(framed);
    framed.rightLine = 2;
    m.formats.append(framed);
    m.formats.append(JKQCellFormat());
    for (JKQBand *band : {&m.header, &m.footer}) {
        band->displayType = 1;
        band->grid.resize(2, 4);
        // One width for each of the four columns resized above; the two must be changed together.
        band->grid.colWidths = {230, 223, 223, 0};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                band->grid.cell(r, c).format = 4;
    }
    m.detail.grid.resize(5, 5);
    m.detail.grid.colWidths = {177, 161, 163, 170, 0};
    // Formats 1, 2, 2, 3 side by side make one frame around four cells of the second row: the
    // first closes it on the left, the last on the right.
    const int rowFormats[] = {1, 2, 2, 3};
    for (int c = 0; c < 4; ++c)
        m.detail.grid.cell(1, c).format = rowFormats[c];
    // Values are kept as text, in the order in which toData writes them.
    for (const char *flag : {"VertDivide", "HorzDivide", "NumericAutoWrap", "PrintTree", "ChangeMetaData",
                             "DrawTextOptimize"})
        m.options.append({QLatin1String(flag), kTrue});
    for (const char *value : {"ColumnSpace", "RemainSpaceType", "BodyLineColor", "AutoFitToPage"})
        m.options.append({QLatin1String(value), QStringLiteral("0")});
    for (const char *width : {"BodyLeftLineWidth", "BodyTopLineWidth", "BodyRightLineWidth", "BodyBottomLineWidth"})
        m.options.append({QLatin1String(width), QStringLiteral("2")});
    return m;
}

std::shared_ptr<JKQMetaData> JKQMetaData::fromFile(const QString &fileName, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QCoreApplication::translate("JKQMetaData", "cannot open report template %1: %2")
                .arg(fileName, f.errorString());
        return nullptr;
    }
    // Refuses a large file before reading it.
    if (f.size() > maxFileSize) {
        if (error)
            *error = QCoreApplication::translate("JKQMetaData", "report template %1 is larger than %2 bytes")
                .arg(fileName).arg(maxFileSize);
        return nullptr;
    }
    // Asks for one byte above the limit, because the size checked before may be out of date or,
    // for special files, not known. A full read then shows that the file is too large.
    const QByteArray data = f.read(maxFileSize + 1);
    if (data.size() > maxFileSize) {
        if (error)
            *error = QCoreApplication::translate("JKQMetaData", "report template %1 is larger than %2 bytes")
                .arg(fileName).arg(maxFileSize);
        return nullptr;
    }
    return fromData(data, error);
}

std::shared_ptr<JKQMetaData> JKQMetaData::fromData(const QByteArray &data, QString *error)
{
    // Repeated here for callers that bring their own bytes.
    if (data.size() > maxFileSize) {
        if (error)
            *error = QCoreApplication::translate("JKQMetaData", "report template larger than %1 bytes")
                .arg(maxFileSize);
        return nullptr;
    }
    // Filled in place by the reader and dropped on failure, so a caller never sees a half-read
    // template.
    auto m = std::make_shared<JKQMetaData>();
    Reader reader(data);
    if (!reader.read(*m)) {
        if (error)
            *error = reader.error;
        return nullptr;
    }
    return m;
}

// Writes the known values from the fields and, within each element, the unknown ones after them.
// readReport accepts the sections in any order, except that the first Option has a special role.
QByteArray JKQMetaData::toData() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Report"));
    w.writeAttribute(QStringLiteral("Version"), version);
    w.writeAttribute(QStringLiteral("EngineVersion"), engineVersion);
    w.writeAttribute(QStringLiteral("Name"), name);
    w.writeAttribute(QStringLiteral("Description"), description);
    w.writeAttributes(otherAttributes);
    w.writeStartElement(QStringLiteral("CellFormats"));
    // Before the formats, because readFormats files only elements met ahead of the first format
    // here.
    writeNodes(w, otherInside.value(QStringLiteral("CellFormats")));
    // Must keep the list's order, since cells refer to formats by position.
    for (const JKQCellFormat &f : formats) {
        w.writeStartElement(QStringLiteral("CellFormat"));
        w.writeAttribute(QStringLiteral("LeftLine"), QString::number(f.leftLine));
        w.writeAttribute(QStringLiteral("TopLine"), QString::number(f.topLine));
        w.writeAttribute(QStringLiteral("RightLine"), QString::number(f.rightLine));
        w.writeAttribute(QStringLiteral("BottomLine"), QString::number(f.bottomLine));
        w.writeAttribute(QStringLiteral("HorzAlign"), QString::number(f.horzAlign));
        w.writeAttribute(QStringLiteral("VertAlign"), QString::number(f.vertAlign));
        w.writeAttribute(QStringLiteral("WordWrap"), boolText(f.wordWrap));
        w.writeAttribute(QStringLiteral("FontName"), f.fontName);
        w.writeAttribute(QStringLiteral("FontSize"), QString::number(f.fontSize));
        w.writeAttribute(QStringLiteral("Bold"), boolText(f.bold));
        w.writeAttributes(f.otherAttributes);
        writeNodes(w, f.other);
        w.writeEndElement();
    }
    w.writeEndElement();
    writeBand(w, QStringLiteral("PageHeader"), header);
    writeBand(w, QStringLiteral("Detail"), detail);
    writeBand(w, QStringLiteral("PageFooter"), footer);
    // Written even without options: otherwise the first of moreOptions would be read as the main
    // one next time.
    w.writeStartElement(QStringLiteral("Option"));
    for (const auto &o : options)
        w.writeAttribute(o.first, o.second);
    writeNodes(w, otherInside.value(QStringLiteral("Option")));
    w.writeEndElement();
    // Must follow the main Option for the same reason.
    writeNodes(w, moreOptions);
    const JKQPageSetting &p = pageSetting;
    w.writeStartElement(QStringLiteral("PageSetting"));
    w.writeAttribute(QStringLiteral("Orientation"), QString::number(p.orientation));
    w.writeAttribute(QStringLiteral("PaperNum"), QString::number(p.paperNum));
    w.writeAttribute(QStringLiteral("PaperWidth"), QString::number(p.paperWidth));
    w.writeAttribute(QStringLiteral("PaperHeight"), QString::number(p.paperHeight));
    w.writeAttribute(QStringLiteral("LeftMargin"), QString::number(p.leftMargin));
    w.writeAttribute(QStringLiteral("TopMargin"), QString::number(p.topMargin));
    w.writeAttribute(QStringLiteral("RightMargin"), QString::number(p.rightMargin));
    w.writeAttribute(QStringLiteral("BottomMargin"), QString::number(p.bottomMargin));
    w.writeAttribute(QStringLiteral("Binding"), QString::number(p.binding));
    w.writeAttributes(p.otherAttributes);
    writeNodes(w, otherInside.value(QStringLiteral("PageSetting")));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("OuterRim"));
    w.writeAttribute(QStringLiteral("Enabled"), boolText(outerRim));
    writeNodes(w, otherInside.value(QStringLiteral("OuterRim")));
    w.writeEndElement();
    // Without a picture or kept children there is no element, so opacity and style alone are not
    // saved.
    if (!m_waterMark.backImage().isEmpty() || !otherInside.value(QStringLiteral("WaterMark")).isEmpty()) {
        w.writeStartElement(QStringLiteral("WaterMark"));
        w.writeAttribute(QStringLiteral("BackImage"), m_waterMark.backImage());
        w.writeAttribute(QStringLiteral("Opacity"), QString::number(m_waterMark.backImageOpacity()));
        w.writeAttribute(QStringLiteral("PictureStyle"), QString::number(m_waterMark.backImagePictureStyle()));
        writeNodes(w, otherInside.value(QStringLiteral("WaterMark")));
        w.writeEndElement();
    }
    writeNodes(w, other);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool JKQMetaData::save(const QString &fileName, QString *error) const
{
    // The text is complete before the file is opened.
    const QByteArray data = toData();
    QSaveFile f(fileName);
    // A failure in any step leaves the earlier file as it was, as only commit puts the new one in
    // its place.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = QCoreApplication::translate("JKQMetaData", "cannot write report template %1: %2")
                .arg(fileName, f.errorString());
        return false;
    }
    return true;
}

QString JKQMetaData::option(const QString &name) const
{
    // The first match wins: the main options, then the further Option elements in file order. An
    // unknown name gives a null string.
    for (const auto &o : options)
        if (o.first == name)
            return o.second;
    for (const JKQXmlNode &o : moreOptions)
        if (o.attributes.hasAttribute(name))
            return o.attributes.value(name).toString();
    return QString();
}

void JKQMetaData::setOption(const QString &name, const QString &value)
{
    // Changes or adds in the main options only. As option() looks there first, the new value also
    // wins over the same name in moreOptions, and still does after saving and loading.
    for (auto &o : options)
        if (o.first == name) {
            o.second = value;
            return;
        }
    options.append({name, value});
}

const JKQCellFormat *JKQMetaData::format(int index) const
{
    // Index 1 is formats[0]; 0, negative numbers and numbers past the end give null. The pointer
    // leads into the list, so it must not be kept across changes to formats.
    return index >= 1 && index <= formats.size() ? &formats[index - 1] : nullptr;
}
