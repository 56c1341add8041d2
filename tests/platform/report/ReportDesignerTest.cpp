// The designer: bands as editable grids, the field list with captions,
// binding and shaping cells, saving, and the temporary files its preview
// reads.
#include "ReportFixture.h"

#include <JKQDesignerMainWindowEx.h>
#include <JKQDesignerTempFileHelper.h>
#include <JKQReportWidget.h>
#include <TempDir.h>
#include <TestPaths.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using reporttest::ReportFixture;

namespace {

// Gives a test an open designer: an empty report is saved to a file, loaded into the widget, then
// handed with that widget to the window. Members are destroyed in reverse order, so the window
// goes before the widget whose address it was given, and the temporary folder goes last.
struct Designer {
    Designer() : fixture(3)
    {
        file = dir.file(QStringLiteral("7.jkq"));
        // The file has to be on disk first, because both the widget and the window get only its
        // path.
        JKQMetaData::emptyReport().save(file);
        widget.setDataStore(fixture.store());
        widget.createMetaData(file);
        // An ASSERT cannot be used here, since it returns from the function and a constructor does
        // not allow that. A failure is recorded and the test body still runs.
        EXPECT_TRUE(window.passMetaData(&widget, file)) << window.errorString().toStdString();
    }
    testsupport::TempDir dir;
    ReportFixture fixture;
    QString file;
    JKQReportWidget widget;
    JKQDesignerMainWindowEx window;
};

// Looks a field up by the names in column 1, not by the captions shown in column 0, so it works
// for sources with and without a caption. Gives null when the source or the field is missing, so
// callers assert the result before using it.
QTreeWidgetItem *fieldItem(QTreeWidget *list, const QString &source, const QString &field)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = list->topLevelItem(i);
        if (top->text(1) != source)
            continue;
        for (int k = 0; k < top->childCount(); ++k)
            if (top->child(k)->text(1) == field)
                return top->child(k);
    }
    return nullptr;
}

} // namespace

TEST(ReportDesigner, ShowsTheBandsAndTheSourcesWithCaptions)
{
    Designer d;
    // These counts are the grid sizes of the empty report, which the later tests take as their
    // starting point.
    EXPECT_EQ(d.window.grid(JKQDesignerBaseWindow::Header)->rowCount(), 2);
    EXPECT_EQ(d.window.grid(JKQDesignerBaseWindow::Header)->columnCount(), 4);
    EXPECT_EQ(d.window.grid(JKQDesignerBaseWindow::Detail)->rowCount(), 5);
    EXPECT_EQ(d.window.grid(JKQDesignerBaseWindow::Detail)->columnCount(), 5);
    QTreeWidget *list = d.window.fieldList();
    // One top item for each table of the fixture, in the order the fixture adds them: index 0 is
    // CraftReport and index 2 is ctrlPoint_5.
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("坍落度检查-管控点表"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("CraftReport")); // no caption: the name
    QTreeWidgetItem *code = fieldItem(list, QStringLiteral("CraftReport"), QStringLiteral("Code"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(0), QStringLiteral("跟踪编号"));
    QTreeWidgetItem *date = fieldItem(list, QStringLiteral("CraftReport"), QStringLiteral("_7_plan_end_date"));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->text(0), QStringLiteral("_桩基_浇筑_计划完成时间"));
}

