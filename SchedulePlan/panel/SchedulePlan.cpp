/*
 * Runs the schedule panel: a task grid over the "schedule" table with its tool row, linked-task
 * tables and relation dialog. The plan boxes set kind and category in CurrentSchedulePlan, whose
 * filter text picks the grid's rows, and sigPlanReset then reloads the linked tables. One
 * after-update handler on the table reacts to edits by ordering and rolling up dates or by
 * spreading a display scheme; clearing relations, deleting tasks and the date rules detach it
 * while they write. The relation dialog edits the task in m_relateTask, which is saved before the
 * dialog moves to another one.
 */
#include "SchedulePlan.h"

#include "FieldHandlerDetach.h"
#include "ModelRelateDlg.h"
#include "ScheduleCopyRelate.h"
#include "ScheduleEventHandler.h"
#include "ScheduleFilterDlg.h"
#include "SchedulePanelResources.h"
#include "ScheduleRelateTaskTableView.h"
#include "ScheduleSettingCkrDelegate.h"
#include "TaskStatus.h"
#include "XNoModelBillWgt.h"

#include <ContextMenuTableView.h>
#include <Edo.h>
#include <EdoManager.h>
#include <CurrentSchedulePlan.h>
#include <GridCurrentRecord.h>
#include <InstantPopupButton.h>
#include <KRVMessages.h>
#include <KRVException.h>
#include <MirelEdoManager.h>
#include <TaskRelationWriter.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ProductionPlanDeriver.h>
#include <ScheduleHelpers.h>
#include <ScheduleRollUp.h>
#include <Sim4DResources.h>
#include <SyncServer.h>

#include <QAction>
#include <QItemSelection>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVTCustomRowNode.h>
#include <QVTField.h>
#include <QVTGridDataSource.h>
#include <QVTGridSetting.h>
#include <KRVColSetting.h>
#include <QVTModel.h>
#include <QVTView.h>

#include <algorithm>

namespace {

// Name of the dynamic property under which a widget moved into the tool bar carries its QAction.
const char *const kToolbarAction = "BtToolbarAction";

QToolButton *toolButton(QWidget *parent, const QString &text, const QString &icon, bool bigFont)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setIcon(sim4dIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (bigFont) {
        QFont f(QStringLiteral("微软雅黑"));
        f.setPointSize(10);
        b->setFont(f);
    }
    return b;
}

QFrame *toolLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedSize(2, 30);
    line->setStyleSheet(QStringLiteral("background-color: rgb(206,221,237);"));
    return line;
}

// The index stored as action data is the fold level that slotFoldLevelIndexChanged() reads back: 0
// for all levels, 1 to 5 for the named depth. The order of the texts therefore matters.
void fillFoldMenu(InstantPopupButton *button)
{
    const QStringList levels{QObject::tr("全部"), QObject::tr("1级"), QObject::tr("2级"),
                             QObject::tr("3级"), QObject::tr("4级"), QObject::tr("5级")};
    for (int i = 0; i < levels.size(); ++i)
        button->addTextAction(levels.at(i), true, 1)->setData(i);
    button->setShowCheckedText(true);
}

// Returns the task followed by its parents up to the root, or an empty list for a null task. The
// set of seen ids ends the walk when parent_id forms a ring: 5 with parent 8 and 8 with parent 5
// gives 5, 8 and stops.
QList<QVTRecord> withAncestors(const QVTRecord &task)
{
    QList<QVTRecord> out;
    QSet<quint64> seen;
    for (QVTRecord r = task; !r.isNull() && !seen.contains(r.id64());
         r = r.findField(QStringLiteral("parent_id")).masterRecord()) {
        seen.insert(r.id64());
        out << r;
    }
    return out;
}

} // namespace

// The steps depend on their order. The table is fetched before the grid gets a view of it, the
// grid layout is loaded before steps 9 and 10 look up its columns, and the rule handler exists
// before slotAttachSchedule() needs it. The first plan is chosen last, so that its filter finds a
// view and its sigPlanReset finds the connections.
SchedulePlan::SchedulePlan(QWidget *parent) : QMainWindow(parent)
{
    initSchedulePanelResources();
    // sigRelateChanged and sigPlanDateChanged pass this type; Qt has to know it as a metatype to
    // carry it through a queued connection.
    qRegisterMetaType<QVTRecordList>();
    // 1. The form and its connections.
    buildForm();
    connect(m_pacFilter, &QAction::triggered, this, &SchedulePlan::slotFilter);
    connect(m_pacNoFilter, &QAction::triggered, this, &SchedulePlan::slotNoFilter);
    connect(m_pckPreSuc, &QCheckBox::stateChanged, this, &SchedulePlan::slotShowPreSucTask);
    connect(m_pckSelectTaskModel, &QCheckBox::stateChanged, this, &SchedulePlan::slotSelectTashModel);
    connect(m_btnClearRelate, &QToolButton::clicked, this, &SchedulePlan::slotClearRelate);
    connect(m_import, &QToolButton::clicked, this, &SchedulePlan::slotImport);
    connect(m_btnRelateModel, &QToolButton::clicked, this, &SchedulePlan::slotRelateModel);
    connect(m_btnStatistics, &QToolButton::clicked, this, &SchedulePlan::slotStatistics);
    connect(m_pcbScheduleType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SchedulePlan::slotScheduleTypeChanged);
    connect(m_pcbProductPlan, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SchedulePlan::slotProductPlanChanged);

    // 2. The table.
    MirelProject *project = MirelProject::instance();
    // Without a loaded project m_schedule stays null and the grid gets no view. The slots that
    // work on the table test for this before they use it.
    if (project && project->isLoaded())
        m_schedule = project->table(QStringLiteral("schedule"));
    setContextMenuPolicy(Qt::NoContextMenu);

    // 3. The bill widget.
    m_noModelBill = new XNoModelBillWgt(m_phSplitter);
    m_noModelBill->setVisible(m_pckShowNoModelBill->isChecked());
    // Index 1 puts the bill widget between the grid and the linked-task boxes, which buildForm()
    // has already added to the splitter.
    m_phSplitter->insertWidget(1, m_noModelBill);

    // 4. The tool row into the tool bar.
    moveToolRowIntoToolBar();

    // 5. The linked-task boxes.
    m_tvAfterTask->setTaskKind(2);
    m_pckPreSuc->setChecked(false);
    m_boxPreTask->hide();
    m_boxAfterTAsk->hide();
    m_phSplitter->setSizes({width() / 2, width() / 2});
    m_labPre->setContentsMargins(0, 5, 0, 0);
    m_labAfter->setContentsMargins(0, 5, 0, 0);

    // 6. The grid, empty until a plan is chosen.
    m_tvSchedulePlan->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/ScheduleWork.KQZ"));
    // The filter "(false)" matches no row. The view itself stays for good: setGridFilter() later
    // changes the filter of this first view and does not create another.
    if (!m_schedule.isNull())
        m_tvSchedulePlan->setViews({m_schedule.createView(QStringLiteral("(false)"))});

    // 7. The context menu.
    auto *addSame = new QAction(tr("添加同级任务"), m_tvSchedulePlan);
    auto *addChild = new QAction(tr("添加子任务"), m_tvSchedulePlan);
    auto *remove = new QAction(tr("删除任务"), m_tvSchedulePlan);
    connect(addSame, &QAction::triggered, this, &SchedulePlan::slotAddSameLevelTask);
    connect(addChild, &QAction::triggered, this, &SchedulePlan::slotAddChildLevelTask);
    connect(remove, &QAction::triggered, this, &SchedulePlan::slotRemoveTask);
    for (QAction *a : {addSame, addChild, remove})
        m_tvSchedulePlan->addMenuAction(a);
    m_tvSchedulePlan->sortViews(QStringLiteral("gantt_row"));

    // 8. Cell events.
    m_eventHandler = new Sim4DModule::ScheduleEventHandler;
    // One handler object serves three event lists of the data source. The destructor has to take
    // it out of the same three lists before it deletes it, so a list added here needs its
    // counterpart there.
    QVTGridDataSource *source = m_tvSchedulePlan->gridSource();
    source->queryCellValueEventList().append(m_eventHandler);
    source->queryCellAttributeEventList().append(m_eventHandler);
    source->queryEditHideEventList().append(m_eventHandler);

    // 9. The colour column's delegate.
    m_delegate = new Sim4DModule::ScheduleSettingCkrDelegate(m_tvSchedulePlan);
    const QVTGridSetting *layout = source->gridSetting();
    const int colour = layout ? layout->columnOfIdentity(QStringLiteral("col_Clr")) : -1;
    // The delegate's column number is one less than the layout's: layout column 5 becomes 4. When
    // the layout has no "col_Clr" column, m_column keeps the value the delegate started with.
    if (colour >= 0)
        m_delegate->m_column = colour - 1;
    m_tvSchedulePlan->setItemDelegate(m_delegate);

    // 10. Hidden columns.
    static const QStringList hidden{QStringLiteral("col_PlanDuration"), QStringLiteral("col_RealDuration"),
                                    QStringLiteral("col_Uint"),         QStringLiteral("col_ExpectDuration"),
                                    QStringLiteral("col_Stage"),        QStringLiteral("col_ExpectStart"),
                                    QStringLiteral("col_ExpectEnd")};
    // Visibility is set for each column that has an identity, so a column outside the list is
    // shown even if the layout had it hidden. Columns without an identity are left as the layout
    // has them.
    for (int c = 0; layout && c < layout->colCount(); ++c) {
        const QString id = layout->colSettings(c)->identity();
        if (!id.isEmpty())
            m_tvSchedulePlan->setColumnHiddenByIdentity(id, hidden.contains(id));
    }

    // 11. The filter menu and the current task.
    m_btnFilter->addAction(m_pacFilter, 0);
    m_btnFilter->addAction(m_pacNoFilter, 0);
    m_pacNoFilter->setChecked(true);
    connect(m_tvSchedulePlan->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SchedulePlan::SlotScheduleWorkItemChanged);

    // 12. The bill widget follows the current task.
    connect(this, &SchedulePlan::sigCurScheduleChanged, m_noModelBill, &XNoModelBillWgt::onScheduleSelectedChanged);
    connect(m_noModelBill, &XNoModelBillWgt::sigRelateChaned, this, &SchedulePlan::sigNoModelRelateChaned);

    // 13. Fold levels and the bill check box.
    fillFoldMenu(m_btnFoldLevel);
    connect(m_pckShowNoModelBill, &QCheckBox::stateChanged, this, &SchedulePlan::onShowNoModleBill);
    // The menu reports its actions also when they are triggered without it.
    connect(m_btnFoldLevel->menu(), &QMenu::triggered, this, &SchedulePlan::slotFoldLevelIndexChanged);

    // 14. The task rules.
    m_scheduleHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(
        [this](IQVTField *field, bool) { if (field) onScheduleFieldUpdated(field->field()); });
    // The handler must exist by now, since slotAttachSchedule() returns without doing anything
    // when the handler or the table is missing.
    slotAttachSchedule();

    // 15. Cloud updates merge without the rules.
    SyncServer *sync = SyncServer::instance();
    // Qt calls slots in the order of their connection, so after an update the rules are back on
    // before the category box is filled again.
    connect(sync, &SyncServer::sigEndUpdate, this, &SchedulePlan::slotAttachSchedule);
    connect(sync, &SyncServer::sigEndUpdate, this, &SchedulePlan::slotUpdateScheduleType);
    connect(sync, &SyncServer::sigBeginUpdate, this, &SchedulePlan::slotDetachSchedule);

    // Linked tables follow a new set of tasks.
    connect(this, &SchedulePlan::sigPlanReset, this, &SchedulePlan::reloadLinkedTables);

    // 16. The first plan.
    m_tvSchedulePlan->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The item data is the plan kind that slotScheduleTypeChanged() reads: 0 for the construction
    // plan, 1 for the production plan.
    m_pcbScheduleType->setItemData(0, 0);
    m_pcbScheduleType->setItemData(1, 1);
    // The category box is filled before the plan kind is applied, because a switch to kind 1 takes
    // its category id from that box.
    slotUpdateScheduleType();
    // Called by hand because the box already stood at index 0 before its signal was connected, so
    // no change would be reported for the first plan.
    slotScheduleTypeChanged(0);
}

