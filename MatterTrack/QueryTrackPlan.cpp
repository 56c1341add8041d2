/*
 * Shows the matter_track records of one craft id in a grid and signals when a tick in is_checked
 * changes. The constructor builds the widgets, fetches the table, fills the grid from it and then
 * attaches the field event, each step relying on the one before. The craft id is the shared state:
 * it feeds both the filter on the grid's view and the query in checkedPlans, so the two agree
 * after setCurrentCraft.
 */
#include "QueryTrackPlan.h"

#include "MatterTrackResources.h"
#include "TrackTables.h"

#include <KorvanHeaderView.h>
#include <QVTFieldEventHandlers.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>
#include <QVTViewNode.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>

namespace {

const char *const kLayout = ":/MatterTrack/Res/KQZ/MatterTrack/QueryTrackPlan.KQZ";
const QString kCheckedField = QStringLiteral("is_checked");

} // namespace

QueryTrackPlan::QueryTrackPlan(QWidget *parent) : QWidget(parent)
{
    MatterTrackResources::init();
    setupUi();
    // Must be set before initGrid, which creates the view from it and stops early, with an empty
    // grid, when it is null.
    m_table = TrackTables::table(QStringLiteral("matter_track"));
    initGrid();
    m_pHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &QueryTrackPlan::onCheckedChanged);
    if (!m_table.isNull())
        attachAfterUpdateFieldEvent(m_table, kCheckedField, m_pHandler->handle(), true, true);
}

QueryTrackPlan::~QueryTrackPlan()
{
    // The detach needs the handle, so it comes before the handler is reset.
    if (!m_table.isNull())
        detachAfterUpdateFieldEvent(m_table, kCheckedField, m_pHandler->handle(), true);
    m_pHandler.reset();
    // The grid goes before the source that feeds it.
    m_tableView->setModel(nullptr);
    delete m_pModel;
    m_pModel = nullptr;
    delete m_pSource;
    m_pSource = nullptr;
    m_table = QVTTable();
}

void QueryTrackPlan::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QueryTrackPlan"));
    resize(689, 565);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setVerticalSpacing(9);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QVTTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    m_tableView->setStyleSheet(QStringLiteral("QFrame#m_tableView\n{\n\tborder:1px solid rgb(221, 221, 221);\n}\n"));
    gridLayout->addWidget(m_tableView, 0, 0, 1, 1);
    setWindowTitle(QCoreApplication::translate("QueryTrackPlan", "QueryTrackPlan"));
    QMetaObject::connectSlotsByName(this);
}

void QueryTrackPlan::initGrid()
{
    m_pSource = new QVTGridDataSource;
    m_pSource->setGridSettingFileName(QLatin1String(kLayout));
    m_pModel = new QVTGridDataSourceModel(this);
    m_pModel->setDataSource(m_pSource);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setModel(m_pModel);
    if (auto *header = qobject_cast<KorvanHeaderView *>(m_tableView->horizontalHeader())) {
        header->setHeaderBackgroundColor(QColor(245, 245, 245));
        header->setHeaderLineColor(QColor(221, 221, 221));
    }
    if (QWidget *corner = m_tableView->findChild<QAbstractButton *>())
        corner->setStyleSheet(QStringLiteral("background-color: rgb(245, 245, 245)"));
    if (m_table.isNull())
        return;
    m_pSource->setViews({m_table.createView(QString())});
    m_pSource->setActive(true);
    applyCraftFilter();
}

// Does nothing while the source has no view node, so a craft can be chosen even when the table was
// null.
void QueryTrackPlan::applyCraftFilter()
{
    QVTViewNode *node = m_pSource->viewNode(0);
    if (!node)
        return;
    // An id rendered as a number: the filter takes no outside text.
    QVTView view = node->view();
    view.setFilter(QStringLiteral("%1 = %2").arg(QStringLiteral("craft_id")).arg(m_craftId));
}

QVTRecordList QueryTrackPlan::checkedPlans() const
{
    if (m_table.isNull())
        return QVTRecordList::create();
    // QString::arg fills the lowest numbered marker present, so the lone %2 takes the id: craft 12
    // gives "(craft_id = 12) and (is_checked = true)".
    return m_table.createRecordList(QStringLiteral("(craft_id = %2) and (is_checked = true)").arg(m_craftId));
}

// The id and filter are in place before the signals go out, so a listener that calls checkedPlans
// gets the new craft's plans.
void QueryTrackPlan::setCurrentCraft(quint64 craftId)
{
    m_craftId = craftId;
    applyCraftFilter();
    emit sigCraftSelectedChange(craftId);
    emit sigSelectedChanged();
}

// checkedPlans follows the new id at once; the grid keeps its earlier filter until
// applyCraftFilter runs again.
void QueryTrackPlan::setCraftId(quint64 craftId)
{
    m_craftId = craftId;
}

void QueryTrackPlan::onCheckedChanged(IQVTField *, bool)
{
    emit sigSelectedChanged();
}
