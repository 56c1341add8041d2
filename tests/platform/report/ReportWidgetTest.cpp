// The preview widget: loading, background build, paging and zoom signals,
// printing through the dialog seam, exports by provider text.
#include "ReportFixture.h"
#include "ReportTools.h"

#include <JKQReportWidget.h>
#include <TempDir.h>
#include <TestPaths.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using reporttest::ReportFixture;

namespace {

// Members are destroyed in reverse order, so the widget goes first, while the fixture whose store
// it was given and the folder still exist.
struct Preview {
    explicit Preview(int rows) : fixture(rows)
    {
        const QString file = dir.file(QStringLiteral("1.jkq"));
        reporttest::craftTemplate().save(file);
        widget.resize(900, 700);
        widget.setDataStore(fixture.store());
        // An ASSERT returns from its function and cannot be used in a constructor, so a failed
        // load is recorded and the set-up goes on.
        EXPECT_TRUE(widget.createMetaData(file)) << widget.errorString().toStdString();
        widget.createPreview();
        widget.previewReport();
    }
    // A failed ASSERT in here leaves this helper but not the test that called it; the test goes on
    // with the pages built so far.
    void waitBuilt()
    {
        ASSERT_TRUE(widget.pageBuilder());
        QSignalSpy done(widget.pageBuilder(), &JKQPageBuilder::finished);
        // Waiting for a signal that has already been emitted would run out the 30 seconds, so the
        // spy waits only while the build is unfinished.
        if (!widget.pageBuilder()->isFinished()) {
            ASSERT_TRUE(done.wait(30000));
        }
    }
    testsupport::TempDir dir;
    ReportFixture fixture;
    JKQReportWidget widget;
};

// Prints into a PDF file instead of asking.
struct PrintToPdf {
    // The file name and the answer are captured by value, since the hook runs later, inside
    // print(). With accept false it acts like a user who cancels the dialog.
    explicit PrintToPdf(const QString &file, bool accept = true)
    {
        JKQReportWidget::setPrintDialogHook([file, accept](QPrinter *p, QWidget *) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(file);
            return accept;
        });
    }
    // The hook is static and would otherwise stay in force for later tests in the same process.
    ~PrintToPdf() { JKQReportWidget::setPrintDialogHook(nullptr); }
};

} // namespace

