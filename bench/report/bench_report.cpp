// The report engine against its targets, each printed as a ratio or a time:
//   10^4 rows (about 300 A4 pages) to PDF <= 1.5 x a hand QPainter loop on
//   QPdfWriter drawing the same texts and lines; first preview page
//   <= 200 ms; page turn <= 16 ms; no GUI-thread wait over 50 ms while pages
//   build; spreadsheet export <= 1.5 x a hand QXmlStreamWriter loop writing
//   the same cells.
//   taskset -c 0,1 bench_report [rows]
#include "BenchTiming.h"

#include <CJKQQVTDataSource.h>
#include <JKQEngine.h>
#include <JKQExport.h>
#include <JKQPageBuilder.h>
#include <JKQPagePainter.h>
#include <JKQReportWidget.h>
#include <QVT.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamWriter>
#include <cstdio>

namespace {

// The order is shared: it sets the schema order, the template's columns and, shifted by one for
// the key field, the field indexes read in handPdf.
const QStringList kFields = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Floor"),
                             QStringLiteral("Tracker"), QStringLiteral("PlanEnd"), QStringLiteral("Grade"),
                             QStringLiteral("Slump")};

// Builds the schema under mode 0, appends the records under mode 1 and leaves the model in mode 2.
QVTTable makeTable(QVTModel model, int rows)
{
    model.setMode(0);
    QVTDatabase db = model.New(QStringLiteral("DB"));
    model.add(db);
    QVTTable t = db.tables().New(0);
    t.setName(QStringLiteral("CraftReport"));
    QVTFieldSchemas fs = t.tableSchema().fieldSchemas();
    // Added before the data fields, so the key has index 0 and the names in kFields have indexes 1
    // to 7. handPdf relies on this when it reads by index.
    QVTFieldSchema key = fs.add(qfkPrimaryKey);
    key.setFieldName(QStringLiteral("CraftReportID"));
    key.setDataType(qdtInteger);
    for (const QString &name : kFields) {
        QVTFieldSchema f = fs.add(qfkData);
        f.setFieldName(name);
        f.setDataType(qdtString);
    }
    db.tables().add(t);
    model.setMode(1);
    for (int i = 0; i < rows; ++i) {
        QVTRecord r = t.newRecord();
        // Each text follows from i alone, so runs can be compared. For i = 41 the code is
        // GJ-00042, the floor number 12, the day 14, the grade C35 and the slump 161mm. The day
        // stays within 1 to 28.
        r.setAsString(QStringLiteral("Code"), QStringLiteral("GJ-%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        r.setAsString(QStringLiteral("Name"), QStringLiteral("桩%1").arg(i + 1));
        r.setAsString(QStringLiteral("Floor"), QStringLiteral("%1层").arg(i % 30 + 1));
        r.setAsString(QStringLiteral("Tracker"), i % 2 ? QStringLiteral("李四") : QStringLiteral("张三,王五"));
        r.setAsString(QStringLiteral("PlanEnd"), QStringLiteral("2026-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        r.setAsString(QStringLiteral("Grade"), i % 2 ? QStringLiteral("C35") : QStringLiteral("C30"));
        r.setAsString(QStringLiteral("Slump"), QStringLiteral("%1mm").arg(160 + i % 40));
        t.append(r);
    }
    model.setMode(2);
    return t;
}

// Each of the three bands gets a fresh grid, sized before its widths and cells are filled in.
// handPdf repeats these texts and column widths by hand, so a change here needs the same change
// there, or the two PDF timings no longer cover like work.
JKQMetaData makeTemplate()
{
    JKQMetaData m = JKQMetaData::emptyReport();
    m.header.grid = JKQGrid();
    m.header.grid.resize(1, 2);
    m.header.grid.colWidths = {1200, 0};
    m.header.grid.cell(0, 0).text = QStringLiteral("桩基浇筑工艺报表");
    m.header.grid.cell(0, 1).text = QStringLiteral("第[#Page]页");
    m.footer.grid = JKQGrid();
    m.footer.grid.resize(1, 1);
    m.footer.grid.cell(0, 0).text = QStringLiteral("页码 [#Page]");
    m.detail.grid = JKQGrid();
    m.detail.grid.resize(1, 7);
    // The last width is 0 here, while handPdf draws that column 280 wide.
    m.detail.grid.colWidths = {250, 250, 230, 280, 280, 230, 0};
    for (int c = 0; c < 7; ++c) {
        // Column 0 becomes [CraftReport.Code]. The part before the dot is the table name set in
        // makeTable.
        m.detail.grid.cell(0, c).text = QStringLiteral("[CraftReport.%1]").arg(kFields[c]);
        m.detail.grid.cell(0, c).format = 2;
    }
    return m;
}

// The store takes ownership of the data source. main passes the one store to both the page builder
// and the preview widget.
std::shared_ptr<JKQDataStore> makeStore(const QVTTable &t)
{
    auto s = jkqEngine().createDataStore();
    s->add(std::make_unique<CJKQQVTDataSource>(t.createView()), QString(), QString());
    return s;
}

// What a program would write by hand: per page a header, rows of seven
// texts framed above and below, a footer; the same fonts and page size.
void handPdf(const QVTTable &t, const std::vector<JKQPage> &pages, const QString &file)
{
    QSaveFile f(file);
    f.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the commit below. The
        // closing part of a PDF is written when painting ends, so an earlier commit would save an
        // incomplete file.
        QPdfWriter pdf(&f);
        pdf.setResolution(1200);
        // Zero margins put the painter's origin at the corner of the sheet, so the offsets below
        // are distances from the paper's edge.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p(&pdf);
        QFont font(jkq::defaultFontFamily());
        font.setPointSizeF(9);
        // Going without shaping and kerning keeps complex glyph layout out of the hand loop's
        // cost.
        font.setStyleStrategy(QFont::PreferNoShaping);
        font.setKerning(false);
        p.setFont(font);
        // Device dots per tenth of a millimetre: an inch is 254 tenths, so s is about 4.72. All
        // positions below are in tenths, and a left edge of 150 is 15 mm, or about 709 dots.
        const double s = 1200 / 254.0;
        const double widths[7] = {250, 250, 230, 280, 280, 230, 280};
        // Counts through the whole table and is not reset per page, so each page goes on where the
        // last one stopped.
        int row = 0;
        const int n = t.recordCount();
        for (size_t pg = 0; pg < pages.size(); ++pg) {
            // The writer already has its first page open when painting starts; a call for page 0
            // would leave a blank sheet in front.
            if (pg)
                pdf.newPage();
            p.drawText(QPointF(158 * s, 190 * s), QStringLiteral("桩基浇筑工艺报表"));
            p.drawText(QPointF(1358 * s, 190 * s), QStringLiteral("第%1页").arg(pg + 1));
            // As many rows as the engine put on the page.
            int onPage = 0;
            // Each row of band 1 is counted once, by its cell in column 0. The comparison adds 1
            // or 0.
            for (const JKQPageCell &c : pages[pg].cells)
                onPage += c.band == 1 && c.gridCol == 0;
            double y = 210;
            QPen pen(Qt::black);
            pen.setWidthF(2 * s);
            // The second condition stops at the last record even if the pages hold more rows than
            // the table.
            for (int k = 0; k < onPage && row < n; ++k, ++row) {
                const QVTRecord r = t.records(row);
                // The rules need the 0.2 mm pen and the texts the plain black one, so the pen is
                // switched twice per row.
                p.setPen(pen);
                double x = 150;
                for (int c = 0; c < 7; ++c) {
                    // Each cell draws its own top and bottom rule. The first cell of the first row
                    // runs from x 150 to 400 at y 210 and 272; the next row starts at 272 and
                    // draws over that rule.
                    p.drawLine(QLineF(x * s, y * s, (x + widths[c]) * s, y * s));
                    p.drawLine(QLineF(x * s, (y + 62) * s, (x + widths[c]) * s, (y + 62) * s));
                    x += widths[c];
                }
                p.setPen(Qt::black);
                x = 150;
                for (int c = 0; c < 7; ++c) {
                    // The point is the left end of the text's baseline, hence 42 down from the
                    // row's top. Index c + 1 skips the key field.
                    p.drawText(QPointF((x + 20) * s, (y + 42) * s), r.asString(c + 1));
                    x += widths[c];
                }
                y += 62;
            }
            p.drawText(QPointF(158 * s, 2800 * s), QStringLiteral("页码 %1").arg(pg + 1));
        }
    }
    f.commit();
}

// The same cells as the engine's general sheet, written by hand.
void handXml(const std::vector<JKQPage> &pages, const QString &file)
{
    QSaveFile f(file);
    f.open(QIODevice::WriteOnly);
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    QXmlStreamWriter w(&f);
    w.writeStartDocument();
    // Both declarations come before the root element, so they are written on it. The default one
    // covers the Row, Cell and Data elements, written below without a namespace; the prefix serves
    // the ss:Type attribute, since unprefixed attributes take no default namespace.
    w.writeNamespace(ss, QStringLiteral("ss"));
    w.writeDefaultNamespace(ss);
    w.writeStartElement(ss, QStringLiteral("Workbook"));
    w.writeStartElement(ss, QStringLiteral("Worksheet"));
    w.writeAttribute(ss, QStringLiteral("Name"), QStringLiteral("Sheet1"));
    w.writeStartElement(ss, QStringLiteral("Table"));
    // rowStarts holds the index of each row's first cell plus a closing end index: {0, 2, 9} means
    // cells 0 to 1 and 2 to 8. Writing the test as i + 1 < size gives no rows for an empty list or
    // a single entry.
    for (const JKQPage &p : pages)
        for (int i = 0; i + 1 < p.rowStarts.size(); ++i) {
            w.writeStartElement(QStringLiteral("Row"));
            for (int k = p.rowStarts[i]; k < p.rowStarts[i + 1]; ++k) {
                w.writeStartElement(QStringLiteral("Cell"));
                w.writeStartElement(QStringLiteral("Data"));
                w.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("String"));
                w.writeCharacters(p.cells[k].text);
                w.writeEndElement();
                w.writeEndElement();
            }
            w.writeEndElement();
        }
    // Also closes the Table, Worksheet and Workbook elements still open.
    w.writeEndDocument();
    f.commit();
}

// A value equal to the target passes. The ratio flag only drops "ms" after the goal; it does not
// change the test.
void line(const char *what, double value, const char *unit, double target, bool ratio)
{
    std::printf("%-58s %10.2f %-3s (goal <= %.2f%s: %s)\n", what, value, unit, target, ratio ? "" : " ms",
                benchtiming::verdict(value <= target));
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    // The directory and the files written into it are removed when main returns.
    QTemporaryDir dir;
    QVTModel model = qvtEngine().createModel(false);
    const QVTTable table = makeTable(model, rows);
    auto meta = std::make_shared<JKQMetaData>(makeTemplate());
    auto store = makeStore(table);

    std::vector<JKQPage> pages;
    // A new builder each time means every call lays out the whole report from the start. The
    // result replaces pages, which the export steps and both hand loops read.
    auto layout = [&] {
        JKQPageBuilder b(meta, store);
        b.buildAll();
        pages = b.pages();
    };
    layout();
    // Engine and hand loop take turns, so that a busy moment of the machine
    // falls on both; the median of each side's rounds counts (all warm
    // alike: the pages were laid out once before).
    const QString pdfFile = dir.filePath(QStringLiteral("r.pdf"));
    const QString xlsFile = dir.filePath(QStringLiteral("r.xls"));
    std::vector<double> builds, enginePdfs, handPdfs, engineXlss, handXlss;
    for (int round = 0; round < 7; ++round) {
        // Layout comes first in the round because the four writers after it all use the pages it
        // has just filled.
        builds.push_back(benchtiming::timed(layout));
        enginePdfs.push_back(benchtiming::timed([&] { jkq::writePdf(pages, *meta, pdfFile); }));
        handPdfs.push_back(benchtiming::timed([&] { handPdf(table, pages, dir.filePath(QStringLiteral("h.pdf"))); }));
        engineXlss.push_back(benchtiming::timed([&] {
            jkq::writeSpreadsheet(pages, *meta, jkq::SheetMode::General, xlsFile);
        }));
        handXlss.push_back(benchtiming::timed([&] { handXml(pages, dir.filePath(QStringLiteral("h.xml"))); }));
    }
    using benchtiming::median;
    const double build = median(builds), enginePdf = median(enginePdfs), handPdfMs = median(handPdfs),
                 engineXls = median(engineXlss), handXlsMs = median(handXlss);

    // The preview: first page on screen, page turns, the longest stall of
    // the event loop while the rest builds.
    const QString templ = dir.filePath(QStringLiteral("t.jkq"));
    // The widget takes its template as a file path, so the template in memory is saved first.
    meta->save(templ);
    JKQReportWidget widget;
    widget.resize(1000, 800);
    widget.show();
    widget.setDataStore(store);
    widget.createMetaData(templ);
    widget.createPreview();
    // Gaps between the ticks of a 1 ms timer from the start of the preview
    // to the end of the build: the longest is the longest wait.
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    qint64 last = 0;
    std::vector<double> gaps;
    QTimer tick;
    tick.setInterval(1);
    // The first gap runs from the start of the clock, as last begins at 0. Ticks at 1.0, 2.1 and
    // 40.1 ms give gaps of 1.0, 1.1 and 38.0, and longest becomes 38.0. An idle loop still shows
    // gaps of about 1 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back((now - last) / 1e6);
        longest = std::max(longest, gaps.back());
        last = now;
    });
    // Started before previewReport so that time spent inside that call falls into the first gap.
    tick.start();
    widget.previewReport();
    // Polls without sleeping until the first page exists, so the reading below has no added wait.
    while (widget.pageCount() == 0)
        app.processEvents();
    // repaint() paints before it returns, where update() would only schedule it, so the first-page
    // time includes the painting.
    widget.repaint();
    const double firstPage = clock.nsecsElapsed() / 1e6;
    // Sleeps until an event arrives. The running tick timer wakes it about every millisecond, so
    // the finished state is checked again even if the builder posts nothing.
    while (!widget.pageBuilder()->isFinished())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    // Gives a tick that is already due the chance to record the last gap, so a stall at the very
    // end of the build is counted.
    app.processEvents();
    const double built = clock.nsecsElapsed() / 1e6;
    tick.stop();
    if (qEnvironmentVariableIsSet("BENCH_GAPS")) {
        // Prints the eight longest gaps, shortest of them first. Sorting does no harm, as longest
        // is kept apart. The size test keeps the unsigned subtraction from wrapping when there are
        // fewer than eight; 500 gaps start at index 492.
        std::sort(gaps.begin(), gaps.end());
        for (size_t i = gaps.size() > 8 ? gaps.size() - 8 : 0; i < gaps.size(); ++i)
            std::printf("gap %.2f\n", gaps[i]);
    }
    std::vector<double> turns;
    for (int i = 0; i < 60; ++i)
        turns.push_back(benchtiming::timed([&] {
            // Even runs go forward and odd runs back, so the 60 turns swap between neighbouring
            // pages instead of walking through the report.
            if (i % 2)
                widget.prePage();
            else
                widget.nextPage();
            // Forces the painting into the timed step; otherwise only the page change might be
            // measured.
            widget.repaint();
        }));

    std::printf("report engine, %d rows, %d pages\n", rows, int(pages.size()));
    std::printf("  layout of all pages %.1f ms, engine PDF write %.1f ms, hand PDF loop %.1f ms\n", build, enginePdf,
                handPdfMs);
    // The engine side adds two separate medians. With 200 ms for layout, 400 ms for writing and
    // 500 ms for the hand loop this ratio is 1.2, and the next one, without layout, is 0.8.
    line("PDF (layout + write) / hand QPainter loop", (build + enginePdf) / handPdfMs, "x", 1.5, true);
    line("PDF write of laid-out pages / hand QPainter loop", enginePdf / handPdfMs, "x", 1.5, true);
    std::printf("  engine spreadsheet %.1f ms, hand QXmlStreamWriter loop %.1f ms\n", engineXls, handXlsMs);
    line("spreadsheet export / hand QXmlStreamWriter loop", engineXls / handXlsMs, "x", 1.5, true);
    line("first preview page (ms)", firstPage, "ms", 200, false);
    line("page turn, median (ms)", benchtiming::median(turns), "ms", 16, false);
    std::printf("  preview build of all pages %.1f ms\n", built);
    // This is the maximum and not a median, so a single long stall is enough to miss the goal.
    line("longest GUI-thread wait while pages build (ms)", longest, "ms", 50, false);
    return 0;
}
