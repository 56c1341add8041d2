/*
 * Writes rows of cells as an xlsx workbook with a single sheet. writeWorkbook builds the XML parts
 * in memory, stores them as temporary files, adds those to a zip object under their package names
 * and writes the archive through a save file, so an existing target is replaced only at the final
 * commit. The parts refer to each other by fixed paths and ids, so a change to one of these must
 * be made in contentTypes, the relations and the file list alike. The failures handled here return
 * false with a text in error, which must not be null.
 */
#include "KorvanGridXlsx.h"

#include <KRVZip.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <memory>
#include <stdexcept>

namespace korvanxlsx {

namespace {

// The text without the characters XML 1.0 does not allow.
QString xmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Goes by UTF-16 units and drops control characters below 0x20 except tab, line feed and
    // carriage return. Surrogate halves pass, so characters outside the 16-bit range stay whole.
    for (const QChar ch : text)
        if (ch.unicode() >= 0x20 || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
            out += ch;
    return out;
}

const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Used in two ways: as the namespace of the r:id attribute in the workbook, and as the front part
// of the relation types.
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRel = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

QByteArray contentTypes()
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("Types"));
    w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
    w.writeEmptyElement(QStringLiteral("Default"));
    w.writeAttribute(QStringLiteral("Extension"), QStringLiteral("rels"));
    w.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    w.writeEmptyElement(QStringLiteral("Default"));
    w.writeAttribute(QStringLiteral("Extension"), QStringLiteral("xml"));
    w.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("application/xml"));
    const struct
    {
        const char *part, *type;
    } overrides[] = {
        {"/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
        {"/xl/worksheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"},
        {"/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"},
    };
    // Override entries go by exact part name, with a leading slash that the names in the zip do
    // not have.
    for (const auto &o : overrides) {
        w.writeEmptyElement(QStringLiteral("Override"));
        w.writeAttribute(QStringLiteral("PartName"), QLatin1String(o.part));
        w.writeAttribute(QStringLiteral("ContentType"), QLatin1String(o.type));
    }
    // Closes the elements still open as well, so Types needs no end call of its own.
    w.writeEndDocument();
    return out;
}

// Holds bare pointers without owning them; writeWorkbook passes string literals.
struct Relation
{
    const char *id, *type, *target;
};

QByteArray relations(std::initializer_list<Relation> list)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("Relationships"));
    w.writeDefaultNamespace(kPackageRel);
    for (const Relation &r : list) {
        w.writeEmptyElement(QStringLiteral("Relationship"));
        w.writeAttribute(QStringLiteral("Id"), QLatin1String(r.id));
        // The short name is added to the namespace, so "styles" gives a type ending in
        // "/relationships/styles".
        w.writeAttribute(QStringLiteral("Type"), kRel + QLatin1Char('/') + QLatin1String(r.type));
        w.writeAttribute(QStringLiteral("Target"), QLatin1String(r.target));
    }
    w.writeEndDocument();
    return out;
}

QByteArray workbook(const QString &sheetName)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("workbook"));
    w.writeDefaultNamespace(kMain);
    // Binds the prefix on the workbook element, which makes the sheet's id attribute below come
    // out as r:id.
    w.writeNamespace(kRel, QStringLiteral("r"));
    w.writeStartElement(QStringLiteral("sheets"));
    w.writeEmptyElement(QStringLiteral("sheet"));
    // Just characters barred from XML are removed. Excel's own rules for sheet names, such as the
    // limit of 31 characters, are left to the caller.
    w.writeAttribute(QStringLiteral("name"), xmlText(sheetName));
    w.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
    // Has to match the id of the worksheet relation that writeWorkbook puts into the workbook's
    // rels part.
    w.writeAttribute(kRel, QStringLiteral("id"), QStringLiteral("rId1"));
    w.writeEndDocument();
    return out;
}

// Style 0 plain, style 1 bold and centred (title cells).
QByteArray styles()
{
    // worksheet refers to the cellXfs entries by position, so a new style belongs at the end, with
    // the count raised to match. Excel reserves the first two fills, so further ones go after
    // them.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyAlignment=\"1\">"
        "<alignment horizontal=\"center\" vertical=\"center\"/></xf></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>");
}

