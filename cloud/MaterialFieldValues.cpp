/*
 * Works out an element's material fields, by group, from the dictionary rows of its type. typeRows
 * reads and splits a type's rows once, then evaluateMaterialFieldValues puts the element's
 * property texts into the placeholders and takes the first alternative that is not empty. Results
 * are remembered per type by the placeholder texts. These caches are static and have no lock, so
 * calls must not overlap between threads.
 */
#include "MaterialFieldValues.h"

#include "ElementTypeMetaData.h"

#include <Edo.h>
#include <QVTRecordList.h>

#include <QVector>

namespace {

const QString kQuantityType = QStringLiteral("QuantityType");
const QString kDescription = QStringLiteral("Description");

// A non-empty code expression wins over the plain one. It is lower-cased because the properties
// are then keyed by lower-cased code.
QString expressionOf(const QVTRecord &row, bool *byCode = nullptr)
{
    const QString code = row.asString(QStringLiteral("ValueExpr_Code"));
    if (byCode)
        *byCode = !code.isEmpty();
    return code.isEmpty() ? row.asString(QStringLiteral("ValueExpr")) : code.toLower();
}

// Cuts from the first "<" to the last ">", including text between tags: "A<b>x</b>B" becomes "AB".
// When the last ">" stands before the first "<", the value stays as it is.
QString withoutTagSpan(const QString &value)
{
    const int first = value.indexOf(QLatin1Char('<'));
    const int last = value.lastIndexOf(QLatin1Char('>'));
    if (first < 0 || last < 0 || last < first)
        return value;
    return value.left(first) + value.mid(last + 1);
}

} // namespace

// Appends to names without clearing it, and repeats are kept. "[a]x[b]" gives "a" and "b". The
// search goes on just after each "[", so "[a[b]" gives "a[b" and "b".
void extractPlaceholders(const QString &expression, QStringList &names)
{
    int open = expression.indexOf(QLatin1Char('['));
    while (open >= 0) {
        const int close = expression.indexOf(QLatin1Char(']'), open);
        // An unclosed "[" ends the search; the names found before it stay.
        if (close <= open)
            return;
        names.append(expression.mid(open + 1, close - open - 1));
        open = expression.indexOf(QLatin1Char('['), open + 1);
    }
}

