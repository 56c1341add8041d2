/*
 * Shows the schedule table in a grid and narrows it to the tasks that belong to a set of element
 * ids. The constructor joins data source, model and view and starts with a filter that lets no row
 * through; slotRefreshScheduleData later swaps the filter text and refreshes. Without a view node
 * in the data source, filter() is empty and a refresh does nothing.
 */
#include "EDOScheduleInfoWnd.h"

#include "QuantityResources.h"
#include "IntegrationTables.h"
#include "ScheduleInfoFilter.h"

#include <QVTFilterRecordEvent.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>
#include <QVTViewNode.h>

#include <QCoreApplication>
#include <QGridLayout>

EDOScheduleInfoWnd::EDOScheduleInfoWnd(QWidget *parent) : QWidget(parent)
{
    ensureQuantityResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EDOScheduleInfoWnd"));
    resize(400, 300);
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(6);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_pTableView = new QVTTableView(this);
    m_pTableView->setObjectName(QStringLiteral("m_pTableView"));
    m_gridLayout->addWidget(m_pTableView, 0, 0);
    setWindowTitle(QCoreApplication::translate("EDOScheduleInfoWnd", "EDOScheduleInfoWnd"));

    m_pDataSource = new QVTGridDataSource(this);
    m_pDataSource->setGridSettingFileName(QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/EDOScheduleInfo.KQZ"));
    // Created without a parent, so the destructor has to delete it.
    m_pDataModel = new QVTGridDataSourceModel(nullptr);
    m_pDataModel->setDataSource(m_pDataSource);
    m_pTableView->setModel(m_pDataModel);
    const QVTTable schedule = projectTable(QStringLiteral("schedule"));
    // The "(false)" filter keeps the grid empty until elements are selected.
    if (!schedule.isNull())
        m_pDataSource->setViews({schedule.createView(QStringLiteral("(false)"), QVTFilterRecordEvent())});
    m_pDataSource->setActive(true);
}

// The table view goes first because it still refers to the model. The data source is a child of
// this widget and is deleted after both, by the base class.
EDOScheduleInfoWnd::~EDOScheduleInfoWnd()
{
    delete m_pTableView;
    m_pTableView = nullptr;
    delete m_pDataModel;
}

QString EDOScheduleInfoWnd::filter() const
{
    const QList<QVTViewNode *> nodes = m_pDataSource->viewNodes();
    return nodes.isEmpty() ? QString() : nodes.first()->view().filter();
}

void EDOScheduleInfoWnd::slotRefreshScheduleData(QHash<quint64, EdoNode *> &hashNodes)
{
    // The ids are not kept, so a window shown later holds its old filter until the next call.
    if (!isVisible())
        return;
    const QList<QVTViewNode *> nodes = m_pDataSource->viewNodes();
    if (nodes.isEmpty())
        return;
    const QString text = scheduleInfoFilter(projectTable(QStringLiteral("schedule_edo")),
                                            projectTable(QStringLiteral("schedule")), hashNodes.keys());
    QVTView view = nodes.first()->view();
    view.setFilter(text);
    m_pDataSource->refresh();
}