QByteArray worksheet(const std::vector<KorvanTableViewToExcel::Row> &rows, const QVector<int> &widths)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("worksheet"));
    w.writeDefaultNamespace(kMain);
    // The file format wants the columns ahead of the rows and allows no empty cols element.
    if (!widths.isEmpty()) {
        w.writeStartElement(QStringLiteral("cols"));
        // Columns count from 1 in the file. A width of 70 pixels is written as 10.00, and 0 or
        // less is taken as 1 pixel, giving 0.14.
        for (int c = 0; c < widths.size(); ++c) {
            w.writeEmptyElement(QStringLiteral("col"));
            w.writeAttribute(QStringLiteral("min"), QString::number(c + 1));
            w.writeAttribute(QStringLiteral("max"), QString::number(c + 1));
            // Pixels to character widths of the default font.
            w.writeAttribute(QStringLiteral("width"), QString::number(qMax(1, widths[c]) / 7.0, 'f', 2));
            w.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
        }
        w.writeEndElement();
    }
    // Collected while the rows are written, because the merge list has to follow sheetData.
    QStringList merges;
    w.writeStartElement(QStringLiteral("sheetData"));
    for (size_t r = 0; r < rows.size(); ++r) {
        const QString rowNumber = QString::number(r + 1);
        w.writeStartElement(QStringLiteral("row"));
        w.writeAttribute(QStringLiteral("r"), rowNumber);
        for (size_t k = 0; k < rows[r].size(); ++k) {
            const KorvanTableViewToExcel::Cell &c = rows[r][k];
            // A cell hidden under another's merge is skipped, but k still counts it, so the cells
            // after it keep their columns.
            if (c.covered)
                continue;
            const QString ref = columnName(int(k)) + rowNumber;
            // Noted before the test for empty cells, so an empty merged cell keeps its merge. The
            // second cell of the first row with mergeAcross 2 and mergeDown 0 gives B1:D1.
            if (c.mergeAcross || c.mergeDown)
                merges << ref + QLatin1Char(':') + columnName(int(k) + c.mergeAcross) + QString::number(r + 1 + c.mergeDown);
            const bool hasValue = c.number || c.boolean || !c.text.isEmpty();
            // An empty title cell is still written, since it carries the title style; other empty
            // cells are left out.
            if (!hasValue && !c.title)
                continue;
            w.writeStartElement(QStringLiteral("c"));
            w.writeAttribute(QStringLiteral("r"), ref);
            if (c.title)
                w.writeAttribute(QStringLiteral("s"), QStringLiteral("1"));
            // Tested before number, so a cell with both flags set is written as a boolean.
            if (c.boolean) {
                w.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
                w.writeTextElement(QStringLiteral("v"), QString::number(c.value != 0 ? 1 : 0));
            } else if (c.number) {
                // Fifteen significant digits cut off binary rounding noise: the sum of 0.1 and 0.2
                // is written as 0.3.
                w.writeTextElement(QStringLiteral("v"), QString::number(c.value, 'g', 15));
            } else if (hasValue) {
                // The text sits in the cell itself, so the package needs no shared string part.
                w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                w.writeStartElement(QStringLiteral("is"));
                w.writeStartElement(QStringLiteral("t"));
                const QString text = xmlText(c.text);
                // Without this attribute a reader may drop blanks at the start or end of the text.
                if (text.trimmed() != text)
                    w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                w.writeCharacters(text);
                w.writeEndElement();
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    // An empty mergeCells element is not valid, so it is written only when there are merges.
    if (!merges.isEmpty()) {
        w.writeStartElement(QStringLiteral("mergeCells"));
        w.writeAttribute(QStringLiteral("count"), QString::number(merges.size()));
        for (const QString &m : merges) {
            w.writeEmptyElement(QStringLiteral("mergeCell"));
            w.writeAttribute(QStringLiteral("ref"), m);
        }
        w.writeEndElement();
    }
    w.writeEndDocument();
    return out;
}

// Lets unique_ptr hand the zip object back through release() instead of deleting it.
struct ZipRelease
{
    void operator()(IKRVZipFile *z) const { z->release(); }
};

} // namespace

QString columnName(int column)
{
    QString name;
    // Letters count in base 26 without a zero, so 1 is taken off at each step. Column 27 starts
    // with n = 28: 27 % 26 = 1 gives B, then n = 1 gives A in front, so the name is AB. A negative
    // column gives an empty name.
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(QLatin1Char('A').unicode() + (n - 1) % 26));
    return name;
}

bool writeWorkbook(const std::vector<KorvanTableViewToExcel::Row> &rows, const QVector<int> &widths,
                   const QString &sheetName, const QString &fileName, QString *error)
{
    // Declared before zip and so destroyed after it: the folder with the parts is removed once the
    // zip object has been released.
    QTemporaryDir parts;
    if (!parts.isValid()) {
        *error = parts.errorString();
        return false;
    }
    const struct
    {
        const char *name;
        QByteArray data;
    } files[] = {
        {"[Content_Types].xml", contentTypes()},
        {"_rels/.rels", relations({{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml", workbook(sheetName)},
        {"xl/_rels/workbook.xml.rels",
         relations({{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}})},
        {"xl/styles.xml", styles()},
        {"xl/worksheets/sheet1.xml", worksheet(rows, widths)},
    };
    std::unique_ptr<IKRVZipFile, ZipRelease> zip(createZipFile(QString()));
    for (int i = 0; i < int(sizeof(files) / sizeof(files[0])); ++i) {
        // The temporary files are named 0, 1 and so on; the package names, with their slashes and
        // brackets, serve just as entry names in the zip.
        const QString path = parts.filePath(QString::number(i));
        QFile f(path);
        // A short write counts as a failure too.
        if (!f.open(QIODevice::WriteOnly) || f.write(files[i].data) != files[i].data.size()) {
            *error = f.errorString();
            return false;
        }
        // Closing flushes the buffered data, so the file is complete before the zip object gets
        // its path.
        f.close();
        zip->addFile(path, QLatin1String(files[i].name), 0);
    }
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    // writeTo reports trouble by exception, which is turned into the false result here.
    try {
        zip->writeTo(&out);
    } catch (const std::exception &e) {
        *error = QString::fromLocal8Bit(e.what());
        // Drops the partly written output, so a file already at that name stays as it was.
        out.cancelWriting();
        return false;
    }
    // The target file is put in place here, after the whole archive has been written.
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace korvanxlsx
