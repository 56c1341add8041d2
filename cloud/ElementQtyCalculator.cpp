/*
 * Evaluates formulas over named variables by giving each name a numbered slot and rewriting the
 * formula to slot names that muParser accepts. setExpression gets a parser from parserFor, which
 * tries the address table, then the table by original text, then the table by rewritten text, and
 * sets up a new parser only when all miss. A change of names first files the table by original
 * text under the old names, then marks the current expression stale if it may be affected. The
 * next evaluation of a stale expression goes through setExpression again before it runs.
 */
#include "ElementQtyCalculator.h"

#include <CommonServices.h>
#include <QVTTable.h>

#include <QDebug>

#include <algorithm>
#include <muParser.h>

namespace {

// muParser is built for either char or wchar_t strings, so both specialisations exist and
// mu::char_type picks one at compile time. The other stays unused, hence maybe_unused.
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

// The parser keeps the addresses, so a value written to a slot later is seen without binding
// again. This relies on m_slots being a deque: push_back leaves existing elements where they are.
void ElementQtyCalculator::defineSlots(mu::Parser &parser)
{
    for (int i = 0; i < m_nameCounter; ++i)
        parser.DefineVar(parserText(m_slotNames.at(i)), &m_slots[size_t(i)]);
}

namespace {
bool isNameChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter());
}
} // namespace

// One pass from left to right, so inserted parser names are never scanned again. With "a" as _v1
// and "ab" as _v2, "ab+a" becomes "_v2+_v1", because the longer name is tried first. In "max(a)"
// only the last "a" is replaced, since the one inside "max" touches other name characters.
QString ElementQtyCalculator::rewrite(const QString &expression) const
{
    if (m_namesByLength.isEmpty())
        return expression;
    QString out;
    out.reserve(expression.size());
    int i = 0;
    while (i < expression.size()) {
        const QString *matched = nullptr;
        for (const QString &name : m_namesByLength) {
            if (name.size() > expression.size() - i || !expression.midRef(i, name.size()).startsWith(name))
                continue;
            // a name that starts or ends like a parser name must stand alone
            if (isNameChar(name.front()) && i > 0 && isNameChar(expression.at(i - 1)))
                continue;
            const int end = i + name.size();
            if (isNameChar(name.back()) && end < expression.size() && isNameChar(expression.at(end)))
                continue;
            matched = &name;
            break;
        }
        if (matched) {
            out += m_parserNames.value(*matched);
            i += matched->size();
        } else {
            // Operators, numbers and names that are not variables go through unchanged, for
            // muParser to accept or reject.
            out += expression.at(i++);
        }
    }
    return out;
}

bool ElementQtyCalculator::defineVariable(const QString &name, double value)
{
    if (m_variables.count(name))
        return false;
    // After clearVariables numbering restarts at 0 while the slots remain, so a slot and its name
    // are added only when the index passes the earlier maximum. The first new variable then gets
    // "_v1" and the old address again.
    const int index = m_nameCounter++;
    if (size_t(index) >= m_slots.size()) {
        m_slots.push_back(0.0);
        m_slotNames.append(QStringLiteral("_v%1").arg(index + 1));
    }
    double *slot = &m_slots[size_t(index)];
    *slot = value;
    // Must run before m_names changes, because it files the parsed texts under the names they were
    // parsed with.
    keepParsedTexts();
    m_names.append(name);
    m_variables.emplace(name, slot);
    m_parserNames.insert(name, m_slotNames.at(index));
    // Keeps the list sorted by falling length: a name of length 3 goes into lengths 5, 3, 3, 1 at
    // position 1. The order among equal lengths does not matter, as two different names of one
    // length cannot match at the same place.
    auto pos = std::lower_bound(m_namesByLength.begin(), m_namesByLength.end(), name,
                                [](const QString &a, const QString &b) { return a.size() > b.size(); });
    m_namesByLength.insert(pos, name);
    // the current expression may name it: rewrite it at the next evaluation
    if (m_expression.contains(name))
        m_stale = true;
    return true;
}

bool ElementQtyCalculator::setVariable(const QString &name, double value)
{
    auto it = m_variables.find(name);
    if (it != m_variables.end())
        *it->second = value;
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
    return it != m_variables.end() ? it->second : nullptr;
}

// An unknown name gives 0, just like a variable that holds 0; hasVariable tells them apart.
double ElementQtyCalculator::variable(const QString &name) const
{
    auto it = m_variables.find(name);
    return it != m_variables.end() ? *it->second : 0.0;
}

void ElementQtyCalculator::clearVariables()
{
    // kept parsers name slots only: they stay, unreachable until their
    // slots are named again
    keepParsedTexts();
    m_variables.clear();
    m_names.clear();
    m_parserNames.clear();
    m_namesByLength.clear();
    // The slots are zeroed but not removed, since kept parsers still hold their addresses.
    m_nameCounter = 0;
    for (double &v : m_slots)
        v = 0.0;
    m_current = m_parser.get();
    m_stale = true;
}

void ElementQtyCalculator::resetVariables()
{
    // the variables are the first m_nameCounter slots
    std::fill(m_slots.begin(), m_slots.begin() + m_nameCounter, 0.0);
}

