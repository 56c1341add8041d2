/*
 * Shows an integration table in a grid and lays link buttons over its cells. init hands the grid
 * its view, connects the signals and fills the links; after that a grid reset runs
 * slotUpdateUrlColumn, which calls linkRecord for each record of the view. linkRecord gets a
 * button from addLink and stores the address in its "url" property, which slotOpenUrl reads on a
 * click.
 */
#include "LinkedRecordPanel.h"

#include "Global.h"
#include "IntegrationTables.h"
#include "LinkButtons.h"
#include "MirelProject.h"
#include "RecordFilters.h"
#include "RotateButton.h"
#include "SyncServer.h"
#include "TransBackgroundTableView.h"
#include "UrlColumnForegroundEventHandler.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QVTDataSource.h>

LinkedRecordPanel::LinkedRecordPanel(const QString &name, const QString &formName, const QSize &formSize,
                                     QWidget *parent)
    : ComponentWidgetBase(name, parent)
{
    ensureRecordPanelResources();
    if (objectName().isEmpty())
        setObjectName(formName);
    resize(formSize);
    setWindowTitle(formName);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 1, 0, 0);
    m_tableView = new TransBackgroundTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    verticalLayout->addWidget(m_tableView);
    m_pTableView = m_tableView;
    setAutoFillBackground(true);
}

LinkedRecordPanel::~LinkedRecordPanel()
{
    // The grid goes with the children, after this: its last reset must not
    // reach the panel's slots.
    m_tableView->disconnect(this);
    // The event list holds a bare pointer, and m_urlHandler is freed before the grid, so the
    // handler must be taken out first. There is none if init never got a table.
    if (m_urlHandler && m_tableView->dataSource())
        m_tableView->dataSource()->queryCellAttributeEventList().remove(m_urlHandler.get());
}

void LinkedRecordPanel::init()
{
    // An existing view means init is done, so a repeated call does not connect the signals twice.
    // Without a table no view is set, and a later call can try again.
    if (!m_tableView->viewAt(0).isNull())
        return;
    m_tableView->initGrid(gridLayoutPath());
    const QVTTable table = integrationTable(tableName());
    if (table.isNull())
        return;
    m_tableView->setViews({table.createView(QString())});
    connect(SyncServer::instance(), &SyncServer::sigUpdateZyvViewerData, this, &LinkedRecordPanel::slotUpdateView);
    connect(m_tableView, &ContextMenuTableView::tableViewReset, this, &LinkedRecordPanel::slotUpdateUrlColumn);
    m_urlHandler = std::make_unique<UrlColumnForegroundEventHandler>(linkColumns());
    m_tableView->dataSource()->queryCellAttributeEventList().append(m_urlHandler.get());
    slotUpdateView();
    // The view was handed over before the reset connection existed.
    slotUpdateUrlColumn();
    ComponentWidgetBase::init();
}

void LinkedRecordPanel::slotUpdateView()
{
    QVTView view = m_tableView->viewAt(0);
    if (view.isNull())
        return;
    view.setFilter(QString());
    m_tableView->clearSelection();
    m_tableView->clearCurrentIndex();
}

void LinkedRecordPanel::slotUpdateUrlColumn()
{
    const QVTView view = m_tableView->viewAt(0);
    for (int i = 0; !view.isNull() && i < view.recordCount(); ++i)
        linkRecord(view.records(i));
}

QPushButton *LinkedRecordPanel::addLink(const QVTRecord &record, int column, const QString &text,
                                        void (LinkedRecordPanel::*slot)())
{
    // No valid index means the grid has no cell for this record; callers must expect null.
    const QModelIndex index = m_tableView->treeIndex(record, column);
    if (!index.isValid())
        return nullptr;
    // A new button replaces the cell's earlier one.
    QPushButton *button = makeLinkButton(this);
    button->setText(text);
    // The clicked signal carries neither record nor column, so the button keeps both for the slot.
    button->setProperty("id", QVariant::fromValue<quint64>(record.id64()));
    button->setProperty("column", column);
    connect(button, &QPushButton::clicked, this, slot);
    putLinkButtonInCell(m_tableView, index, button);
    return button;
}

// row is a position in the view, from 0 to recordCount() - 1. Outside that range, or for a cell
// without a container, the result is null.
QPushButton *LinkedRecordPanel::linkButton(int row, int column) const
{
    const QVTView view = m_tableView->viewAt(0);
    if (view.isNull() || row < 0 || row >= view.recordCount())
        return nullptr;
    QWidget *box = m_tableView->indexWidget(m_tableView->treeIndex(view.records(row), column));
    return box ? box->findChild<QPushButton *>() : nullptr;
}

// Uses the domain, token and project held at this moment. Panels that call it while linking rows
// get changed values into their buttons only with the next slotUpdateUrlColumn.
QString LinkedRecordPanel::productPageUrl(const QString &page) const
{
    Global *g = Global::instance();
    return recordfilters::productPageUrl(g->cloudDomain, g->token, MirelProject::instance()->projectIdText(), page);
}

void LinkedRecordPanel::slotOpenUrl()
{
    // sender() is null when the slot is called directly instead of by a signal, and then nothing
    // is opened.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    recordfilters::openWithDefaultApplication(button->property("url").toString(), Global::instance()->cloudDomain);
}
