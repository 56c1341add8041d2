#pragma once
// A display expression or row condition of a grid, compiled once against
// its table and evaluated per cell. Grid names: "@RowNo" (row number from
// 1), "@IsLeaf", "@IsRoot", "@Level"; "&field" gives an enumeration's caption.
#include "EVLData.h"
#include "QVTExpression.h"
#include "QVTRecord.h"
#include "QVTTable.h"

#include <QString>

class QVTCustomRowNode;

class QVTGridExpression
{
public:
    // Throws KRVException when the text does not parse or names a field the
    // table does not have.
    QVTGridExpression(const QString &text, const QVTTable &table);
    ~QVTGridExpression();
    QVTGridExpression(const QVTGridExpression &) = delete;
    QVTGridExpression &operator=(const QVTGridExpression &) = delete;

    QString text() const { return m_text; }
    // Throws KRVException when the evaluation fails.
    EVLData eval(const QVTRecord &record, const QVTCustomRowNode *node) const;
    bool test(const QVTRecord &record, const QVTCustomRowNode *node) const { return eval(record, node).asBoolean(); }

private:
    QString m_text;
    QVTExpression m_expr;
    QVTExpression::Resolver m_resolver;
    mutable const QVTCustomRowNode *m_node = nullptr;
};