// Edits the 5 by 5 detail grid through the window, saves, and checks the file. The expected cells
// follow from the edits: one row is inserted below row 0 and column 2 is removed, so the grid ends
// as 6 by 4 and a cell bound in row 1 is found in row 2.
TEST(ReportDesigner, BindingsTextsWidthsRowsAndFormatsSurviveASave)
{
    Designer d;
    d.window.setCurrentBand(JKQDesignerBaseWindow::Detail);
    QTableWidget *detail = d.window.grid(JKQDesignerBaseWindow::Detail);
    detail->setCurrentCell(1, 0);
    ASSERT_TRUE(d.window.bindCurrentCell(QStringLiteral("CraftReport"), QStringLiteral("Code")));
    // Binding by double-clicking a field of the list.
    detail->setCurrentCell(1, 1);
    QTreeWidgetItem *name = fieldItem(d.window.fieldList(), QStringLiteral("CraftReport"), QStringLiteral("Name"));
    ASSERT_TRUE(name);
    d.window.fieldList()->setCurrentItem(name);
    // The signal is emitted directly, which runs the window's slot without needing a shown window
    // or a mouse position.
    emit d.window.fieldList()->itemDoubleClicked(name, 0);
    detail->item(0, 0)->setText(QStringLiteral("编号"));
    detail->setCurrentCell(0, 2);
    // Width and format go to column 2, which is removed below. Neither 345 nor this cell may
    // therefore turn up in the saved grid.
    d.window.setCurrentColumnWidth(345);
    d.window.setSelectedFormat(3);
    d.window.insertRow(); // after the current row
    // The cell is chosen again so that the removal does not depend on where the insertion left the
    // current cell.
    detail->setCurrentCell(0, 2);
    d.window.removeColumn(); // the current one
    d.window.setCurrentBand(JKQDesignerBaseWindow::Footer);
    d.window.grid(JKQDesignerBaseWindow::Footer)->item(1, 0)->setText(QStringLiteral("第[#Page]页"));
    ASSERT_TRUE(d.window.saveTemplate()) << d.window.errorString().toStdString();

    // Read back from disk, not from the window, so that the check covers writing and parsing as
    // well as the edits.
    QString error;
    auto back = JKQMetaData::fromFile(d.file, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const JKQGrid &g = back->detail.grid;
    ASSERT_EQ(g.rowCount(), 6);
    ASSERT_EQ(g.colCount(), 4);
    EXPECT_EQ(g.cell(0, 0).text, QStringLiteral("编号"));
    EXPECT_TRUE(g.cell(1, 0).text.isEmpty()); // the new row
    EXPECT_EQ(g.cell(2, 0).text, QStringLiteral("[CraftReport.Code]"));
    EXPECT_EQ(g.cell(2, 1).text, QStringLiteral("[CraftReport.Name]"));
    EXPECT_EQ(g.cell(2, 0).format, 1); // formats of the empty report kept
    EXPECT_EQ(g.cell(2, 2).format, 3); // the old 4th column moved left
    // Four widths for four columns: the 345 went with its column, and the neighbours kept theirs.
    EXPECT_EQ(g.colWidths, (QVector<int>{177, 161, 170, 0}));
    EXPECT_EQ(back->footer.grid.cell(1, 0).text, QStringLiteral("第[#Page]页"));
    EXPECT_EQ(back->formats.size(), 4);

    // Reopened, the designer shows what was saved.
    JKQDesignerMainWindowEx again;
    // A second window gets the same widget and path. The binding is expected at row 2, column 1,
    // its place after the insertion.
    ASSERT_TRUE(again.passMetaData(&d.widget, d.file));
    EXPECT_EQ(again.grid(JKQDesignerBaseWindow::Detail)->item(2, 1)->text(), QStringLiteral("[CraftReport.Name]"));
}

TEST(ReportDesigner, FormatAndWidthChangesReachTheTemplate)
{
    Designer d;
    d.window.setCurrentBand(JKQDesignerBaseWindow::Header);
    QTableWidget *header = d.window.grid(JKQDesignerBaseWindow::Header);
    header->setCurrentCell(0, 1);
    // Selected after setCurrentCell, because moving the current cell can replace the selection.
    // The format must reach all four selected cells, while the width goes to the current column 1
    // alone.
    header->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    d.window.setSelectedFormat(2);
    d.window.setCurrentColumnWidth(0);
    const JKQMetaData m = d.window.currentMetaData();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(m.header.grid.cell(r, c).format, 2) << r << c;
    // This cell lies just outside the selection and shows that the format did not spread over the
    // whole row.
    EXPECT_EQ(m.header.grid.cell(0, 2).format, 4);
    EXPECT_EQ(m.header.grid.colWidths[1], 0);
    d.window.setSelectedFormat(99); // no such format: nothing changes
    EXPECT_EQ(d.window.currentMetaData().header.grid.cell(0, 0).format, 2);
}

TEST(ReportDesigner, PreviewWritesTheTemplateAndItsDataFileAndSignals)
{
    Designer d;
    d.window.setCurrentBand(JKQDesignerBaseWindow::Detail);
    d.window.grid(JKQDesignerBaseWindow::Detail)->setCurrentCell(1, 0);
    d.window.bindCurrentCell(QStringLiteral("CraftReport"), QStringLiteral("Code"));
    // The spy has to exist before the action is triggered, as it records only signals sent after
    // its creation.
    QSignalSpy refresh(&d.window, &JKQDesignerMainWindowEx::refreshPreView);
    d.window.previewAction()->trigger();
    ASSERT_EQ(refresh.count(), 1);
    // The helper reports the latest temporary template, so the path is kept here to compare with
    // the one of the second preview.
    const QString temp = JKQDesignerTempFileHelper::getCurTempFile();
    ASSERT_TRUE(QFileInfo::exists(temp));
    const QString data = JKQDesignerTempFileHelper::dataFileOf(temp);
    EXPECT_EQ(QFileInfo(data).path(), QFileInfo(temp).path());
    EXPECT_EQ(QFileInfo(data).completeBaseName(), QFileInfo(temp).completeBaseName());
    EXPECT_TRUE(data.endsWith(QStringLiteral(".QVT")));
    ASSERT_TRUE(QFileInfo::exists(data));
    // The designer's file is not touched by a preview.
    EXPECT_EQ(JKQMetaData::fromFile(d.file)->detail.grid.cell(1, 0).text, QString());

    // What the preview window does with them.
    JKQReportWidget preview;
    ASSERT_TRUE(preview.createMetaData(temp));
    ASSERT_TRUE(preview.createDataStore(data)) << preview.errorString().toStdString();
    // The data file has to carry all four tables of the fixture and their captions, since the
    // preview widget gets nothing else from the designer.
    EXPECT_EQ(preview.dataStore()->count(), 4);
    EXPECT_EQ(preview.dataStore()->source(2)->caption(), QStringLiteral("坍落度检查-管控点表"));
    preview.createPreview();
    preview.previewReport();
    preview.pageBuilder()->buildAll();
    QStringList texts;
    for (const JKQPageCell &c : preview.pageBuilder()->page(0).cells)
        texts << c.text;
    // The fixture has three rows, and row index 2 has the code GJ-003. Finding the last code shows
    // that the bound cell was printed down to the end of the table.
    EXPECT_TRUE(texts.contains(QStringLiteral("GJ-003")));

    // A second preview makes a new temporary file.
    d.window.previewAction()->trigger();
    EXPECT_NE(JKQDesignerTempFileHelper::getCurTempFile(), temp);
}

TEST(ReportDesigner, BadTemplateLeavesTheDesignerAsItWas)
{
    Designer d;
    // Well-formed XML with a Report root is still refused when the root holds nothing.
    const QString bad = d.dir.write(QStringLiteral("bad.jkq"), "<!DOCTYPE x><Report/>");
    EXPECT_FALSE(d.window.passMetaData(&d.widget, bad));
    EXPECT_FALSE(d.window.errorString().isEmpty());
    EXPECT_EQ(d.window.fileName(), d.file);
    // Five rows are those of the report opened before, so the failed load neither cleared nor
    // replaced the grids.
    EXPECT_EQ(d.window.grid(JKQDesignerBaseWindow::Detail)->rowCount(), 5);
}

TEST(ReportDesigner, HideUnnecessaryActionKeepsSaveAndPreview)
{
    Designer d;
    d.window.hideUnnecessaryAction();
    int hidden = 0;
    // Visibility is a property of the action itself, so it can be counted although the window is
    // never shown. The search goes through all descendants, so a further hidden action anywhere in
    // the window changes the count.
    for (QAction *a : d.window.findChildren<QAction *>())
        hidden += a->isVisible() ? 0 : 1;
    EXPECT_EQ(hidden, 2);
    EXPECT_TRUE(d.window.saveAction()->isVisible());
    EXPECT_TRUE(d.window.previewAction()->isVisible());
}

// The designer, its preview widget and the engine's messages speak Chinese
// once the program's report translation is installed.
TEST(ReportDesigner, SpeaksChineseWithTheReportTranslation)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(JKQ7_QM_FILE))) << JKQ7_QM_FILE;
    QCoreApplication::installTranslator(&translator);
    struct Remove {
        QTranslator *t;
        // A failed ASSERT leaves the test early, and this destructor still uninstalls the
        // translator, so later tests see untranslated texts. The object is declared after the
        // translator and so is destroyed before it.
        ~Remove() { QCoreApplication::removeTranslator(t); }
    } remove{&translator};

    // Latin letters left once the mnemonic "(&X)" and the file pattern are taken out.
    const auto latin = [](QString text) {
        // "保存(&S)" becomes "保存" and passes, while "Save(&S)" becomes "Save" and is reported.
        text.remove(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)|\\*\\.jkq")));
        return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
    };
    // Built only after the translator is installed, so that texts translated during construction
    // come out in Chinese.
    Designer d;
    QStringList texts{d.window.windowTitle()};
    // Actions owned by a line edit are left out, as they belong to the Qt control and not to the
    // designer. The parent is never null here, because the search returns children only.
    for (QAction *a : d.window.findChildren<QAction *>())
        if (!a->isSeparator() && !a->text().isEmpty() && !a->parent()->inherits("QLineEdit"))
            texts << a->text();
    for (QToolBar *bar : d.window.findChildren<QToolBar *>())
        texts << bar->windowTitle();
    for (QLabel *label : d.window.findChildren<QLabel *>())
        texts << label->text();
    auto *tabs = d.window.findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    auto *fields = d.window.findChild<QTreeWidget *>();
    ASSERT_NE(fields, nullptr);
    for (int c = 0; c < fields->headerItem()->columnCount(); ++c)
        texts << fields->headerItem()->text(c);
    // Guards the loop below: with few or no texts collected it would pass without checking much.
    EXPECT_GT(texts.size(), 15);
    for (const QString &text : texts)
        EXPECT_FALSE(latin(text)) << text.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("保存(&S)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("页眉")));

    // A widget without a template refuses to export. Its message, and the parser's below, show
    // that the translation also reaches code outside the window.
    JKQReportWidget empty;
    EXPECT_FALSE(empty.exportReport(QStringLiteral("provider=pdfwriter;path=") + d.dir.file(QStringLiteral("x.pdf"))));
    EXPECT_EQ(empty.errorString(), QStringLiteral("尚未加载报表模板。"));
    QString error;
    EXPECT_EQ(JKQMetaData::fromData("<Other/>", &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("报表模板有误(第 1 行): 根元素不是 Report"));
}

TEST(ReportDesigner, ScreenshotWithABoundCell)
{
    Designer d;
    d.window.setCurrentBand(JKQDesignerBaseWindow::Detail);
    d.window.grid(JKQDesignerBaseWindow::Detail)->setCurrentCell(1, 0);
    d.window.bindCurrentCell(QStringLiteral("CraftReport"), QStringLiteral("Code"));
    d.window.resize(1200, 700);
    // Showing the window and handling the pending events lets the layout settle at the fixed size
    // before the picture is taken.
    d.window.show();
    QApplication::processEvents();
    const QString file = testsupport::artifactPath(QStringLiteral("report-designer.png"));
    // QPixmap does not create folders when saving, so the target folder is made first.
    QDir().mkpath(QFileInfo(file).path());
    EXPECT_TRUE(d.window.grab().save(file));
    EXPECT_EQ(d.window.grid(JKQDesignerBaseWindow::Detail)->item(1, 0)->text(), QStringLiteral("[CraftReport.Code]"));
}
