// The report widget on the report engine: zoom, the idle guard, page and
// zoom actions, the designer and its preview, export results, the engine
// widget deleted once, and the data store of a report's data set.
#include <Global.h>
#include <JKQDataStore.h>
#include <JKQDesignerMainWindowEx.h>
#include <JKQDesignerTempFileHelper.h>
#include <JKQMetaData.h>
#include <JKQReportWidget.h>
#include <MatterReportParam.h>
#include <PXMReportWidget.h>
#include <QVT.h>
#include <QvtFields.h>
#include <TempDir.h>
#include <TestPaths.h>

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using testsupport::addField;
using testsupport::addTable;

// A data model with a report row and a table of items, and the report's
// template in the report folder of a temporary application folder.
class ReportWidgetTest : public ::testing::Test
{
protected:
    // Points the application folder at a temporary one and builds the model in memory. The order
    // matters: the template's path comes from that folder, so it is written after the folder is
    // set, and the parameter object is made last from the finished model and report record.
    void SetUp() override
    {
        previousAppDir = Global::instance()->projectAppDir;
        Global::instance()->projectAppDir = dir.path() + QLatin1Char('/');
        // The database object is added in mode 0, and the model is switched to mode 2 before
        // tables are created in it.
        model = qvtEngine().createModel(false, EVLEngine());
        model.setMode(0);
        model.add(model.New(QStringLiteral("DB")));
        model.setMode(2);
        QVTTable reports = addTable(model, QStringLiteral("craft_report"), [](QVTTable t) {
            addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        });
        report = reports.newRecord();
        // The report's id names its template file, 4711.jkq.
        report.setID64(4711);
        reports.append(report);
        items = addTable(model, QStringLiteral("Items"), [](QVTTable t) {
            addField(t, qfkPrimaryKey, QStringLiteral("ItemID"), qdtInteger);
            addField(t, qfkData, QStringLiteral("Code"), qdtString);
        });
        // The display name becomes the caption of the table's data source, while the source keeps
        // the table name.
        items.setDisplayName(QStringLiteral("构件表"));
        writeTemplate();
        param = std::make_unique<MatterReportParam>(model, report);
    }
    // Global outlives the test, so the old folder is put back. Otherwise later code would look in
    // a temporary folder that is gone.
    void TearDown() override { Global::instance()->projectAppDir = previousAppDir; }

    // Appends n rows with the codes ZJ-1 to ZJ-n in a single call. The tests choose n by the page
    // count or build time they need.
    void addItems(int n)
    {
        QVTRecordList list = QVTRecordList::create();
        for (int i = 0; i < n; ++i) {
            QVTRecord r = items.newRecord();
            r.setAsString(QStringLiteral("Code"), QStringLiteral("ZJ-%1").arg(i + 1));
            list.add(r);
        }
        items.append(list);
    }
    // Saves a small template: a title in the header and a detail cell bound to the Code field of
    // Items. The detail repeats for the items, so the number of pages grows with addItems().
    void writeTemplate()
    {
        JKQMetaData meta = JKQMetaData::emptyReport();
        meta.header.grid.cell(0, 0).text = QStringLiteral("构件报表");
        meta.detail.grid.cell(1, 0).text = QStringLiteral("[Items.Code]");
        QString error;
        // An empty file name gives the report folder itself, which must exist before the template
        // can be saved there.
        QDir().mkpath(craftReportFilePath(QString()));
        ASSERT_TRUE(meta.save(craftReportFilePath(QStringLiteral("4711.jkq")), &error)) << error.toStdString();
    }
    // Pages are built while events are processed, so the loop has to keep the event queue moving.
    // It gives up after 60 seconds without failing, which is why a test that depends on the end of
    // the build checks isBuilding() or the page count afterwards.
    static void waitForBuild(PXMReportWidget &w)
    {
        QElapsedTimer t;
        t.start();
        while (w.isBuilding() && t.elapsed() < 60000)
            QApplication::processEvents();
    }

