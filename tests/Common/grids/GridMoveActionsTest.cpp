/*
 * Checks the move up and move down actions built for a grid: their text, icon, parent, data source
 * and order field, and how an action behaves when the grid has no model.
 */
#include "GridMoveActions.h"

#include "QVTDataSource.h"
#include "QVTGridDataSource.h"
#include "QVTGridDataSourceModel.h"
#include "QVTMoveDownAction.h"
#include "QVTMoveUpAction.h"
#include "QVTTableView.h"

#include <gtest/gtest.h>
#include <memory>

TEST(GridMoveActions, BoundToTheGridsDataSourceAndOrderField)
{
    QVTGridDataSource source;
    QVTGridDataSourceModel model;
    model.setDataSource(&source);
    QVTTableView grid;
    grid.setModel(&model);

    // The grid is the parent of both actions while the unique_ptrs hold them too. Locals are
    // destroyed in reverse order, so the actions go first and leave their parent; declared before
    // the grid, they would be deleted twice.
    std::unique_ptr<QVTMoveUpAction> up(GlobalUtils::createMoveUpAction(&grid));
    std::unique_ptr<QVTMoveDownAction> down(GlobalUtils::createMoveDownAction(&grid));

    struct Expect { QVTDataSourceAction *action; const char *text; };
    for (const Expect &e : {Expect{up.get(), "上移"}, Expect{down.get(), "下移"}}) {
        EXPECT_EQ(e.action->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(e.action->toolTip(), QString::fromUtf8(e.text));
        EXPECT_FALSE(e.action->icon().isNull());
        EXPECT_EQ(e.action->parent(), &grid);
        // The grid is never given the source directly; it is reached through the model.
        EXPECT_EQ(e.action->dataSource(), &source);
        EXPECT_EQ(e.action->orderFieldName(), QStringLiteral("order_no"));
        // Nothing current: nothing to move.
        EXPECT_FALSE(e.action->isEnabled());
    }
}

TEST(GridMoveActions, GridWithoutModelGivesUnboundAction)
{
    QVTTableView grid;
    std::unique_ptr<QVTMoveUpAction> up(GlobalUtils::createMoveUpAction(&grid));
    EXPECT_EQ(up->dataSource(), nullptr);
    up->trigger(); // no data source: does nothing
    EXPECT_FALSE(up->isEnabled());
}
