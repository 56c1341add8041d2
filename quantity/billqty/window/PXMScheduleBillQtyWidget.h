#pragma once
// The bill-quantity window of the 4D window: bill quantities, measure
// costs and other fees of the time-line range in three tabs. Every change
// of range, date type or relations marks the pages stale; a stale page is
// computed again when it is shown or becomes the current tab.
#include "ElementScope.h"
#include "TimeLineScope.h"

#include <QDate>
#include <QMainWindow>

#include <memory>

class PXMOtherFeeWidget;
class PXMSeniorQueryBillQuantityWgt;
class PXMSeniorQueryMeasureCostWidget;
class QTabWidget;

class PXMScheduleBillQtyWidget : public QMainWindow
{
    Q_OBJECT
public:
    explicit PXMScheduleBillQtyWidget(QWidget *parent = nullptr);
    ~PXMScheduleBillQtyWidget() override;

    void markStale();
    void refreshCurrentPage();

    PXMSeniorQueryBillQuantityWgt *billPage() const { return m_billPage; }
    PXMSeniorQueryMeasureCostWidget *measureCostPage() const { return m_measurePage; }
    PXMOtherFeeWidget *otherFeePage() const { return m_feePage; }
    QTabWidget *tabWidget() const { return m_tabs; }
    TimeLineScope &timeLineScope() { return *m_timeLine; }
    ElementScope &elementScope() { return *m_elements; }
    bool planDates() const { return m_plan; }
    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }

public slots:
    void slotTimeLineScope(const QDate &startDate, const QDate &endDate);
    void slotDateTypeIndexChanged(int index);
    void onCurrentChange(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshPage(int index, bool fromTabSwitch);
    void markPagesStale();

    PXMSeniorQueryBillQuantityWgt *m_billPage = nullptr;
    PXMSeniorQueryMeasureCostWidget *m_measurePage = nullptr;
    PXMOtherFeeWidget *m_feePage = nullptr;
    QTabWidget *m_tabs = nullptr;
    std::unique_ptr<TimeLineScope> m_timeLine;
    bool m_plan = true;
    std::unique_ptr<ElementScope> m_elements;
    QDate m_start, m_end;
};