    testsupport::TempDir dir;
    QString previousAppDir;
    QVTModel model;
    QVTRecord report;
    QVTTable items;
    // Declared last and so destroyed first, before the model and the report record it was made
    // from.
    std::unique_ptr<MatterReportParam> param;
};

} // namespace

TEST_F(ReportWidgetTest, TemplatesLieInTheReportFolderAndTheStoreHasOneSourcePerTable)
{
    EXPECT_EQ(param->templateFilePath(), dir.path() + QStringLiteral("/craft_report/4711.jkq"));
    EXPECT_EQ(craftReportFilePath(QStringLiteral("template.jkq")), dir.path() + QStringLiteral("/craft_report/template.jkq"));

    addItems(3);
    const std::shared_ptr<JKQDataStore> store = fillReportDataStore(param.get());
    ASSERT_EQ(store->count(), 2);
    EXPECT_EQ(store->source(0)->name(), QStringLiteral("craft_report"));
    EXPECT_EQ(store->source(1)->name(), QStringLiteral("Items"));
    EXPECT_EQ(store->source(1)->caption(), QStringLiteral("构件表"));
    EXPECT_EQ(store->source(1)->recordCount(), 3);

    // Three ways to end up without sources: a model with no database, one with a database but no
    // tables, and no parameter at all. The store is still returned as an object in each case,
    // merely empty.
    QVTModel empty = qvtEngine().createModel(false, EVLEngine());
    MatterReportParam none(empty, report);
    EXPECT_TRUE(fillReportDataStore(&none)->isEmpty());
    empty.setMode(0);
    empty.add(empty.New(QStringLiteral("DB")));
    empty.setMode(2);
    EXPECT_TRUE(fillReportDataStore(&none)->isEmpty());
    EXPECT_TRUE(fillReportDataStore(nullptr)->isEmpty());
}

TEST_F(ReportWidgetTest, ZoomStepsByAQuarterBetween25And200)
{
    struct Case
    {
        const char *name;
        bool in;
        QList<int> steps;
    };
    // Steps of 25 from the start value 100. Zooming in gives 125, 150, 175 and 200 and then stays
    // at 200; zooming out gives 75, 50 and 25 and stays at 25.
    for (const Case &c : {Case{"in", true, {125, 150, 175, 200, 200}}, Case{"out", false, {75, 50, 25, 25}}}) {
        SCOPED_TRACE(c.name);
        PXMReportWidget w;
        EXPECT_EQ(w.zoom(), 100);
        for (int expected : c.steps) {
            c.in ? w.zoomIn() : w.zoomOut();
            EXPECT_EQ(w.zoom(), expected);
            // The widget's own value and the engine's scale must not drift apart, so both are read
            // after each step.
            EXPECT_EQ(w.reportWidget()->zoom(), expected);
        }
    }
    PXMReportWidget w;
    w.zoomScale(QStringLiteral("150"));
    EXPECT_EQ(w.zoom(), 150);
    w.zoomIn();
    EXPECT_EQ(w.zoom(), 175);
    // Text that is not a number resets the zoom to 100 and does not keep the 175 reached before.
    w.zoomScale(QStringLiteral("abc"));
    EXPECT_EQ(w.zoom(), 100);
    // On a tool bar the engine's own scale is taken.
    QToolBar bar;
    w.addZoomActions(&bar);
    // The engine is zoomed behind the widget's back. The next step starts from its 60 and gives 60
    // + 25 = 85, without rounding to a multiple of 25.
    w.reportWidget()->zoomTo(60);
    EXPECT_EQ(w.zoom(), 60);
    w.zoomIn();
    EXPECT_EQ(w.zoom(), 85);
}

