#include "BillScopeLookups.h"

#include "EngineProgress.h"
#include "FlatIdMap.h"
#include "QuantitySources.h"

#include <QVTFieldSchemas.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>

#include <QHash>

#include <deque>
#include <memory>
#include <vector>

using namespace QuantitySources;

namespace {

struct ScopeIndex
{
    QVTTable scopeEdo, relate, scopes;
    int scopeEdoRows = 0, relateRows = 0, scopeRows = 0;
    int scopeColumn = -1;
    int expressionColumn = -1; // of relate
    int quantityColumn = -1, priceColumn = -1; // of bills
    RowGroups rowsOfElement;   // counted bill_scope_edo rows by edo_id
    RowGroups relationsOfScope; // bill_scope_relate rows by bill_scope_id
    FlatIdMap existingScopes{0};

    // Still the tables it was built from, unchanged in size.
    bool current() const
    {
        return scopeEdo.recordCount() == scopeEdoRows && relate.recordCount() == relateRows
               && scopes.recordCount() == scopeRows;
    }
    bool scopeExists(quint64 id) const { return existingScopes.find(id) != nullptr; }

    // The bill item of each relation row by position, looked up once per id.
    std::vector<quint64> billIdAt;
    QVTTable bills;
    mutable FlatIdMap billSlots{0};
    mutable std::vector<QVTRecord> billRecords;
    QVTRecord billOf(int relationRow) const
    {
        const quint64 id = billIdAt[size_t(relationRow)];
        FlatIdMap::Range *slot = billSlots.find(id, true);
        if (!slot)
            return QVTRecord();
        if (slot->first == 0) {
            billRecords.push_back(bills.isNull() ? QVTRecord() : bills.findByID64(id));
            slot->first = int(billRecords.size());
        }
        return billRecords[size_t(slot->first - 1)];
    }

