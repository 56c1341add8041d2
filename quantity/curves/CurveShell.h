#pragma once
// What the curve windows share: the tool row moved into the tool bar
// (each widget shown or hidden through its action), the horizontal wheel
// zoom of the chart, the save-file question with a hook for unattended
// runs, the grid exports that report a failed write, and the text of a
// failure for a message.
#include <QMap>
#include <QString>

#include <exception>
#include <functional>

class KRVTableView;
class QAction;
class QToolBar;
class QWidget;

namespace curves {

// Moves every widget of the row's layout, in order, into the tool bar;
// the map receives each widget's action.
void moveToolRow(QWidget *row, QToolBar *bar, QMap<QWidget *, QAction *> &actions);
// Through the widget's action; a widget without one is left alone.
void setToolWidgetVisible(const QMap<QWidget *, QAction *> &actions, QWidget *widget, bool visible);
bool toolWidgetShown(const QMap<QWidget *, QAction *> &actions, QWidget *widget);

// The chart width after one wheel step: ×1.2 forward unless wider than
// limit screen widths, ÷1.2 backward unless not wider than the window;
// cut to a whole number.
int zoomedWidth(int width, int delta, int screenWidth, int windowWidth, int limit = 50);

// The answer to a save-file question ("" when cancelled). A hook set for
// tests and unattended runs answers instead of the file dialog.
using SaveFileHook = std::function<QString(const QString &caption, const QString &proposed, const QString &filter)>;
void setSaveFileHook(SaveFileHook hook);
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

// Writes the grid as a workbook under the title; a failed write is shown
// as "导出失败" with the reason. True when written.
bool exportGridWorkbook(QWidget *parent, KRVTableView *grid, const QString &path, const QString &title);
// Asks for the file (caption, proposed name, filter) and writes the grid
// there as exportGridWorkbook does; nothing when cancelled.
void askAndExportGrid(QWidget *parent, KRVTableView *grid, const QString &caption, const QString &proposed,
                      const QString &filter, const QString &title);

// The reason of a failure for a message: the table engine's own message
// (its what() is only a fixed tag) when it has one, else what().
QString failureText(const std::exception &e);

} // namespace curves
