#include "CurveGrid.h"

#include "CurvesResources.h"

#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTViewInfo.h>

namespace curves {

void buildCurveGrid(QWidget *parent, const QString &layout, const QVTView &view, QVTGridDataSource *&source,
                    QVTGridDataSourceModel *&model, QVTTableView *&grid)
{
    initCurvesResources();
    source = new QVTGridDataSource(parent);
    source->setGridSettingFileName(layout);
    source->setViews({view});
    model = new QVTGridDataSourceModel(parent);
    model->setDataSource(source);
    model->setViewInfos({QVTViewInfo(true, true, true, -1, view)});
    grid = new QVTTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    source->setActive(true);
}

} // namespace curves
