// The summary kinds hide the grouping columns of the bill-quantity page's
// grid views.
#include "BillCalculationFixture.h"

#include <QStandardItemModel>
#include <QTreeView>

namespace quantitytest {

// Lets two tree views stand for the page and checks which grouping columns fillSummary() hides in
// them for each kind. The calculation reports captions through columnHider, which has to be set
// beforehand.
TEST_F(BillCalculationTest, ColumnsHiddenPerKindOnTheGridViews)
{
    const QStringList captions = {"项目编码", "专业", "流水段", "单体", "单体-楼层", "模型工程量"};
    QStandardItemModel model(0, captions.size());
    model.setHorizontalHeaderLabels(captions);
    QTreeView grid, footer;
    grid.setModel(&model);
    footer.setModel(&model);
    // The page hides the columns of both views by caption.
    calc->columnHider = [&](const QString &caption, bool hidden) {
        for (int c = 0; c < captions.size(); ++c) {
            // An empty caption addresses all columns at once, for hiding or showing.
            if (caption.isEmpty() || captions.at(c) == caption) {
                grid.setColumnHidden(c, hidden);
                footer.setColumnHidden(c, hidden);
            }
        }
    };
    const std::pair<int, QStringList> cases[] = {
        {0, {"专业", "流水段", "单体", "单体-楼层"}},
        {1, {"单体", "单体-楼层"}},
        {2, {"专业", "流水段", "单体-楼层"}},
        {3, {"流水段", "单体"}},
        {7, {"单体"}},
    };
    // The views keep their state between cases, so each kind must also show again what the
    // previous one hid: "专业" is hidden by kind 0 and visible under kind 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        calc->fillSummary(c.first);
        for (int i = 0; i < captions.size(); ++i) {
            EXPECT_EQ(grid.isColumnHidden(i), c.second.contains(captions.at(i))) << captions.at(i).toStdString();
            EXPECT_EQ(footer.isColumnHidden(i), c.second.contains(captions.at(i)));
        }
    }
    // Nothing was calculated, so the columns are switched even for an empty summary.
    EXPECT_EQ(db.billQuantitySum.recordCount(), 0);
}

} // namespace quantitytest
