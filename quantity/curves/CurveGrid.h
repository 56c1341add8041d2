#pragma once
// One grid of a curve dialog: a grid data source with its layout file
// over one view of a table, its model and the table view.
#include <QString>
#include <QVTView.h>

class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;
class QWidget;

namespace curves {

void buildCurveGrid(QWidget *parent, const QString &layout, const QVTView &view, QVTGridDataSource *&source,
                    QVTGridDataSourceModel *&model, QVTTableView *&grid);

} // namespace curves