    // Each relation row read once: its place in relations (0 unread).
    mutable std::vector<int> relationAt;
    mutable std::deque<BillRelation> relations;
    // each relation row's quantity_expr, read in the pass that builds the
    // index: equal texts share one string
    std::vector<int> expressionAt;
    QVector<QString> expressionTexts;
    const BillRelation &relation(int row) const
    {
        if (relationAt.empty())
            relationAt.assign(size_t(relateRows), 0);
        int &at = relationAt[size_t(row)];
        if (at == 0) {
            BillRelation r;
            r.bill = billOf(row);
            r.billId = r.bill.isNull() ? 0 : r.bill.id64();
            r.expression = expressionAt.empty() ? relationExpression(relate.records(row))
                                                : expressionTexts[expressionAt[size_t(row)]];
            r.quantityColumn = quantityColumn;
            r.priceColumn = priceColumn;
            relations.push_back(std::move(r));
            at = int(relations.size());
        }
        return relations[size_t(at - 1)];
    }
};

std::unique_ptr<ScopeIndex> openIndex;

int column(const QVTTable &t, const QString &name)
{
    return t.tableSchema().fieldSchemas().indexOf(name);
}

std::unique_ptr<ScopeIndex> buildIndex(EngineProgress *progress)
{
    auto x = std::make_unique<ScopeIndex>();
    x->scopeEdo = consultTable(QStringLiteral("bill_scope_edo"));
    x->relate = consultTable(QStringLiteral("bill_scope_relate"));
    if (x->scopeEdo.isNull() || x->relate.isNull())
        return nullptr;
    x->scopes = linkedTable(x->scopeEdo, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    const int edoColumn = column(x->scopeEdo, QStringLiteral("edo_id"));
    const int flagColumn = column(x->scopeEdo, QStringLiteral("manual_flag"));
    x->scopeColumn = column(x->scopeEdo, QStringLiteral("bill_scope_id"));
    if (x->scopes.isNull() || edoColumn < 0 || x->scopeColumn < 0)
        return nullptr;
    x->scopeEdoRows = x->scopeEdo.recordCount();
    x->relateRows = x->relate.recordCount();
    x->scopeRows = x->scopes.recordCount();

    const QVTTable scopeEdo = x->scopeEdo, relate = x->relate, scopes = x->scopes;
    // A missing flag reads as 0, as the filter "manual_flag<>3" takes it.
    // Each counted row keeps its scope id, each relation its bill item id.
    x->rowsOfElement.build(
        x->scopeEdoRows,
        [&](int i, quint64 *scope) {
            const QVTRecord row = scopeEdo.records(i);
            if (flagColumn >= 0 && row.asInteger(flagColumn) == 3)
                return quint64(0);
            *scope = row.asUInt64(x->scopeColumn);
            return row.asUInt64(edoColumn);
        },
        progress);
    const int relateScopeColumn = column(relate, QStringLiteral("bill_scope_id"));
    const int billColumn = column(relate, billItemKeyFieldName());
    if (relateScopeColumn < 0 || billColumn < 0)
        return nullptr;
    x->billIdAt.assign(size_t(x->relateRows), 0);
    x->expressionColumn = column(relate, QStringLiteral("quantity_expr"));
    if (x->expressionColumn >= 0)
        x->expressionAt.assign(size_t(x->relateRows), 0);
    QHash<QString, int> expressionIds;
    x->relationsOfScope.build(
        x->relateRows,
        [&](int i, quint64 *bill) {
            const QVTRecordRef r = relate.recordRef(i);
            if (!r.dataIsNull(billColumn))
                x->billIdAt[size_t(i)] = *bill = r.asUInt64(billColumn);
            if (x->expressionColumn >= 0) {
                const QString text = r.asString(x->expressionColumn);
                auto known = expressionIds.constFind(text);
                if (known == expressionIds.constEnd()) {
                    known = expressionIds.insert(text, x->expressionTexts.size());
                    x->expressionTexts.append(text);
                }
                x->expressionAt[size_t(i)] = known.value();
            }
            return r.asUInt64(relateScopeColumn);
        },
        progress);
    x->bills = linkedTable(relate, billItemKeyFieldName(), QStringLiteral("bqitem"));
    if (!x->bills.isNull()) {
        x->quantityColumn = column(x->bills, QStringLiteral("quantity"));
        x->priceColumn = column(x->bills, QStringLiteral("price"));
    }
    x->existingScopes = FlatIdMap(size_t(x->scopeRows));
    for (int i = 0; i < x->scopeRows; ++i) {
        if (progress && (i & 4095) == 0)
            progress->pulse();
        x->existingScopes.find(scopes.records(i).id64(), true);
    }
    return x;
}

const ScopeIndex *currentIndex()
{
    return openIndex && openIndex->current() ? openIndex.get() : nullptr;
}

} // namespace

BillScopeRun::BillScopeRun(int expectedLookups, EngineProgress *progress)
{
    if (openIndex)
        return;
    const QVTTable scopeEdo = consultTable(QStringLiteral("bill_scope_edo"));
    // a lookup per element costs about what a sixteenth of a pass does
    if (scopeEdo.isNull() || qint64(expectedLookups) * 16 < scopeEdo.recordCount())
        return;
    openIndex = buildIndex(progress);
    m_owner = openIndex != nullptr;
}

BillScopeRun::~BillScopeRun()
{
    if (m_owner)
        openIndex.reset();
}

QString billItemKeyFieldName()
{
    return QStringLiteral("ht_bqitem_id");
}

QVTRecordList elementBillScopeRows(EDOID edoId)
{
    if (const ScopeIndex *x = currentIndex()) {
        QVTRecordList out = QVTRecordList::create();
        x->rowsOfElement.each(edoId, [&](int i) { out.add(x->scopeEdo.records(i)); });
        return out;
    }
    const QVTTable table = consultTable(QStringLiteral("bill_scope_edo"));
    if (table.isNull())
        return QVTRecordList::create();
    return table.createRecordList(
        QStringLiteral("(%1 = %2)and(manual_flag<>3)").arg(QStringLiteral("edo_id"), QString::number(edoId)),
        QVTFilterRecordEvent());
}

QVTRecordList scopeRowRelations(const QVTRecord &scopeRow)
{
    if (const ScopeIndex *x = currentIndex()) {
        QVTRecordList out = QVTRecordList::create();
        const quint64 scopeId = scopeRow.asUInt64(x->scopeColumn);
        if (x->scopeExists(scopeId))
            x->relationsOfScope.each(scopeId, [&](int i) { out.add(x->relate.records(i)); });
        return out;
    }
    const QVTRecord scope = linkedRecord(scopeRow, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    if (scope.isNull())
        return QVTRecordList::create();
    return scope.detailRecords(QStringLiteral("bill_scope_relate"), QStringLiteral("~bill_scope_id"));
}

QVTRecordList elementBillRelations(EDOID edoId)
{
    QVTRecordList out = QVTRecordList::create();
    if (const ScopeIndex *x = currentIndex()) {
        x->rowsOfElement.eachValue(edoId, [&](int, quint64 scopeId) {
            if (x->scopeExists(scopeId))
                x->relationsOfScope.each(scopeId, [&](int i) { out.add(x->relate.records(i)); });
        });
        return out;
    }
    if (consultTable(QStringLiteral("bill_scope_relate")).isNull())
        return out;
    for (const QVTRecord &row : elementBillScopeRows(edoId))
        for (const QVTRecord &r : scopeRowRelations(row))
            out.add(r);
    return out;
}

bool elementBillRelationsOfRun(EDOID edoId, std::vector<const BillRelation *> &out)
{
    out.clear();
    const ScopeIndex *x = currentIndex();
    if (!x)
        return false;
    x->rowsOfElement.eachValue(edoId, [&](int, quint64 scopeId) {
        if (x->scopeExists(scopeId))
            x->relationsOfScope.each(scopeId, [&](int i) { out.push_back(&x->relation(i)); });
    });
    return true;
}

double BillRelation::billQuantity() const
{
    return quantityColumn >= 0 ? bill.asFloat(quantityColumn) : billItemQuantity(bill);
}

double BillRelation::billPrice() const
{
    return priceColumn >= 0 ? bill.asFloat(priceColumn) : billItemPrice(bill);
}

QVTRecordList billRelationsOfElement(EDOID edoId)
{
    return elementBillRelations(edoId);
}

QVector<quint64> elementBillIds(EDOID edoId)
{
    QVector<quint64> out;
    if (const ScopeIndex *x = currentIndex()) {
        x->rowsOfElement.eachValue(edoId, [&](int, quint64 scopeId) {
            if (x->scopeExists(scopeId))
                x->relationsOfScope.eachValue(scopeId, [&](int, quint64 bill) { out.append(bill); });
        });
        return out;
    }
    const QVTTable relate = consultTable(QStringLiteral("bill_scope_relate"));
    const int billColumn = relate.isNull() ? -1 : column(relate, billItemKeyFieldName());
    for (const QVTRecord &r : elementBillRelations(edoId))
        out.append(billColumn < 0 || r.dataIsNull(billColumn) ? 0 : r.asUInt64(billColumn));
    return out;
}

QVTRecord relationBillItem(const QVTRecord &relation, const QString &keyField)
{
    if (keyField == billItemKeyFieldName()) {
        if (const ScopeIndex *x = currentIndex()) {
            const int at = relation.recNo();
            if (at >= 0 && at < x->relateRows && relation.table() == x->relate)
                return x->billOf(at);
        }
    }
    return linkedRecord(relation, keyField, QStringLiteral("bqitem"));
}

QString relationExpression(const QVTRecord &relation)
{
    if (const ScopeIndex *x = currentIndex())
        if (x->expressionColumn >= 0 && relation.table() == x->relate)
            return relation.asString(x->expressionColumn);
    return relation.asString(QStringLiteral("quantity_expr"));
}

double billItemQuantity(const QVTRecord &bill)
{
    if (const ScopeIndex *x = currentIndex())
        if (x->quantityColumn >= 0 && bill.table() == x->bills)
            return bill.asFloat(x->quantityColumn);
    return bill.asFloat(QStringLiteral("quantity"));
}

double billItemPrice(const QVTRecord &bill)
{
    if (const ScopeIndex *x = currentIndex())
        if (x->priceColumn >= 0 && bill.table() == x->bills)
            return bill.asFloat(x->priceColumn);
    return bill.asFloat(QStringLiteral("price"));
}
