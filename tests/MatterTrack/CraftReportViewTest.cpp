// A craft report handed to its view: the preview shows the report's tables,
// the designer binds their cells, and the preview exports the rows.
#include "CraftReportFixture.h"

#include <JKQDesignerMainWindowEx.h>
#include <JKQMetaData.h>
#include <JKQReportWidget.h>
#include <PXMReportWidget.h>
#include <TestPaths.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableWidget>

namespace {

// Keeps the event loop turning while the widget builds. After 60 seconds it returns without
// reporting anything, so a stuck build shows up in the caller's next checks.
void waitForBuild(PXMReportWidget *w)
{
    QElapsedTimer t;
    t.start();
    while (w->isBuilding() && t.elapsed() < 60000)
        QApplication::processEvents();
}

// The spreadsheet's first sheet as read by gnumeric, one text per row with
// its cells joined by ",", trailing empty cells dropped.
QStringList sheetLines(const QString &xls)
{
    const QString csv = xls + QStringLiteral(".csv");
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), xls, csv});
    // A converter that cannot start or does not finish in time gives an empty list, which the
    // caller's row comparison then reports.
    if (!p.waitForFinished(60000))
        return {};
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('"'));
        // One trailing comma survives: "d2-code,d2,,,," is chopped to "d2-code,d2,", which is how
        // a row with an empty last cell looks to the caller.
        while (line.endsWith(QLatin1String(",,")))
            line.chop(1);
        lines.append(line.trimmed());
    }
    return lines;
}

} // namespace

// Runs preview, designer and export on one report, in that order, because each stage uses what the
// last one left: the designer edits the report's file, and the second preview prints the cells
// bound there.
TEST_F(CraftReportRowsTest, TheViewShowsTheReportsTablesAndTheDesignerBindsItsCells)
{
    PXMReportWidget view;
    mgr.setReportView(&view);
    const QVTRecord r = create(item);
    ASSERT_FALSE(r.isNull());
    const quint64 x = point.id64();
    mgr.loadReportStructure(r);
    refresh(project()->table("matter_track_detail").findByID64(d1));
    mgr.updateReportView();
    mgr.setReportVisible(true);
    ASSERT_TRUE(mgr.reportParam());
    EXPECT_EQ(mgr.reportParam()->report(), r);
    EXPECT_TRUE(mgr.reportParam()->model() == mgr.model());
    JKQReportWidget *engine = view.reportWidget();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->isVisible());
    EXPECT_EQ(engine->templateFile(), reportFile(r.id64()));
    ASSERT_TRUE(engine->dataStore());
    QStringList sources;
    for (int i = 0; i < engine->dataStore()->count(); ++i)
        sources.append(engine->dataStore()->source(i)->name());
    const QString n = QString::number(x);
    // The list is compared in order, and four of the names end in the control point's id. Index 2,
    // used for the caption below, is therefore the "ctrlPoint_" source.
    EXPECT_EQ(sources, (QStringList{"CraftReport", "CraftReportOneItem", "ctrlPoint_" + n, "ctrlItemArray_" + n,
                                    "ctrlItemValue_" + n, "ctrlItem_" + n}));
    EXPECT_EQ(engine->dataStore()->source(2)->caption(), QStringLiteral("孔深-管控点表"));
    mgr.setReportVisible(false);
    EXPECT_FALSE(engine->isVisible());

    // The designer opens the report's own file with the report's sources.
    mgr.slotDesignReport(r);
    JKQDesignerMainWindowEx *designer = view.designerWindow();
    ASSERT_NE(designer, nullptr);
    // The preview was hidden just before; opening the designer must not bring it back.
    EXPECT_FALSE(engine->isVisible());
    EXPECT_EQ(designer->fileName(), reportFile(r.id64()));
    ASSERT_TRUE(designer->dataStore());
    EXPECT_EQ(designer->dataStore()->count(), 6);
    designer->setCurrentBand(JKQDesignerBaseWindow::Detail);
    const struct
    {
        int column;
        const char *field;
    } bindings[] = {{0, "Code"}, {1, "Name"}, {2, "Floor"}};
    for (const auto &b : bindings) {
        // Row 1 of the detail grid takes the three fields in columns 0 to 2; cell (1, 0) is read
        // back from the saved file below.
        designer->grid(JKQDesignerBaseWindow::Detail)->setCurrentCell(1, b.column);
        ASSERT_TRUE(designer->bindCurrentCell(QStringLiteral("CraftReport"), QLatin1String(b.field)));
    }
    // Saving has to come before the file is read back and the structure reloaded, as both depend
    // on the bindings being on disk.
    ASSERT_TRUE(designer->saveTemplate()) << designer->errorString().toStdString();
    designer->resize(1200, 700);
    QApplication::processEvents();
    EXPECT_TRUE(designer->grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-report-designer.png"))));

    // The saved bindings read back, and the preview prints the components.
    const auto saved = JKQMetaData::fromFile(reportFile(r.id64()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->detail.grid.cell(1, 0).text, QStringLiteral("[CraftReport.Code]"));
    // Loading again takes in the saved bindings. The null record chooses no single component, and
    // all three are expected in the output.
    mgr.loadReportStructure(r);
    refresh(QVTRecord());
    mgr.updateReportView();
    // Exporting must wait, since the build can still be running when updateReportView() returns.
    waitForBuild(&view);
    const QString pdf = m_dir.file(QStringLiteral("report.pdf"));
    ASSERT_TRUE(view.exportReport(QStringLiteral("Provider=pdfwriter;type=open;path=") + pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    {
        // The PDF's own text gives the codes, names and floors in row order.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        QStringList found;
        for (const QString &line : QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("-code")))
                found.append(line.simplified());
        // simplified() folds the column padding of the layout mode into single spaces. d2 ends
        // after its name because floor 999 has no row to supply a third text.
        EXPECT_EQ(found, (QStringList{"d1-code d1 3F", "d2-code d2", "d3-code d3 3F"})) << found.join('\n').toStdString();
    }
    const QString xls = m_dir.file(QStringLiteral("report.xls"));
    ASSERT_TRUE(
        view.exportReport(QStringLiteral("Provider=excelwriter;type=new;option=general;path=") + xls));
    const QStringList lines = sheetLines(xls);
    QStringList rows;
    // Component codes end in "-code", so this keeps the detail rows and drops headings and blank
    // lines.
    for (const QString &line : lines)
        if (line.contains(QLatin1String("-code")))
            rows.append(line);
    // The comma after d2 is the empty floor cell, kept by sheetLines(); the full sheet is printed
    // if the comparison fails.
    EXPECT_EQ(rows, (QStringList{"d1-code,d1,3F", "d2-code,d2,", "d3-code,d3,3F"})) << lines.join('\n').toStdString();
}
