// Pictures of the window on a generated project (offscreen), under the
// test artifacts: the three tabs, the two resource dialogs and the form.
#include "BillQtyFixture.h"

#include <BillQty.h>
#include <ContextMenuTableView.h>
#include <InstantPopupButton.h>
#include <PXMScheduleBillQtyWidget.h>
#include <PXMSeniorQueryBillQuantityWgt.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QuantityDataSet.h>
#include <PictureMatch.h>
#include <TestPaths.h>
#include <ToolBar.h>
#include <WindowShots.h>
#include <HeaderFit.h>

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

namespace quantitytest {

namespace {

// Pixels unlike the window's background, by more than 8 units in a channel
// (smoothing rounds a few units apart): the picture holds drawn content.
int drawnPixels(const QImage &image)
{
    // The bottom right pixel is taken as the background, so it should be a spot where nothing is
    // drawn.
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int n = 0;
    // Looks at every second pixel in both directions, a quarter of the picture, so the count is
    // that of the samples and not of all pixels.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += testsupport::channelDistance(image.pixel(x, y), background) > 8;
    return n;
}

void keep(const QImage &image, const QString &name)
{
    // A null picture has no pixel to read, so this must stop before drawnPixels(). It leaves only
    // keep(), and the calling test goes on.
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(drawnPixels(image), 100) << name.toStdString();
    EXPECT_TRUE(image.save(testsupport::artifactPath(name))) << name.toStdString();
}

} // namespace

class ScreenshotTest : public BillQtyFixture
{
protected:
    void SetUp() override
    {
        BillQtyFixture::SetUp();
        // A small generated project, yet with enough rows to give the three tabs and both dialogs
        // something to show.
        quantitydata::DataSetSize size;
        size.tasks = 30;
        size.elements = 200;
        size.bills = 40;
        size.days = 120;
        size.scopeRows = 800;
        size.relateRows = 800;
        data = std::make_unique<quantitydata::QuantityDataSet>(size, 65);
        data->generate(space->mainDb, space->consultDb, space->modelDb, *manager);
        // Runs after generate(), so that it finds the generated elements.
        indexElements();
    }
    // Kept after the databases are filled, because the tests take their date range from its
    // firstDay().
    std::unique_ptr<quantitydata::QuantityDataSet> data;
};

TEST_F(ScreenshotTest, WindowTabsAndResourceDialogs)
{
    PXMScheduleBillQtyWidget window;
    window.resize(1280, 640);
    window.show();
    window.slotTimeLineScope(data->firstDay(), data->firstDay().addDays(60));
    PXMSeniorQueryBillQuantityWgt *page = window.billPage();
    ASSERT_GT(page->quantityDB().billQuantitySum.recordCount(), 0);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(',').toStdString();
    const char *names[] = {"billqty-bills.png", "billqty-measure-costs.png", "billqty-other-fees.png"};
    for (int tab = 0; tab < 3; ++tab) {
        window.tabWidget()->setCurrentIndex(tab);
        // Lets the newly chosen tab lay itself out and paint before it is grabbed.
        QCoreApplication::processEvents();
        keep(window.grab().toImage(), QLatin1String(names[tab]));
    }
    window.tabWidget()->setCurrentIndex(0);
    // A bill row with resources.
    const QVTRecord resourceRow = page->quantityDB().noneSegResQty.records(0);
    // Goes from a resource row back to its bill, so the bill is known to have resources. A bill
    // picked directly might have none and leave the action disabled.
    const QVTRecord bill = page->quantityDB().billQuantitySum.locate(
        QStringLiteral("BQItemID"), resourceRow.asUInt64(QStringLiteral("BQItemID")));
    ASSERT_FALSE(bill.isNull());
    // The source is brought up to date before indexOf() looks for the bill's row in the model.
    page->resultSource()->ensureFresh();
    page->resultModel()->setCurrentIndex(page->resultModel()->indexOf(bill, 1));
    ASSERT_TRUE(page->currentBillResourcesAction()->isEnabled());

    QStringList shown;
    // Has to exist before the actions are triggered: its callback receives each dialog as it is
    // shown and takes the picture at that moment.
    CloseDialogsOnShow closer([&](QDialog *dlg) {
        EXPECT_EQ(dlg->size(), QSize(900, 600));
        shown << dlg->windowTitle();
        keep(dlg->grab().toImage(), dlg->windowTitle() == QStringLiteral("资源工程量") ? QStringLiteral("billqty-all-resources.png")
                                                                                   : QStringLiteral("billqty-bill-resources.png"));
    });
    page->currentBillResourcesAction()->trigger();
    page->allResourcesAction()->trigger();
    // Checks the order too, and that each action opened exactly one dialog.
    EXPECT_EQ(shown, (QStringList{"当前清单资源量", "资源工程量"}));
}

TEST_F(ScreenshotTest, TheWindowAtScreenSizes)
{
    // Set before the window is built, so that its widgets are created with this setting in place.
    testsupport::useChineseUi();
    PXMScheduleBillQtyWidget window;
    window.show();
    window.slotTimeLineScope(data->firstDay(), data->firstDay().addDays(60));
    ASSERT_GT(window.billPage()->quantityDB().billQuantitySum.recordCount(), 0);
    testsupport::shootAtScreenSizes(window, QStringLiteral("billqty-window"));
    // The total row keeps its row number, and its values fit their cells
    // in the font the footer paints them with.
    for (const QSize &size : testsupport::screenSizes()) {
        // Column widths follow the window's size, so every size is measured afresh once its resize
        // events have been handled.
        window.resize(size);
        QCoreApplication::processEvents();
        QVTTableView *grid = window.billPage()->resultView();
        ASSERT_EQ(grid->totalRowCount(), 1);
        const QHeaderView *header = grid->header();
        const QFontMetrics metrics(grid->footer()->font());
        // Column 0 of the total row shows the number of bill rows.
        EXPECT_EQ(grid->footerText(0, 0), QString::number(window.billPage()->quantityDB().billQuantitySum.recordCount()));
        QStringList cut, shown;
        for (int c = 0; c < header->count(); ++c) {
            const QString text = grid->footerText(0, c);
            // Hidden columns and those without a total have nothing that could be cut off.
            if (header->isSectionHidden(c) || text.isEmpty())
                continue;
            shown << text;
            const int needed = metrics.horizontalAdvance(text) + testsupport::kTextMargins;
            // Collects each value that is too wide as "text: width < needed", so one failure lists
            // them all for that size.
            if (header->sectionSize(c) < needed)
                cut << QStringLiteral("%1: %2 < %3").arg(text).arg(header->sectionSize(c)).arg(needed);
        }
        // Without this an empty footer would pass, as no text can then be cut.
        EXPECT_GE(shown.size(), 3) << shown.join(',').toStdString();
        // The sum of the prices has their two decimal places.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{2}$")).match(shown.last()).hasMatch())
            << shown.last().toStdString();
        EXPECT_EQ(cut.join('\n').toStdString(), "") << size.width();
    }
}

TEST_F(ScreenshotTest, TheFormWithItsToolBar)
{
    BillQty form;
    const BillQty::Form &f = form.form();
    QList<QWidget *> order;
    // The order of actions() is the order on the bar. Actions without a widget are skipped.
    for (QAction *a : f.m_toolBar->actions())
        if (QWidget *w = f.m_toolBar->widgetForAction(a))
            order << w;
    // Compares pointers, so these very widgets have to be on the bar, in this order and with
    // nothing between them.
    const QList<QWidget *> expected = {f.m_btnFoldLevel, f.m_btnCurveType, static_cast<QWidget *>(f.line_2),
                                       f.m_btnStatistics, f.m_btnStatistics_2};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(f.m_btnStatistics->text(), QStringLiteral("导出工程量"));
    EXPECT_EQ(f.m_btnStatistics_2->text(), QStringLiteral("当前清单资源量"));
    EXPECT_EQ(form.centralWidget(), f.centralwidget);
    EXPECT_EQ(form.objectName(), QStringLiteral("BillQty"));
    // The form is given its dates before it is shown, so the picture is taken with the range
    // already set.
    form.slotTimeLineScope(QDate(2024, 1, 1), QDate(2024, 1, 2));
    form.show();
    QCoreApplication::processEvents();
    keep(form.grab().toImage(), QStringLiteral("billqty-form.png"));
}

} // namespace quantitytest
