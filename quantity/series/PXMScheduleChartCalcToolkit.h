#pragma once
// The computing half of the fund and resource curves: an in-memory model
// (CostResData) with the dated amounts, other fees and resource quantities
// of the schedule's tasks over a calculation range. Headless.
#include "ResourceDimensions.h"

#include <Edo.h>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <QDate>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class PXMRestDay;
class RunBillItems;
struct BillRelation;

// One half (plan or real) of one task while it is spread over days.
struct TaskSpread
{
    float amount = 0.0f;
    QMap<int, float> dimensionQuantities; // DimensionID -> quantity
    QMap<QString, float> elementQuantities; // "EDO\x1fUnit" -> quantity
    QDate start;
    QDate end;
};

class PXMScheduleChartCalcToolkit : public QObject
{
    Q_OBJECT
public:
    PXMScheduleChartCalcToolkit();
    ~PXMScheduleChartCalcToolkit() override;

    // A further handle to the same model.
    QVTModel model() const { return m_model; }
    // False when both dates equal the stored ones; an invalid start is
    // stored as 1899-12-31, an invalid end as 9999-12-30.
    bool setDateRange(const QDate &start, const QDate &end);
    QDate startDate() const { return m_startDate; }
    QDate endDate() const { return m_endDate; }
    // The next calcToDate rebuilds the series.
    void markSeriesStale() { stale = true; }

    // Brings the series up to the date. A failure leaves stale set.
    void calcToDate(const QDate &date);
    void buildStartRows();
    void buildOtherFeeRows();
    void buildOtherFeeRows(const QDate &start, const QDate &end);
    void spreadByWorkDay(bool wasStale);
    void writeDailyRows(const QList<TaskSpread> &spreads, bool plan);

    // Per-task rebar, concrete and dimension quantities over each task's
    // whole span (ScheduleEDORes_All, ScheduleBQRes_All).
    void preCalcResources();
    void addRebarResources(const QVTRecord &task, Edo *edo, double ratio);
    void addElementResources(const QVTRecord &task, Edo *edo, double ratio);
    void addBillItemResources(quint64 taskId, const QVTRecord &bill, double quantity);
    void addDimensionQuantity(const QVTRecord &member, quint64 taskId, double quantity);
    void addScheduleEdoResource(qint64 scheduleInfoId, const QString &edo, double quantity, const QString &unit);

    // Visible member rows of Dimension under their key.
    void buildDimensionIndex();
    // Null list when the resource's key is not indexed.
    QVTRecordList dimensionsOfResource(const QVTRecord &resource) const;

    const QHash<QString, QVTRecordList> &dimensionIndex() const { return m_dimensionIndex; }
    QHash<QString, QVTRecordList> &dimensionIndexRef() { return m_dimensionIndex; }
    TaskDimensionRows &taskDimensionRows() { return m_taskDimensionRows; }
    const QMultiHash<QString, QPair<EDOID, double>> &taskElementShares() const { return m_taskElementShares; }
    const QHash<EDOID, Edo *> &linkedElements() const { return m_linkedElements; }
    const QHash<quint64, double> &billModelTotals() const { return m_billModelTotals; }

    // The user's saved dimensions: projectCommonDir + account (a plain name
    // or its hash) + "/Mirelon/Dimension.QVT". Empty without a common dir.
    static QString dimensionsFilePath();
    // The account as one safe path segment.
    static QString accountSegment(const QString &account);
    // Writes the model's Dimension rows to dimensionsFilePath (folders made
    // first, the file replaced atomically). No rows keep an old file. False
    // with the reason in error when nothing could be written.
    static bool saveDimensions(const QVTModel &model, QString *error);

    bool stale = true;

private:
    void initCostResData(QVTModel model);
    QVTTable table(const QString &name) const;
    void copyTaskResources(const QString &half);
    void updateEntityCost(const QString &half, const QString &amountField, int feeType, const QDate &date);

    QVTModel m_model;
    std::unique_ptr<QStringList> m_summableKeys;
    QDate m_startDate;
    QDate m_endDate;
    QHash<EDOID, Edo *> m_linkedElements;
    QHash<QString, QVTRecordList> m_dimensionIndex;
    TaskDimensionRows m_taskDimensionRows;
    QMultiHash<QString, QPair<EDOID, double>> m_taskElementShares;
    QHash<quint64, double> m_billModelTotals;
    std::unique_ptr<PXMRestDay> m_restDay;
    // One member row's part of a bill item's quantity: norm usage, budget
    // usage and, for a mixture component, the mixture usage.
    struct BillCredit
    {
        quint64 memberId;
        double factor; // the member's Factor
        double normUsage;
        double usage;
        double mixtureUsage;
        bool mixed;
    };
    QHash<quint64, QVector<BillCredit>> m_billCredits;
    // The bill item's credits, walked on first use.
    const QVector<BillCredit> &billCredits(const QVTRecord &bill);
    void addBillCredits(quint64 taskId, const QVector<BillCredit> &credits, double quantity);
    // addBillItemResources for a relation of the open bill-scope run of the
    // pre-calculation: its share and credits found by the bill item's slot.
    void addRelationResources(quint64 taskId, const BillRelation &relation, double elementQuantity);
    RunBillItems *m_runBills = nullptr; // while the pre-calculation walks the tasks
    std::vector<const QVector<BillCredit> *> m_creditsOfSlot;
    double m_calcDayNumber = 0.0;
};