TEST(ReportWidget, PreviewBuildsInTheBackgroundAndPagesWithSignals)
{
    Preview p(60);
    // The constructor has already started the preview, so these spies see only what is emitted
    // from here on. The first checks depend on signals that arrive while waitBuilt runs the event
    // loop.
    QSignalSpy pre(&p.widget, &JKQReportWidget::canPrePage);
    QSignalSpy next(&p.widget, &JKQReportWidget::canNextPage);
    QSignalSpy index(&p.widget, &JKQReportWidget::currentPageIndex);
    ASSERT_TRUE(p.widget.pageBuilder());
    EXPECT_FALSE(p.widget.pageBuilder()->canceled());
    p.waitBuilt();
    ASSERT_EQ(p.widget.pageCount(), 2);
    ASSERT_FALSE(index.isEmpty());
    EXPECT_EQ(index.last()[0].toString(), QStringLiteral("1/2"));
    EXPECT_FALSE(pre.last()[0].toBool());
    EXPECT_TRUE(next.last()[0].toBool());

    // The steps run in order on one widget, each from the page the last one left: "previous" ends
    // on 1/2 because "last" stopped on 2/2. A typed 9 lands on the last page, "1/2" is read as
    // page 1, and "abc" leaves 1/2 showing.
    const struct {
        const char *step;
        std::function<void()> act;
        QString shown;
        bool canPre;
        bool canNext;
    } steps[] = {
        {"next", [&] { p.widget.nextPage(); }, QStringLiteral("2/2"), true, false},
        {"next at the end", [&] { p.widget.nextPage(); }, QStringLiteral("2/2"), true, false},
        {"first", [&] { p.widget.firstPage(); }, QStringLiteral("1/2"), false, true},
        {"previous at the start", [&] { p.widget.prePage(); }, QStringLiteral("1/2"), false, true},
        {"last", [&] { p.widget.lastPage(); }, QStringLiteral("2/2"), true, false},
        {"previous", [&] { p.widget.prePage(); }, QStringLiteral("1/2"), false, true},
        {"typed 2", [&] { p.widget.setPageIndex(QStringLiteral("2")); }, QStringLiteral("2/2"), true, false},
        {"typed 9", [&] { p.widget.setPageIndex(QStringLiteral("9")); }, QStringLiteral("2/2"), true, false},
        {"typed 1/2", [&] { p.widget.setPageIndex(QStringLiteral("1/2")); }, QStringLiteral("1/2"), false, true},
        {"typed text", [&] { p.widget.setPageIndex(QStringLiteral("abc")); }, QStringLiteral("1/2"), false, true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        index.clear();
        s.act();
        // The index must be sent again even when the page does not move, as in "next at the end".
        // The other two spies are not cleared, so their last() may come from an earlier step and
        // still has to be true.
        ASSERT_FALSE(index.isEmpty());
        EXPECT_EQ(index.last()[0].toString(), s.shown);
        EXPECT_EQ(pre.last()[0].toBool(), s.canPre);
        EXPECT_EQ(next.last()[0].toBool(), s.canNext);
    }
}

TEST(ReportWidget, ZoomKeepsItsBoundsAndReadsTypedScales)
{
    Preview p(1);
    QSignalSpy scale(&p.widget, &JKQReportWidget::zoomScale);
    // The zoom stays between 10 and 500 percent: 1 becomes 10 and 9000 becomes 500. Text may carry
    // blanks and a percent sign, and text without a number gives 100.
    const struct {
        const char *step;
        std::function<void()> act;
        int zoom;
    } steps[] = {
        {"200", [&] { p.widget.zoomTo(200); }, 200},
        {"25", [&] { p.widget.zoomTo(25); }, 25},
        {"text 150", [&] { p.widget.setZoomScale(QStringLiteral("150")); }, 150},
        {"text 75%", [&] { p.widget.setZoomScale(QStringLiteral(" 75% ")); }, 75},
        {"bad text", [&] { p.widget.setZoomScale(QStringLiteral("abc")); }, 100},
        {"empty text", [&] { p.widget.setZoomScale(QString()); }, 100},
        {"below the least", [&] { p.widget.zoomTo(1); }, 10},
        {"over the most", [&] { p.widget.zoomTo(9000); }, 500},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        scale.clear();
        s.act();
        EXPECT_EQ(p.widget.zoom(), s.zoom);
        // Exactly one signal a step is expected, even without a change: "empty text" follows a
        // step that already left the zoom at 100.
        ASSERT_EQ(scale.count(), 1);
        EXPECT_EQ(scale[0][0].toString(), QString::number(s.zoom));
    }
    scale.clear();
    p.widget.zoomFullPage();
    ASSERT_EQ(scale.count(), 1);
    // A whole A4 page inside 900 x 700 pixels is below natural size.
    EXPECT_LT(p.widget.zoom(), 100);
}

TEST(ReportWidget, ANewPreviewCancelsTheRunningBuild)
{
    // 3000 rows keep the first build busy long enough to be still running when the second preview
    // starts.
    Preview p(3000);
    // The QPointer turns null if the widget deletes the old builder, so the check below accepts
    // either a deleted builder or a cancelled one.
    QPointer<JKQPageBuilder> first = p.widget.pageBuilder();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isRunning());
    p.widget.previewReport();
    EXPECT_TRUE(!first || first->canceled());
    EXPECT_NE(p.widget.pageBuilder(), first.data());
    // The second build is stopped too, and it must count as stopped at once, without a turn of the
    // event loop.
    p.widget.pageBuilder()->setCanceled(true);
    EXPECT_FALSE(p.widget.pageBuilder()->isRunning());
}