SchedulePlan::~SchedulePlan()
{
    // The rule handler calls back into this panel, so it leaves the table before anything is torn
    // down. The cell event handler is likewise removed from the data source first and deleted
    // afterwards, while the grid, a child widget, still exists.
    slotDetachSchedule();
    QVTGridDataSource *source = m_tvSchedulePlan->gridSource();
    source->queryCellValueEventList().remove(m_eventHandler);
    source->queryCellAttributeEventList().remove(m_eventHandler);
    source->queryEditHideEventList().remove(m_eventHandler);
    delete m_eventHandler;
    CurrentSchedulePlan::destory();
}

// Only creates and places the widgets. The constructor connects them afterwards, so the index
// changes that occur while the boxes are being filled reach no slot of the panel.
void SchedulePlan::buildForm()
{
    resize(1223, 601);
    m_pacFilter = new QAction(tr("自定义过滤"), this);
    m_pacFilter->setCheckable(true);
    m_pacNoFilter = new QAction(tr("不过滤"), this);
    m_pacNoFilter->setCheckable(true);
    m_pacNoFilter->setChecked(true);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    m_toolWidget = new QWidget(central);
    m_toolWidget->setFixedHeight(40);
    auto *row = new QHBoxLayout(m_toolWidget);
    m_pcbScheduleType = new QComboBox(m_toolWidget);
    m_pcbScheduleType->addItem(sim4dIcon(QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/MirelSchedule.png")),
                               tr("施工进度"), 0);
    m_pcbScheduleType->addItem(sim4dIcon(QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/ProductSchedule.png")),
                               tr("生产进度"), 1);
    m_pcbProductPlan = new QComboBox(m_toolWidget);
    for (QComboBox *box : {m_pcbScheduleType, m_pcbProductPlan}) {
        box->setMinimumWidth(96);
        box->setIconSize(QSize(22, 22));
    }
    m_btnFoldLevel = new InstantPopupButton(m_toolWidget);
    m_btnFoldLevel->setText(tr("展开至"));
    m_btnFoldLevel->setIcon(sim4dIcon(QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/展开至.png")));
    m_import = toolButton(m_toolWidget, tr("导入进度"), QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/导入进度计划.png"), true);
    m_btnStatistics = toolButton(m_toolWidget, tr("任务统计"), QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/任务统计.png"), true);
    m_btnFilter = new InstantPopupButton(m_toolWidget);
    m_btnFilter->setText(tr("过滤"));
    m_btnFilter->setIcon(sim4dIcon(QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/过滤.png")));
    m_btnRelateModel = toolButton(m_toolWidget, tr("关联模型"), QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/关联模型.png"), true);
    m_btnClearRelate = toolButton(m_toolWidget, tr("清除关联"), QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/清除关联.png"), true);
    // Stays off until a selected task is found to have relations; SlotScheduleWorkItemChanged()
    // and slotRefreshEdoTreeAndModelView() decide that.
    m_btnClearRelate->setEnabled(false);
    for (InstantPopupButton *b : {m_btnFoldLevel, m_btnFilter}) {
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_pckSelectTaskModel = new QCheckBox(tr("模型互联"), m_toolWidget);
    m_pckPreSuc = new QCheckBox(tr("前后置任务"), m_toolWidget);
    m_pckShowNoModelBill = new QCheckBox(tr("显示无模型清单"), m_toolWidget);
    row->addWidget(m_pcbScheduleType);
    row->addWidget(m_pcbProductPlan);
    row->addWidget(m_btnFoldLevel);
    row->addWidget(toolLine(m_toolWidget));
    row->addWidget(m_import);
    row->addWidget(toolLine(m_toolWidget));
    row->addWidget(m_btnStatistics);
    row->addWidget(m_btnFilter);
    row->addWidget(toolLine(m_toolWidget));
    row->addWidget(m_btnRelateModel);
    row->addWidget(m_btnClearRelate);
    row->addWidget(m_pckSelectTaskModel);
    row->addWidget(m_pckPreSuc);
    row->addWidget(m_pckShowNoModelBill);
    centralLayout->addWidget(m_toolWidget);

    // The left pane is the task grid, the right pane a vertical splitter with the preceding tasks
    // above the following ones. The constructor later inserts the bill widget between the two.
    m_phSplitter = new QSplitter(Qt::Horizontal, central);
    m_tvSchedulePlan = new ContextMenuTableView(m_phSplitter);
    m_tvSchedulePlan->setObjectName(QStringLiteral("m_tvSchedulePlan"));
    m_phSplitter->addWidget(m_tvSchedulePlan);
    auto *vertical = new QSplitter(Qt::Vertical, m_phSplitter);
    m_boxPreTask = new QGroupBox(vertical);
    auto *preLayout = new QHBoxLayout(m_boxPreTask);
    m_labPre = new QLabel(tr("前置任务"), m_boxPreTask);
    m_tvPreTask = new Sim4DModule::ScheduleRelateTaskTableView(m_boxPreTask);
    m_boxAfterTAsk = new QGroupBox(vertical);
    auto *afterLayout = new QHBoxLayout(m_boxAfterTAsk);
    m_labAfter = new QLabel(tr("后置任务"), m_boxAfterTAsk);
    m_tvAfterTask = new Sim4DModule::ScheduleRelateTaskTableView(m_boxAfterTAsk);
    for (QLabel *l : {m_labPre, m_labAfter}) {
        l->setFixedWidth(20);
        l->setWordWrap(true);
    }
    preLayout->addWidget(m_labPre);
    preLayout->addWidget(m_tvPreTask);
    afterLayout->addWidget(m_labAfter);
    afterLayout->addWidget(m_tvAfterTask);
    vertical->addWidget(m_boxPreTask);
    vertical->addWidget(m_boxAfterTAsk);
    m_phSplitter->addWidget(vertical);
    centralLayout->addWidget(m_phSplitter);
    setCentralWidget(central);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("m_toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { background: rgb(241, 245, 248); }"
                                            "QToolButton:hover { background: rgba(85, 170, 255, 60); }"));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

// Moves the widgets of the tool row into the tool bar in their layout order, separating lines
// included. The action that the tool bar returns for each widget is kept in m_toolActions, because
// later changes of visibility go through it.
void SchedulePlan::moveToolRowIntoToolBar()
{
    QLayout *row = m_toolWidget->layout();
    // Collected in a first pass, because taking widgets out of the layout while counting through
    // it would shift the remaining indexes and skip some of them.
    QList<QWidget *> widgets;
    for (int i = 0; i < row->count(); ++i)
        if (QWidget *w = row->itemAt(i)->widget())
            widgets << w;
    centralWidget()->layout()->removeWidget(m_toolWidget);
    m_toolWidget->hide();
    for (QWidget *w : widgets) {
        row->removeWidget(w);
        QAction *action = m_toolBar->addWidget(w);
        w->setProperty(kToolbarAction, QVariant::fromValue(action));
        m_toolActions.insert(w, action);
    }
}

QString SchedulePlan::gridFilter() const
{
    return m_tvSchedulePlan->viewAt(0).filter();
}

void SchedulePlan::setGridFilter(const QString &filter)
{
    QVTView view = m_tvSchedulePlan->viewAt(0);
    // A null view, as when there was no schedule table to show, takes no filter and the call has
    // no effect.
    if (!view.isNull())
        view.setFilter(filter);
}

bool SchedulePlan::scheduleHandlerAttached() const
{
    return m_handlerAttached;
}

void SchedulePlan::setToolWidgetVisible(QWidget *widget, bool visible)
{
    // QToolBar shows and hides an added widget through its action, so setVisible() on the widget
    // itself is not enough. A widget that was not moved into the tool bar has no action here and
    // is left alone.
    if (QAction *a = m_toolActions.value(widget))
        a->setVisible(visible);
}

// Tool slots whose dialogs live elsewhere.
void SchedulePlan::slotEdit() {}
// Element relations of the tasks.

void SchedulePlan::slotRelateModel()
{
    const QVTRecord current = gridCurrentRecord(m_tvSchedulePlan);
    if (current.isNull()) {
        showPrompt(tr("请选择一个任务！"), false, this);
        return;
    }
    // A visible dialog is left alone, with whatever changes are pending in it. One that exists but
    // is hidden is deleted and built anew, so it starts without the sets of an earlier task.
    if (m_relateDlg && m_relateDlg->isVisible())
        return;
    delete m_relateDlg;
    m_relateDlg = new ModelRelateDlg(this, true);
    m_relateDlg->setOkCancelVisible(false);
    m_relateDlg->setAskOnClose(false);
    connect(m_relateDlg, &ModelRelateDlg::sigPreItem, this, &SchedulePlan::slotPreItem);
    connect(m_relateDlg, &ModelRelateDlg::sigNextItem, this, &SchedulePlan::slotNextItem);
    connect(m_relateDlg, &ModelRelateDlg::sigOk, this, &SchedulePlan::slotRefreshEdoTreeAndModelView);
    connect(m_relateDlg, &ModelRelateDlg::sigSave, this, &SchedulePlan::slotSaveRelateData);
    connect(m_relateDlg, &ModelRelateDlg::sigCopyRelate, this, &SchedulePlan::slotCopyRelate);
    // Filled before it is shown; this also sets m_relateTask, on which the save slots rely.
    showRelateTask(current);
    m_relateDlg->show();
}

// Makes the given task the one the dialog belongs to. m_relateTask has to change together with the
// dialog's content: saving goes by m_relateTask and not by the grid's current row, which may
// already have moved on.
void SchedulePlan::showRelateTask(const QVTRecord &task)
{
    m_relateTask = task;
    loadRelateDialog(task);
    m_relateDlg->syncFiltersToRelations();
}

// Fills the dialog with two maps keyed by element id: the relations of the task itself, and those
// of other tasks in the current plan under the same display scheme. itemNames() gets the name of
// the task that holds each element. Sets left from an earlier task are cleared first, and a null
// relate_state counts as 0.
void SchedulePlan::loadRelateDialog(QVTRecord task)
{
    if (!m_relateDlg || task.isNull() || m_schedule.isNull())
        return;
    const int state = task.dataIsNull(QStringLiteral("relate_state")) ? 0 : task.asInteger(QStringLiteral("relate_state"));
    m_relateDlg->clearRelations();
    m_relateDlg->otherRelates().clear();
    m_relateDlg->itemNames().clear();
    const quint64 own = task.dataIsNull(QStringLiteral("simulate_display_plan_id"))
                            ? 0 : task.asUInt64(QStringLiteral("simulate_display_plan_id"));
    // A task without a scheme of its own is compared under the one firstDisplayScheme() returns.
    // If that is 4, another task with scheme 4 goes into the other relations, while one with
    // scheme 7 or with none is skipped.
    const quint64 scheme = own ? own : TaskRelationWriter::firstDisplayScheme();
    const QVTRecordList tasks = m_schedule.createRecordList(CurrentSchedulePlan::instance()->filterText());
    for (const QVTRecord &x : tasks) {
        const bool self = x.id64() == task.id64();
        const quint64 xScheme = x.dataIsNull(QStringLiteral("simulate_display_plan_id"))
                                    ? 0 : x.asUInt64(QStringLiteral("simulate_display_plan_id"));
        // The task's own relations count also before it has a scheme.
        if (!self && xScheme != scheme)
            continue;
        const QString name = x.asString(QStringLiteral("name"));
        for (const QVTRecord &r : x.detailRecords(QStringLiteral("schedule_edo"))) {
            const quint64 edo = r.asUInt64(QStringLiteral("edo_id"));
            (self ? m_relateDlg->curRelates() : m_relateDlg->otherRelates()).insert(edo, r);
            m_relateDlg->itemNames().insert(edo, name);
        }
    }
    m_relateDlg->setRelateState(state);
    m_relateDlg->setCurrentItemName(task.asString(QStringLiteral("name")));
    m_relateDlg->setCopyRelateVisible(true);
}

// Writes the dialog's sets to the task. True also covers "nothing to save", that is no dialog, a
// null task or one no longer in its table, so callers may go on to the next task. False means the
// write failed, and the caller must then keep the dialog where it is.
bool SchedulePlan::saveTaskRelations(QVTRecord task)
{
    if (!m_relateDlg || task.isNull() || !task.isInTable())
        return true;
    const TaskRelationWriter::Result result = TaskRelationWriter::saveTaskRelations(
        task, m_relateDlg->relationSets(), m_relateDlg->relateState(), m_relateDlg->isModified());
    if (!result.ok) {
        // Rolled back; the dialog keeps its pending changes.
        showCritical(result.error, this);
        return false;
    }
    if (!result.changed.isEmpty())
        emit sigRelateChanged(result.changed);
    // Loaded again from the table, so that the dialog's maps hold the relation rows as they are
    // after the write.
    loadRelateDialog(task);
    m_tvSchedulePlan->viewport()->update();
    return true;
}

void SchedulePlan::slotSaveRelateData()
{
    // The dialog's sets belong to the task it shows.
    saveTaskRelations(m_relateTask.isNull() ? gridCurrentRecord(m_tvSchedulePlan) : m_relateTask);
}

void SchedulePlan::slotRefreshEdoTreeAndModelView()
{
    // Relations can be cleared in the construction plan only, so for the other kind the button
    // goes off before the current task is looked at.
    if (m_pcbScheduleType->currentData().toInt() != 0) {
        m_btnClearRelate->setEnabled(false);
        return;
    }
    m_btnRelateModel->setEnabled(true);
    const QVTRecord current = gridCurrentRecord(m_tvSchedulePlan);
    m_btnClearRelate->setEnabled(!current.isNull() && !current.detailRecords(QStringLiteral("schedule_edo")).isEmpty());
}

// Moves the grid and the relation dialog one task forward or back. The neighbour under the same
// parent comes first; failing that, the nearest row of the same level in the flat row list. With
// rows A, A1, A2, B, B1, a step forward from A2 finds no sibling, passes B and lands on B1.
// Returns false without moving when there is no current row or no such task.
bool SchedulePlan::stepItem(bool forward)
{
    const QVTRecord current = gridCurrentRecord(m_tvSchedulePlan);
    QVTGridDataSource *source = m_tvSchedulePlan->gridSource();
    QVTCustomRowNode *node = current.isNull() ? nullptr : source->findRowNode(current);
    if (!node)
        return false;
    const int step = forward ? 1 : -1;
    QVTCustomRowNode *candidate = node->parent() ? node->parent()->child(node->row() + step)
                                                 : source->roots(node->row() + step);
    if (!candidate) {
        const std::vector<QVTCustomRowNode *> &rows = source->rowNodes();
        const auto at = std::find(rows.begin(), rows.end(), node);
        if (at == rows.end())
            return false;
        for (auto i = at - rows.begin() + step; i >= 0 && i < qint64(rows.size()); i += step)
            if (rows[size_t(i)]->level() == node->level()) {
                candidate = rows[size_t(i)];
                break;
            }
    }
    if (!candidate || candidate->record().isNull())
        return false;
    // setCurrentRecord() would otherwise run SlotScheduleWorkItemChanged(), which also saves the
    // dialog and loads the new task. The connection is made again below, so no return may be added
    // in between.
    disconnect(m_tvSchedulePlan->selectionModel(), &QItemSelectionModel::currentChanged, this,
               &SchedulePlan::SlotScheduleWorkItemChanged);
    m_tvSchedulePlan->setCurrentRecord(candidate->record());
    // The grid has already moved, but m_relateTask still names the task being left, so the
    // dialog's sets are written to that one. If the write fails, the dialog stays on it.
    if (saveTaskRelations(m_relateTask.isNull() ? current : m_relateTask) && m_relateDlg)
        showRelateTask(candidate->record());
    connect(m_tvSchedulePlan->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SchedulePlan::SlotScheduleWorkItemChanged);
    return true;
}

void SchedulePlan::slotPreItem(bool &isTop)
{
    // The flag is set only at the end of the list and is otherwise left untouched, so the sender
    // has to start it as false. slotNextItem() works the same way.
    if (!stepItem(false))
        isTop = true;
}

void SchedulePlan::slotNextItem(bool &isBot)
{
    if (!stepItem(true))
        isBot = true;
}

// Collects the relation rows of one task and removes them as a single batch. For task 42 the
// filter reads "(schedule_id = 42)"; without matching rows the model is not touched.
void SchedulePlan::deleteTaskRelations(quint64 taskId)
{
    const QVTTable relations = MirelProject::instance()->table(QStringLiteral("schedule_edo"));
    if (relations.isNull())
        return;
    const QVTRecordList rows =
        relations.createRecordList(QStringLiteral("(%1 = %2)").arg(QStringLiteral("schedule_id")).arg(taskId));
    if (!rows.isEmpty())
        relations.model().batchRemoveRecord(rows);
}

void SchedulePlan::slotClearRelate()
{
    if (askQuestion(tr("是否清除当前关联信息？"), QMessageBox::Yes | QMessageBox::No, this) != QMessageBox::Yes)
        return;
    TaskRelationWriter::Result result;
    {
        // The rules are off while the relations are cleared. The handler is passed only if it is
        // attached at the moment; after slotDetachSchedule(), as during a cloud update, null is
        // passed instead. The block ends before the message and the signal, which therefore come
        // after the guard is gone.
        Sim4DModule::FieldHandlerDetach detach(m_schedule, {QStringLiteral("*")},
                                               m_handlerAttached ? m_scheduleHandler.get() : nullptr);
        result = TaskRelationWriter::clearTaskRelations(m_tvSchedulePlan->selectedRecords());
    }
    if (!result.ok) {
        showCritical(result.error, this);
        return;
    }
    emit sigRelateChanged(result.changed);
    m_btnClearRelate->setEnabled(false);
    // The open dialog may still hold rows that were just cleared, so it is filled again for its
    // own task.
    if (m_relateDlg && m_relateDlg->isVisible() && !m_relateTask.isNull())
        showRelateTask(m_relateTask);
}

void SchedulePlan::slotCopyRelate()
{
    const QVTRecord current = gridCurrentRecord(m_tvSchedulePlan);
    if (current.isNull())
        return;
    ScheduleCopyRelate dlg(this);
    // The current row is the source; the dialog picks the targets, does the writing and reports
    // the tasks it changed.
    dlg.setSourceTask(current);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QVector<QVTRecord> changed = dlg.changedTasks();
    if (changed.isEmpty())
        return;
    // The copy wrote the targets' segment summary in its transaction.
    QVTRecordList list = QVTRecordList::create();
    for (const QVTRecord &t : changed)
        list.add(t);
    emit sigRelateChanged(list);
    // The other tasks' relations changed under the open dialog.
    if (m_relateDlg && m_relateDlg->isVisible() && !m_relateTask.isNull())
        showRelateTask(m_relateTask);
}

// Rewrites the segment summary of the given tasks inside one transaction. A KRVException rolls the
// whole set back and is shown to the user, so the tasks are not left half updated in that case.
void SchedulePlan::updateRelateSegmentInfo(const QVector<QVTRecord> &tasks)
{
    if (m_schedule.isNull())
        return;
    QVTModel model = m_schedule.model();
    model.beginTransaction();
    try {
        TaskRelationWriter::writeSegmentInfo(tasks, MirelEdoManager::instance());
    } catch (const KRVException &e) {
        model.rollback();
        showCritical(e.message(), this);
        return;
    }
    model.endTransaction();
}

// Gathers the elements linked to the selected tasks, grouped by floor id. The sets drop repeats:
// two selected tasks that both link element 15 on floor 3 give one entry, 3 with {15}.
QHash<quint64, QSet<quint64>> SchedulePlan::selectedTaskElements() const
{
    QHash<quint64, QSet<quint64>> out;
    for (const QVTRecord &task : m_tvSchedulePlan->selectedRecords())
        for (const QVTRecord &r : task.detailRecords(QStringLiteral("schedule_edo")))
            out[r.asUInt64(QStringLiteral("floor_id"))].insert(r.asUInt64(QStringLiteral("edo_id")));
    return out;
}

void SchedulePlan::slotSelectTashModel(int state)
{
    // When the box is not checked an empty map is sent, which tells the receiver that no task
    // elements are to be selected.
    emit sigSelectTaskModel(state == Qt::Checked ? selectedTaskElements() : QHash<quint64, QSet<quint64>>());
}

// The reverse of selectedTaskElements(): takes elements picked elsewhere, finds the tasks linked
// to them and selects their rows. Works only while the check box for this is on. The map's keys
// are the element ids; the node pointers are not used.
void SchedulePlan::selectTasksOfElements(const QHash<quint64, EdoNode *> &nodes)
{
    if (!m_pckSelectTaskModel->isChecked() || m_schedule.isNull())
        return;
    QItemSelectionModel *selection = m_tvSchedulePlan->selectionModel();
    // With both signals blocked this selection does not run SlotScheduleWorkItemChanged(), which
    // would send sigSelectTaskModel back for it. The view misses the change as well, which is why
    // the viewport is repainted by hand at the end.
    const QSignalBlocker blockGrid(m_tvSchedulePlan);
    const QSignalBlocker blockSelection(selection);
    selection->clearSelection();
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    const QVTTable relations = MirelProject::instance()->table(QStringLiteral("schedule_edo"));
    CurrentSchedulePlan *plan = CurrentSchedulePlan::instance();
    // Keyed by task id, so a task linked to several of the elements is kept once. The map also
    // runs in ascending id order, which makes the row scrolled to below the one with the highest
    // id in the grid.
    QMap<quint64, QVTRecord> kept;
    for (auto it = nodes.cbegin(); it != nodes.cend() && !relations.isNull(); ++it) {
        if (it.key() == 0)
            continue;
        for (const QVTRecord &r : relations.createRecordList(QStringLiteral("edo_id = %1").arg(it.key()))) {
            const QVTRecord task = r.findField(QStringLiteral("schedule_id")).masterRecord();
            // An element can be linked to tasks outside the plan on show. Those are dropped by
            // kind and, for a production plan, by category too.
            if (task.isNull() || task.asInteger(QStringLiteral("schedule_type")) != plan->kind())
                continue;
            if (plan->kind() == 1 && task.asUInt64(QStringLiteral("plan_customer_category_id")) != plan->categoryId())
                continue;
            kept.insert(task.id64(), task);
        }
    }
    QItemSelection rows;
    QModelIndex last;
    const int lastColumn = m_tvSchedulePlan->model() ? m_tvSchedulePlan->model()->columnCount() - 1 : 0;
    for (const QVTRecord &task : kept) {
        const QModelIndex first = m_tvSchedulePlan->treeIndex(task, 0);
        // A task that has no row in the grid gives an invalid index and takes no part in the
        // selection.
        if (!first.isValid())
            continue;
        // Each range runs from the first to the last column of the row, so the whole row is
        // selected although the grid works in SelectItems mode.
        rows.select(first, first.sibling(first.row(), lastColumn));
        last = first;
    }
    selection->select(rows, QItemSelectionModel::Select);
    if (last.isValid())
        m_tvSchedulePlan->scrollTo(last);
    m_tvSchedulePlan->viewport()->update();
}

void SchedulePlan::slotTimeLineScope(const QDate &startDate, const QDate &endDate)
{
    // Only remembered here; slotFilter() hands both dates to the filter dialog when it opens.
    m_scopeStart = startDate;
    m_scopeEnd = endDate;
}

// Fills the category box again from the project and keeps the chosen category by its id, not by
// its position. The first entry is the total plan, which carries the id of the category with type
// 1, or 0 when there is none.
void SchedulePlan::slotUpdateScheduleType()
{
    const quint64 remembered = m_pcbProductPlan->currentData().toULongLong();
    // clear() and the first addItem() change the current index. Unblocked, each change would run
    // slotProductPlanChanged() with a half-filled box.
    const QSignalBlocker block(m_pcbProductPlan);
    m_pcbProductPlan->clear();
    const QIcon icon = sim4dIcon(QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/ProductSchedule.png"));
    MirelProject *project = MirelProject::instance();
    const QVTTable categories =
        project && project->isLoaded() ? project->table(QStringLiteral("plan_customer_category")) : QVTTable();
    quint64 total = 0;
    if (!categories.isNull()) {
        const QVTRecord first = categories.locateEx(QStringLiteral("type=1"));
        if (!first.isNull())
            total = first.id64();
    }
    m_pcbProductPlan->addItem(icon, tr("总计划"), QVariant::fromValue(total));
    if (!categories.isNull()) {
        for (int i = 0; i < categories.recordCount(); ++i) {
            const QVTRecord r = categories.records(i);
            if (r.asInteger(QStringLiteral("type")) != 1)
                m_pcbProductPlan->addItem(icon, r.asString(QStringLiteral("name")), QVariant::fromValue(r.id64()));
        }
    }
    // Index 0, the total plan, is the fallback. With ids 5, 9 and 12 in the box and 12 remembered,
    // the index becomes 2; if category 12 is gone, it becomes 0.
    int index = 0;
    for (int i = 0; i < m_pcbProductPlan->count(); ++i)
        if (m_pcbProductPlan->itemData(i).toULongLong() == remembered)
            index = i;
    m_pcbProductPlan->setCurrentIndex(index);
    // The box's change runs the category switch, also when the index stayed.
    if (CurrentSchedulePlan::instance()->kind() == 1)
        slotProductPlanChanged(index);
}

// Switches the panel between the construction plan (0) and the production plan (1). The argument
// is ignored in favour of the box's data, which is why the constructor can call this directly.
// Import, statistics, filter, relations and the context menu are available for the construction
// plan only.
void SchedulePlan::slotScheduleTypeChanged(int)
{
    CurrentSchedulePlan *plan = CurrentSchedulePlan::instance();
    const int kind = m_pcbScheduleType->currentData().toInt();
    plan->setKind(kind);
    if (kind == 1 && m_relateDlg && m_relateDlg->isVisible())
        m_relateDlg->close();
    if (kind == 1) {
        m_btnClearRelate->setEnabled(false);
        plan->setCategoryId(m_pcbProductPlan->currentData().toULongLong());
    }
    const bool construction = kind == 0;
    for (QWidget *w : std::initializer_list<QWidget *>{m_import, m_btnStatistics, m_btnFilter, m_btnRelateModel})
        w->setEnabled(construction);
    m_tvSchedulePlan->setContextMenuEnabled(construction);
    m_pcbProductPlan->setVisible(kind == 1);
    setToolWidgetVisible(m_pcbProductPlan, kind == 1);
    // ensureCurrentPlan() and filterText() take no arguments and rely on the kind and category set
    // above. The signal comes last, so that its receivers find the new filter already in the grid.
    ProductionPlanDeriver::instance()->ensureCurrentPlan();
    setGridFilter(plan->filterText());
    emit sigPlanReset();
}

void SchedulePlan::slotProductPlanChanged(int)
{
    CurrentSchedulePlan *plan = CurrentSchedulePlan::instance();
    // Same order as in slotScheduleTypeChanged(): category first, then the derived plan, the
    // grid's filter and finally the signal.
    plan->setCategoryId(m_pcbProductPlan->currentData().toULongLong());
    ProductionPlanDeriver::instance()->ensureCurrentPlan();
    setGridFilter(plan->filterText());
    emit sigPlanReset();
}

// Brings the rest of the panel in line with the grid after the current row has changed. The clear
// button and the elements sent out follow the whole selection, while the linked-task tables, the
// relation dialog and sigCurScheduleChanged follow the current row alone. A disabled panel ignores
// the change.
void SchedulePlan::SlotScheduleWorkItemChanged()
{
    if (!isEnabled())
        return;
    const QVTRecord current = gridCurrentRecord(m_tvSchedulePlan);
    const QVector<QVTRecord> selected = m_tvSchedulePlan->selectedRecords();
    if (m_pcbScheduleType->currentData().toInt() == 0) {
        bool related = false;
        // One task is enough to enable the button, provided it has both a relate_state and at
        // least one relation row.
        for (const QVTRecord &t : selected)
            if (!t.dataIsNull(QStringLiteral("relate_state")) && !t.detailRecords(QStringLiteral("schedule_edo")).isEmpty())
                related = true;
        m_btnClearRelate->setEnabled(related);
    }
    if (m_pckPreSuc->isChecked()) {
        for (Sim4DModule::ScheduleRelateTaskTableView *t : {m_tvPreTask, m_tvAfterTask})
            if (t->isVisibleTo(this))
                t->showRelatedTasks(current);
    }
    if (selected.size() == 1) {
        const int column = m_tvSchedulePlan->currentIndex().column();
        // Range filling is on for these four columns of a construction plan: column 6 gives style
        // 3, column 5 gives 0. With several tasks selected the style stays as it was.
        const bool fill = (column == 6 || column == 7 || column == 12 || column == 13)
                          && CurrentSchedulePlan::instance()->kind() == 0;
        m_tvSchedulePlan->setRangeFillingStyle(fill ? 3 : 0);
    }
    if (m_pckSelectTaskModel->isChecked())
        emit sigSelectTaskModel(selectedTaskElements());
    // With the dialog closed, only its button follows the current row. With it open, moving to
    // another task first writes the pending sets to m_relateTask and then loads the new task; the
    // id comparison avoids a save when merely the column changed.
    if (!m_relateDlg || !m_relateDlg->isVisible()) {
        if (m_pcbScheduleType->currentData().toInt() == 0)
            m_btnRelateModel->setEnabled(!current.isNull());
    } else if (!current.isNull() && current.id64() != m_relateTask.id64()) {
        // A failed write keeps the dialog on its task with the pending changes.
        if (saveTaskRelations(m_relateTask))
            showRelateTask(current);
    }
    // Sent with a null record when no row is current, so receivers have to accept one.
    emit sigCurScheduleChanged(current);
}

void SchedulePlan::slotShowPreSucTask(int state)
{
    if (state == Qt::Checked) {
        // The linked tables are loaded when they are first shown, so a panel that never shows them
        // is spared the work.
        for (Sim4DModule::ScheduleRelateTaskTableView *t : {m_tvPreTask, m_tvAfterTask})
            if (!t->isLoaded())
                t->loadTasks();
        m_boxPreTask->show();
        m_boxAfterTAsk->show();
        const QVTRecord current = gridCurrentRecord(m_tvSchedulePlan);
        m_tvPreTask->showRelatedTasks(current);
        m_tvAfterTask->showRelatedTasks(current);
    } else {
        m_boxPreTask->hide();
        m_boxAfterTAsk->hide();
    }
}

void SchedulePlan::reloadLinkedTables()
{
    // A new set of tasks: tables loaded before take a fresh copy.
    for (Sim4DModule::ScheduleRelateTaskTableView *t : {m_tvPreTask, m_tvAfterTask}) {
        // A table that has not been loaded yet is passed over; slotShowPreSucTask() loads it when
        // it is first needed. For a loaded one the related tasks must be chosen again after the
        // reload.
        if (t->isLoaded()) {
            t->loadTasks();
            t->showRelatedTasks(gridCurrentRecord(m_tvSchedulePlan));
        }
    }
}

void SchedulePlan::slotLocateTask(quint64 scheduleID)
{
    if (m_schedule.isNull())
        return;
    const QVTRecord task = m_schedule.findByID64(scheduleID);
    // An id that is not in the table leaves the current row unchanged.
    if (!task.isNull())
        m_tvSchedulePlan->setCurrentRecord(task);
}

void SchedulePlan::slotStatistics()
{
    Sim4DModule::TaskStatus dlg(this);
    dlg.exec();
}

void SchedulePlan::onShowNoModleBill(int state)
{
    m_noModelBill->setVisible(state == Qt::Checked);
}

// Puts the rules on all fields of the table; onScheduleFieldUpdated() then sorts the updates by
// field name. m_handlerAttached follows the state, so that the methods which pause the rules know
// whether they are on.
void SchedulePlan::slotAttachSchedule()
{
    if (m_schedule.isNull() || !m_scheduleHandler)
        return;
    attachAfterUpdateFieldEvent(m_schedule, QStringLiteral("*"), m_scheduleHandler->handle(), true, true);
    m_handlerAttached = true;
}

void SchedulePlan::slotDetachSchedule()
{
    if (m_schedule.isNull() || !m_scheduleHandler)
        return;
    // The table, the "*" field and the handle are the same as in slotAttachSchedule(); change them
    // in both places or the handler stays behind.
    detachAfterUpdateFieldEvent(m_schedule, QStringLiteral("*"), m_scheduleHandler->handle(), true);
    m_handlerAttached = false;
}

void SchedulePlan::slotAddSameLevelTask()
{
    addTask(true);
}

void SchedulePlan::slotAddChildLevelTask()
{
    addTask(false);
}

// Adds a task in the row after the current one, beside it or beneath it. Later rows move down to
// make room: with the current task at gantt_row 4 and others at 5 and 6, the new task takes 5 and
// the others become 6 and 7.
void SchedulePlan::addTask(bool sameLevel)
{
    if (m_schedule.isNull())
        return;
    const QVTRecord current = gridCurrentRecord(m_tvSchedulePlan);
    // A child needs a current task as its parent. A task on the same level does not: without a
    // current row it becomes a root.
    if (!sameLevel && current.isNull())
        return;
    quint64 parent = 0;
    if (sameLevel) {
        if (!current.isNull() && !current.dataIsNull(QStringLiteral("parent_id")))
            parent = current.asUInt64(QStringLiteral("parent_id"));
    } else {
        parent = current.id64();
    }
    const int row = current.isNull() ? 0 : current.asInteger(QStringLiteral("gantt_row"));
    QVTRecord task = m_schedule.newRecord();
    // 0 means no parent, and parent_id is then left unset instead of being written as 0.
    if (parent)
        task.setAsUInt64(QStringLiteral("parent_id"), parent);
    task.setAsString(QStringLiteral("name"), tr("新任务"));
    task.setAsInteger(QStringLiteral("schedule_type"), 0);
    task.setAsInteger(QStringLiteral("gantt_row"), row + 1);
    // Passing through quint32 keeps a colour whose top bit is set positive: 0xFF0000FF is stored
    // as 4278190335.
    task.setAsInt64(QStringLiteral("simulation_color"), qint64(quint32(randomTaskColor())));
    task.setAsString(QStringLiteral("duration_unit"), QStringLiteral("d"));
    task.setAsBoolean(QStringLiteral("is_milestone"), false);
    task.setAsBoolean(QStringLiteral("is_critical_path"), false);
    task.setAsInteger(QStringLiteral("is_new"), 1);
    task.findField(QStringLiteral("schedule_status_dict_id")).setDataIsNull(true);
    if (!current.isNull()) {
        // The grid's row list is walked in order, so everything after the current node is shifted,
        // whatever its level.
        const auto &rows = m_tvSchedulePlan->gridSource()->rowNodes();
        bool after = false;
        for (QVTCustomRowNode *node : rows) {
            if (after) {
                QVTRecord r = node->record();
                if (r.isNull())
                    break;
                // gantt_row is neither the display scheme nor one of the dates, so
                // onScheduleFieldUpdated() returns early for these writes although the rules stay
                // attached.
                r.setAsInteger(QStringLiteral("gantt_row"), r.asInteger(QStringLiteral("gantt_row")) + 1);
            } else if (node->record().id64() == current.id64()) {
                after = true;
            }
        }
    }
    m_schedule.append(task);
    m_schedule.sort(QStringLiteral("gantt_row"));
}

// Deletes the first selected task with its whole subtree and the rows of other tables that refer
// to those tasks. The user is asked first; removal and the new date roll-up then share one
// transaction.
void SchedulePlan::slotRemoveTask()
{
    const QVector<QVTRecord> selected = m_tvSchedulePlan->selectedRecords();
    if (selected.isEmpty() || m_schedule.isNull())
        return;
    const QVTRecord task = selected.first();
    if (askQuestion(tr("确定删除任务\"%1\"及其子任务吗?").arg(task.asString(QStringLiteral("name"))),
                    QMessageBox::Yes | QMessageBox::No, this)
        != QMessageBox::Yes)
        return;
    // The subtree, breadth first.
    QList<QVTRecord> tasks{task};
    QSet<quint64> ids{task.id64()};
    // The list grows while the loop runs, and the loop ends when no task adds further children.
    // For 1 with children 2 and 3, and 2 with child 4, the order is 1, 2, 3, 4. The id set keeps a
    // ring of parents from looping forever.
    for (int i = 0; i < tasks.size(); ++i) {
        const QVTRecordList children = m_schedule.createRecordList(QStringLiteral("parent_id = %1").arg(tasks.at(i).id64()));
        for (int k = 0; k < children.count(); ++k)
            if (!ids.contains(children.items(k).id64())) {
                ids.insert(children.items(k).id64());
                tasks << children.items(k);
            }
    }
    QStringList idTexts;
    for (quint64 id : ids)
        idTexts << QString::number(id);
    // For that example the filters read like "schedule_id in [1,2,3,4]". The order of the ids,
    // which a QSet leaves open, does not matter here.
    const QString idList = idTexts.join(QLatin1Char(','));
    MirelProject *project = MirelProject::instance();
    QVTModel model = m_schedule.model();
    QVTRecordList doomed = QVTRecordList::create();
    struct Dependent { const char *table; QString filter; };
    const Dependent dependents[] = {
        {"schedule_edo", QStringLiteral("schedule_id in [%1]").arg(idList)},
        {"schedule_relation", QStringLiteral("(ref_work_id in [%1]) or (target_work_id in [%1])").arg(idList)},
        {"no_model_bill", QStringLiteral("schedule_id in [%1]").arg(idList)},
    };
    // Dependent rows go into the list ahead of the tasks they refer to. A table the project does
    // not have is skipped.
    for (const Dependent &d : dependents) {
        const QVTTable t = project->table(QLatin1String(d.table));
        if (t.isNull())
            continue;
        const QVTRecordList rows = t.createRecordList(d.filter);
        for (int i = 0; i < rows.count(); ++i)
            doomed.add(rows.items(i));
    }
    // Walking the breadth-first list backwards puts children ahead of their parents: 4, 3, 2, 1.
    for (int i = tasks.size() - 1; i >= 0; --i)
        doomed.add(tasks.at(i));
    {
        // The roll-up writes date fields; with the rules attached each of those writes would start
        // the date rule and another roll-up.
        Sim4DModule::FieldHandlerDetach detach(m_schedule, {QStringLiteral("*")}, m_handlerAttached ? m_scheduleHandler.get() : nullptr);
        model.beginTransaction();
        try {
            model.batchRemoveRecord(doomed);
            // Inside the transaction, so an exception here takes the deletion back too. It is
            // thrown on to the caller after the rollback, and sigPlanReset is then not sent.
            GlobalUtils::rollUpScheduleDates(m_schedule);
        } catch (...) {
            model.rollback();
            throw;
        }
        model.endTransaction();
    }
    emit sigPlanReset();
}

// Entry point of the rule handler for each updated field of the table. A new display scheme is
// handled for tasks of either type; the date rule applies to the four date fields of tasks whose
// schedule_type is not 1. Other fields need nothing further.
void SchedulePlan::onScheduleFieldUpdated(QVTField field)
{
    if (field.isNull())
        return;
    QVTRecord task = field.record();
    const QString name = field.fieldName();
    if (name == QLatin1String("simulate_display_plan_id")) {
        onDisplaySchemeChanged(task);
        return;
    }
    static const QStringList dates{QStringLiteral("start_date_plan"), QStringLiteral("end_date_plan"),
                                   QStringLiteral("start_date_real"), QStringLiteral("end_date_real")};
    if (task.asInteger(QStringLiteral("schedule_type")) == 1 || !dates.contains(name))
        return;
    {
        // The date rule may write the other date of the pair, and that write would come straight
        // back here if the handler were attached.
        Sim4DModule::FieldHandlerDetach detach(m_schedule, {QStringLiteral("*")}, m_scheduleHandler.get());
        applyDateRule(task, name);
    }
    rollUpTaskDates(task);
}

// Keeps the start of a pair from lying after its end by moving the date that was not edited. A
// start set to 2024-05-10 with an end of 2024-05-08 moves the end to 2024-05-10; an end set before
// the start pulls the start back. A cleared date changes nothing, and an empty partner stays
// empty.
void SchedulePlan::applyDateRule(QVTRecord task, const QString &field)
{
    // The suffix picks the pair, so planned and real dates are not mixed.
    const bool plan = field.endsWith(QLatin1String("_plan"));
    const QString start = plan ? QStringLiteral("start_date_plan") : QStringLiteral("start_date_real");
    const QString end = plan ? QStringLiteral("end_date_plan") : QStringLiteral("end_date_real");
    const QString value = task.asString(field);
    if (value.isEmpty())
        return;
    if (field == start) {
        const QString e = task.asString(end);
        // The dates are compared as texts. That matches their order in time only for zero-padded
        // texts with the year first, as in "2024-05-10".
        if (!e.isEmpty() && e < value)
            task.setAsString(end, value);
    } else {
        const QString s = task.asString(start);
        if (!s.isEmpty() && s > value)
            task.setAsString(start, value);
    }
}

// Rolls the dates up over the whole table and reports the edited task with its ancestors as
// changed. The list only serves the signal; the roll-up receives just the table. The handler is
// detached because the roll-up writes date fields.
void SchedulePlan::rollUpTaskDates(const QVTRecord &task)
{
    QVTRecordList list = QVTRecordList::create();
    for (const QVTRecord &r : withAncestors(task))
        list.add(r);
    {
        Sim4DModule::FieldHandlerDetach detach(m_schedule, {QStringLiteral("*")}, m_scheduleHandler.get());
        GlobalUtils::rollUpScheduleDates(task.table());
    }
    emit sigPlanDateChanged(list);
}

// Applies a task's new display scheme to its relations and keeps an element from being linked
// twice within that scheme. Where another task of the plan already has the element, that task
// keeps it and this one gives it up. If the task has elements 10 and 11 and another task in the
// scheme has 11, only 10 remains here.
void SchedulePlan::onDisplaySchemeChanged(QVTRecord task)
{
    QVTRecordList changed = QVTRecordList::create();
    QSet<quint64> listed;
    const QVTField scheme = task.findField(QStringLiteral("simulate_display_plan_id"));
    CurrentSchedulePlan *plan = CurrentSchedulePlan::instance();
    MirelProject *project = MirelProject::instance();
    // With the scheme cleared, or with the production plan on show, the relations stay as they are
    // and only the signal is sent.
    if (!scheme.dataIsNull() && plan->kind() == 0 && project) {
        const quint64 schemeId = scheme.asUInt64();
        // This task's relations by element id that have not met a rival yet. The search below ends
        // as soon as the map is empty.
        QHash<quint64, QVTRecord> own;
        const QVTRecordList relations = task.detailRecords(QStringLiteral("schedule_edo"));
        for (int i = 0; i < relations.count(); ++i) {
            QVTRecord r = relations.items(i);
            r.setAsUInt64(QStringLiteral("simulate_display_plan_id"), schemeId);
            own.insert(r.asUInt64(QStringLiteral("edo_id")), r);
        }
        bool removed = false;
        const QVTRecordList others = m_schedule.createRecordList(plan->filterText());
        QVTRecordList doomed = QVTRecordList::create();
        for (int i = 0; i < others.count() && !own.isEmpty(); ++i) {
            const QVTRecord other = others.items(i);
            if (other.id64() == task.id64() || other.dataIsNull(QStringLiteral("simulate_display_plan_id"))
                || other.asUInt64(QStringLiteral("simulate_display_plan_id")) != schemeId)
                continue;
            const QVTRecordList theirs = other.detailRecords(QStringLiteral("schedule_edo"));
            for (int k = 0; k < theirs.count(); ++k) {
                const quint64 edo = theirs.items(k).asUInt64(QStringLiteral("edo_id"));
                if (!own.contains(edo))
                    continue;
                // The other task is reported as changed too, once, however many elements the two
                // have in common.
                if (!listed.contains(other.id64())) {
                    listed.insert(other.id64());
                    changed.add(other);
                }
                // take() removes the element from the map, so a third task with the same element
                // cannot put the row into the list a second time.
                doomed.add(own.take(edo));
                removed = true;
            }
        }
        if (!doomed.isEmpty())
            project->mainModel().batchRemoveRecord(doomed);
        if (removed)
            showInformation(tr("更改显示方案将自动去除重复关联的图元!"), this);
    }
    if (!listed.contains(task.id64()))
        changed.add(task);
    emit sigRelateChanged(changed);
}

// Play hooks and filters.

void SchedulePlan::saveTaskFilter()
{
    // Belongs before filterTasksAtDate(), which overwrites the grid's filter; restoreTaskFilter()
    // puts back whatever was saved last.
    m_savedFilter = gridFilter();
}

// Selects tasks with a relate_state whose planned or real period covers the date, within the given
// plan filter. For 2024-05-10 a task qualifies if it starts before "2024-05-11" and ends at
// "2024-05-10" or later. Comparing with the next day also catches a start that carries a time of
// day, such as 08:00 on the 10th.
QString SchedulePlan::dateFilterText(const QDate &date, const QString &planFilter)
{
    const QString d = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString n = date.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString planClause = QStringLiteral("((start_date_plan < \"%1\") and (end_date_plan >= \"%2\"))").arg(n, d);
    const QString realClause = QStringLiteral("((start_date_real < \"%1\") and (end_date_real >= \"%2\"))").arg(n, d);
    return QStringLiteral("(isNull(relate_state) = false) and (") + planClause + QStringLiteral(" or ") + realClause
           + QStringLiteral(") and (") + planFilter + QStringLiteral(")");
}

void SchedulePlan::filterTasksAtDate(const QDate &date)
{
    // A hidden panel keeps its filter and is spared the work of filtering for each date.
    if (!isVisible())
        return;
    setGridFilter(dateFilterText(date, CurrentSchedulePlan::instance()->filterText()));
}

void SchedulePlan::restoreTaskFilter()
{
    setGridFilter(m_savedFilter);
    applyFoldLevel();
}

void SchedulePlan::applyFoldLevel()
{
    QVTGridDataSource *source = m_tvSchedulePlan->gridSource();
    // The data source counts levels from zero and takes -1 for all: fold level 0 becomes -1, 1
    // becomes 0 and 3 becomes 2.
    source->expandToLevel(m_foldLevel == 0 ? -1 : m_foldLevel - 1);
    m_tvSchedulePlan->updateGeometry();
}

void SchedulePlan::setSimulating(bool playing)
{
    // The old tool row stays hidden in both states, since its widgets now live in the tool bar;
    // only the tool bar follows the play state.
    m_toolWidget->setVisible(false);
    m_toolBar->setVisible(!playing);
    m_tvSchedulePlan->clearSelection();
    m_tvSchedulePlan->setCurrentIndex(QModelIndex());
    update();
}

void SchedulePlan::setCostSource(int source)
{
    m_costSource = source;
    // Other values are stored but leave the display alone.
    if (source != 1 && source != 2)
        return;
    // Source 1 shows both the bill check box and the bill number column; source 2 hides both.
    setToolWidgetVisible(m_pckShowNoModelBill, source == 1);
    m_tvSchedulePlan->setColumnHiddenByIdentity(QStringLiteral("col_no_model_realte_number"), source == 2);
}

// Stores in the first "schedule_filter" record whether the custom filter is on. Nothing is written
// without a loaded project, without a record or when the table lacks the "is_filter" field, and no
// record is created for it.
void SchedulePlan::writeFilterState()
{
    MirelProject *project = MirelProject::instance();
    if (!project || !project->isLoaded())
        return;
    const QVTTable filters = project->table(QStringLiteral("schedule_filter"));
    if (filters.isNull() || filters.recordCount() == 0)
        return;
    QVTRecord r = filters.records(0);
    if (!r.findField(QStringLiteral("is_filter")).isNull())
        r.setAsBoolean(QStringLiteral("is_filter"), m_pacFilter->isChecked());
}

void SchedulePlan::slotFilter(bool checked)
{
    // Created on first use and then kept, since applyCustomFilter() reads the conditions from it.
    if (!m_filterDlg)
        m_filterDlg = new Sim4DModule::ScheduleFilterDlg(this);
    m_filterDlg->initFilter(m_scopeStart, m_scopeEnd);
    if (m_filterDlg->exec() == QDialog::Accepted) {
        applyCustomFilter();
        {
            const QSignalBlocker block(m_pacNoFilter);
            m_pacNoFilter->setChecked(false);
        }
        m_pacFilter->setChecked(true);
    } else {
        // A checkable action has already toggled when triggered arrives. After a cancel the
        // opposite of the reported state puts it back: clicked from off to on, it goes off again.
        m_pacFilter->setChecked(!checked);
    }
    writeFilterState();
}

// Turns the dialog's conditions into a filter by task id. The conditions are joined with the
// current plan's filter, so tasks of other plans stay out, and the ancestors of each match are
// added so that the tree can still show the way down to it. A match 7 under 3 under 1 gives "id in
// [7,3,1]".
void SchedulePlan::applyCustomFilter()
{
    if (!m_filterDlg || m_schedule.isNull())
        return;
    const QString filter = m_filterDlg->filterText() + QStringLiteral(" and (")
                           + CurrentSchedulePlan::instance()->filterText() + QStringLiteral(")");
    const QVTRecordList matching = m_schedule.createRecordList(filter);
    const QList<quint64> chosen = m_filterDlg->checkedSegmentIds();
    const QSet<quint64> segments(chosen.begin(), chosen.end());
    const QVTTable edos = MirelProject::instance()->table(QStringLiteral("schedule_edo"));
    EdoManager *manager = EdoManager::instance();
    QStringList ids;
    QSet<quint64> listed;
    for (int i = 0; i < matching.count(); ++i) {
        const QVTRecord task = matching.items(i);
        // With no segment chosen, each matching task passes. Otherwise it needs at least one
        // linked element in a chosen segment; an element the manager cannot find does not count.
        if (!segments.isEmpty()) {
            bool inSegment = false;
            const QVTRecordList relations = task.detailRecords(QStringLiteral("schedule_edo"));
            for (int k = 0; k < relations.count() && !inSegment; ++k) {
                const QVTRecord r = relations.items(k);
                const Edo *edo = manager ? manager->getEdo(r.asUInt64(QStringLiteral("floor_id")), r.asUInt64(QStringLiteral("edo_id"))) : nullptr;
                inSegment = edo && segments.contains(edo->segmentID());
            }
            if (!inSegment)
                continue;
        }
        // Matches often share ancestors; the listed set puts each id into the text once.
        for (const QVTRecord &r : withAncestors(task)) {
            if (!listed.contains(r.id64())) {
                listed.insert(r.id64());
                ids << QString::number(r.id64());
            }
        }
    }
    // No task: an empty id list selects nothing.
    setGridFilter(ids.isEmpty() ? QStringLiteral("(false)") : QStringLiteral("id in [%1]").arg(ids.join(QLatin1Char(','))));
}

void SchedulePlan::slotNoFilter(bool checked)
{
    // Without a custom filter the grid still shows the current plan alone, so the plan's own
    // filter text is set and not an empty one.
    if (checked)
        setGridFilter(CurrentSchedulePlan::instance()->filterText());
    m_pacFilter->setChecked(!checked);
    writeFilterState();
}

void SchedulePlan::slotFoldLevelIndexChanged(QAction *ac)
{
    if (!ac)
        return;
    // Remembered beyond this call, because restoreTaskFilter() applies the same level again after
    // the filter has changed.
    m_foldLevel = ac->data().toInt();
    applyFoldLevel();
}
