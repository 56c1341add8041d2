#pragma once
// An expression or filter text compiled once against a table and evaluated
// on many of its records (display columns, row conditions).
//
//   QVTExpression e("IIF(@Level > 1, name, &kind)", table); // throws KRVException
//   EVLData v = e.eval(record, &resolver);
//
// Names written with a prefix ("@RowNo", "&field") may be answered by a
// resolver given to eval; "&field" otherwise gives an enumeration field's
// caption, "@RowNo" and "@IsLeaf" the record's own.
#include "EVLData.h"
#include "QVTTable.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QVTRecord;

namespace qvtexpr {
struct Expr;
}

class QVTExpression
{
public:
    // Answers a prefixed name ('@' or '&'); false leaves it to the engine.
    using Resolver = std::function<bool(QChar prefix, const QString &name, EVLData *out)>;

    // Throws KRVException when the text does not parse or names a field the
    // table does not have (also after '&'). An empty text is true.
    QVTExpression(const QString &text, const QVTTable &table);

    QString text() const;
    QVTTable table() const { return m_table; }
    // Names written after '@', in text order (for callers that allow only some).
    QStringList atNames() const;

    // Throws KRVException when the evaluation fails.
    EVLData eval(const QVTRecord &record, const Resolver *resolver = nullptr) const;
    bool test(const QVTRecord &record, const Resolver *resolver = nullptr) const { return eval(record, resolver).asBoolean(); }

private:
    QVTTable m_table;
    std::shared_ptr<const qvtexpr::Expr> m_expr;
};
