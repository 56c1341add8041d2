#include "GridTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

const QString kShort = QStringLiteral("梁");
const QString kLong = QStringLiteral("钢筋混凝土框架梁的跨中截面需要按照设计要求加密箍筋并复核配筋率");

struct WrapGrid : ::testing::Test {
    void SetUp() override
    {
        f.addItem(1, kShort, 1, 1);
        f.addItem(2, kLong, 2, 2);
        f.addItem(3, QStringLiteral("板"), 3, 3);
        f.addItem(4, kLong, 4, 4, 1); // under the first row
        view = f.items.createView();
        view.sort(QStringLiteral("order_no"));
        grid = std::make_unique<Grid>(wrapLayout, std::vector<QVTView>{view}, true);
        grid->view->show();
        settle();
    }
    void settle() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QModelIndex at(int row, int col = 0) const { return grid->model.index(row, col); }
    QModelIndex child() const { return grid->model.index(0, 0, at(0)); }
    int height(const QModelIndex &i) const { return grid->view->visualRect(i).height(); }
    // A row of one line: the table's default height, or a line of the
    // grid's font with its room where that is taller.
    int oneLine() const { return qMax(16, grid->view->fontMetrics().height() + 4); }
    // The frozen part shows, and its rows sit where the grid's rows do.
    void expectFrozenAligned() const
    {
        QVTTableView &v = *grid->view;
        v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->maximum());
        settle();
        QTreeView *frozen = v.frozenView();
        ASSERT_TRUE(frozen);
        ASSERT_TRUE(frozen->isVisible());
        for (const QModelIndex &i : {at(0), child(), at(1), at(2)}) {
            const QRect main = v.visualRect(i);
            const QRect fixed = frozen->visualRect(i);
            EXPECT_EQ(fixed.top(), main.top()) << i.row();
            EXPECT_EQ(fixed.height(), main.height()) << i.row();
        }
        v.horizontalScrollBar()->setValue(0);
        settle();
    }
    GridFixture f;
    QVTView view;
    std::unique_ptr<Grid> grid;
};

} // namespace

TEST_F(WrapGrid, LongTextGrowsItsRowOnlyAndBothPartsAgree)
{
    QVTTableView &v = *grid->view;
    EXPECT_EQ(v.wrapColumns(), (QVector<int>{1, 3}));
    EXPECT_FALSE(v.uniformRowHeights());
    EXPECT_EQ(height(at(0)), oneLine());
    EXPECT_EQ(height(at(2)), oneLine());
    const int tall = height(at(1));
    EXPECT_GE(tall, 2 * v.fontMetrics().height());
    // The child's wrap column is indented, so it is at least as tall.
    EXPECT_GE(height(child()), tall);
    v.resize(250, 300);
    settle();
    expectFrozenAligned();
    v.grab().save(testsupport::artifactPath(QStringLiteral("qvtgrid-wrap.png")));
}

TEST_F(WrapGrid, RowsAreMeasuredAgainWhenAColumnNarrowsOrDataChange)
{
    QVTTableView &v = *grid->view;
    const int before = height(at(1));
    v.setColumnWidth(1, 60);
    settle();
    const int narrow = height(at(1));
    EXPECT_GT(narrow, before);
    EXPECT_EQ(height(at(0)), oneLine());
    v.resize(200, 300);
    settle();
    expectFrozenAligned();
    // A long text in a short row and a short one in the tall row.
    f.items.findByID64(1).setAsString(QStringLiteral("name"), kLong);
    f.items.findByID64(2).setAsString(QStringLiteral("name"), kShort);
    settle();
    EXPECT_EQ(height(at(0)), narrow);
    EXPECT_EQ(height(at(1)), oneLine());
    expectFrozenAligned();
    // A hidden wrap column no longer sets the height; the wide one still may.
    v.setColumnHiddenByIdentity(QStringLiteral("name"), true);
    settle();
    EXPECT_LT(height(at(0)), narrow);
    v.setColumnHiddenByIdentity(QStringLiteral("name"), false);
    settle();
    EXPECT_EQ(height(at(0)), narrow);
}

