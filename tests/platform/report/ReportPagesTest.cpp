// Laying templates out over data: pagination, bands on every page, bound
// and literal texts, master and detail rows, wrapping, incremental builds
// and cancelling.
#include "ReportFixture.h"

#include <JKQPageBuilder.h>
#include <JKQPagePainter.h>
#include <PictureMatch.h>
#include <TestPaths.h>

#include <QPainter>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using reporttest::ReportFixture;

namespace {

// Lays small templates out over ReportFixture data with JKQPageBuilder and checks the resulting
// pages. Several tests go through build(), which runs the whole layout at once, and compare the
// pages by way of bandTexts(), which picks one band's cell texts in the order the page holds them.
// Band 0 is the header, 1 the detail rows and 2 the footer. The tests of stepwise building and
// cancelling call start() instead and depend on the event loop turning. The last test paints a
// built page into an image and samples its pixels.
QStringList bandTexts(const JKQPage &page, int band)
{
    QStringList out;
    for (const JKQPageCell &c : page.cells)
        if (c.band == band)
            out << c.text;
    return out;
}

// The template is copied into the shared pointer, so a caller can go on changing its own. The
// pages are returned by value because the builder dies with this call.
std::vector<JKQPage> build(const JKQMetaData &m, std::shared_ptr<JKQDataStore> store)
{
    JKQPageBuilder b(std::make_shared<JKQMetaData>(m), std::move(store));
    b.buildAll();
    EXPECT_TRUE(b.isFinished());
    return b.pages();
}

} // namespace