TEST_F(ReportWidgetTest, WhileAPageBuildRunsTheIdleOperationsDoNothing)
{
    // Enough rows that the build is still going on when updateReportWidget() returns. The
    // assertion below makes sure of it.
    addItems(3000);
    PXMReportWidget w;
    w.updateReportWidget(param.get());
    ASSERT_TRUE(w.isBuilding());
    w.zoomIn();
    EXPECT_EQ(w.zoom(), 100);
    w.designReport(param->templateFilePath());
    EXPECT_EQ(w.designerWindow(), nullptr);
    // A refused export returns false and leaves no file behind.
    EXPECT_FALSE(w.exportReport(QStringLiteral("Provider=pdfwriter;type=open;path=") + dir.file("busy.pdf")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("busy.pdf")));

    waitForBuild(w);
    ASSERT_FALSE(w.isBuilding());
    EXPECT_GT(w.reportWidget()->pageCount(), 1);
    // The same calls now take effect, which shows that the running build was what held them back.
    w.zoomIn();
    EXPECT_EQ(w.zoom(), 125);
    w.designReport(param->templateFilePath());
    EXPECT_NE(w.designerWindow(), nullptr);
}

TEST_F(ReportWidgetTest, ExportTellsWhetherTheFileWasWritten)
{
    addItems(5);
    PXMReportWidget w;
    w.updateReportWidget(param.get());
    waitForBuild(w);
    const QString pdf = dir.file("out.pdf");
    // The export is described by one string of key=value pairs: the provider that writes the file,
    // the type and the target path.
    EXPECT_TRUE(w.exportReport(QStringLiteral("Provider=pdfwriter;type=open;path=") + pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // A file stands where the folder should be.
    dir.write("blocked", "x");
    EXPECT_FALSE(w.exportReport(QStringLiteral("Provider=pdfwriter;type=open;path=") + dir.file("blocked/out.pdf")));
    // A provider name that is not known also gives false.
    EXPECT_FALSE(w.exportReport(QStringLiteral("Provider=nowriter;type=open;path=") + dir.file("x.pdf")));
}

TEST_F(ReportWidgetTest, PageActionsFollowTheEnginesPageSignals)
{
    PXMReportWidget w;
    w.addPageActions(nullptr); // nothing happens
    QToolBar bar;
    // Set before the actions are added. The field widths expected in this test, 64 for the page
    // and 96 for the scale, are two and three times this 32.
    bar.setIconSize(QSize(32, 32));
    w.addPageActions(&bar);
    const QList<QAction *> actions = bar.actions();
    ASSERT_EQ(actions.size(), 5);
    QStringList texts;
    for (QAction *a : actions)
        texts.append(a->text());
    // The entry with the empty text is the page field, a line edit placed in the bar as a widget
    // action.
    EXPECT_EQ(texts, (QStringList{"&First Page", "&Previous Page", "", "&Next Page", "&Last Page"}));
    auto *page = qobject_cast<QLineEdit *>(bar.widgetForAction(actions[2]));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width(), 64);
    EXPECT_EQ(page->alignment(), Qt::AlignCenter);

    struct Case
    {
        bool canPre, canNext;
    };
    // The engine's signals are emitted by hand to reach the four combinations without needing a
    // report. First and Previous follow canPrePage, Next and Last follow canNextPage.
    for (const Case &c : {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(QString("%1 %2").arg(c.canPre).arg(c.canNext).toStdString());
        emit w.reportWidget()->canPrePage(c.canPre);
        emit w.reportWidget()->canNextPage(c.canNext);
        EXPECT_EQ(actions[0]->isEnabled(), c.canPre);
        EXPECT_EQ(actions[1]->isEnabled(), c.canPre);
        EXPECT_EQ(actions[3]->isEnabled(), c.canNext);
        EXPECT_EQ(actions[4]->isEnabled(), c.canNext);
    }

    // On a report of several pages: the first page, then the last.
    addItems(400);
    w.updateReportWidget(param.get());
    waitForBuild(w);
    const int pages = w.reportWidget()->pageCount();
    ASSERT_GT(pages, 1);
    // Going to the first page switches the backward actions off and shows "1/N" in the field.
    actions[0]->trigger();
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[3]->isEnabled());
    EXPECT_EQ(page->text(), QStringLiteral("1/%1").arg(pages));
    actions[4]->trigger();
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[3]->isEnabled());
    // The engine counts pages from 0 and the field from 1, so the last page is pages - 1 here, and
    // typing "1" below leads to page 0.
    EXPECT_EQ(w.reportWidget()->currentPage(), pages - 1);
    page->setText(QStringLiteral("1"));
    // setText() does not raise returnPressed(), so the signal is emitted to stand for the user's
    // Return key.
    emit page->returnPressed();
    EXPECT_EQ(w.reportWidget()->currentPage(), 0);

    QToolBar zoomBar;
    zoomBar.setIconSize(QSize(32, 32));
    w.addZoomActions(&zoomBar);
    const QList<QAction *> zoom = zoomBar.actions();
    // Zoom in, zoom out, the scale field at index 2, a separator and "Suit".
    ASSERT_EQ(zoom.size(), 5);
    EXPECT_EQ(zoom[0]->text(), QStringLiteral("Zoom &In"));
    EXPECT_EQ(zoom[1]->text(), QStringLiteral("Zoom &Out"));
    EXPECT_TRUE(zoom[3]->isSeparator());
    EXPECT_EQ(zoom[4]->text(), QStringLiteral("Suit"));
    auto *scale = qobject_cast<QLineEdit *>(zoomBar.widgetForAction(zoom[2]));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->width(), 96);
    // A step from 100 to 125 must also show up in the scale field.
    zoom[0]->trigger();
    EXPECT_EQ(scale->text(), QStringLiteral("125"));
    // A percent sign after the number is accepted, and the scale need not be a multiple of 25.
    scale->setText(QStringLiteral("80%"));
    emit scale->returnPressed();
    EXPECT_EQ(w.reportWidget()->zoom(), 80);
    EXPECT_EQ(w.zoom(), 80);
}

