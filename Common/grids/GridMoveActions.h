#pragma once
// Move-up and move-down actions of a grid, exchanging "order_no" values.
class QVTTableView;
class QVTMoveUpAction;
class QVTMoveDownAction;

namespace GlobalUtils {

// The new action is parented to the grid and owned by the caller.
QVTMoveUpAction *createMoveUpAction(QVTTableView *grid);
QVTMoveDownAction *createMoveDownAction(QVTTableView *grid);

} // namespace GlobalUtils
