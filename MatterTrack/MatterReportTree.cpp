/*
 * Shows the project's tracking items and their craft reports in a grid with single row selection.
 * The table view reads the grid model, the model reads the data source, and setItemReportViews
 * fills both from the project's tables. A change of the current row comes back from the model
 * through slotSelectedChanged, which sends out the data source's current record.
 */
#include "MatterReportTree.h"

#include "MatterTrackResources.h"

#include <MirelProject.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>
#include <QVTViewInfo.h>

#include <QVBoxLayout>

MatterReportTree::MatterReportTree(QWidget *parent) : QWidget(nullptr)
{
    Q_UNUSED(parent)
    MatterTrackResources::init();
    m_view = new QVTTableView(this);
    m_source = new QVTGridDataSource(this);
    m_source->setGridSettingFileName(QStringLiteral(":/MatterTrack/Res/KQZ/MatterTrack/CraftReport.KQZ"));
    m_model = new QVTGridDataSourceModel(this);
    m_model->setDataSource(m_source);
    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Connected before loadViews, so a row change during activation already runs the slot. No
    // outside receiver can be connected to this object yet at that point.
    connect(m_model, &QVTGridDataSourceModel::currentChanged, this, &MatterReportTree::slotSelectedChanged);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    loadViews();
}

bool MatterReportTree::setItemReportViews(QVTGridDataSource *source, QVTGridDataSourceModel *model)
{
    MirelProject *project = MirelProject::instance();
    const QVTTable crafts = project->table(QStringLiteral("craft_library"));
    const QVTTable reports = project->table(QStringLiteral("craft_report"));
    if (crafts.isNull() || reports.isNull())
        return false;
    const QVTView items = crafts.createView(QStringLiteral("craft_type = 'TrackItem'"));
    const QVTView reportView = reports.createView(QString(), QVTFilterRecordEvent());
    // The view infos below name the same two views in the same order. A tracking item with id 7
    // gets the reports whose craft_id is 7.
    source->setViews({items, reportView});
    // Reports hang under their tracking item by craft_id (the table links
    // to craft_library twice).
    model->setViewInfos({QVTViewInfo(true, true, true, -1, items),
                         QVTViewInfo(false, true, true, 0, reportView, QStringLiteral("id"), QStringLiteral("craft_id"))});
    return true;
}

void MatterReportTree::loadViews()
{
    if (setItemReportViews(m_source, m_model))
        m_source->setActive(true);
}

void MatterReportTree::slotSelectedChanged()
{
    emit sigSelectedChanged(m_source->currentRecord());
}
