/*
 * Edits the capital_summary table in a grid and keeps its derived amounts in step with the plan
 * amounts typed by the user. Opening the form builds the grid, fills an empty table from the
 * planned task dates or refreshes the real amounts of existing rows, then recomputes the running
 * totals. The add, delete and set-time slots change rows, sort the view again and finish with
 * recomputeTotals. A typed plan amount arrives through a field event on the table, so the form
 * detaches that handler around its own writes to the field.
 */
#include "ManualInputSummaryForm.h"

#include "CurveGrid.h"
#include "CurvePeriods.h"
#include "CurveShell.h"
#include "ManualCapital.h"
#include "SetManualInputDateDlg.h"

#include <KorvanDefaultItemDelegate.h>
#include <KorvanHeaderView.h>
#include <MirelProject.h>
#include <QVTFieldEventHandlers.h>

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSet>
#include <QSpacerItem>
#include <QToolButton>
#include <QVTField.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>
#include <QVTCustomRowNode.h>

namespace {

const QString kPlanField = QStringLiteral("current_plan_amount");

// The plan cell is edited in 万元: the editor shows the stored yuan / 10000,
// and the stored value is the typed one times 10000 (the form's handler).
class PlanAmountDelegate : public KorvanDefaultItemDelegate
{
public:
    using KorvanDefaultItemDelegate::KorvanDefaultItemDelegate;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        KorvanDefaultItemDelegate::setEditorData(editor, index);
        const QVariant v = index.data(Qt::EditRole);
        // The base class has filled the editor with the raw yuan, and the text is replaced here.
        // Fifteen significant digits keep the fraction: 123456789 yuan shows as 12345.6789, where
        // the default six digits would give 12345.7. An invalid value leaves the editor empty.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(v.isValid() ? QString::number(v.toDouble() / 10000.0, 'g', 15) : QString());
    }
};

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const char *icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setIcon(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/MatterTrack/") + QLatin1String(icon)));
    return b;
}

} // namespace

ManualInputSummaryForm::ManualInputSummaryForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ManualInputSummaryForm"));
    setFixedSize(810, 600);
    setWindowTitle(QStringLiteral("资金汇总表"));
    layoutWidget = new QWidget(this);
    layoutWidget->setGeometry(6, 10, 801, 581);
    gridLayout = new QGridLayout(layoutWidget);
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(6);
    m_btnAdd = toolButton(layoutWidget, "m_btnAdd", QStringLiteral("新增"), "NewTrackPlan.png");
    m_btnDelete = toolButton(layoutWidget, "m_btnDelete", QStringLiteral("删除"), "Delete.png");
    m_btnExport = toolButton(layoutWidget, "m_btnExport", QStringLiteral("导出Excel"), "ExportExcel.png");
    m_btnSetTime = toolButton(layoutWidget, "m_btnSetTime", QStringLiteral("批量设定时间"), "TrackSetting.png");
    for (QToolButton *b : {m_btnAdd, m_btnDelete, m_btnExport, m_btnSetTime})
        horizontalLayout->addWidget(b);
    horizontalLayout->addItem(new QSpacerItem(148, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addLayout(horizontalLayout, 0, 0);
    m_tableView = nullptr;
    init();
}

// The handler calls back into this form, while the table comes from the project and can outlive
// the dialog. Detaching has to happen in this body, before m_planHandler is destroyed with the
// other members.
ManualInputSummaryForm::~ManualInputSummaryForm()
{
    if (!m_table.isNull() && m_planHandler)
        detachAfterUpdateFieldEvent(m_table, kPlanField, m_planHandler->handle(), true);
}

void ManualInputSummaryForm::init()
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    initGrid();
    initRows();
    connect(m_btnAdd, &QToolButton::clicked, this, &ManualInputSummaryForm::slotsAdd);
    connect(m_btnDelete, &QToolButton::clicked, this, &ManualInputSummaryForm::slotsDelete);
    connect(m_btnExport, &QToolButton::clicked, this, &ManualInputSummaryForm::slotsExcelExport);
    connect(m_btnSetTime, &QToolButton::clicked, this, &ManualInputSummaryForm::slotsSetTime);
}

