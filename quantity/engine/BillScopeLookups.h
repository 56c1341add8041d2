#pragma once
// Lookups into the bill-scope tables of the consultation model shared by
// the element amounts, resources and curves.
#include <Edo.h>
#include <QVTRecordList.h>

#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

class EngineProgress;

// "ht_bqitem_id": the link of bill_scope_relate to the bill item.
QString billItemKeyFieldName();

// The element's bill_scope_edo rows, except those with manual_flag 3.
QVTRecordList elementBillScopeRows(EDOID edoId);

// The bill_scope_relate rows of the scope of a bill_scope_edo row, in table
// order; empty when the row's scope does not exist.
QVTRecordList scopeRowRelations(const QVTRecord &scopeRow);

// The bill_scope_relate rows of every scope of the element's rows, in row
// order; a scope reached twice gives its relations twice.
QVTRecordList elementBillRelations(EDOID edoId);
QVTRecordList billRelationsOfElement(EDOID edoId);
// The bill item ids (billItemKeyFieldName, 0 when null) of those relations,
// in the same order.
QVector<quint64> elementBillIds(EDOID edoId);

// The bill item a bill_scope_relate row links through the key field, as
// QuantitySources::linkedRecord finds it; looked up once per id in a run.
QVTRecord relationBillItem(const QVTRecord &relation, const QString &keyField);

// A bill_scope_relate row as an open run reads it: the bill item
// relationBillItem finds (a null record when none) and the quantity_expr
// (equal texts share one string). The pointers last while the run's index
// does.
struct BillRelation
{
    const QVTRecord *bill = nullptr;
    quint64 billId = 0; // of the bill item found
    const QString *expression = nullptr;
    int quantityColumn = -1, priceColumn = -1; // of the bill item's table
    // The bill item's slot in the open run's index (below billSlotCount(),
    // one per bill item id); -1 when read outside a run or without an item.
    int slot = -1;
    // The expression's number in the open run (equal texts, one number);
    // -1 outside a run.
    int expressionNumber = -1;
    // billItemQuantity and billItemPrice of the bill item.
    double billQuantity() const;
    double billPrice() const;
};

// elementBillRelations' rows of the element, in that order, as the open
// run reads them; false, listing nothing, when no run has indexes.
bool elementBillRelationsOfRun(EDOID edoId, std::vector<BillRelation> &out);

// The bill items the elements (those with an Edo) reach in the open run's
// index: through each of their bill_scope_edo rows (manual_flag 3 too)
// whose scope exists, the scope's bill_scope_relate rows; each item found
// once, in slot order. The records last while the run's index does. False,
// listing nothing, when no run has indexes. progress may be null.
bool reachedBillItemsOfRun(const QHash<EDOID, Edo *> &elements, std::vector<const QVTRecord *> &out,
                           EngineProgress *progress = nullptr);

// The open run's count of bill item slots, and the stamp of its index (a
// new one for every index built, 0 without a run): what is kept by slot
// holds while the stamp stays.
int billSlotCount();
quint64 billSlotStamp();

// elementBillScopeRows' rows of the element, each with its bars and the
// rows scopeRowRelations gives for it, in that order, as the open run reads
// them; false, listing nothing, when no run has indexes.
struct ScopeRowRelation
{
    double barNumber = 0, barQuantity = 0; // of the bill_scope_edo row
    BillRelation relation;
};
bool elementScopeRowRelationsOfRun(EDOID edoId, std::vector<ScopeRowRelation> &out);
// The quantity_expr of a bill_scope_relate row.
QString relationExpression(const QVTRecord &relation);
// The quantity and the price of a bill item.
double billItemQuantity(const QVTRecord &bill);
double billItemPrice(const QVTRecord &bill);

// While one is alive the lookups above answer from hash indexes of the
// tables instead of a filter per element. The indexes are built (one pass
// over each table, progress pulsed) when no run has them yet and the
// expected element lookups are many beside bill_scope_edo's rows; a run
// inside another uses the outer one's. The tables must not change while
// one is open. After the run the indexes are kept for the next one until
// bill_scope_edo, bill_scope_relate, bill_scope or bqitem changes (their
// observers tell); no lookup answers from them in between.
class BillScopeRun
{
public:
    explicit BillScopeRun(int expectedLookups, EngineProgress *progress = nullptr);
    ~BillScopeRun();
    BillScopeRun(const BillScopeRun &) = delete;
    BillScopeRun &operator=(const BillScopeRun &) = delete;

    // True when this run holds the indexes: built, or kept from the last
    // run while its tables stayed unchanged.
    bool indexed() const { return m_owner; }

private:
    bool m_owner = false;
};
