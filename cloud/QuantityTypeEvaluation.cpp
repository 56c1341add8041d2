#include "QuantityTypeEvaluation.h"

#include "ElementQtyCalculators.h"
#include "MaterialFieldValues.h"

#include <QHash>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {
QString bracketed(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// a == b; texts of one element store load share their characters.
inline bool sameText(const QString &a, const QString &b)
{
    const int n = a.size();
    if (n != b.size())
        return false;
    const QChar *p = a.constData(), *q = b.constData();
    return p == q || std::memcmp(p, q, size_t(n) * sizeof(QChar)) == 0;
}

int indexOfText(const QStringList &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (sameText(list.at(i), text))
            return i;
    return -1;
}

// code.toLower() == text, without a copy for ASCII codes.
bool lowerEquals(const QString &code, const QString &text)
{
    if (code.size() != text.size())
        return false;
    for (int i = 0; i < code.size(); ++i) {
        const ushort c = code.at(i).unicode();
        if (c >= 128)
            return code.toLower() == text;
        const ushort lower = c >= 'A' && c <= 'Z' ? ushort(c + 32) : c;
        if (lower != text.at(i).unicode())
            return false;
    }
    return true;
}
// The placeholders of a formula text, bracketed, and the distinct ones.
struct Formula
{
    QStringList names;
    QStringList bracketed;
    QStringList unique;   // distinct bracketed names, in order
    QVector<int> slotOf;  // per name: its index in unique
};

// Formula texts come from the element-type metadata: few, each read once.
const Formula &formulaOf(const QString &text)
{
    static QHash<QString, Formula> known;
    static Formula scratch;
    auto found = known.constFind(text);
    if (found != known.constEnd())
        return found.value();
    Formula f;
    extractPlaceholders(text, f.names);
    for (const QString &name : qAsConst(f.names)) {
        f.bracketed << bracketed(name);
        int k = f.unique.indexOf(f.bracketed.last());
        if (k < 0) {
            k = f.unique.size();
            f.unique << f.bracketed.last();
        }
        f.slotOf << k;
    }
    if (known.size() >= 4096) {
        scratch = f;
        return scratch;
    }
    return known.insert(text, f).value();
}
} // namespace

double evaluateQuantityType(const QString &text, int elementTypeId, const QMap<QString, EdoQuantity> &quantities,
                            QString &unit, QString &code, QString &display)
{
    const bool formula = text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
    if (!formula) {
        for (const EdoQuantity &q : quantities) {
            if (sameText(q.name, text) || lowerEquals(q.code, text)) {
                unit = q.unit;
                code = q.code;
                display = q.name;
                return q.value;
            }
        }
        return 0.0;
    }

    // Past the calculator's cap the formula is never evaluated: refused
    // before its placeholders are gathered and made variables, which
    // costs with the square of their number.
    if (text.size() > ElementQtyCalculator::kMaxExpressionLength)
        return 0.0;
    ElementQtyCalculator *calc = ElementQtyCalculators::instance()->calculator(elementTypeId, false);
    const Formula &f = formulaOf(text);
    // Every placeholder a variable of 0. A calculator that holds exactly
    // these variables keeps them (and its parsed formula); any other set
    // is cleared first.
    QVarLengthArray<double *, 8> variableSlots(f.unique.size());
    bool same = calc->variableCount() == f.unique.size();
    for (int k = 0; same && k < f.unique.size(); ++k)
        variableSlots[k] = calc->variableSlot(f.unique.at(k));
    if (!same || calc->variableCount() != f.unique.size()) {
        calc->clearVariables();
        for (int k = 0; k < f.unique.size(); ++k)
            variableSlots[k] = calc->variableSlot(f.unique.at(k));
    }
    for (double *slot : variableSlots)
        *slot = 0.0;
    for (const EdoQuantity &q : quantities) {
        const int byName = indexOfText(f.names, q.name);
        if (byName >= 0) {
            unit = q.unit;
            code = q.code;
            *variableSlots[f.slotOf.at(byName)] = q.value;
            continue;
        }
        const auto lower = std::find_if(f.names.cbegin(), f.names.cend(),
                                        [&q](const QString &name) { return lowerEquals(q.code, name); });
        if (lower != f.names.cend()) {
            const int k = int(lower - f.names.cbegin());
            unit = q.unit;
            code = q.code;
            display.replace(f.bracketed.at(k), bracketed(q.name));
            *variableSlots[f.slotOf.at(k)] = q.value;
        }
    }
    calc->setExpression(text);
    return calc->evaluate();
}