TEST_F(ReportWidgetTest, TheDesignerOpensOnTheFileAndASecondOneClosesTheFirst)
{
    addItems(2);
    PXMReportWidget w;
    w.updateReportWidget(param.get());
    // designReport() does nothing during a build, so the test waits before opening the designer.
    waitForBuild(w);
    const QString file = param->templateFilePath();
    w.designReport(file);
    // A QPointer turns null when its object is deleted, which is how the end of the first designer
    // is noticed below.
    QPointer<JKQDesignerMainWindowEx> first = w.designerWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("报表设计器"));
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(first->windowFlags() & Qt::Window);
    EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(first->fileName(), file);
    ASSERT_TRUE(first->dataStore());
    EXPECT_EQ(first->dataStore()->count(), 2);

    // The first designer is deleted before this call returns, as no events are processed before
    // the check.
    w.designReport(file);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(w.designerWindow(), nullptr);
    EXPECT_TRUE(w.designerWindow()->isVisible());
}

TEST_F(ReportWidgetTest, ARefreshInTheDesignerPreviewsItsTemporaryFileWithItsDataFile)
{
    addItems(4);
    PXMReportWidget w;
    w.updateReportWidget(param.get());
    waitForBuild(w);
    w.designReport(param->templateFilePath());
    JKQDesignerMainWindowEx *designer = w.designerWindow();
    ASSERT_NE(designer, nullptr);
    // The second round shows that a new preview is added next to the earlier one: the count of
    // preview widgets equals the round.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        designer->previewAction()->trigger();
        const QString temp = JKQDesignerTempFileHelper::getCurTempFile();
        ASSERT_FALSE(temp.isEmpty());
        const QFileInfo info(temp);
        // The data file lies beside the temporary template and shares its base name, with the
        // ending .QVT.
        EXPECT_TRUE(QFileInfo::exists(info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".QVT")));
        // Direct children are enough, as the previews are parented to the central widget itself.
        // Report widgets nested deeper are left out.
        const QList<JKQReportWidget *> previews = designer->centralWidget()->findChildren<JKQReportWidget *>(
            QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(previews.size(), round);
        // The preview is found by its template file, so the test does not depend on the order of
        // the children.
        const auto found = std::find_if(previews.begin(), previews.end(),
                                        [&](JKQReportWidget *p) { return p->templateFile() == temp; });
        ASSERT_NE(found, previews.end());
        JKQReportWidget *preview = *found;
        EXPECT_TRUE(preview->isWindow());
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        ASSERT_TRUE(preview->dataStore());
        EXPECT_EQ(preview->dataStore()->count(), 2);
        // The four items added at the start must arrive in the preview, so its store has the rows
        // as well as the table names.
        EXPECT_EQ(preview->dataStore()->find(QStringLiteral("Items"))->recordCount(), 4);
    }
}

