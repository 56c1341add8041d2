// Exports read back by independent readers: poppler for the PDF, gnumeric
// for the SpreadsheetML workbook in its three modes; the provider texts.
#include "ReportFixture.h"
#include "ReportTools.h"

#include <JKQExport.h>
#include <JKQPageBuilder.h>
#include <TempDir.h>
#include <TestPaths.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using reporttest::ReportFixture;

TEST(ReportExport, ProviderTextsChooseWriterModeAndPath)
{
    // Each case holds a provider text and the parts expected from it. The parts are compared for
    // refused texts too: "option=book" still gives the option "book", together with an error.
    const struct {
        const char *text;
        const char *provider;
        const char *option;
        const char *path;
        // True when the error must be empty. An unknown writer, an unknown option, an empty path
        // and a missing path are all refused.
        bool good;
    } cases[] = {
        {"Provider=pdfwriter;type=open;path=/tmp/r.pdf", "pdfwriter", "", "/tmp/r.pdf", true},
        {"Provider=excelwriter;type=new;option=general;path=/tmp/a.xls", "excelwriter", "general", "/tmp/a.xls", true},
        {"Provider=excelwriter;type=new;option=single;path=/tmp/a.xls", "excelwriter", "single", "/tmp/a.xls", true},
        {"Provider=excelwriter;type=new;option=multi;path=/tmp/a.xls", "excelwriter", "multi", "/tmp/a.xls", true},
        // The path is the verbatim rest: a ";" in it adds no options.
        {"Provider=excelwriter;type=new;option=general;path=/tmp/x;option=multi;y.xls", "excelwriter", "general",
         "/tmp/x;option=multi;y.xls", true},
        {"Provider=pdfwriter;type=open;path=/tmp/a=b; c .pdf", "pdfwriter", "", "/tmp/a=b; c .pdf", true},
        {"provider=PDFWriter;Type=Open;Path=/tmp/r.pdf", "pdfwriter", "", "/tmp/r.pdf", true},
        {"Provider=wordwriter;type=new;path=/tmp/a.doc", "wordwriter", "", "/tmp/a.doc", false},
        {"Provider=excelwriter;type=new;option=book;path=/tmp/a.xls", "excelwriter", "book", "/tmp/a.xls", false},
        {"Provider=pdfwriter;type=open;path=", "pdfwriter", "", "", false},
        {"Provider=pdfwriter;type=open", "pdfwriter", "", "", false},
        {"", "", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const jkq::ExportRequest r = jkq::parseProvider(QString::fromUtf8(c.text));
        // The expected provider is in lower case whatever the input has: "PDFWriter" gives
        // "pdfwriter", and keys such as "Type" and "Path" are matched without regard to case.
        EXPECT_EQ(r.provider, QLatin1String(c.provider));
        EXPECT_EQ(r.option, QLatin1String(c.option));
        EXPECT_EQ(r.path, QString::fromUtf8(c.path));
        EXPECT_EQ(r.error.isEmpty(), c.good) << r.error.toStdString();
    }
}

// The PDF text map: characters that are radicals become their ideographs;
// glyph ids, ranges of several characters and the file's length stay.
TEST(ReportExport, TextMapsGiveIdeographsNotRadicals)
{
    // Covers each place a code can stand. In a bfchar pair only the second code is a text, so
    // <2F2F> <2F2F> changes on the right alone. In a bfrange the array entries and the target of a
    // one-code range change. The range 0005 to 0006 stays, because its target counts upwards and
    // consecutive radicals do not map to consecutive ideographs. The last <2F2F> lies outside any
    // map.
    const QByteArray in = "2 beginbfchar\n<2F2F> <2F2F>\n<0003> <2EDA>\nendbfchar\n"
                          "3 beginbfrange\n<0001> <0003> [<6869> <2F2F> <0031>]\n"
                          "<0004> <0004> <2EDA>\n<0005> <0006> <2F08>\nendbfrange\n<2F2F>";
    QByteArray out = in;
    jkq::foldRadicalsInTextMaps(out);
    // Four hex digits replace four, so the size is equal and the byte offsets a PDF keeps in its
    // cross-reference table remain right.
    EXPECT_EQ(out.size(), in.size());
    EXPECT_EQ(out, QByteArray("2 beginbfchar\n<2F2F> <5DE5>\n<0003> <9875>\nendbfchar\n"
                              "3 beginbfrange\n<0001> <0003> [<6869> <5DE5> <0031>]\n"
                              "<0004> <0004> <9875>\n<0005> <0006> <2F08>\nendbfrange\n<2F2F>"));
}

namespace {

// Lays out the craft template over the given number of rows and keeps the finished pages, so that
// a test can pass the same pages to several writers or change them first. The template is held
// here as well because the writers need it beside the pages.
struct Built {
    explicit Built(int rows) : fixture(rows), meta(std::make_shared<JKQMetaData>(reporttest::craftTemplate()))
    {
        JKQPageBuilder b(meta, fixture.store());
        b.buildAll();
        pages = b.pages();
    }
    ReportFixture fixture;
    std::shared_ptr<JKQMetaData> meta;
    std::vector<JKQPage> pages;
};

// Each component's texts in report column order on one line.
void expectRowsInOrder(const QStringList &lines, int rows, const QString &separator)
{
    // The first line that may still match. It moves past each hit, so the rows must appear in
    // ascending order and no line can serve for two of them.
    int from = 0;
    for (int i = 0; i < rows; ++i) {
        const QStringList want = ReportFixture::rowTexts(i);
        bool found = false;
        for (int k = from; k < lines.size() && !found; ++k) {
            const QString &line = lines[k];
            // Each text is searched from the end of the one before, which checks the column order.
            // A name with a comma, quoted in CSV, is still found, as the quotes stand outside it.
            int at = 0;
            bool all = true;
            for (const QString &t : want) {
                at = line.indexOf(t, at);
                if (at < 0) {
                    all = false;
                    break;
                }
                at += t.size();
            }
            // The line must also begin with the code. Without this a line such as "选中构件 GJ-002"
            // could be taken for a component row if the other texts happened to follow.
            if (all && line.startsWith(want[0] + separator)) {
                found = true;
                from = k + 1;
            }
        }
        // A missing row leaves the start position alone, so the later rows are still checked and
        // each missing one is reported.
        EXPECT_TRUE(found) << "row " << i << ": " << want.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace

TEST(ReportExport, PdfHasTheTextsInOrderEmbeddedFontAndItsPages)
{
    Built b(60);
    // The page numbers, the page count and the pictures below all rely on 60 rows filling exactly
    // two pages.
    ASSERT_EQ(b.pages.size(), 2u);
    testsupport::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("报表.pdf"));
    QString error;
    ASSERT_TRUE(jkq::writePdf(b.pages, *b.meta, pdf, &error)) << error.toStdString();
    // Setting the variable to a path keeps a copy of the PDF there. QFile::copy does not
    // overwrite, so a file already at that path stays as it is.
    if (qEnvironmentVariableIsSet("REPORT_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("REPORT_KEEP_PDF"));
    EXPECT_EQ(reporttest::pdfPages(pdf), 2);
    const QString info = reporttest::runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const QStringList lines = reporttest::textLines(reporttest::pdfText(pdf));
    expectRowsInOrder(lines, 60, QStringLiteral(" "));
    EXPECT_TRUE(lines.contains(QStringLiteral("桩基浇筑工艺报表 第1页")));
    EXPECT_TRUE(lines.contains(QStringLiteral("桩基浇筑工艺报表 第2页")));
    EXPECT_TRUE(lines.contains(QStringLiteral("页码 2")));
    // The item row of the template leaves its first cell empty, so the line starts with the item
    // id and the value follows.
    EXPECT_TRUE(lines.contains(QStringLiteral("_61 外观良好")));
    const QString fonts = reporttest::runTool(QStringLiteral("pdffonts"), {pdf});
    bool embeddedCjk = false;
    for (const QString &line : fonts.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("NotoSansCJK")) && line.contains(QRegularExpression(QStringLiteral("\\byes\\b"))))
            embeddedCjk = true;
    EXPECT_TRUE(embeddedCjk) << fonts.toStdString();

    // Two pages as pictures for the reviewers; each has ink on it.
    const QString prefix = testsupport::artifactPath(QStringLiteral("report-page"));
    QDir().mkpath(QFileInfo(prefix).path());
    // Draws pages 1 to 2 at 60 dpi. pdftoppm adds the page number to the prefix, with one digit
    // for a document of fewer than ten pages, which gives the "-1.png" and "-2.png" read below.
    reporttest::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                     QStringLiteral("2"), pdf, prefix});
    for (const char *n : {"-1.png", "-2.png"}) {
        const QImage page(prefix + QLatin1String(n));
        ASSERT_FALSE(page.isNull()) << n;
        // Every second pixel is sampled in both directions. An A4 page at 60 dpi is about 496 by
        // 702 pixels, so roughly 87,000 samples are taken and more than 100 of them must be darker
        // than mid grey.
        int dark = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                dark += qGray(page.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100) << n;
    }
}

TEST(ReportExport, SpreadsheetModesReadBackWithThePdfTexts)
{
    Built b(60);
    testsupport::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("r.pdf"));
    ASSERT_TRUE(jkq::writePdf(b.pages, *b.meta, pdf));
    // The PDF text of the same pages is the reference for the sheet texts of all three modes.
    const QString pdfText = reporttest::pdfText(pdf);
    const struct {
        jkq::SheetMode mode;
        const char *name;
        int sheets;
        // With two pages, General repeats the header for each page on its one sheet, Single prints
        // it once, and Multi gives each page a sheet with its own header.
        int headers; // header rows in all sheets
    } cases[] = {{jkq::SheetMode::General, "general", 1, 2},
                 {jkq::SheetMode::Single, "single", 1, 1},
                 {jkq::SheetMode::Multi, "multi", 2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString xls = dir.file(QStringLiteral("报表-%1.xls").arg(QLatin1String(c.name)));
        QString error;
        ASSERT_TRUE(jkq::writeSpreadsheet(b.pages, *b.meta, c.mode, xls, &error)) << error.toStdString();
        const QStringList sheets = reporttest::sheetsAsCsv(xls);
        ASSERT_EQ(sheets.size(), c.sheets) << sheets.value(0).toStdString();
        // The lines of all sheets are joined in sheet order, so the search for the rows can run on
        // from the first sheet into the second in Multi mode.
        QStringList lines;
        for (const QString &s : sheets)
            lines << s.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        expectRowsInOrder(lines, 60, QStringLiteral(","));
        EXPECT_EQ(lines.filter(QStringLiteral("桩基浇筑工艺报表")).size(), c.headers);
        // Every cell text of the sheets is a text of the PDF.
        for (const QString &line : lines)
            for (const QString &cell : line.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // Splitting at commas also cuts a quoted cell: "张三,王五" arrives as two pieces with
                // one quote each. Once the quotes are removed, each piece is looked up by itself.
                QString t = cell;
                t.remove(QLatin1Char('"'));
                EXPECT_TRUE(pdfText.contains(t)) << t.toStdString();
            }
        QFile f(xls);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        // The break is looked for in the raw file, as CSV cannot show it. Only General puts
        // several pages on one sheet and marks where a page ends.
        EXPECT_EQ(raw.contains("RowBreak"), c.mode == jkq::SheetMode::General);
    }
}

TEST(ReportExport, FailedWritesReportFailureAndLeaveNoFile)
{
    Built b(2);
    testsupport::TempDir dir;
    // The parent folders do not exist, so neither writer can create its file.
    const QString missing = dir.file(QStringLiteral("no/such/folder/r"));
    QString error;
    EXPECT_FALSE(jkq::writePdf(b.pages, *b.meta, missing + QStringLiteral(".pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Cleared before each call, so that a text found afterwards must come from that call and not
    // from the one before.
    error.clear();
    EXPECT_FALSE(jkq::writeSpreadsheet(b.pages, *b.meta, jkq::SheetMode::Multi, missing + QStringLiteral(".xls"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // The target folder exists in this case, which leaves the unknown writer as the reason to
    // fail, and the message has to name it.
    EXPECT_FALSE(jkq::exportPages(b.pages, *b.meta, jkq::parseProvider(QStringLiteral("Provider=csvwriter;path=") +
                                                                     dir.file(QStringLiteral("a.csv"))),
                                  &error));
    EXPECT_TRUE(error.contains(QStringLiteral("csvwriter")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Texts holding markup and characters XML does not allow still give a
// workbook every XML reader takes: the markup escaped, those characters left
// out.
TEST(ReportExport, SpreadsheetTextsStayWellFormedXml)
{
    Built b(2);
    // The first cell with a text on page one is changed after the layout, so the odd characters
    // reach the writer directly and not through a binding.
    JKQPageCell *cell = nullptr;
    for (JKQPageCell &c : b.pages.front().cells)
        if (!c.text.isEmpty() && !cell)
            cell = &c;
    ASSERT_NE(cell, nullptr);
    // XML 1.0 forbids U+0001 but allows a tab. The expected text is therefore joined at "de" and
    // keeps the tab before "f".
    cell->text = QStringLiteral("a<b&c>\"d") + QChar(1) + QStringLiteral("e\tf");
    // The report name becomes the sheet name. Colon and slash, which Excel does not accept there,
    // turn into underscores and U+0002 is dropped, which gives "报表_1_2".
    b.meta->name = QStringLiteral("报表:1/2") + QChar(2);
    testsupport::TempDir dir;
    const QString xls = dir.file(QStringLiteral("texts.xls"));
    QString error;
    ASSERT_TRUE(jkq::writeSpreadsheet(b.pages, *b.meta, jkq::SheetMode::Single, xls, &error)) << error.toStdString();
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    QStringList sheets, texts;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        // The Name attribute is looked up together with its namespace, as a lookup by the plain
        // name would not match the prefixed attribute.
        if (x.name() == QLatin1String("Worksheet"))
            sheets << x.attributes().value(QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"),
                                           QStringLiteral("Name")).toString();
        else if (x.name() == QLatin1String("Data"))
            texts << x.readElementText();
    }
    // The reader also reports its end after a parse error, so without this check a broken workbook
    // would leave the loop as if it had been read completely.
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(sheets, QStringList{QStringLiteral("报表_1_2")});
    EXPECT_TRUE(texts.contains(QStringLiteral("a<b&c>\"de\tf"))) << texts.join(QLatin1Char('|')).toStdString();
}