TEST_F(WrapGrid, FittingAColumnMeasuresItsTextWhileRowsKeepTheirHeights)
{
    QVTTableView &v = *grid->view;
    v.setColumnWidth(1, 60);
    settle();
    const int tall = height(at(1));
    // Fitting the column to its contents (as a double-click on the section
    // border does) takes the long text's one-line width, not a row probe's.
    v.resizeColumnToContents(1);
    settle();
    EXPECT_GE(v.columnWidth(1), v.fontMetrics().horizontalAdvance(kLong) * 3 / 4);
    EXPECT_LT(height(at(1)), tall) << "the wide column needs fewer lines";
    EXPECT_EQ(height(at(0)), oneLine());
    v.setColumnWidth(1, 60);
    settle();
    EXPECT_EQ(height(at(1)), tall);
}

TEST_F(WrapGrid, TextThatWrapsAndTextThatFitsOneLine)
{
    struct Case {
        const char *what;
        QString text;
        bool taller;
    };
    const Case cases[] = {
        {"short", QStringLiteral("梁 KL-1"), false},
        {"empty", QString(), false},
        {"words", QStringLiteral("the beam needs closer stirrups near both supports of the span"), true},
        {"one long word", QStringLiteral(R"({"name":"beam_01","code":"KL-1","length":"6000","width":"300"})"), true},
        {"line break", QStringLiteral("a\nb"), true},
    };
    for (const Case &c : cases) {
        f.items.findByID64(3).setAsString(QStringLiteral("name"), c.text);
        settle();
        EXPECT_EQ(height(at(2)) > oneLine(), c.taller) << c.what;
    }
}

TEST_F(WrapGrid, WrappedTextIsPaintedOnEveryLine)
{
    QVTTableView &v = *grid->view;
    const QRect cell = v.visualRect(at(1, 1));
    ASSERT_GT(cell.height(), 2 * v.fontMetrics().height());
    const QImage img = v.viewport()->grab().toImage();
    // Each text line of the cell holds some ink besides the background.
    const QRgb back = img.pixel(cell.right() - 2, cell.top() + 1);
    const int lineH = v.fontMetrics().height();
    for (int top = cell.top() + 1; top + lineH <= cell.bottom(); top += lineH) {
        bool ink = false;
        for (int y = top; y < top + lineH && !ink; ++y)
            for (int x = cell.left() + 2; x < cell.right() - 2 && !ink; ++x)
                ink = qGray(img.pixel(x, y)) + 60 < qGray(back);
        EXPECT_TRUE(ink) << "line at " << top;
    }
}

TEST(GridRowHeights, GridWithoutWrapColumnsKeepsOneHeight)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("梁"), 1, 1);
    f.addItem(2, kLong + kLong, 2, 2);
    Grid grid(treeLayout, {f.items.createView()}, true);
    grid.view->show();
    QCoreApplication::processEvents();
    QTreeView &v = *grid.view;
    EXPECT_TRUE(v.uniformRowHeights());
    EXPECT_EQ(v.visualRect(grid.model.index(1, 1)).height(), v.visualRect(grid.model.index(0, 1)).height());
}

TEST(GridRowHeights, RowsNeverLowerThanALineOfTheirFont)
{
    // The layout asks for rows of 18 px; a larger font makes them taller,
    // a small one keeps the layout's height.
    struct Case {
        int pixelSize;
    } cases[] = {{8}, {12}, {16}, {24}};
    for (const Case &c : cases) {
        GridFixture f;
        f.addItem(1, QStringLiteral("梁柱节点"), 1, 1);
        f.addItem(2, QStringLiteral("楼板"), 2, 2);
        Grid grid(itemsLayout, {f.items.createView()}, true);
        QFont font = grid.view->font();
        font.setPixelSize(c.pixelSize);
        grid.view->setFont(font);
        grid.view->show();
        QCoreApplication::processEvents();
        const int line = QFontMetrics(font).height();
        const int height = grid.view->visualRect(grid.model.index(0, 1)).height();
        EXPECT_GE(height, line + 4) << c.pixelSize;
        EXPECT_EQ(height, qMax(18, line + 4)) << c.pixelSize;
    }
}