// Rows of 100 under a header and a footer of 100 on A4 with margins 150:
// 2968 - 300 - 200 leaves room for 24 rows.
TEST(ReportPages, RowsFillPagesAndOneMoreStartsAnother)
{
    // 24 rows take 2400 of the 2468 units left, and a 25th would need 2500. 49 rows give 24 + 24 +
    // 1, so three pages. No rows at all must still give one page with its header and footer.
    const struct {
        int rows;
        int pages;
    } cases[] = {{0, 1}, {1, 1}, {24, 1}, {25, 2}, {48, 2}, {49, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        ReportFixture f(c.rows);
        const auto pages = build(reporttest::oneColumnTemplate(QStringLiteral("[CraftReport.Code]"), 100), f.store());
        ASSERT_EQ(int(pages.size()), c.pages);
        // Counts on across the pages, so a row lost, repeated or swapped at a page break shows up
        // as a wrong code.
        int seen = 0;
        for (const JKQPage &p : pages) {
            const QString n = QString::number(p.number);
            EXPECT_EQ(bandTexts(p, 0), QStringList{QStringLiteral("表头 ") + n});
            EXPECT_EQ(bandTexts(p, 2), QStringList{QStringLiteral("表尾 ") + n});
            const QStringList rows = bandTexts(p, 1);
            for (const QString &t : rows)
                EXPECT_EQ(t, ReportFixture::rowTexts(seen++)[0]);
            // Bands in their place: header under the top margin, footer
            // over the bottom one, rows between them.
            for (const JKQPageCell &cell : p.cells) {
                // The tolerance only absorbs floating-point rounding at the margins, 150 at the
                // top and 2818 at the bottom.
                EXPECT_GE(cell.rect.top(), 150 - 1e-6);
                EXPECT_LE(cell.rect.bottom(), 2968 - 150 + 1e-6);
                EXPECT_DOUBLE_EQ(cell.rect.height(), 100);
            }
        }
        EXPECT_EQ(seen, c.rows);
    }
}

TEST(ReportPages, CraftTemplateFillsRowsAndTheChosenItemWithItsChecks)
{
    ReportFixture f(3);
    const auto pages = build(reporttest::craftTemplate(), f.store());
    ASSERT_EQ(pages.size(), 1u);
    const JKQPage &p = pages[0];
    EXPECT_EQ(bandTexts(p, 0), (QStringList{QStringLiteral("桩基浇筑工艺报表"), QStringLiteral("第1页")}));
    QStringList rows;
    // Two neighbouring entries of rowStarts bound the cells of one row, so n entries describe n -
    // 1 rows. Cells of other bands and empty cells are left out, and a row with nothing left is
    // dropped, so the expected list holds just the visible detail rows.
    for (int i = 0; i + 1 < p.rowStarts.size(); ++i) {
        QStringList cells;
        for (int k = p.rowStarts[i]; k < p.rowStarts[i + 1]; ++k)
            if (p.cells[k].band == 1 && !p.cells[k].text.isEmpty())
                cells << p.cells[k].text;
        if (!cells.isEmpty())
            rows << cells.join(QLatin1Char('|'));
    }
    QStringList expected = {QStringLiteral("编号|名称|楼层|跟踪人|计划完成|材质|坍落度")};
    for (int i = 0; i < 3; ++i)
        expected << ReportFixture::rowTexts(i).join(QLatin1Char('|'));
    // The chosen item, its own check (not the other item's) and that
    // check's values (not the other check's).
    expected << QStringLiteral("选中构件|GJ-002|桩2") << QStringLiteral("检查日期|2026-04-02")
             << QStringLiteral("_61|外观良好") << QStringLiteral("_61|尺寸偏差3mm");
    EXPECT_EQ(rows, expected);
}

// A cell text may mix literal parts and several bindings. Table and field names match in any
// letter case, as [craftreport.name] shows. Brackets that name no known table or field, or that
// never close, come out unchanged.
TEST(ReportPages, TextsThatAreNotBindingsStayAsWritten)
{
    ReportFixture f(1);
    const struct {
        const char *cell;
        const char *shown;
    } cases[] = {
        {"[CraftReport.Code]", "GJ-001"},
        {"编号:[CraftReport.Code]/[craftreport.name]", "编号:GJ-001/桩1"},
        {"[CraftReport.NoSuchField]", "[CraftReport.NoSuchField]"},
        {"[NoSuchTable.Code]", "[NoSuchTable.Code]"},
        {"[#Page] of [", "1 of ["},
        {"a[b]c", "a[b]c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        const auto pages = build(reporttest::oneColumnTemplate(QString::fromUtf8(c.cell), 100), f.store());
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(bandTexts(pages[0], 1), QStringList{QString::fromUtf8(c.shown)});
    }
}

TEST(ReportPages, LongTextWrapsInsideItsCellAndTheRowGrows)
{
    ReportFixture f(1);
    // The name has to be replaced before build() runs, since the layout takes the cell text from
    // the table.
    QVTRecord r = f.report.records(0);
    const QString longName = QStringLiteral("钻孔灌注桩桩基础混凝土浇筑工序质量检查记录表第一部分");
    r.setAsString(QStringLiteral("Name"), longName);
    // A row height of 60 and a column of 300 (30 mm) are too small for the 26 characters on one
    // line, so the text must wrap and the row must grow past 60.
    JKQMetaData m = reporttest::oneColumnTemplate(QStringLiteral("[CraftReport.Name]"), 60);
    m.detail.grid.colWidths = {300};
    const auto pages = build(m, f.store());
    const JKQPageCell *cell = nullptr;
    for (const JKQPageCell &c : pages[0].cells)
        if (c.band == 1)
            cell = &c;
    ASSERT_TRUE(cell);
    ASSERT_GT(cell->lines.size(), 1);
    QString joined;
    for (const JKQPageLine &l : cell->lines) {
        // The name has no spaces, so the joined lines must equal it exactly: a character dropped
        // or doubled at a break would show.
        joined += l.text;
        EXPECT_GE(l.pos.x(), cell->rect.left());
        EXPECT_LT(l.pos.y(), cell->rect.bottom());
    }
    EXPECT_EQ(joined, longName);
    EXPECT_GT(cell->rect.height(), 60);
    // Lines go down the cell one under the other.
    for (int i = 1; i < cell->lines.size(); ++i)
        EXPECT_GT(cell->lines[i].pos.y(), cell->lines[i - 1].pos.y());
}

TEST(ReportPages, PatternShowsTheTemplateOnce)
{
    ReportFixture f(30);
    // The last argument asks for the pattern: bindings stay as written and the detail row appears
    // once, although the table has 30 records.
    JKQPageBuilder b(std::make_shared<JKQMetaData>(reporttest::craftTemplate()), f.store(), true);
    b.buildAll();
    ASSERT_EQ(b.pageCount(), 1);
    const QStringList detail = bandTexts(b.page(0), 1);
    EXPECT_EQ(detail.count(QStringLiteral("[CraftReport.Code]")), 1);
    EXPECT_TRUE(bandTexts(b.page(0), 2).contains(QStringLiteral("页码 [#Page]")));
}

TEST(ReportPages, StartBuildsInStepsAndReportsEachPage)
{
    ReportFixture f(200);
    JKQPageBuilder b(std::make_shared<JKQMetaData>(reporttest::oneColumnTemplate(QStringLiteral("[CraftReport.Code]"), 100)),
                     f.store());
    b.setStepBudget(0); // one page a step
    QSignalSpy added(&b, &JKQPageBuilder::pageAdded);
    QSignalSpy done(&b, &JKQPageBuilder::finished);
    b.start();
    EXPECT_EQ(b.pageCount(), 0); // nothing before the event loop runs
    EXPECT_TRUE(b.isRunning());
    ASSERT_TRUE(done.wait(30000));
    // Eight full pages hold 192 rows and the ninth holds the other 8.
    EXPECT_EQ(b.pageCount(), 9); // 200 rows / 24
    ASSERT_EQ(added.count(), 9);
    // The signal's first argument counts up from 1, with one signal for each page.
    for (int i = 0; i < added.count(); ++i)
        EXPECT_EQ(added[i][0].toInt(), i + 1);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(b.isRunning());
}

TEST(ReportPages, CancelStopsTheBuildAndKeepsItsPages)
{
    ReportFixture f(500);
    JKQPageBuilder b(std::make_shared<JKQMetaData>(reporttest::oneColumnTemplate(QStringLiteral("[CraftReport.Code]"), 100)),
                     f.store());
    b.setStepBudget(0);
    QSignalSpy added(&b, &JKQPageBuilder::pageAdded);
    QSignalSpy done(&b, &JKQPageBuilder::finished);
    b.start();
    // Waiting for the first page makes the cancel land in the middle of the build, with steps
    // still to come.
    ASSERT_TRUE(added.wait(10000));
    b.setCanceled(true);
    const int pages = b.pageCount();
    // Lets the event loop run, so that a step still queued after the cancel would have the chance
    // to add a page.
    QTest::qWait(50);
    EXPECT_EQ(b.pageCount(), pages);
    EXPECT_TRUE(b.canceled());
    EXPECT_FALSE(b.isRunning());
    // A cancelled build does not emit finished, so a listener has to learn of the cancel in
    // another way.
    EXPECT_EQ(done.count(), 0);
    // 500 rows at 24 a page would fill 21 pages, so fewer than that proves the build stopped
    // early.
    EXPECT_LT(pages, 21);
    b.buildAll(); // a cancelled build stays cancelled
    EXPECT_EQ(b.pageCount(), pages);
}

// The drawing routine puts frames where the formats have lines, none where
// they have none, text inside its cell, and the water mark under it all.
TEST(ReportPages, PaintDrawsFramesTextsAndTheWaterMark)
{
    ReportFixture f(1);
    JKQMetaData m = reporttest::oneColumnTemplate(QStringLiteral("[CraftReport.Code]"), 200);
    // A column of 600 ends well before the right margin, which leaves blank paper beside the cell
    // for the check of its missing right line.
    m.detail.grid.colWidths = {600};
    JKQPageBuilder b(std::make_shared<JKQMetaData>(m), f.store());
    b.buildAll();
    const JKQPage &page = b.page(0);
    // Paints the same laid-out page with whichever template is passed, so the plain and the marked
    // picture differ only by the water mark.
    auto paint = [&](const JKQMetaData &meta) {
        QImage img(210 * 4, 297 * 4, QImage::Format_RGB32); // 4 pixels a millimetre
        // 4000 dots a metre is 4 pixels a millimetre, which matches the image size above.
        img.setDotsPerMeterX(4000);
        img.setDotsPerMeterY(4000);
        img.fill(Qt::white);
        QPainter p(&img);
        jkq::paintPage(&p, page, meta);
        return img;
    };
    // A position of 1000 units, 100 mm, becomes pixel 400.
    auto px = [](double units) { return int(units * 0.4); }; // 0.1 mm to pixels
    const QImage img = paint(m);
    img.save(testsupport::artifactPath(QStringLiteral("report-paint.png")));
    QRectF d, h;
    for (const JKQPageCell &c : page.cells) {
        if (c.band == 1)
            d = c.rect;
        else if (c.band == 0)
            h = c.rect;
    }
    ASSERT_FALSE(d.isEmpty());
    ASSERT_FALSE(h.isEmpty());
    // Format 1 frames left, top and bottom, not right.
    EXPECT_LT(img.pixelColor(px(d.center().x()), px(d.top())).lightness(), 100);
    EXPECT_LT(img.pixelColor(px(d.center().x()), px(d.bottom())).lightness(), 100);
    EXPECT_LT(img.pixelColor(px(d.left()), px(d.center().y())).lightness(), 100);
    // Paper white, each channel within 2 units.
    EXPECT_TRUE(testsupport::colourNear(img.pixelColor(px(d.right()) + 2, px(d.center().y())), QColor(Qt::white), 2));
    // The borderless header has no frame.
    EXPECT_TRUE(testsupport::colourNear(img.pixelColor(px(h.center().x()), px(h.top())), QColor(Qt::white), 2));
    // Ink inside the cell from its text.
    int ink = 0;
    // Staying 3 pixels inside the cell keeps its frame lines out of the count, so the dark pixels
    // come from the text.
    for (int y = px(d.top()) + 3; y < px(d.bottom()) - 3; ++y)
        for (int x = px(d.left()) + 3; x < px(d.right()) - 3; ++x)
            ink += img.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(ink, 5);

    // The water mark tints the printable area, not the margins.
    JKQMetaData marked = m;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    marked.waterMark()->setBackImage(QStringLiteral("QImage;r.png=") + jkq::graphicText(red));
    marked.waterMark()->setBackImageOpacity(50);
    const QImage tinted = paint(marked);
    // This point lies between the detail row and the footer, where nothing else is drawn. Red at
    // half opacity over white keeps red near 255 and brings green to about 127, between the two
    // bounds.
    const QColor inside = tinted.pixelColor(px(1000), px(2000));
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 200);
    EXPECT_GT(inside.green(), 50); // half, not opaque
    EXPECT_TRUE(testsupport::colourNear(tinted.pixelColor(px(50), px(50)), QColor(Qt::white), 2));
}
