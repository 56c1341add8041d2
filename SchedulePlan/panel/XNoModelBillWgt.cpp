/*
 * Shows the bill items tied to the selected schedule task and keeps their quantities consistent.
 * An edit of current_quantity or percentage passes two table events: onBeforeDateChanged() may
 * veto it, then onAfterDateChanged() works out the other field and the remnant. The remnant is
 * stored in each record of the same bill item, across all tasks, so every change has to reach all
 * of them. Signals carry the new remnant to the selection dialog, which is created on demand and
 * follows the selected task.
 */
#include "XNoModelBillWgt.h"

#include "FieldHandlerDetach.h"
#include "SchedulePanelResources.h"
#include "XNoModelBillRelateDlg.h"
#include "XNoModelBillView.h"

#include <Global.h>
#include <KRVMessages.h>
#include <MirelProject.h>
#include <ZYVProgressBar.h>

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVTField.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTView.h>

#include <cmath>

namespace {

const char *const kCurrentQuantity = "current_quantity";
const char *const kPercentage = "percentage";
// Absorbs floating-point rounding, so that an item used up exactly is not refused and a total of
// practically zero is never divided by.
constexpr double kTolerance = 1e-7;

QVTRecord billItemOf(const QVTRecord &row)
{
    MirelProject *project = MirelProject::instance();
    if (!project || row.isNull())
        return QVTRecord();
    const QVTTable items = project->consultTable(QStringLiteral("bqitem"));
    return items.isNull() ? QVTRecord() : items.findByID64(row.asUInt64(QStringLiteral("bqitem_id")));
}

QVTRecordList rowsOfBillItem(const QVTTable &bills, quint64 itemId)
{
    return bills.createRecordList(QStringLiteral("bqitem_id = %1").arg(itemId));
}

} // namespace

XNoModelBillWgt::XNoModelBillWgt(QWidget *parent) : QWidget(parent)
{
    initSchedulePanelResources();
    m_actRelate = new QAction(tr("选择关联无模型清单"), this);
    m_actCancel = new QAction(tr("取消关联"), this);
    auto *tools = new QToolBar(this);
    tools->addAction(m_actRelate);
    tools->addAction(m_actCancel);

    m_grid = new XNoModelBillView(this);
    m_source = new QVTGridDataSource(this);
    m_source->setGridSettingFileName(QStringLiteral(":/Res/KQZ/Sim4D/NoModelBill/XNoModelBill.KQZ"));
    m_sourceModel = new QVTGridDataSourceModel(this);
    m_sourceModel->setDataSource(m_source);
    m_grid->setModel(m_sourceModel);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Remembers the triggers the grid came with; updateActions() sets them again on each call.
    m_editTriggers = int(m_grid->editTriggers());

    MirelProject *project = MirelProject::instance();
    if (project && project->isLoaded())
        m_bills = project->table(QStringLiteral("no_model_bill"));
    // No task is selected yet, so the first view matches nothing. onScheduleSelectedChanged()
    // replaces it.
    if (!m_bills.isNull())
        m_source->setViews({m_bills.createView(QStringLiteral("false"))});
    m_source->setActive(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(m_grid);

    // The handler objects are kept as members because the destructor needs the same handles to
    // detach them.
    m_afterUpdate = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &XNoModelBillWgt::onAfterDateChanged);
    m_beforeUpdate = std::make_unique<QVTBeforeUpdateFieldEventHandler>(this, &XNoModelBillWgt::onBeforeDateChanged);
    if (!m_bills.isNull()) {
        for (const char *f : {kCurrentQuantity, kPercentage}) {
            attachAfterUpdateFieldEvent(m_bills, QLatin1String(f), m_afterUpdate->handle(), true, true);
            attachBeforeUpdateFieldEvent(m_bills, QLatin1String(f), m_beforeUpdate->handle(), true, true);
        }
    }

    connect(m_grid, &XNoModelBillView::sigSelectionChanged, this, &XNoModelBillWgt::onCurrentRecordChanged);
    connect(m_actRelate, &QAction::triggered, this, &XNoModelBillWgt::onRelated);
    connect(m_actCancel, &QAction::triggered, this, &XNoModelBillWgt::onCancelRelated);
    updateActions();
}

// Detaching has to happen here in the body, while the handler members still exist. They are
// destroyed right after it, and the project's table could otherwise call into a widget that is
// gone.
XNoModelBillWgt::~XNoModelBillWgt()
{
    if (!m_bills.isNull()) {
        for (const char *f : {kCurrentQuantity, kPercentage}) {
            detachAfterUpdateFieldEvent(m_bills, QLatin1String(f), m_afterUpdate->handle(), true);
            detachBeforeUpdateFieldEvent(m_bills, QLatin1String(f), m_beforeUpdate->handle(), true);
        }
    }
}

