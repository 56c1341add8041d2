/*
 * Checks that gridCurrentRecord reports the record last set as current on a grid, and a null
 * record for a grid without one, a widget that is no grid, or a null pointer.
 */
#include "GridCurrentRecord.h"

#include "ContextMenuTableView.h"
#include "TableFixture.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(GridCurrentRecord, FollowsTheGridsDataSource)
{
    tabletest::Model m;
    QVTTable items = m.addTable("item", {{"name", qdtString}});
    m.ready();
    const QVTRecord first = m.add(items, 1, {{"name", "a"}});
    const QVTRecord second = m.add(items, 2, {{"name", "b"}});
    ContextMenuTableView grid;
    grid.setViews({items.createView()});
    EXPECT_TRUE(gridCurrentRecord(&grid).isNull());
    // Goes from second to first, so the result must follow each change instead of staying on one
    // row.
    for (const QVTRecord &r : {second, first}) {
        grid.setCurrentRecord(r);
        EXPECT_EQ(gridCurrentRecord(&grid), r);
    }
    grid.setCurrentRecord(QVTRecord());
    EXPECT_TRUE(gridCurrentRecord(&grid).isNull());
    QLabel notAGrid;
    EXPECT_TRUE(gridCurrentRecord(&notAGrid).isNull());
    EXPECT_TRUE(gridCurrentRecord(nullptr).isNull());
}