void ManualInputSummaryForm::initGrid()
{
    m_table = MirelProject::instance()->consultTable(QStringLiteral("capital_summary"));
    m_view = m_table.isNull() ? QVTView() : m_table.createView();
    curves::buildCurveGrid(layoutWidget, QStringLiteral(":/Res/KQZ/Sim4D/ManualInputCostSummary.KQZ"), m_view, m_source,
                           m_sourceModel, m_tableView);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gridLayout->addWidget(m_tableView, 1, 0);
    if (KorvanHeaderView *header = m_tableView->horizontalHeader()) {
        header->setHeaderBackgroundColor(QColor(245, 245, 245));
        header->setHeaderLineColor(QColor(221, 221, 221));
    }
    m_tableView->setGridLineColor(QColor(221, 221, 221));
    if (QAbstractButton *corner = m_tableView->findChild<QAbstractButton *>())
        corner->setStyleSheet(QStringLiteral("background-color: rgb(245, 245, 245)"));
    // Column 3 must stay the plan amount column of the grid layout: the delegate divides by 10000
    // there and onPlanAmountChanged multiplies the plan field by 10000, so the two have to cover
    // the same cell.
    m_tableView->setItemDelegateForColumn(3, new PlanAmountDelegate(m_tableView));
    setViewFilterAndSort(QString(), QStringLiteral("schedule_date"));
    m_planHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &ManualInputSummaryForm::onPlanAmountChanged);
    if (!m_table.isNull())
        attachAfterUpdateFieldEvent(m_table, kPlanField, m_planHandler->handle(), true, true);
}

// The sort matters beyond display: takeMonthsFromView and slotsAdd read the first and last records
// of m_view as the earliest and latest month. The refresh comes last so the grid picks up the new
// order.
void ManualInputSummaryForm::setViewFilterAndSort(const QString &filter, const QString &sort)
{
    if (m_view.isNull())
        return;
    m_view.setFilter(filter);
    m_view.sort(sort);
    if (m_source)
        m_source->refresh();
}

double ManualInputSummaryForm::realAmount(const QDate &day) const
{
    MirelProject *p = MirelProject::instance();
    return curves::realAmountOfMonth(day, p->consultTable(QStringLiteral("consult_contract")),
                                     p->consultTable(QStringLiteral("report_cycle_register")),
                                     p->consultTable(QStringLiteral("contract_extend")));
}

void ManualInputSummaryForm::initRows()
{
    curves::planDateRange(MirelProject::instance()->table(QStringLiteral("schedule")), m_planStart, m_planEnd);
    if (m_table.isNull())
        return;
    // Existing rows are kept with their plan amounts and get fresh real amounts; an empty table
    // gets one row per planned month. Both ways end in recomputeTotals, since either can change
    // the inputs of the running sums.
    if (m_table.recordCount() > 0) {
        takeMonthsFromView();
        refreshRealAmounts();
    } else {
        createPlanMonths();
    }
    recomputeTotals();
}

void ManualInputSummaryForm::takeMonthsFromView()
{
    // With no rows left, both ends fall back to the current month, so slotsSetTime has valid dates
    // to offer.
    if (m_view.isNull() || m_view.recordCount() == 0) {
        m_firstMonth = m_lastMonth = curves::firstOfMonth(QDate::currentDate());
        return;
    }
    m_firstMonth = curves::isoDate(m_view.records(0).asString(QStringLiteral("schedule_date")));
    m_lastMonth = curves::isoDate(m_view.records(m_view.recordCount() - 1).asString(QStringLiteral("schedule_date")));
}

void ManualInputSummaryForm::refreshRealAmounts()
{
    const int n = m_table.recordCount();
    for (int i = 0; i < n; ++i) {
        QVTRecord r = m_table.records(i);
        const double v = realAmount(curves::isoDate(r.asString(QStringLiteral("schedule_date"))));
        // Unchanged cells are not written again. The null test is separate so that an unset cell
        // gets its value even when asFloat reads the same number as the computed one.
        if (r.asFloat(QStringLiteral("current_real_amount")) != v || r.dataIsNull(QStringLiteral("current_real_amount")))
            r.setAsFloat(QStringLiteral("current_real_amount"), v);
    }
}

void ManualInputSummaryForm::appendMonth(const QDate &month)
{
    m_table.append(curves::capitalMonthRow(m_table, month, realAmount(month)));
}

void ManualInputSummaryForm::createPlanMonths()
{
    // For tasks running from 2024-03-15 to 2024-05-02 this appends rows for 2024-03-01, 2024-04-01
    // and 2024-05-01, and the month range becomes 2024-03-01 to 2024-05-01. An end without a valid
    // planned date takes the current month for the range.
    for (const QDate &m : curves::monthsBetween(m_planStart, m_planEnd))
        appendMonth(m);
    const QDate today = QDate::currentDate();
    m_firstMonth = curves::firstOfMonth(m_planStart.isValid() ? m_planStart : today);
    m_lastMonth = curves::firstOfMonth(m_planEnd.isValid() ? m_planEnd : today);
    setViewFilterAndSort(QString(), QStringLiteral("schedule_date"));
}