void ElementQtyCalculator::keepParsedTexts()
{
    // Lets the next lookup search the kept tables once for the new names.
    m_lookedForKept = false;
    const quint32 list = m_list;
    // A fresh number makes the address table's entries for the old names miss. m_lists only counts
    // up, even when m_list has gone back to an earlier number, so the two cannot clash.
    m_list = ++m_lists;
    if (m_parserOfText.isEmpty())
        return;
    auto same = std::find_if(m_keptTexts.begin(), m_keptTexts.end(),
                             [&](const KeptTexts &k) { return k.names == m_names; });
    if (same == m_keptTexts.end()) {
        // The table stored first goes first. Only the lookup is lost, as m_parsers owns the
        // parsers.
        if (m_keptTexts.size() >= size_t(kKeptNameLists))
            m_keptTexts.erase(m_keptTexts.begin());
        same = m_keptTexts.insert(m_keptTexts.end(), KeptTexts{m_names, {}, list});
    }
    same->parsers.swap(m_parserOfText);
    same->list = list;
    m_parserOfText.clear();
}

mu::Parser *ElementQtyCalculator::parserFor(const QString &expression)
{
    if (m_textSlots.empty())
        m_textSlots.resize(kTextSlots);
    const quintptr at = quintptr(expression.constData());
    // Drops the low address bits and mixes in higher ones: 0x12340 gives 0x1234 ^ 0x12 = 0x1226,
    // which modulo 256 is entry 38. Texts that fall on the same entry overwrite each other.
    TextSlot &slot = m_textSlots[size_t((at >> 4) ^ (at >> 12)) % kTextSlots];
    if (slot.parser && slot.list == m_list && slot.text.constData() == expression.constData()
        && slot.text.size() == expression.size())
        return slot.parser;
    mu::Parser *parser = lookUpParser(expression);
    // The shared parser must not be remembered here, because the next text that does not fit in
    // m_parsers replaces its expression.
    if (parser != m_parser.get()) { // a kept one
        slot.text = expression;
        slot.list = m_list;
        slot.parser = parser;
    }
    return parser;
}

mu::Parser *ElementQtyCalculator::lookUpParser(const QString &expression)
{
    auto known = m_parserOfText.constFind(expression);
    if (known != m_parserOfText.constEnd())
        return known.value();
    if (!m_lookedForKept) {
        // the table of these names, when they were defined before
        m_lookedForKept = true;
        const auto same = std::find_if(m_keptTexts.begin(), m_keptTexts.end(),
                                       [&](const KeptTexts &k) { return k.names == m_names; });
        if (same != m_keptTexts.end()) {
            if (m_parserOfText.isEmpty()) {
                m_parserOfText.swap(same->parsers);
                // Taking back the old number also revives the address table's entries made under
                // these names.
                m_list = same->list;
            }
            m_keptTexts.erase(same);
            known = m_parserOfText.constFind(expression);
            if (known != m_parserOfText.constEnd())
                return known.value();
        }
    }
    const QString rewritten = rewrite(expression);
    // Different texts can meet here: "a+1" and "b+1" both become "_v1+1" when each name was the
    // first defined in its own list.
    auto found = m_parsers.constFind(rewritten);
    if (found != m_parsers.constEnd()) {
        if (m_parserOfText.size() >= kMaxParsers)
            m_parserOfText.clear();
        m_parserOfText.insert(expression, found.value().get());
        return found.value().get();
    }
    const mu::string_type text = parserText(rewritten);
    if (m_parsers.size() >= kMaxParsers) {
        // The shared parser may still hold bindings of a longer name list, so they are dropped
        // first. It enters neither table, so this text is rewritten again at each lookup that the
        // tables miss.
        m_parser->ClearVar();
        defineSlots(*m_parser);
        m_parser->SetExpr(text);
        return m_parser.get();
    }
    auto parser = std::make_shared<mu::Parser>();
    defineSlots(*parser);
    parser->SetExpr(text);
    // Stored only after SetExpr succeeded, so an exception leaves no half-prepared parser in the
    // tables.
    m_parsers.insert(rewritten, parser);
    if (m_parserOfText.size() >= kMaxParsers)
        m_parserOfText.clear();
    m_parserOfText.insert(expression, parser.get());
    return parser.get();
}

void ElementQtyCalculator::setExpression(const QString &expression)
{
    if (m_expressionSet && !m_stale && expression == m_expression)
        return;
    m_stale = false;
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
        // The failed text goes to the shared parser instead of leaving the previous expression's
        // parser current. m_expressionSet stays false, so setting the same text again makes a new
        // attempt; a second error is swallowed because the first was already reported.
        m_current = m_parser.get();
        try {
            m_parser->ClearVar();
            defineSlots(*m_parser);
            m_parser->SetExpr(parserText(rewrite(expression)));
        } catch (const mu::Parser::exception_type &) {
        }
    }
}

double ElementQtyCalculator::evaluateAgain()
{
    // names changed since the expression was parsed: parse it again
    if (m_stale) {
        m_stale = false;
        // Without this, setExpression would see the same text with m_stale already cleared and
        // return early.
        m_expressionSet = false;
        setExpression(m_expression);
    }
    if (m_expressionTooLong) {
        qDebug() << "expression too long:" << m_expression.size() << "characters";
        return 0.0;
    }
    try {
        return m_current->Eval();
    } catch (const mu::Parser::exception_type &e) {
        return failed(e);
    }
}

double ElementQtyCalculator::failed(const mu::Parser::exception_type &e)
{
    report(e);
    return 0.0;
}

void ElementQtyCalculator::loadQuantityCodes(int elementTypeId)
{
    const QVTTable table = CommonServices::table(QStringLiteral("element_type_quantity"));
    if (table.isNull())
        return;
    // QString::arg fills the lowest-numbered marker present, so "%2" alone works: type 7 gives
    // "element_type_id = 7".
    const QVTRecordList rows = table.createRecordList(QStringLiteral("element_type_id = %2").arg(elementTypeId));
    // defineVariable refuses known names, so a reload keeps the values already stored.
    for (const QVTRecord &r : rows)
        defineVariable(r.asString(QStringLiteral("code")), 0.0);
}
