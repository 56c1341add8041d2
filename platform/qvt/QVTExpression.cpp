/*
 * Turns expression text into a compiled tree once and reuses it for many records. The constructor
 * checks names; eval hands the caller's resolver to the evaluator as hooks, and atNames reads the
 * tree without evaluating it.
 */
#include "QVTExpression.h"

#include "KRVException.h"
#include "QVTExpr_p.h"
#include "QVTRecord.h"

using namespace qvtexpr;

namespace {

void checkAmpFields(const Node &n, const qvtd::TableSchemaData *s)
{
    if (n.op == Op::Amp && n.path.size() == 1 && s->findField(n.path[0].name) < 0)
        throw KRVException(QStringLiteral("Unknown field '%1'").arg(n.path[0].name), KRVException::UnknownName);
    for (const auto &a : n.args)
        checkAmpFields(*a, s);
}

void collectAtNames(const Node &n, QStringList *out)
{
    // Taking the node before its arguments keeps text order; a repeated name is listed again.
    if (n.op == Op::At && !n.path.empty())
        out->append(n.path[0].name);
    for (const auto &a : n.args)
        collectAtNames(*a, out);
}

} // namespace

QVTExpression::QVTExpression(const QString &text, const QVTTable &table) : m_table(table)
{
    std::shared_ptr<Expr> e = compile(text, table.data().get());
    // A null table has no schema to search, so '&' names then go unchecked.
    if (table)
        checkAmpFields(*e->root, table.data()->schema.get());
    m_expr = std::move(e);
}

QString QVTExpression::text() const
{
    return m_expr->text;
}

QStringList QVTExpression::atNames() const
{
    QStringList out;
    collectAtNames(*m_expr->root, &out);
    return out;
}

EVLData QVTExpression::eval(const QVTRecord &record, const Resolver *resolver) const
{
    Hooks hooks;
    if (resolver)
        hooks.resolve = *resolver;
    // The hooks live on this stack frame, so the pointer is good only during this call.
    return evalExpr(*m_expr, record.data().get(), m_table.data().get(), resolver ? &hooks : nullptr);
}
