/*
 * Builds the two move actions through one template, which sets icon, tool tip, data source and
 * order field; the callers differ only in action type, caption and icon path.
 */
#include "GridMoveActions.h"

#include "QVTDataSource.h"
#include "QVTMoveDownAction.h"
#include "QVTMoveUpAction.h"
#include "QVTTableView.h"

#include <QIcon>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper has to stay at global scope.
static void initGridMoveResources()
{
    Q_INIT_RESOURCE(gridactions);
}

namespace {

template <typename Action>
Action *makeMoveAction(QVTTableView *grid, const QString &text, const QString &icon)
{
    initGridMoveResources();
    auto *action = new Action(text, grid);
    action->setIcon(QIcon(icon));
    action->setToolTip(text);
    // The source is read once, at creation. A null grid leaves the action without parent and
    // source.
    if (grid)
        action->setDataSource(grid->dataSource());
    action->setOrderFieldName(QStringLiteral("order_no"));
    return action;
}

} // namespace

namespace GlobalUtils {

QVTMoveUpAction *createMoveUpAction(QVTTableView *grid)
{
    return makeMoveAction<QVTMoveUpAction>(grid, QStringLiteral("上移"), QStringLiteral(":/Res/Pic/Up.png"));
}

QVTMoveDownAction *createMoveDownAction(QVTTableView *grid)
{
    return makeMoveAction<QVTMoveDownAction>(grid, QStringLiteral("下移"), QStringLiteral(":/Res/Pic/Down.png"));
}

} // namespace GlobalUtils
