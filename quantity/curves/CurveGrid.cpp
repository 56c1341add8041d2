#include "CurveGrid.h"

#include "CurvesResources.h"

#include <QAction>
#include <QDialog>
#include <QIcon>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTFieldSchemas.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>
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
    // Detail tables are trees through parentId; explicit view infos
    // replace the layout's tree fields, so they are named here.
    const QVTTable table = view.table();
    const bool tree = table && table.tableSchema().fieldSchemas().indexOf(QStringLiteral("parentId")) >= 0;
    model->setViewInfos({QVTViewInfo(true, true, true, -1, view, QString(), QString(),
                                     tree ? QStringLiteral("parentId") : QString(),
                                     tree ? QStringLiteral("id") : QString())});
    grid = new QVTTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    source->setActive(true);
}

QVBoxLayout *curveDialogLayout(QDialog *dialog, const QString &title, const QSize &size)
{
    dialog->setWindowTitle(title);
    dialog->setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    dialog->resize(size);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(10, 0, 10, 10);
    return layout;
}

QToolBar *addExportToolBar(QDialog *dialog, QVBoxLayout *layout, const std::function<void()> &exporter)
{
    auto *bar = new QToolBar(dialog);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *excel = bar->addAction(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/MatterTrack/ExportExcel.png")),
                                    QStringLiteral("导出Excel"));
    excel->setObjectName(QStringLiteral("excelExport"));
    QObject::connect(excel, &QAction::triggered, dialog, [exporter] { exporter(); });
    layout->addWidget(bar);
    return bar;
}

} // namespace curves
