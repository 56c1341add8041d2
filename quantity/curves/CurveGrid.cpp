/*
 * Wires the grids of the curve dialogs and builds the window frame around them. buildCurveGrid
 * makes a data source, its model and a table view and binds them through bindCurveGridView, which
 * can be called again later to show another view in the same grid. The layout and tool bar helpers
 * work on the dialog alone.
 */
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

void bindCurveGridView(QVTGridDataSource *source, QVTGridDataSourceModel *model, const QVTView &view,
                       const QString &parentField, const QString &keyField)
{
    // The source stays inactive until both its views and the model's view infos are replaced, so
    // it is never active with only one of them changed.
    source->setActive(false);
    source->setViews({view});
    // Detail tables are trees through parentId; explicit view infos
    // replace the layout's tree fields, so they are named here.
    const QVTTable table = view.table();
    // The caller's fields win: the schema is looked at only when parentField is empty, and a hit
    // sets both fields, so a keyField passed alone gives way to "id".
    QString parent = parentField, key = keyField;
    if (parent.isEmpty() && table && table.tableSchema().fieldSchemas().indexOf(QStringLiteral("parentId")) >= 0) {
        parent = QStringLiteral("parentId");
        key = QStringLiteral("id");
    }
    model->setViewInfos({QVTViewInfo(true, true, true, -1, view, QString(), QString(), parent, key)});
    source->setActive(true);
}

void buildCurveGrid(QWidget *parent, const QString &layout, const QVTView &view, QVTGridDataSource *&source,
                    QVTGridDataSourceModel *&model, QVTTableView *&grid, const QString &parentField,
                    const QString &keyField)
{
    initCurvesResources();
    source = new QVTGridDataSource(parent);
    source->setGridSettingFileName(layout);
    model = new QVTGridDataSourceModel(parent);
    model->setDataSource(source);
    grid = new QVTTableView(parent);
    bindCurveGridView(source, model, view, parentField, keyField);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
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
    // The dialog is the connection's context, so the connection ends with it; the lambda holds its
    // own copy of exporter.
    QObject::connect(excel, &QAction::triggered, dialog, [exporter] { exporter(); });
    layout->addWidget(bar);
    return bar;
}

} // namespace curves
