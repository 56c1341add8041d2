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

namespace {
// The dictionary rows of an element type with their placeholder index;
// the metadata is read-only, so each type is read once.
struct TypeRows
{
    QVTRecordList rows;
    QHash<QString, QStringList> index;
    bool codeNaming = false;
};

const TypeRows &typeRows(int type)
{
    static QHash<int, TypeRows> cache;
    auto found = cache.constFind(type);
    if (found != cache.constEnd())
        return found.value();
    TypeRows entry;
    const QVTTable dict =
        ElementTypeMetaData::instance()->model().findTable(QStringLiteral("DB"), QStringLiteral("MaterialFieldValueDict"));
    if (!dict.isNull())
        entry.rows = dict.createRecordList(QStringLiteral("ElementTypeID=%1").arg(type));
    // Pass 1: the placeholders of every alternative; a code anywhere
    // switches the element to code naming.
    for (int i = 0; i < entry.rows.count(); ++i) {
        const QVTRecord row = entry.rows.items(i);
        if (row.asString(QStringLiteral("Name")).contains(kQuantityType, Qt::CaseInsensitive))
            continue;
        bool byCode = false;
        const QString expression = expressionOf(row, &byCode);
        entry.codeNaming = entry.codeNaming || byCode;
        for (const QString &alternative : expression.split(QLatin1Char(';'))) {
            if (entry.index.contains(alternative))
                continue;
            QStringList names;
            extractPlaceholders(alternative, names);
            entry.index.insert(alternative, names);
        }
    }
    return cache.insert(type, entry).value();
}
} // namespace

void evaluateMaterialFieldValues(const Edo *edo, MaterialFieldValues &values)
{
    if (!edo)
        return;
    const int type = edo->elementTypeID();
    const TypeRows &entry = typeRows(type);
    const QVTRecordList &rows = entry.rows;
    if (rows.isNull() || rows.count() == 0)
        return;
    const QHash<QString, QStringList> &index = entry.index;
    const bool codeNaming = entry.codeNaming;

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