XNoModelBillRelateDlg *XNoModelBillWgt::relateDialog() const
{
    return m_relateDlg.data();
}

void XNoModelBillWgt::updateActions()
{
    m_actRelate->setEnabled(!m_task.isNull());
    m_actCancel->setEnabled(!m_task.isNull() && !m_currentBill.isNull());
    m_grid->setEditTriggers(QAbstractItemView::EditTriggers(m_editTriggers));
}

// Switches the grid to the records of the new task and passes the task on to the selection dialog
// if there is one. A null record only disables the actions; the grid keeps its last view.
void XNoModelBillWgt::onScheduleSelectedChanged(const QVTRecord &record)
{
    m_task = record;
    if (!m_task.isNull()) {
        if (m_relateDlg)
            m_relateDlg->setTask(m_task);
        if (!m_bills.isNull()) {
            const QString filter = QStringLiteral("schedule_id = %1").arg(m_task.id64());
            std::vector<QVTView> views{m_bills.createView(filter)};
            m_source->setViews(views);
            m_source->setActive(true);
            if (m_bills.createRecordList(filter).isEmpty())
                m_currentBill = QVTRecord();
        }
    }
    updateActions();
}

// An active selection dialog is only closed and stays available to onRelated(). One that is not
// active is deleted, and onRelated() then builds a new one.
void XNoModelBillWgt::onDeActive()
{
    if (!m_relateDlg)
        return;
    if (m_relateDlg->isActiveWindow())
        m_relateDlg->close();
    delete m_relateDlg.data();
    m_relateDlg = nullptr;
}

void XNoModelBillWgt::onCurrentRecordChanged(const QItemSelection &, const QItemSelection &)
{
    const QVector<QVTRecord> selected = m_grid->selectedRecords();
    // With no row or several rows selected the last single choice is kept, so cancelling stays
    // possible for a multiple selection.
    if (selected.size() == 1)
        m_currentBill = selected.first();
    updateActions();
}

void XNoModelBillWgt::onRelated()
{
    if (m_task.isNull())
        return;
    ZYVProgressBar *progress = Global::s_pProgressBar.get();
    if (progress) {
        progress->UpdatePrompt(tr("正在创建清单..."));
        progress->SetMaxRange(3);
        progress->ShowImmediately();
        progress->UpdateProgress(1);
    }
    // The signals are connected only when the dialog is created; connecting on every call would
    // deliver each change several times.
    if (!m_relateDlg) {
        m_relateDlg = new XNoModelBillRelateDlg(m_task, this);
        connect(this, &XNoModelBillWgt::sigCurQuantityChanged, m_relateDlg.data(), &XNoModelBillRelateDlg::onCurQuantityChanged);
        connect(m_relateDlg.data(), &XNoModelBillRelateDlg::sigRelateChaned, this, &XNoModelBillWgt::sigRelateChaned);
    }
    if (progress) {
        progress->UpdatePrompt(tr("正在加载清单数据..."));
        progress->UpdateProgress(2);
    }
    // Loaded on every call, also for a dialog that already exists, because quantities may have
    // changed since it was last shown.
    m_relateDlg->loadBillData();
    if (progress) {
        progress->UpdateProgress(3);
        progress->hide();
    }
    m_relateDlg->show();
}

// Gives the quantity of each selected record back to its bill item, then removes the records in
// one batch. With a total of 10, this record at 4, another task's at 3 and a remnant of 3, the
// item's records get a remnant of 4 + 3 = 7.
void XNoModelBillWgt::onCancelRelated()
{
    if (m_bills.isNull())
        return;
    const QVector<QVTRecord> selected = m_grid->selectedRecords();
    QVTRecordList removed = QVTRecordList::create();
    for (const QVTRecord &row : selected) {
        const double c = row.asFloat(QStringLiteral("current_quantity"));
        const double r = row.asFloat(QStringLiteral("remnant_quantity"));
        const quint64 item = row.asUInt64(QStringLiteral("bqitem_id"));
        const QVTRecordList same = rowsOfBillItem(m_bills, item);
        for (int i = 0; i < same.count(); ++i) {
            QVTRecord other = same.items(i);
            // Writing the remnant does not start the update handlers, which are attached to
            // current_quantity and percentage only.
            other.setAsFloat(QStringLiteral("remnant_quantity"), c + r);
            emit sigCurQuantityChanged(item, c + r);
            emit sigRelateChaned();
        }
        removed.add(row);
    }
    if (!removed.isEmpty())
        m_bills.model().batchRemoveRecord(removed);
    if (removed.count() > 0 && selected.contains(m_currentBill))
        m_currentBill = QVTRecord();
    // Counts the records again, so it has to come after the removal.
    refreshRelateNumber(m_task);
    updateActions();
}

