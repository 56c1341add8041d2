#pragma once
// The per-element step of the quantity engine: an element's quantity of
// each related bill item (quantity expressions over its variables, then
// its share of the bill's model total) and its amount.
#include <Edo.h>
#include <QHash>
#include <QStringList>
#include <QVTRecord.h>

#include <functional>
#include <vector>

class ElementQtyCalculator;
struct BillRelation;

using BillModelTotals = QHash<quint64, double>;

// Type ids 2000 to 2999.
bool isRebarElement(const Edo &edo);

// DJSL truncated toward zero after every row, ZL the sum of the weights.
void barSums(const QVector<EdoBarQuantity> &bars, int *djsl, double *zl);

// Rebar: "DJSL" and "ZL" of one bill_scope_edo row times the share.
void setRebarVariables(ElementQtyCalculator &calculator, const QVTRecord &scopeRow, double share);
// Rebar through the open run: for each relation with a bill item of the
// element's counted rows, "DJSL" and "ZL" of its row times the share set
// and its expression evaluated: onValue(relation, value). False, doing
// nothing, when no run has indexes.
bool rebarValuesOfRun(ElementQtyCalculator &calculator, EDOID edoId, double share,
                      const std::function<void(const BillRelation &, double)> &onValue);
// Other elements: the enabled quantities of the element (of its parent for
// a slice), summable ones times the share; then, with withBars and when the
// element itself has bars, "DJSL" and "ZL" of the base element's bars.
void elementVariables(ElementQtyCalculator &calculator, const Edo &edo, double share, const QStringList &summableKeys,
                      bool withBars);

// The bill's quantity times q over its model total; 0 without a total.
double billShare(double q, const QVTRecord &bill, const BillModelTotals &totals);
double billShare(double q, const BillRelation &relation, const BillModelTotals &totals);

double elementAmount(const Edo *edo, double share, const QStringList &summableKeys, const BillModelTotals &totals);

struct BillMeasures;

// What the relations of the open bill-scope run need of their bill items,
// read once per item by its slot: the share of a quantity, as billShare
// gives it, and the price and measure cost. Relations read outside a run
// go through the lookups by id. Made and used inside one run; the totals
// must outlive it unchanged.
class RunBillItems
{
public:
    explicit RunBillItems(const BillModelTotals &totals);
    double share(double q, const BillRelation &relation);
    // billPrice() * q plus measureCost of the bill item for q.
    double amount(const BillRelation &relation, double q);

private:
    struct Item
    {
        bool shareRead = false, amountRead = false;
        bool hasTotal = false;
        double total = 0, quantity = 0, price = 0;
        // the item's measures when it has any; without a memo, measureCost
        bool measuresByLookup = false;
        const BillMeasures *measures = nullptr;
    };
    Item *item(const BillRelation &relation);

    const BillModelTotals &m_totals;
    std::vector<Item> m_items;
};

// elementAmount with the bill items of the open run read once.
double elementAmount(const Edo *edo, double share, const QStringList &summableKeys, RunBillItems &bills);
void elementQuantitiesPerBill(const Edo &edo, double share, const QStringList &summableKeys,
                              const BillModelTotals &totals, QHash<quint64, double> &out);
