#include "QuantityTypeEvaluation.h"

#include "ElementQtyCalculators.h"
#include "MaterialFieldValues.h"

#include <algorithm>

namespace {
QString bracketed(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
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
} // namespace

double evaluateQuantityType(const QString &text, int elementTypeId, const QMap<QString, EdoQuantity> &quantities,
                            QString &unit, QString &code, QString &display)
{
    const bool formula = text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
    if (!formula) {
        for (const EdoQuantity &q : quantities) {
            if (q.name == text || lowerEquals(q.code, text)) {
                unit = q.unit;
                code = q.code;
                display = q.name;
                return q.value;
            }
        }
        return 0.0;
    }

    ElementQtyCalculator *calc = ElementQtyCalculators::instance()->calculator(elementTypeId, false);
    calc->clearVariables();
    QStringList names;
    extractPlaceholders(text, names);
    for (const QString &name : qAsConst(names))
        calc->setVariable(bracketed(name), 0.0);
    for (const EdoQuantity &q : quantities) {
        if (names.contains(q.name)) {
            unit = q.unit;
            code = q.code;
            calc->setVariable(bracketed(q.name), q.value);
            continue;
        }
        const auto lower = std::find_if(names.cbegin(), names.cend(),
                                        [&q](const QString &name) { return lowerEquals(q.code, name); });
        if (lower != names.cend()) {
            unit = q.unit;
            code = q.code;
            display.replace(bracketed(*lower), bracketed(q.name));
            calc->setVariable(bracketed(*lower), q.value);
        }
    }
    calc->setExpression(text);
    return calc->evaluate();
}