// Stores in the task how many bill records it has, counted afresh from the table. A count of 0 is
// written as null, not as the number 0. A task without that field is left alone.
void XNoModelBillWgt::refreshRelateNumber(QVTRecord task)
{
    MirelProject *project = MirelProject::instance();
    if (task.isNull() || !project)
        return;
    const QVTTable bills = project->table(QStringLiteral("no_model_bill"));
    const int n = bills.isNull() ? 0 : bills.createRecordList(QStringLiteral("schedule_id = %1").arg(task.id64())).count();
    QVTField field = task.findField(QStringLiteral("no_model_realte_number"));
    if (field.isNull())
        return;
    if (n == 0)
        field.setDataIsNull(true);
    else
        task.setAsInteger(QStringLiteral("no_model_realte_number"), n);
}

// Vetoes an edit that would take the item over its total. The new value is added to what the
// item's other records hold in the same field, across all tasks. With a total of 10 and records of
// 4 and 3, changing the 3 to 6 gives exactly 10 and passes, while 7 gives 11 and is refused. If
// the bill item cannot be found, the edit goes through unchecked.
void XNoModelBillWgt::onBeforeDateChanged(IQVTField *field, const QVariant &newValue, bool, bool *isUpdate)
{
    if (!field || !isUpdate)
        return;
    const QVTRecord row = field->record();
    const QVTRecord item = billItemOf(row);
    if (item.isNull())
        return;
    const double total = item.asFloat(QStringLiteral("quantity"));
    const QString name = field->fieldName();
    const bool percentage = name == QLatin1String(kPercentage);
    if (percentage && std::fabs(total) < kTolerance) {
        showPrompt(tr("清单总工程量为0, 无法按比例分配工程量."), true, nullptr);
        *isUpdate = false;
        return;
    }
    const QVTRecordList same = rowsOfBillItem(m_bills, row.asUInt64(QStringLiteral("bqitem_id")));
    double stored = 0;
    double sum = 0;
    for (int i = 0; i < same.count(); ++i) {
        const QVTRecord r = same.items(i);
        const double value = r.asFloat(name);
        stored += value;
        sum += r.id64() == row.id64() ? newValue.toDouble() : value;
    }
    // Percentages are measured against 100 and quantities against the item's total.
    const double limit = percentage ? 100.0 : total;
    if (sum - limit <= kTolerance)
        return;
    // The message names the sum before the edit, including this record's old value: 7 in the
    // example above.
    const QString used = QString::number(stored, 'g');
    if (percentage)
        showPrompt(tr("当前工程工程量已被使用%1%, 总体使用工程量不能超过100%, 请重新填写合适的比例.").arg(used), true, nullptr);
    else
        showPrompt(tr("当前工程工程量已被使用%1, 被使用的工程量不能超过总工程量, 请重新填写合适的工程量.").arg(used), true, nullptr);
    *isUpdate = false;
}

// Runs once the edit is stored and derives the rest from it. With a total of 200, a percentage of
// 25 gives a quantity of 50, and a quantity of 50 gives 25 percent.
void XNoModelBillWgt::onAfterDateChanged(IQVTField *field, bool)
{
    if (!field)
        return;
    QVTRecord row = field->record();
    const QVTRecord item = billItemOf(row);
    if (item.isNull())
        return;
    const double total = item.asFloat(QStringLiteral("quantity"));
    const quint64 itemId = row.asUInt64(QStringLiteral("bqitem_id"));
    const QVTRecordList same = rowsOfBillItem(m_bills, itemId);
    const bool percentage = field->fieldName() == QLatin1String(kPercentage);
    {
        const QString partner = QLatin1String(percentage ? kCurrentQuantity : kPercentage);
        // Detaches this handler from the partner field while it is written, since that write would
        // otherwise call the method again. The braces limit the detachment to this one step.
        Sim4DModule::FieldHandlerDetach detach(m_bills, {partner}, m_afterUpdate.get());
        if (percentage)
            row.setAsFloat(partner, row.asFloat(QLatin1String(kPercentage)) * total / 100.0);
        else
            row.setAsFloat(partner, std::fabs(total) < kTolerance ? 0.0 : row.asFloat(QLatin1String(kCurrentQuantity)) / total * 100.0);
    }
    // Summed only after the block above, because an edited percentage reaches current_quantity
    // there. With a total of 200 and quantities of 50 and 30, the item's records all get a remnant
    // of 120.
    double used = 0;
    for (int i = 0; i < same.count(); ++i)
        used += same.items(i).asFloat(QLatin1String(kCurrentQuantity));
    for (int i = 0; i < same.count(); ++i) {
        QVTRecord r = same.items(i);
        r.setAsFloat(QStringLiteral("remnant_quantity"), total - used);
    }
    // Sends the remnant, which the dialog writes into its own copy of the item.
    emit sigCurQuantityChanged(itemId, total - used);
    emit sigRelateChaned();
}
