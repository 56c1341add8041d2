/*
 * Ties a date range and a date type to three tab pages. A new range or type selects the tasks
 * again through m_timeLine and m_elements and marks the pages stale; only the current page is then
 * worked out, the others when their tab is opened. A range set while the window is hidden waits
 * for showEvent. refreshPage knows the pages by tab index, with the fees at 2, so the order of the
 * addTab calls matters.
 */
#include "PXMScheduleBillQtyWidget.h"

#include "PXMOtherFeeWidget.h"
#include "PXMSeniorQueryBillQuantityWgt.h"
#include "PXMSeniorQueryMeasureCostWidget.h"
#include "WindowHelpers.h"

#include <QHBoxLayout>
#include <QTabWidget>

PXMScheduleBillQtyWidget::PXMScheduleBillQtyWidget(QWidget *parent)
    : QMainWindow(parent), m_timeLine(std::make_unique<TimeLineScope>()), m_elements(std::make_unique<ElementScope>())
{
    m_tabs = new QTabWidget;
    m_billPage = new PXMSeniorQueryBillQuantityWgt(m_tabs);
    m_billPage->setDateTypeVisible(true);
    m_tabs->addTab(m_billPage, QIcon(), tr("清单工程量"));
    m_measurePage = new PXMSeniorQueryMeasureCostWidget(m_billPage, m_tabs);
    m_measurePage->setDateTypeVisible(true);
    m_feePage = new PXMOtherFeeWidget(parent);
    m_feePage->setToolBarVisible(true);
    m_tabs->addTab(m_measurePage, tr("措施费用"));
    m_tabs->addTab(m_feePage, tr("其他费用"));

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_tabs);
    setCentralWidget(central);

    // Connected after the tabs are added: the first addTab already changes the current index and
    // would call onCurrentChange before the other pages are in place.
    connect(m_tabs, &QTabWidget::currentChanged, this, &PXMScheduleBillQtyWidget::onCurrentChange);
    connect(m_billPage, &PXMSeniorQueryBillQuantityWgt::sigDateTypeChanged, this,
            &PXMScheduleBillQtyWidget::slotDateTypeIndexChanged);
    connect(m_measurePage, &PXMSeniorQueryMeasureCostWidget::sigDateTypeChanged, this,
            &PXMScheduleBillQtyWidget::slotDateTypeIndexChanged);
    connect(m_feePage, &PXMOtherFeeWidget::sigDateTypeChanged, this,
            &PXMScheduleBillQtyWidget::slotDateTypeIndexChanged);
}

PXMScheduleBillQtyWidget::~PXMScheduleBillQtyWidget() = default;

void PXMScheduleBillQtyWidget::markPagesStale()
{
    // The quantity tabs: the bill-quantity and the measure-cost page.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (auto *page = qobject_cast<PXMSeniorQueryResulteBaseWgt *>(m_tabs->widget(i)))
            page->setStale(true);
    // The fee page is not a PXMSeniorQueryResulteBaseWgt, so the cast above skips it.
    m_feePage->stale = true;
}

void PXMScheduleBillQtyWidget::slotTimeLineScope(const QDate &startDate, const QDate &endDate)
{
    runGuarded(this, [&] {
        m_timeLine->set(startDate, endDate, true);
        m_elements->setSchedules(schedulesStartingIn(*m_timeLine, m_plan), m_timeLine->start, m_timeLine->end);
        markPagesStale();
        // Read back from m_timeLine, and set before the refresh, which hands them to the page.
        m_start = m_timeLine->start;
        m_end = m_timeLine->end;
        if (!visibleRegion().isEmpty())
            refreshCurrentPage();
    });
}

void PXMScheduleBillQtyWidget::slotDateTypeIndexChanged(int index)
{
    runGuarded(this, [&] {
        m_plan = index == 0;
        m_feePage->plan = m_plan;
        m_elements->setSchedules(schedulesStartingIn(*m_timeLine, m_plan), m_timeLine->start, m_timeLine->end);
        markPagesStale();
        onCurrentChange(m_tabs->currentIndex());
    });
    // The silent setters keep the combos alike without each page signalling back into this slot.
    m_billPage->setDateTypeSilently(index);
    m_measurePage->setDateTypeSilently(index);
    m_feePage->setDateTypeSilently(index);
}

void PXMScheduleBillQtyWidget::markStale()
{
    markPagesStale();
}

void PXMScheduleBillQtyWidget::refreshPage(int index, bool fromTabSwitch)
{
    if (index >= 2) {
        // Opening the tab reloads only stale fees; a direct refresh always reloads.
        if (fromTabSwitch && !m_feePage->stale)
            return;
        m_feePage->setDateRange(m_start, m_end);
        m_feePage->reloadFees();
        m_feePage->stale = false;
        return;
    }
    auto *page = qobject_cast<PXMSeniorQueryResulteBaseWgt *>(m_tabs->widget(index));
    if (!page)
        return;
    const ElementSet *elements = m_elements->elements(m_plan);
    const CalcOptions *options = m_elements->options(m_plan);
    if (page->isStale()) {
        page->clearResults();
        if (!elements->isEmpty())
            page->calculate(elements, options);
        // With no elements, a direct refresh leaves the page stale, so it is looked at again next
        // time; opening the tab clears the mark even then.
        if (fromTabSwitch || !elements->isEmpty())
            page->setStale(false);
    }
    // These two calls are made for a page that was not stale as well.
    page->clearNoModelResults();
    page->applyDateRange(m_start, m_end);
}

void PXMScheduleBillQtyWidget::onCurrentChange(int index)
{
    runGuarded(this, [&] { refreshPage(index, true); });
}

void PXMScheduleBillQtyWidget::refreshCurrentPage()
{
    runGuarded(this, [&] { refreshPage(m_tabs->currentIndex(), false); });
}

void PXMScheduleBillQtyWidget::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    refreshCurrentPage();
}
