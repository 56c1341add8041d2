#pragma once
// The computing side of the bill-quantity page: the calculation of a
// time-line range into QuantityDB, its summaries by bill item, flow
// segment, building or floor, the bills related without model elements
// and the resource views of a selected bill. The page's choices come in as
// values; the page keeps its member names and delegates here.
#include "BillQuantityEntries.h"
#include "QuantityDB.h"

#include <BillTotals.h>

#include <QDate>
#include <QStringList>
#include <functional>

class EngineProgress;

class BillQuantityCalculation
{
public:
    enum SummaryKind { ByBillItem = 0, BySegment = 1, ByBuilding = 2, ByFloor = 3 };

    explicit BillQuantityCalculation(QuantityDB &db);

    // 0 plan dates, 1 actual dates.
    int timeBasis = 0;
    int summaryKind = ByBillItem;
    // 0 contract budget, 1 cost budget.
    int budgetType = 0;
    QStringList summableKeys;

    // Where the page shows its messages ("请选择清单项").
    std::function<void(const QString &message)> prompt;
    // The filter of the usage grid's group rows ("GroupType in [...]").
    std::function<void(const QString &filter)> groupFilter;
    // Hides and shows the columns of the page's result grid and its footer
    // by caption (an empty caption: every column); unset in headless use.
    std::function<void(const QString &caption, bool hidden)> columnHider;

    struct ActionStates {
        bool currentBill = false;
        bool allResources = false;
        bool exportQuantities = false;
    };
    const ActionStates &actionStates() const { return m_actions; }

    // "ht_bqitem_id" for the contract budget, "budget_bqitem_id" otherwise.
    QString billIdField() const;

    void calculate(const ElementSet *elements, const CalcOptions *options);
    void calcElementQuantities(const ElementSet &elements, const CalcOptions *options);
    // The progress window, when given, is kept alive on long tables.
    void publishResults(EngineProgress *progress = nullptr);
    void fillSummary(int kind);
    // The result grid's columns for a summary kind (the part of
    // fillSummary that is not the tables).
    void showSummaryColumns(int kind);
    void applyDateRange(const QDate &start, const QDate &end);
    void clearResults();
    void clearNoModelResults();
    void fillNoModelBills(const QDate &start, const QDate &end);
    void fillNoModelResources();
    void fillNoModelMeasureCosts(const QDate &start, const QDate &end);
    void showBillResources(const QVTRecord &row);
    void showNoModelBillResources(const QVTRecord &row);

    // Captions of the result grid that a summary kind leaves empty.
    static QStringList hiddenColumns(int kind);
    // The grouping statement of a summary kind; empty outside 0 to 3.
    static QString summaryStatement(int kind);

    // The six entry sets of the last calculation.
    BillEntrySet perSegment, whole;
    QDate rangeStart, rangeEnd;

    // The inputs of the last calculate.
    const ElementSet &elements() const { return m_elements; }
    const CalcOptions *options() const { return m_options; }

    // Called after every element of calcElementQuantities (tests).
    std::function<void(int index)> elementHook;

private:
    void updateActionStates(bool enabled);
    void setColumnsHidden(const QStringList &captions, bool hidden);
    void showAllColumns();
    void appendUsageRows(const QVTRecordList &rows, const QStringList &groups);

    QuantityDB &m_db;
    ElementSet m_elements;
    const CalcOptions *m_options = nullptr;
    ActionStates m_actions;
};
