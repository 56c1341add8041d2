#pragma once
// Base of the window's tab pages whose results follow the elements of the
// time-line range: the contract by which the window drives a page, the
// stale mark shown on the refresh action and the summable quantity keys.
#include <BillTotals.h>
#include <SegmentShares.h>

#include <QDate>
#include <QStringList>
#include <QWidget>

class QAction;
class QVTTableView;

class PXMSeniorQueryResulteBaseWgt : public QWidget
{
    Q_OBJECT
public:
    explicit PXMSeniorQueryResulteBaseWgt(QWidget *parent = nullptr);
    ~PXMSeniorQueryResulteBaseWgt() override;

    virtual void calculate(const ElementSet *elements, const CalcOptions *options) = 0;
    virtual void applyDateRange(const QDate &start, const QDate &end) = 0;
    virtual QVTTableView *resultView() = 0;
    virtual void clearResults() {}
    virtual void clearNoModelResults() {}

    void setStale(bool stale);
    bool isStale() const { return m_stale; }
    const QStringList &summableKeys() const { return *m_summableKeys; }

    QAction *exportAction() const { return m_exportAction; }
    QAction *refreshAction() const { return m_refreshAction; }

signals:
    void sigDoCalcQty();

protected:
    QAction *m_exportAction = nullptr;
    QAction *m_refreshAction = nullptr;

private:
    bool m_stale = false;
    QStringList *m_summableKeys = nullptr;
};
