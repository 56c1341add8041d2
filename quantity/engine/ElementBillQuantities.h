#pragma once
// The per-element step of the quantity engine: an element's quantity of
// each related bill item (quantity expressions over its variables, then
// its share of the bill's model total) and its amount.
#include <Edo.h>
#include <QHash>
#include <QStringList>
#include <QVTRecord.h>

class ElementQtyCalculator;
struct BillRelation;

using BillModelTotals = QHash<quint64, double>;

// Type ids 2000 to 2999.
bool isRebarElement(const Edo &edo);

// DJSL truncated toward zero after every row, ZL the sum of the weights.
void barSums(const QVector<EdoBarQuantity> &bars, int *djsl, double *zl);

// Rebar: "DJSL" and "ZL" of one bill_scope_edo row times the share.
void setRebarVariables(ElementQtyCalculator &calculator, const QVTRecord &scopeRow, double share);
// Other elements: the enabled quantities of the element (of its parent for
// a slice), summable ones times the share; then, with withBars and when the
// element itself has bars, "DJSL" and "ZL" of the base element's bars.
void elementVariables(ElementQtyCalculator &calculator, const Edo &edo, double share, const QStringList &summableKeys,
                      bool withBars);

// The bill's quantity times q over its model total; 0 without a total.
double billShare(double q, const QVTRecord &bill, const BillModelTotals &totals);
double billShare(double q, const BillRelation &relation, const BillModelTotals &totals);

double elementAmount(const Edo *edo, double share, const QStringList &summableKeys, const BillModelTotals &totals);
void elementQuantitiesPerBill(const Edo &edo, double share, const QStringList &summableKeys,
                              const BillModelTotals &totals, QHash<quint64, double> &out);