TEST(ReportWidget, PrintsThroughTheDialogSeamAsTheExportDoes)
{
    Preview p(60);
    p.waitBuilt();
    const QString printed = p.dir.file(QStringLiteral("printed.pdf"));
    const QString exported = p.dir.file(QStringLiteral("exported.pdf"));
    {
        // The inner block limits the hook to this one print() call.
        PrintToPdf seam(printed);
        ASSERT_TRUE(p.widget.print()) << p.widget.errorString().toStdString();
    }
    ASSERT_TRUE(p.widget.exportReport(QStringLiteral("Provider=pdfwriter;type=open;path=") + exported));
    EXPECT_EQ(reporttest::pdfPages(printed), 2);
    const QString text = reporttest::pdfText(printed);
    // GJ-060 belongs to the last of the 60 rows, so finding it shows that the print went through
    // to the end.
    EXPECT_TRUE(text.contains(QStringLiteral("GJ-060")));
    // The lines of text are compared, not the bytes, as two PDF files with the same pages may
    // differ in their inner data.
    EXPECT_EQ(reporttest::textLines(text), reporttest::textLines(reporttest::pdfText(exported)));

    const QString pattern = p.dir.file(QStringLiteral("pattern.pdf"));
    {
        PrintToPdf seam(pattern);
        ASSERT_TRUE(p.widget.printPattern());
    }
    // The pattern is the template itself: the placeholders stand unreplaced and no data row
    // appears.
    const QString patternText = reporttest::pdfText(pattern);
    EXPECT_TRUE(patternText.contains(QStringLiteral("页码 [#Page]"))) << patternText.toStdString();
    EXPECT_TRUE(patternText.contains(QStringLiteral("[CraftReport.")));
    EXPECT_FALSE(patternText.contains(QStringLiteral("GJ-001")));

    const QString cancelled = p.dir.file(QStringLiteral("cancelled.pdf"));
    {
        // The hook sets the output file before it answers no, so the file would exist if print()
        // went ahead in spite of the answer.
        PrintToPdf seam(cancelled, false);
        EXPECT_FALSE(p.widget.print());
    }
    EXPECT_FALSE(QFile::exists(cancelled));
}

