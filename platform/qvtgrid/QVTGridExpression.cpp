#include "QVTGridExpression.h"

#include "KRVException.h"
#include "QVTCustomRowNode.h"
#include "QVTExpr_p.h"
#include "QVTFieldSchemas.h"

namespace {

void checkGridNames(const qvtexpr::Node &n, const QVTTable &table)
{
    using qvtexpr::Op;
    if (n.op == Op::At && !n.path.empty()) {
        static const char *known[] = {"RowNo", "IsLeaf", "IsRoot", "Level"};
        const QString &name = n.path[0].name;
        bool ok = false;
        for (const char *k : known)
            ok = ok || name.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
        if (!ok)
            throw KRVException(QStringLiteral("Unknown name '@%1'").arg(name), KRVException::UnknownName);
    }
    if (n.op == Op::Amp && n.path.size() == 1 && table
        && table.tableSchema().fieldSchemas().indexOf(n.path[0].name) < 0)
        throw KRVException(QStringLiteral("Unknown field '%1'").arg(n.path[0].name), KRVException::UnknownName);
    for (const auto &a : n.args)
        checkGridNames(*a, table);
}

} // namespace

QVTGridExpression::QVTGridExpression(const QString &text, const QVTTable &table)
    : m_text(text), m_table(table), m_hooks(std::make_unique<qvtexpr::Hooks>())
{
    m_expr = qvtexpr::compile(text, table.data().get());
    checkGridNames(*m_expr->root, table);
    m_hooks->resolve = [this](QChar prefix, const QString &name, EVLData *out) {
        if (prefix != QLatin1Char('@') || !m_node)
            return false;
        if (name.compare(QLatin1String("RowNo"), Qt::CaseInsensitive) == 0)
            *out = EVLData::fromInt(m_node->rowNo() + 1);
        else if (name.compare(QLatin1String("IsLeaf"), Qt::CaseInsensitive) == 0)
            *out = EVLData::fromBool(m_node->isLeaf());
        else if (name.compare(QLatin1String("IsRoot"), Qt::CaseInsensitive) == 0)
            *out = EVLData::fromBool(m_node->parent() == nullptr);
        else if (name.compare(QLatin1String("Level"), Qt::CaseInsensitive) == 0)
            *out = EVLData::fromInt(m_node->level());
        else
            return false;
        return true;
    };
}

QVTGridExpression::~QVTGridExpression() = default;

EVLData QVTGridExpression::eval(const QVTRecord &record, const QVTCustomRowNode *node) const
{
    m_node = node;
    struct Reset {
        const QVTCustomRowNode *&n;
        ~Reset() { n = nullptr; }
    } reset{m_node};
    return qvtexpr::evalExpr(*m_expr, record.data().get(), m_table.data().get(), m_hooks.get());
}
