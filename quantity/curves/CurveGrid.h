#pragma once
// One grid of a curve dialog: a grid data source with its layout file
// over one view of a table, its model and the table view.
#include <QSize>
#include <QString>
#include <QVTView.h>

#include <functional>

class QDialog;
class QToolBar;
class QVBoxLayout;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;
class QWidget;

namespace curves {

// Tree fields empty: a table with "parentId" is a tree through it and "id".
void buildCurveGrid(QWidget *parent, const QString &layout, const QVTView &view, QVTGridDataSource *&source,
                    QVTGridDataSourceModel *&model, QVTTableView *&grid, const QString &parentField = QString(),
                    const QString &keyField = QString());
// Shows another view in the grid (the source active afterwards).
void bindCurveGridView(QVTGridDataSource *source, QVTGridDataSourceModel *model, const QVTView &view,
                       const QString &parentField = QString(), const QString &keyField = QString());

// A list window: title, close button only, size, and its vertical layout
// with margins 10 at the sides and bottom.
QVBoxLayout *curveDialogLayout(QDialog *dialog, const QString &title, const QSize &size);

// The tool bar on top of layout with one "导出Excel" action (object name
// excelExport) that calls exporter.
QToolBar *addExportToolBar(QDialog *dialog, QVBoxLayout *layout, const std::function<void()> &exporter);

} // namespace curves
