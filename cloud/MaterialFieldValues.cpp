#include "MaterialFieldValues.h"

#include "ElementTypeMetaData.h"

#include <Edo.h>
#include <QVTRecordList.h>

namespace {

const QString kQuantityType = QStringLiteral("QuantityType");
const QString kDescription = QStringLiteral("Description");

QString expressionOf(const QVTRecord &row, bool *byCode = nullptr)
{
    const QString code = row.asString(QStringLiteral("ValueExpr_Code"));
    if (byCode)
        *byCode = !code.isEmpty();
    return code.isEmpty() ? row.asString(QStringLiteral("ValueExpr")) : code.toLower();
}

QString withoutTagSpan(const QString &value)
{
    const int first = value.indexOf(QLatin1Char('<'));
    const int last = value.lastIndexOf(QLatin1Char('>'));
    if (first < 0 || last < 0 || last < first)
        return value;
    return value.left(first) + value.mid(last + 1);
}

} // namespace

void extractPlaceholders(const QString &expression, QStringList &names)
{
    int open = expression.indexOf(QLatin1Char('['));
    while (open >= 0) {
        const int close = expression.indexOf(QLatin1Char(']'), open);
        if (close <= open)
            return;
        names.append(expression.mid(open + 1, close - open - 1));
        open = expression.indexOf(QLatin1Char('['), open + 1);
    }
}

void evaluateMaterialFieldValues(const Edo *edo, MaterialFieldValues &values)
{
    if (!edo)
        return;
    const QVTTable dict =
        ElementTypeMetaData::instance()->model().findTable(QStringLiteral("DB"), QStringLiteral("MaterialFieldValueDict"));
    if (dict.isNull())
        return;
    const int type = edo->elementTypeID();
    const QVTRecordList rows = dict.createRecordList(QStringLiteral("ElementTypeID=%1").arg(type));
    if (rows.count() == 0)
        return;

    // Pass 1: the placeholders of every alternative; a code anywhere
    // switches the element to code naming.
    QHash<QString, QStringList> index;
    bool codeNaming = false;
    for (const QVTRecord &row : rows) {
        if (row.asString(QStringLiteral("Name")).contains(kQuantityType, Qt::CaseInsensitive))
            continue;
        bool byCode = false;
        const QString expression = expressionOf(row, &byCode);
        codeNaming = codeNaming || byCode;
        for (const QString &alternative : expression.split(QLatin1Char(';'))) {
            if (index.contains(alternative))
                continue;
            QStringList names;
            extractPlaceholders(alternative, names);
            index.insert(alternative, names);
        }
    }

    QHash<QString, QString> props;
    const QMap<QString, EdoProperty> &properties = edo->getProperty();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const EdoProperty &p = it.value();
        const bool isDescription = p.code.compare(kDescription, Qt::CaseInsensitive) == 0;
        if (!(type == 1128 || p.flag || isDescription))
            continue;
        const QString value = isDescription ? withoutTagSpan(p.value) : p.value;
        props.insert(codeNaming ? p.code.toLower() : p.name, value);
    }

    // Pass 2: the values.
    QStringList dropped;
    for (const QVTRecord &row : rows) {
        const QString group = row.isNull(QStringLiteral("ElementTypeGroup"))
                                  ? QStringLiteral("default")
                                  : row.asString(QStringLiteral("ElementTypeGroup"));
        if (dropped.contains(group))
            continue;
        QHash<QString, QString> &fields = values[group];
        const QString name = row.asString(QStringLiteral("Name"));
        const QString expression = expressionOf(row);
        if (name == kQuantityType) {
            fields.insert(name, expression);
            continue;
        }
        const bool ignoreElement = row.asBoolean(QStringLiteral("IFNullIgnoreEDO"));
        QString value;
        bool groupDropped = false;
        for (const QString &alternative : expression.split(QLatin1Char(';'))) {
            if (index.isEmpty() || !index.contains(alternative)) {
                value = alternative;
                break;
            }
            QString text = alternative;
            for (const QString &placeholder : index.value(alternative)) {
                const QString bracketed = QLatin1Char('[') + placeholder + QLatin1Char(']');
                const QString v = props.value(placeholder);
                if (!v.isEmpty()) {
                    text.replace(bracketed, v);
                    continue;
                }
                if (ignoreElement) {
                    groupDropped = true;
                    break;
                }
                text.replace(bracketed, QString());
                if (text.startsWith(QLatin1Char('-')))
                    text.remove(0, 1);
            }
            if (groupDropped)
                break;
            if (!text.isEmpty()) {
                value = text;
                break;
            }
        }
        if (groupDropped) {
            dropped.append(group);
            values.remove(group);
            continue;
        }
        fields.insert(name, value);
    }
}
