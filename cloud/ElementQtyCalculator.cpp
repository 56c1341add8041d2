#include "ElementQtyCalculator.h"

#include <CommonServices.h>
#include <QVTTable.h>

#include <QDebug>
#include <muParser.h>

namespace {

template <class C>
std::basic_string<C> toParserText(const QString &text);
template <>
[[maybe_unused]] std::string toParserText<char>(const QString &text)
{
    return text.toStdString();
}
template <>
[[maybe_unused]] std::wstring toParserText<wchar_t>(const QString &text)
{
    return text.toStdWString();
}

QString fromParserText(const std::string &text)
{
    return QString::fromStdString(text);
}
[[maybe_unused]] QString fromParserText(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

mu::string_type parserText(const QString &text)
{
    return toParserText<mu::char_type>(text);
}

void report(const mu::Parser::exception_type &e)
{
    qDebug() << fromParserText(e.GetMsg());
    qDebug() << fromParserText(e.GetExpr());
    qDebug() << fromParserText(e.GetToken());
}

} // namespace

ElementQtyCalculator::ElementQtyCalculator() : m_parser(std::make_unique<mu::Parser>()), m_current(m_parser.get()) {}

ElementQtyCalculator::~ElementQtyCalculator() = default;

void ElementQtyCalculator::defineInParser(mu::Parser &parser, const QString &name, double *value)
{
    const mu::string_type muName = parserText(name);
    mu::string_type chars = parser.ValidNameChars();
    bool extended = false;
    for (mu::char_type c : muName) {
        if (chars.find(c) == mu::string_type::npos) {
            chars.push_back(c);
            extended = true;
        }
    }
    if (extended)
        parser.DefineNameChars(chars.c_str());
    parser.DefineVar(muName, value);
}

bool ElementQtyCalculator::defineVariable(const QString &name, double value)
{
    if (m_variables.count(name))
        return false;
    auto it = m_variables.emplace(name, value).first;
    try {
        defineInParser(*m_parser, name, &it->second);
        for (const std::shared_ptr<mu::Parser> &p : qAsConst(m_parsers))
            defineInParser(*p, name, &it->second);
    } catch (const mu::Parser::exception_type &e) {
        report(e);
        // a name the parser refuses is no variable
        m_variables.erase(it);
        m_parsers.clear();
        m_current = m_parser.get();
        m_expressionSet = false;
        try {
            m_parser->RemoveVar(parserText(name));
        } catch (const mu::Parser::exception_type &) {
        }
    }
    return true;
}

bool ElementQtyCalculator::setVariable(const QString &name, double value)
{
    auto it = m_variables.find(name);
    if (it != m_variables.end())
        it->second = value;
    else
        defineVariable(name, value);
    return true;
}

double *ElementQtyCalculator::variableSlot(const QString &name)
{
    auto it = m_variables.find(name);
    if (it == m_variables.end()) {
        defineVariable(name, 0.0);
        it = m_variables.find(name);
    }
    return it != m_variables.end() ? &it->second : nullptr;
}

double ElementQtyCalculator::variable(const QString &name) const
{
    auto it = m_variables.find(name);
    return it != m_variables.end() ? it->second : 0.0;
}

void ElementQtyCalculator::clearVariables()
{
    m_parser->ClearVar();
    for (const std::shared_ptr<mu::Parser> &p : qAsConst(m_parsers))
        p->ClearVar();
    m_variables.clear();
}

void ElementQtyCalculator::resetVariables()
{
    for (auto &v : m_variables)
        v.second = 0.0;
}

mu::Parser *ElementQtyCalculator::parserFor(const QString &expression)
{
    auto found = m_parsers.constFind(expression);
    if (found != m_parsers.constEnd())
        return found.value().get();
    if (m_parsers.size() >= kMaxParsers) {
        m_parser->SetExpr(parserText(expression));
        return m_parser.get();
    }
    auto parser = std::make_shared<mu::Parser>();
    for (auto &v : m_variables)
        defineInParser(*parser, v.first, &v.second);
    parser->SetExpr(parserText(expression));
    m_parsers.insert(expression, parser);
    return parser.get();
}

void ElementQtyCalculator::setExpression(const QString &expression)
{
    if (m_expressionSet && expression == m_expression)
        return;
    m_expressionSet = false;
    m_expression = expression;
    m_expressionTooLong = expression.size() > kMaxExpressionLength;
    if (m_expressionTooLong) {
        qDebug() << "expression too long:" << expression.size() << "characters";
        return;
    }
    try {
        m_current = parserFor(expression);
        m_expressionSet = true;
    } catch (const mu::Parser::exception_type &e) {
        report(e);
        m_current = m_parser.get();
        try {
            m_parser->SetExpr(parserText(expression));
        } catch (const mu::Parser::exception_type &) {
        }
    }
}

double ElementQtyCalculator::evaluate()
{
    if (m_expressionTooLong) {
        qDebug() << "expression too long:" << m_expression.size() << "characters";
        return 0.0;
    }
    try {
        return m_current->Eval();
    } catch (const mu::Parser::exception_type &e) {
        report(e);
    }
    return 0.0;
}

void ElementQtyCalculator::loadQuantityCodes(int elementTypeId)
{
    const QVTTable table = CommonServices::table(QStringLiteral("element_type_quantity"));
    if (table.isNull())
        return;
    const QVTRecordList rows = table.createRecordList(QStringLiteral("element_type_id = %2").arg(elementTypeId));
    for (const QVTRecord &r : rows)
        defineVariable(r.asString(QStringLiteral("code")), 0.0);
}
