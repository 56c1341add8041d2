/*
 * Shows the fees whose pay date lies in a stored range, together with their ancestors.
 * setDateRange only stores the dates; reloadFees queries the paid rows, walks up their parents and
 * narrows the grid's view to the collected ids, so plan, start and end must be set before it. A
 * change in the date combo is only passed on as a signal: the owner sets plan and asks for the
 * reload.
 */
#include "PXMOtherFeeWidget.h"

#include "WindowHelpers.h"

#include <QuantitySources.h>

#include <QVTFilterRecordEvent.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

using namespace QuantitySources;

namespace {

const char *const kFeeLayout = ":/Consult/Res/KQZ/Sim4D/BillQty/OtherFee.KQZ";

// The layout names its fields in the grid's words; columns whose field the
// project's table does not have stay empty instead of failing the grid.
std::unique_ptr<QVTGridSetting> feeLayout(const QVTTable &fees)
{
    std::unique_ptr<QVTGridSetting> s = QVTGridSetting::loadFromFile(QLatin1String(kFeeLayout));
    KRVTableSetting *ts = s->tableSettings(0);
    if (!ts || fees.isNull())
        return s;
    const QVTFieldSchemas fields = fees.tableSchema().fieldSchemas();
    for (int c = 0; c < s->colCount(); ++c) {
        KRVFieldSetting *f = ts->fieldSettings(c);
        if (!f)
            continue;
        const QString expr = f->displayExpr();
        // An expression such as "=price" names a field, here price; one that starts with "=@" is
        // left as it is. When the table lacks the field, both the display expression and the edit
        // field are cleared.
        if (expr.startsWith(QLatin1Char('=')) && !expr.startsWith(QLatin1String("=@"))
            && fields.indexOf(expr.mid(1)) < 0) {
            f->setDisplayExpr(QString());
            f->setEditFieldName(QString());
        }
    }
    // Without a Type column every rule of the layout is switched off.
    if (fields.indexOf(QStringLiteral("Type")) < 0)
        for (int r = 0; r < ts->ruleCount(); ++r)
            ts->rules(r)->setEnabled(false);
    return s;
}

} // namespace

PXMOtherFeeWidget::PXMOtherFeeWidget(QWidget *parent) : QWidget(parent)
{
    initBillQtyResources();
    m_toolBar = new QToolBar(QString(), this);
    m_toolBar->setFixedHeight(30);
    auto *lead = new QLabel;
    lead->setFixedWidth(10);
    m_toolBar->addWidget(lead);
    m_dateType = new QComboBox;
    m_dateType->addItems({tr("计划时间"), tr("实际时间")});
    m_toolBar->addWidget(m_dateType);
    auto *refresh = new QPushButton(tr("刷新"));
    m_toolBar->addWidget(refresh);
    connect(refresh, &QPushButton::clicked, this, &PXMOtherFeeWidget::slotRefresh);
    connect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMOtherFeeWidget::slotDateTypeIndexChanged);
    m_toolBar->hide();
    m_dateType->hide();

    m_grid = new QVTTableView(this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_source = new QVTGridDataSource(this);
    const QVTTable fees = consultTable(QStringLiteral("other_fee"));
    // release() gives up ownership, so the setting is no longer freed here.
    m_source->setGridSetting(feeLayout(fees).release());
    m_model = new QVTGridDataSourceModel(this);
    m_model->setDataSource(m_source);
    m_grid->setModel(m_model);
    if (!fees.isNull())
        m_source->setViews({fees.createView(QString(), QVTFilterRecordEvent(nullptr))});
    m_source->setActive(true);

    stackToolBarAndGrid(this, m_toolBar, m_grid);
}

PXMOtherFeeWidget::~PXMOtherFeeWidget()
{
    // Takes the model off the view first, because the base destructor deletes grid, source and
    // model one after another.
    m_grid->setModel(nullptr);
}

void PXMOtherFeeWidget::setDateRange(const QDate &from, const QDate &to)
{
    start = from;
    end = to;
}

QString PXMOtherFeeWidget::feeFilter(const QDate &from, const QDate &to, bool planDates)
{
    const QString filter =
        planDates ? QStringLiteral("(plan_pay_date >= \"%1\") and (plan_pay_date < \"%2\") and (budget_type = %3)")
                  : QStringLiteral("(real_pay_date >= \"%1\") and (real_pay_date < \"%2\") and (budget_type = %3)");
    // The last day counts in full: a range ending on the 31st is compared as earlier than the 1st
    // of the next month. The two-argument arg() fills %1 and %2 at once and leaves %3 for the 1.
    return filter.arg(from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)).arg(1);
}

void PXMOtherFeeWidget::setViewFilter(const QString &filter)
{
    if (QVTViewNode *node = m_source->viewNode(0)) {
        QVTView view = node->view();
        view.setFilter(filter);
    }
}

QString PXMOtherFeeWidget::viewFilter() const
{
    QVTViewNode *node = m_source->viewNode(0);
    return node ? node->view().filter() : QString();
}

void PXMOtherFeeWidget::reloadFees()
{
    if (!start.isValid() || !end.isValid()) {
        // Without a full range the stale flag keeps its value, as this path returns before the
        // line that clears it.
        setViewFilter(QStringLiteral("id = 0"));
        return;
    }
    const QVTTable fees = consultTable(QStringLiteral("other_fee"));
    QStringList ids;
    if (!fees.isNull()) {
        const QVTRecordList paid = fees.createRecordList(feeFilter(start, end, plan), QVTFilterRecordEvent(nullptr));
        // Shared by all the walks, so each one stops at the first ancestor already collected. With
        // fees 7 and 8 under parent 3, the ids become 7, 3, 8 and the filter "id in [7,3,8]".
        QSet<quint64> seen;
        for (int i = 0; i < paid.count(); ++i) {
            // Up through the parents; a cycle in the data ends the walk.
            for (QVTRecord r = paid.at(i); !r.isNull() && !seen.contains(r.id64());
                 r = linkedRecord(r, QStringLiteral("pid"), QStringLiteral("other_fee"))) {
                seen.insert(r.id64());
                ids << QString::number(r.id64());
            }
        }
    }
    setViewFilter(QStringLiteral("id in [%1]").arg(ids.join(QLatin1Char(','))));
    stale = false;
}

void PXMOtherFeeWidget::setDateTypeSilently(int index)
{
    // With the connection in place, setCurrentIndex would send sigDateTypeChanged back to the
    // owner that is just setting the index. The connect below must match the one in the
    // constructor.
    disconnect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &PXMOtherFeeWidget::slotDateTypeIndexChanged);
    m_dateType->setCurrentIndex(index);
    connect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMOtherFeeWidget::slotDateTypeIndexChanged);
}

void PXMOtherFeeWidget::setToolBarVisible(bool visible)
{
    m_toolBar->setVisible(visible);
    m_dateType->setVisible(visible);
}

void PXMOtherFeeWidget::activateGrid()
{
    m_source->setActive(true);
}

void PXMOtherFeeWidget::slotDateTypeIndexChanged(int index)
{
    emit sigDateTypeChanged(index);
}

void PXMOtherFeeWidget::slotRefresh()
{
    // Reloads whether or not the page is stale, with the range and plan stored last.
    runGuarded(this, [this] { reloadFees(); });
}