TEST_F(ReportWidgetTest, TheEngineWidgetIsDeletedOnceWhoeverGoesFirst)
{
    struct Case
    {
        const char *name;
        bool hostFirst;
    };
    for (const Case &c : {Case{"host first", true}, Case{"report widget first", false}}) {
        SCOPED_TRACE(c.name);
        auto *host = new QWidget;
        auto *layout = new QVBoxLayout(host);
        auto *w = new PXMReportWidget;
        // Adding the engine widget to the layout makes host its parent, so from here on both host
        // and w have a hold on it.
        layout->addWidget(w->reportWidget());
        QPointer<JKQReportWidget> engine = w->reportWidget();
        // With the host first, Qt deletes the engine widget as a child, and w must notice and
        // return null. With w first, the engine widget goes with it and leaves the layout, so the
        // host has nothing left to delete twice.
        if (c.hostFirst) {
            delete host;
            EXPECT_TRUE(engine.isNull());
            EXPECT_EQ(w->reportWidget(), nullptr);
            w->zoomIn(); // no engine: nothing happens
            delete w;
        } else {
            delete w;
            EXPECT_TRUE(engine.isNull());
            EXPECT_EQ(layout->count(), 0);
            delete host;
        }
    }
}

TEST_F(ReportWidgetTest, Screenshot)
{
    addItems(60);
    PXMReportWidget w;
    w.updateReportWidget(param.get());
    waitForBuild(w);
    JKQReportWidget *engine = w.reportWidget();
    // The engine widget is in no layout here, so the test gives it its size.
    engine->resize(900, 1000);
    w.zoomOut();
    // The resize and the new zoom have to be worked through before the grab.
    QApplication::processEvents();
    EXPECT_GT(engine->pageCount(), 1);
    EXPECT_EQ(engine->zoom(), 75);
    const QImage picture = engine->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-report-preview.png"))));
}

TEST_F(ReportWidgetTest, PrintingGoesThroughThePrintDialogOnlyWhenIdle)
{
    addItems(3000);
    const QString pdf = dir.file("printed.pdf");
    int dialogs = 0;
    // Takes the place of the print dialog: it counts the calls, sends the output to a PDF file and
    // returns true, as if the user had accepted.
    JKQReportWidget::setPrintDialogHook([&](QPrinter *printer, QWidget *) {
        ++dialogs;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    PXMReportWidget w;
    w.updateReportWidget(param.get());
    ASSERT_TRUE(w.isBuilding());
    // Both print calls come during the build and must return without reaching the dialog.
    w.print();
    w.printPattern();
    EXPECT_EQ(dialogs, 0);
    waitForBuild(w);
    w.print();
    // The hook is static and captures local variables by reference, so it is cleared before they
    // go out of scope.
    JKQReportWidget::setPrintDialogHook({});
    EXPECT_EQ(dialogs, 1);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}