TEST(ReportWidget, ExportReportReturnsWhetherTheFileWasWritten)
{
    Preview p(5); // exported while the build may still run: it is finished first
    // This file name contains what looks like a further option. The path comes last in the
    // provider string and has to take everything after "path=", semicolons included.
    const QString odd = p.dir.file(QStringLiteral("a;option=multi;b.xls"));
    const struct {
        const char *name;
        QString provider;
        QString file;
        bool written;
    } cases[] = {
        {"pdf", QStringLiteral("Provider=pdfwriter;type=open;path=") + p.dir.file(QStringLiteral("r.pdf")),
         p.dir.file(QStringLiteral("r.pdf")), true},
        {"general", QStringLiteral("Provider=excelwriter;type=new;option=general;path=") + p.dir.file(QStringLiteral("g.xls")),
         p.dir.file(QStringLiteral("g.xls")), true},
        {"semicolon in the path", QStringLiteral("Provider=excelwriter;type=new;option=single;path=") + odd, odd, true},
        {"unknown provider", QStringLiteral("Provider=htmlwriter;type=new;path=") + p.dir.file(QStringLiteral("r.htm")),
         p.dir.file(QStringLiteral("r.htm")), false},
        {"missing folder", QStringLiteral("Provider=pdfwriter;type=open;path=") + p.dir.file(QStringLiteral("no/r.pdf")),
         p.dir.file(QStringLiteral("no/r.pdf")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.widget.exportReport(c.provider), c.written) << p.widget.errorString().toStdString();
        // A refused export must not leave a file behind, and an accepted one must have written it
        // by the time the call returns.
        EXPECT_EQ(QFile::exists(c.file), c.written);
    }
    // The odd name is one single-mode workbook, not a multi-sheet one.
    const QStringList sheets = reporttest::sheetsAsCsv(odd);
    ASSERT_EQ(sheets.size(), 1);
    // A failed conversion would also give one entry, so the content check is what proves that the
    // workbook was readable.
    EXPECT_TRUE(sheets[0].contains(QStringLiteral("GJ-005")));
}

TEST(ReportWidget, BadTemplateOrDataFileLeavesNoMetaData)
{
    testsupport::TempDir dir;
    JKQReportWidget w;
    // The elements are never closed, so this is not well-formed XML.
    const QString bad = dir.write(QStringLiteral("bad.jkq"), "<Report><Detail>");
    EXPECT_FALSE(w.createMetaData(bad));
    EXPECT_EQ(w.metaData(), nullptr);
    EXPECT_FALSE(w.errorString().isEmpty());
    EXPECT_FALSE(w.exportReport(QStringLiteral("Provider=pdfwriter;type=open;path=") + dir.file(QStringLiteral("x.pdf"))));
    EXPECT_FALSE(w.createDataStore(dir.write(QStringLiteral("d.QVT"), "not a model")));
    EXPECT_EQ(w.dataStore(), nullptr);
    // Previewing without a template shows the empty report.
    w.previewReport();
    ASSERT_TRUE(w.pageBuilder());
    // Takes the place of waiting: the page count is read straight after it, without running the
    // event loop.
    w.pageBuilder()->buildAll();
    EXPECT_EQ(w.pageCount(), 1);
    EXPECT_EQ(w.metaData(), nullptr);
}

TEST(ReportWidget, ScreenshotOfThePreviewShowsThePage)
{
    Preview p(60);
    p.waitBuilt();
    p.widget.zoomTo(100);
    p.widget.show();
    // Lets the pending show, layout and paint events run before the widget is grabbed.
    QApplication::processEvents();
    const QImage shot = p.widget.grab().toImage();
    const QString file = testsupport::artifactPath(QStringLiteral("report-preview.png"));
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(file).path());
    shot.save(file);
    // White paper on the grey ground, with ink on it.
    int white = 0, dark = 0;
    // Every second pixel in both directions is a quarter of the picture, so the white limit of a
    // sixteenth of the area means a quarter of the samples. At 900 x 700 that is 39375 of 157500.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const int g = qGray(shot.pixel(x, y));
            white += g > 250;
            dark += g < 40; // text and frames, not the page's shadow
        }
    EXPECT_GT(white, shot.width() * shot.height() / 16);
    EXPECT_GT(dark, 200);
}

TEST(ReportWidget, ExportFollowsTheTemplateLoadedLast)
{
    Preview p(3);
    p.waitBuilt();
    JKQMetaData other = reporttest::craftTemplate();
    other.header.grid.cell(0, 0).text = QStringLiteral("第二版报表");
    const QString file = p.dir.file(QStringLiteral("2.jkq"));
    ASSERT_TRUE(other.save(file));
    // The new template is loaded without a new preview, so the pages built from the first one are
    // still there when the export starts. The export has to follow the loaded template and not
    // those pages.
    ASSERT_TRUE(p.widget.createMetaData(file));
    const QString xls = p.dir.file(QStringLiteral("r.xls"));
    ASSERT_TRUE(p.widget.exportReport(QStringLiteral("Provider=excelwriter;type=new;option=general;path=") + xls));
    const QStringList sheets = reporttest::sheetsAsCsv(xls);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets[0].contains(QStringLiteral("第二版报表")));
    EXPECT_FALSE(sheets[0].contains(QStringLiteral("桩基浇筑工艺报表")));
}
