#pragma once
// Bill model totals: for every bill item reached from a set of elements,
// the quantity that the whole model gives for it; and the element sets
// (elements with their children) handed to them.
#include "ElementBillQuantities.h"

#include <Edo.h>
#include <QHash>

using ElementSet = QHash<EDOID, Edo *>;

// Fills totals (entries inserted or replaced) for the contract-budget
// bill items (budget type 1, bq_type other than 3) reached from the set.
// Every variable of a calculator is reset to 0 before each element, and a
// slice counts its parent's quantities times its percentage (README.md).
// Totals summed over indexed elements are kept for later calls until
// bill_scope_relate or bill_scope_edo changes or the elements are unloaded.
void calcBillTotals(ElementSet elements, BillModelTotals &totals);
// Drops the kept totals, for element quantities changed in place.
void forgetBillTotals();
void calcBillScopeRelations(ElementSet elements, BillModelTotals &totals);

// out = the set plus the indexed elements whose parent is in the set.
void collectElementsWithChildren(const ElementSet &in, ElementSet &out, bool showProgress);
void collectPricedElements(const ElementSet &in, ElementSet &out, bool showProgress);