void ManualInputSummaryForm::recomputeTotals()
{
    if (m_table.isNull())
        return;
    // The handler is off while the totals are written, so a write made here cannot be taken for a
    // typed plan amount and scaled. The grid is refreshed afterwards to show the new sums.
    detachAfterUpdateFieldEvent(m_table, kPlanField, m_planHandler->handle(), true);
    curves::recomputeCapitalTotals(m_table);
    attachAfterUpdateFieldEvent(m_table, kPlanField, m_planHandler->handle(), true, true);
    if (m_source)
        m_source->refresh();
}

void ManualInputSummaryForm::onPlanAmountChanged(IQVTField *f, bool)
{
    const QVTField field(f);
    if (field.isNull() || field.name() != kPlanField)
        return;
    QVTRecord record = field.record();
    if (record.table().name() != QStringLiteral("capital_summary"))
        return;
    // The cell holds the typed 万元 figure at this point: 12.5 becomes 125000 yuan. Writing it back
    // with the handler attached would raise the event again and scale the value a second time, to
    // 1250000000.
    detachAfterUpdateFieldEvent(m_table, kPlanField, m_planHandler->handle(), true);
    record.setAsFloat(kPlanField, record.asFloat(kPlanField) * 10000.0);
    attachAfterUpdateFieldEvent(m_table, kPlanField, m_planHandler->handle(), true, true);
    recomputeTotals();
}

void ManualInputSummaryForm::slotsAdd()
{
    if (m_table.isNull())
        return;
    setViewFilterAndSort(QString(), QStringLiteral("schedule_date"));
    if (m_view.recordCount() == 0) {
        m_firstMonth = m_lastMonth = curves::firstOfMonth(QDate::currentDate());
    } else {
        m_firstMonth = curves::isoDate(m_view.records(0).asString(QStringLiteral("schedule_date")));
        // The new month is the one after the last row, so 2024-12-01 gives 2025-01-01; gaps
        // earlier in the list are not filled. Going back to the first of the month matters when
        // the row holds a later day: 2024-01-31 plus a month is 2024-02-29, then 2024-02-01.
        m_lastMonth =
            curves::isoDate(m_view.records(m_view.recordCount() - 1).asString(QStringLiteral("schedule_date"))).addMonths(1);
        m_lastMonth = curves::firstOfMonth(m_lastMonth);
    }
    appendMonth(m_lastMonth);
    setViewFilterAndSort(QString(), QStringLiteral("schedule_date"));
    recomputeTotals();
}

void ManualInputSummaryForm::slotsDelete()
{
    if (m_table.isNull() || !m_tableView->selectionModel())
        return;
    QVTRecordList doomed = QVTRecordList::create();
    QSet<quint64> seen;
    // selectedIndexes returns one entry per selected cell, so a row selected across several
    // columns turns up repeatedly; its record id keeps it to one entry. Rows are collected before
    // removal because removing them changes the model the indexes point into.
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedIndexes()) {
        QVTCustomRowNode *node = m_sourceModel->rowNode(index);
        const QVTRecord r = node ? node->record() : QVTRecord();
        if (r && !seen.contains(r.id64())) {
            seen.insert(r.id64());
            doomed.add(r);
        }
    }
    for (const QVTRecord &r : doomed)
        m_table.remove(r);
    setViewFilterAndSort(QString(), QStringLiteral("schedule_date"));
    takeMonthsFromView();
    recomputeTotals();
}

void ManualInputSummaryForm::slotsSetTime()
{
    if (m_table.isNull())
        return;
    SetManualInputDateDlg dlg(m_firstMonth, m_lastMonth);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The chosen range adds months and removes none. With rows for March and April and a range of
    // March to June, just May and June are appended. The match is on the exact date, and
    // monthsBetween yields the first day of a month.
    QSet<QDate> existing;
    for (int i = 0; i < m_table.recordCount(); ++i)
        existing.insert(QDate::fromString(m_table.records(i).asString(QStringLiteral("schedule_date")),
                                          QStringLiteral("yyyy-MM-dd")));
    for (const QDate &m : curves::monthsBetween(dlg.startDate(), dlg.endDate()))
        if (!existing.contains(m))
            appendMonth(m);
    setViewFilterAndSort(QString(), QStringLiteral("schedule_date"));
    // An empty view keeps the current range here, where takeMonthsFromView would reset it to
    // today's month.
    if (m_view.recordCount() > 0)
        takeMonthsFromView();
    recomputeTotals();
}

void ManualInputSummaryForm::slotsExcelExport()
{
    curves::askAndExportGrid(this, m_tableView, QStringLiteral("导出汇总数据"), QStringLiteral("资金汇总表"),
                             QStringLiteral("Excel文件(*.xlsx);;Excel(97-2003)文件(*.xls)"),
                             QStringLiteral("资金汇总表"));
}
