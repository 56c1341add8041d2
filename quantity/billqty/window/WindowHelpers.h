#pragma once
// Helpers of the bill-quantity window: the save dialog of the exports
// (replaceable, so runs nobody answers can give the path) and the guard
// that keeps failures from leaving a slot or event handler.
#include <QString>

#include <functional>

class KRVTableView;
class QVTGridDataSource;
class QWidget;

// Registers the grid layouts compiled into the library.
void initBillQtyResources();

using SaveFileNameHook =
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)>;
// An empty function restores the dialog.
void setSaveFileNameHook(SaveFileNameHook hook);
// The chosen path, "" when the dialog was cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

// Runs the work; a failure it throws is shown in an error box over the
// parent with its reason. False after a failure.
bool runGuarded(QWidget *parent, const std::function<void()> &work);

// The grid as shown to the sheet of the workbook; false with the reason.
bool exportGridToWorkbook(KRVTableView *grid, const QString &sheet, const QString &path, QString *error);
// Asks for a workbook named "施工模拟" + sheet and writes the grid to it;
// a cancelled dialog writes nothing, a failure is shown with its reason.
void exportGridAsked(QWidget *parent, KRVTableView *grid, const QString &sheet);

// The grid model reloads when the source is active; else it is activated.
void refreshGridSource(QVTGridDataSource *source);

// The tool bar above the grid in a vertical layout without margins.
void stackToolBarAndGrid(QWidget *page, QWidget *toolBar, QWidget *grid);
