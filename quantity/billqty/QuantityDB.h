#pragma once
// The in-memory model of the bill-quantity window: raw results of a
// calculation (split by flow segment and whole), their summaries, the
// resources of the selected bill and the bills without model elements.
// Built in code, never saved.
#include <QVT.h>

#include <QStringList>

class QuantityDB
{
public:
    // Builds the fifteen tables and writes the five cost groups.
    QuantityDB();

    QVTModel model() const { return m_model; }
    QVTTable table(const QString &name) const;

    QVTTable billQuantity, noneSegBillQty, billQuantitySum, normItemQuantitySum, usageGroup, usage, resQuantity,
        noneSegResQty, resource, measureCost, noneSegMeasureCost, measureCostSum, noModelBQ, noModelResource,
        noModelMeasureCost;

    // Empties the model-derived tables and the summaries.
    void clearResults();
    // Empties the three tables of the bills without model elements.
    void clearNoModelResults();

    static QStringList tableNames();
    // Cost group of a resource cost type: 1 -> 0; 2, 5 -> 1; 3, 4 -> 2; else 4.
    static int groupTypeOf(int costType);
    // Sets GroupType from CostType when the row's table has both fields.
    static void assignGroupType(QVTRecord &row);
    // Grouping key of a resource within its bill; the price counts with
    // its whole part only.
    static QString sumField(bool hasRadio, const QString &code, int costType, const QString &resType,
                            const QString &name, const QString &specification, const QString &unit,
                            double marketPrice);

private:
    void initUsageGroups();

    QVTModel m_model;
};
