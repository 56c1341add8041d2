/*
 * Checks an expression's "@" names when it is built and answers them from the row at hand when it
 * is evaluated. The resolver made in the constructor reads the row through m_node, which eval()
 * sets before it runs m_expr, so evaluations of one object must not overlap.
 */
#include "QVTGridExpression.h"

#include "KRVException.h"
#include "QVTCustomRowNode.h"

QVTGridExpression::QVTGridExpression(const QString &text, const QVTTable &table) : m_text(text), m_expr(text, table)
{
    // Keep in step with the names the resolver below answers; both compare without case, so
    // "@rowno" passes.
    static const char *known[] = {"RowNo", "IsLeaf", "IsRoot", "Level"};
    for (const QString &name : m_expr.atNames()) {
        bool ok = false;
        for (const char *k : known)
            ok = ok || name.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
        if (!ok)
            throw KRVException(QStringLiteral("Unknown name '@%1'").arg(name), KRVException::UnknownName);
    }
    m_resolver = [this](QChar prefix, const QString &name, EVLData *out) {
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
    // Clears m_node on leaving eval(), also when the evaluation throws, so no pointer to the row
    // stays behind.
    struct Reset {
        const QVTCustomRowNode *&n;
        ~Reset() { n = nullptr; }
    } reset{m_node};
    return m_expr.eval(record, &m_resolver);
}