namespace {
// One alternative of a row's expression and its placeholders.
struct Alternative
{
    QString text;
    QStringList placeholders;
    QStringList bracketed; // "[placeholder]"
    bool indexed = false;  // among the type's alternatives
};

// A dictionary row as the evaluation reads it.
struct TypeRow
{
    QString group;
    QString name;
    QString expression;
    bool quantityType = false;
    // One missing placeholder value then drops the row's whole group.
    bool ignoreElement = false;
    QVector<Alternative> alternatives;
};

// The dictionary rows of an element type with their placeholders; the
// metadata is read-only, so each type is read once.
struct TypeRows
{
    QVector<TypeRow> rows;
    // Set when any row read in pass 1 has a code expression; properties are then looked up by code
    // instead of name.
    bool codeNaming = false;
    // every placeholder the rows read, once
    QStringList placeholders;
    // the values of the elements read so far, by the texts of their
    // placeholders (elements of one kind share them)
    mutable QHash<QString, MaterialFieldValues> byInputs;
};

const TypeRows &typeRows(int type)
{
    static QHash<int, TypeRows> cache;
    auto found = cache.constFind(type);
    if (found != cache.constEnd())
        return found.value();
    TypeRows entry;
    QVTRecordList records;
    const QVTTable dict =
        ElementTypeMetaData::instance()->model().findTable(QStringLiteral("DB"), QStringLiteral("MaterialFieldValueDict"));
    if (!dict.isNull())
        records = dict.createRecordList(QStringLiteral("ElementTypeID=%1").arg(type));
    // A type without rows, or a missing dictionary, is cached as an empty entry too, so it is not
    // queried again.
    const int count = records.isNull() ? 0 : records.count();
    // Pass 1: the placeholders of every alternative; a code anywhere
    // switches the element to code naming.
    QHash<QString, QStringList> index;
    for (int i = 0; i < count; ++i) {
        const QVTRecord row = records.items(i);
        // These rows are left out of the index and do not influence the naming.
        if (row.asString(QStringLiteral("Name")).contains(kQuantityType, Qt::CaseInsensitive))
            continue;
        bool byCode = false;
        const QString expression = expressionOf(row, &byCode);
        entry.codeNaming = entry.codeNaming || byCode;
        for (const QString &alternative : expression.split(QLatin1Char(';'))) {
            if (index.contains(alternative))
                continue;
            QStringList names;
            extractPlaceholders(alternative, names);
            index.insert(alternative, names);
        }
    }
    for (int i = 0; i < count; ++i) {
        const QVTRecord row = records.items(i);
        TypeRow r;
        r.group = row.isNull(QStringLiteral("ElementTypeGroup")) ? QStringLiteral("default")
                                                                 : row.asString(QStringLiteral("ElementTypeGroup"));
        r.name = row.asString(QStringLiteral("Name"));
        r.expression = expressionOf(row);
        r.quantityType = r.name == kQuantityType;
        r.ignoreElement = row.asBoolean(QStringLiteral("IFNullIgnoreEDO"));
        for (const QString &text : r.expression.split(QLatin1Char(';'))) {
            Alternative a;
            a.text = text;
            // A text missing from the index comes only from rows that pass 1 left out; it is later
            // used as it stands, brackets included.
            a.indexed = index.contains(text);
            a.placeholders = index.value(text);
            for (const QString &p : qAsConst(a.placeholders)) {
                a.bracketed << QLatin1Char('[') + p + QLatin1Char(']');
                if (a.indexed && !entry.placeholders.contains(p))
                    entry.placeholders << p;
            }
            r.alternatives << a;
        }
        entry.rows << r;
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
    if (entry.rows.isEmpty())
        return;
    const bool codeNaming = entry.codeNaming;

    QHash<QString, QString> props;
    const QMap<QString, EdoProperty> &properties = edo->getProperty();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const EdoProperty &p = it.value();
        const bool isDescription = p.code.compare(kDescription, Qt::CaseInsensitive) == 0;
        // Type 1128 takes every property; other types take only flagged ones and the description.
        if (!(type == 1128 || p.flag || isDescription))
            continue;
        const QString value = isDescription ? withoutTagSpan(p.value) : p.value;
        props.insert(codeNaming ? p.code.toLower() : p.name, value);
    }

    // The values follow from the texts of the placeholders alone.
    QString inputs;
    // Results are shared only when the caller's map starts empty; otherwise they would include
    // fields from before this call.
    const bool shared = values.isEmpty();
    if (shared) {
        for (const QString &p : entry.placeholders) {
            const auto v = props.constFind(p);
            if (v == props.constEnd() || v.value().isEmpty()) {
                inputs += QLatin1Char('-');
                continue;
            }
            // The length prefix keeps neighbouring values apart: "a", "bc" gives "1:a2:bc" while
            // "ab", "c" gives "2:ab1:c". Missing and empty values both give "-", since pass 2
            // treats them alike.
            inputs += QString::number(v.value().size()) + QLatin1Char(':') + v.value();
        }
        const auto known = entry.byInputs.constFind(inputs);
        if (known != entry.byInputs.constEnd()) {
            values = known.value();
            return;
        }
    }

    // Pass 2: the values.
    QStringList dropped;
    for (const TypeRow &row : entry.rows) {
        if (dropped.contains(row.group))
            continue;
        QHash<QString, QString> &fields = values[row.group];
        if (row.quantityType) {
            fields.insert(row.name, row.expression);
            continue;
        }
        QString value;
        bool groupDropped = false;
        for (const Alternative &alternative : row.alternatives) {
            if (!alternative.indexed) {
                value = alternative.text;
                break;
            }
            QString text = alternative.text;
            for (int k = 0; k < alternative.placeholders.size(); ++k) {
                const QString v = props.value(alternative.placeholders.at(k));
                if (!v.isEmpty()) {
                    text.replace(alternative.bracketed.at(k), v);
                    continue;
                }
                // This ends the row at once, even if a later alternative could have been filled.
                if (row.ignoreElement) {
                    groupDropped = true;
                    break;
                }
                // With A missing and B "x", "[A]-[B]" becomes "-[B]", then "[B]", then "x". Only a
                // leading dash is removed: with A "x" and B missing the result is "x-". With both
                // missing the text is empty and the next alternative is tried.
                text.replace(alternative.bracketed.at(k), QString());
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
            dropped.append(row.group);
            // Also removes fields that earlier rows or the caller put in this group. The reference
            // fields is dangling from here on, so the row must end without using it.
            values.remove(row.group);
            continue;
        }
        // When no alternative gave any text, the field is still stored, with an empty value.
        fields.insert(row.name, value);
    }
    if (shared) {
        // At 65536 remembered elements the type's whole table is emptied and fills up again, which
        // bounds its number of entries.
        if (entry.byInputs.size() >= 65536)
            entry.byInputs.clear();
        entry.byInputs.insert(inputs, values);
    }
}
