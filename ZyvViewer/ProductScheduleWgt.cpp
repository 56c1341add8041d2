/*
 * Shows the schedule tasks of one plan category in a tree grid and marks late starts through an
 * event handler hooked into the grid's data source. init loads the layout, attaches an empty view
 * and the handler, then fills the category list; choosing a category only rewrites the view's
 * filter. After a cloud update the list is read again and the choice restored by id. The list's
 * current id is the one state the filter is built from.
 */
#include "ProductScheduleWgt.h"

#include "AttachmentFiles.h"
#include "CustomComboBox.h"
#include "IntegrationTables.h"
#include "ProductScheduleEventHandler.h"
#include "RotateButton.h"
#include "SyncServer.h"
#include "TransBackgroundTableView.h"

#include <KRVException.h>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVTGridDataSource.h>

ProductScheduleWgt::ProductScheduleWgt(QWidget *parent) : ComponentWidgetBase(QStringLiteral("进度计划"), parent)
{
    ensureRecordPanelResources();
    attachmentfiles::initResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ProductScheduleWgt"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(7);
    grid->setContentsMargins(0, 1, 0, 0);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgb(130, 135, 144);"));
    grid->addWidget(line, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setObjectName(QStringLiteral("horizontalLayout"));
    bar->setSpacing(30);
    bar->setContentsMargins(10, -1, -1, 0);
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    inner->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("选择计划："), this);
    label->setObjectName(QStringLiteral("label"));
    QFont lf(QStringLiteral("Microsoft YaHei UI"));
    lf.setBold(true);
    lf.setWeight(75);
    label->setFont(lf);
    label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    m_planList = new CustomComboBox(this);
    m_planList->setObjectName(QStringLiteral("m_planList"));
    m_planList->setFixedSize(170, 30);
    QFont pf(QStringLiteral("微软雅黑"), 9);
    pf.setBold(true);
    pf.setWeight(75);
    m_planList->setFont(pf);
    m_planList->setPlaceholderText(QStringLiteral("请选择计划"));
    inner->addWidget(label);
    inner->addWidget(m_planList);
    bar->addLayout(inner);
    bar->addStretch(1);
    grid->addLayout(bar, 1, 0);
    m_tableView = new TransBackgroundTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    grid->addWidget(m_tableView, 2, 0);
    // The base class gets the same grid through its own pointer; both must go on naming one
    // widget.
    m_pTableView = m_tableView;
    connect(m_planList, &CustomComboBox::sigSelected, this, &ProductScheduleWgt::slotPlanCategoryChanged);
}

// The data source holds a bare pointer to the handler, while m_handler owns it. The grid is a
// child widget and is destroyed only after this class's members, so the handler has to leave the
// event list here or the grid would keep a dangling pointer.
ProductScheduleWgt::~ProductScheduleWgt()
{
    m_tableView->disconnect(this);
    if (m_handler && m_tableView->dataSource())
        m_tableView->dataSource()->queryCellValueEventList().remove(m_handler.get());
}

void ProductScheduleWgt::readCategories(QStringList *names, QVariantList *ids) const
{
    const QVTTable categories = projectTable(QStringLiteral("plan_customer_category"));
    // A missing category table ends the loop at once and leaves both lists as they came. Name and
    // id are appended together, so one position serves both lists.
    for (int i = 0; !categories.isNull() && i < categories.recordCount(); ++i) {
        const QVTRecord r = categories.records(i);
        *names << r.asString(QStringLiteral("name"));
        *ids << QVariant::fromValue<quint64>(r.id64());
    }
}

void ProductScheduleWgt::init()
{
    // A view already in place means an earlier call succeeded. When the schedule table was missing
    // no view was set, so a later call runs through the setup again.
    if (!m_tableView->viewAt(0).isNull())
        return;
    setAutoFillBackground(true);
    m_tableView->initGrid(m_layoutPath);
    const QVTTable schedule = projectTable(QStringLiteral("schedule"));
    if (schedule.isNull())
        return;
    // The fixed column is one of the grid's own columns here: the header
    // sectors need no offset.
    m_tableView->setColumnOffset(0);
    try {
        // The filter "false" matches no record, so the grid starts empty and fills only once
        // slotPlanCategoryChanged sets a real filter.
        m_tableView->setViews({schedule.createView(QStringLiteral("false"))});
        const QVTGridSetting *setting = m_tableView->gridSource() ? m_tableView->gridSource()->gridSetting() : nullptr;
        const int at = setting ? setting->columnOfIdentity(QStringLiteral("col_Warning")) : -1;
        // The grid's data source numbers its columns with the fixed one.
        if (at > 0) {
            m_handler = std::make_unique<ProductScheduleEventHandler>(at);
            m_tableView->dataSource()->queryCellValueEventList().append(m_handler.get());
        }
    } catch (const KRVException &e) {
        qDebug() << e.message();
    }
    QStringList names;
    QVariantList ids;
    readCategories(&names, &ids);
    m_planList->setItems(names, ids);
    if (!names.isEmpty()) {
        m_planList->choose(0);
        slotPlanCategoryChanged();
    }
    m_tableView->setHeaderWidgetsClickable(false);
    // Connected only at the end of a completed setup, so an update cannot reach the slot before
    // the view and the list exist. The unique flag keeps a second connection from being added.
    connect(SyncServer::instance(), &SyncServer::sigEndUpdate, this, &ProductScheduleWgt::slotSyncEndUpdate,
            Qt::UniqueConnection);
}

void ProductScheduleWgt::slotPlanCategoryChanged()
{
    QVTView view = m_tableView->viewAt(0);
    if (view.isNull())
        return;
    // With no category chosen the id falls back to 0, which keeps the filter text well formed.
    // Category 12 gives "(schedule_type=1) and (plan_customer_category_id=12)".
    const quint64 id = m_planList->currentId().isValid() ? m_planList->currentId().toULongLong() : 0;
    view.setFilter(QStringLiteral("(schedule_type=1) and (plan_customer_category_id=%1)").arg(id));
    m_tableView->setTreeDecorationStyle(2);
}

void ProductScheduleWgt::slotSyncEndUpdate()
{
    // Both signals are cut while the list is refilled, so neither a further update nor a selection
    // signal can filter by a half-restored choice.
    disconnect(SyncServer::instance(), &SyncServer::sigEndUpdate, this, &ProductScheduleWgt::slotSyncEndUpdate);
    disconnect(m_planList, &CustomComboBox::sigSelected, this, &ProductScheduleWgt::slotPlanCategoryChanged);
    const QVariant was = m_planList->currentId();
    QStringList names;
    QVariantList ids;
    readCategories(&names, &ids);
    // The choice is found again by id because positions can shift: with 8 chosen from 5, 8, 9 and
    // 5 deleted, the new list 8, 9 gives position 0. A category that is gone gives -1 and the
    // first one is chosen.
    const int again = was.isValid() ? ids.indexOf(was) : -1;
    m_planList->setItems(names, ids);
    if (again >= 0)
        m_planList->choose(again);
    else if (!names.isEmpty())
        m_planList->choose(0);
    // Called directly because the list's signal is still disconnected; the view is filtered once,
    // after the choice is settled.
    slotPlanCategoryChanged();
    connect(SyncServer::instance(), &SyncServer::sigEndUpdate, this, &ProductScheduleWgt::slotSyncEndUpdate,
            Qt::UniqueConnection);
    connect(m_planList, &CustomComboBox::sigSelected, this, &ProductScheduleWgt::slotPlanCategoryChanged,
            Qt::UniqueConnection);
}
