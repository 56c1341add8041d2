/*
 * Moves values between table fields and JSON, and between two records of the same table. The
 * reader settles null values and foreign keys first and only then converts by data type; the
 * writer converts by data type after leaving out primary keys. Dates travel as milliseconds since
 * 1970, with 0 standing for no date in both directions.
 */
#include "QvtJsonFields.h"

#include "CommonServices.h"
#include "CostTableLookup.h"

#include <KRVCommon.h>
#include <QDateTime>
#include <QVTFieldSchema.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>
#include <QVTTypes.h>

namespace GlobalUtils {

namespace {

QString jsonText(const Json::Value &value)
{
    return QString::fromStdString(value.asString());
}

// Ids may come as numbers or as text. Text that is not a number gives 0.
quint64 jsonId(const Json::Value &value)
{
    if (value.isString())
        return jsonText(value).trimmed().toULongLong();
    return value.asUInt64();
}

qint64 jsonMilliseconds(const Json::Value &value)
{
    if (value.isString()) {
        const QString text = jsonText(value).trimmed();
        bool ok = false;
        // Signed first, so that dates before 1970 such as "-1000" work. Text that fits only the
        // unsigned range is wrapped to signed, and unreadable text gives 0.
        const qint64 signedValue = text.toLongLong(&ok);
        if (ok)
            return signedValue;
        return qint64(text.toULongLong());
    }
    return value.isInt64() ? value.asInt64() : qint64(value.asUInt64());
}

// The project's tables go first; the cost model is asked only when they have no such table. The
// result is null when neither has it.
QVTTable masterTable(const QString &name)
{
    const QVTTable table = CommonServices::table(name);
    return table.isNull() ? costTable(name) : table;
}

} // namespace

void setQvtFieldFromJson(QVTField field, const Json::Value &value, bool resolve, quint64 idOffset)
{
    if (!field.isValid() || field.fieldKind() == qfkCalculated)
        return;

    // Null is handled before the foreign key check, so it clears a reference or sets its default
    // without any lookup.
    if (value.isNull()) {
        const QString defaultExpr = field.fieldSchema().defaultExpr();
        if (defaultExpr.isEmpty())
            field.setDataIsNull(true);
        else
            field.setAsVariant(defaultExpr);
        return;
    }

    if (field.fieldKind() == qfkForeignKey) {
        const quint64 id = jsonId(value) + idOffset;
        const QVTTable master = masterTable(field.fieldSchema().foreignKeySchema().masterTableName());
        if (master.isNull())
            return;
        if (resolve) {
            const QString ownTable = field.record().table().name();
            const bool selfReference = master.name().compare(ownTable, Qt::CaseInsensitive) == 0;
            // A reference into the field's own table is checked only against the lowest valid key,
            // so it may name a record that is not there yet. For another table the record has to
            // exist.
            const bool known = selfReference ? id >= master.tableSchema().primaryKeyMinVal()
                                             : !master.findByID64(id).isNull();
            // An unknown id leaves the field as it was.
            if (known)
                field.setAsString(QString::number(id));
            return;
        }
        if (id < master.tableSchema().primaryKeyMinVal())
            return;
    }

    switch (field.dataType()) {
    case qdtBoolean:
        field.setAsBoolean(value.asBool());
        break;
    case qdtInteger:
        if (value.isString()) {
            bool ok = false;
            const int number = jsonText(value).toInt(&ok);
            // Text that is not a whole number is handed to the field as text instead of becoming
            // 0.
            if (ok)
                field.setAsInteger(number);
            else
                field.setAsString(jsonText(value));
            break;
        }
        field.setAsInteger(value.asInt());
        break;
    case qdtSmallInt:
    case qdtByte:
    case qdtWord:
    case qdtLongWord:
        field.setAsInteger(value.asInt());
        break;
    case qdtFloat:
    case qdtDecimal:
        field.setAsFloat(value.isString() ? jsonText(value).trimmed().toDouble() : value.asDouble());
        break;
    case qdtDateTime: {
        const qint64 ms = jsonMilliseconds(value);
        // Zero, which unreadable text also gives, clears the field instead of storing 1 January
        // 1970.
        if (ms == 0)
            field.setDataIsNull(true);
        else
            field.setAsFloat(dateTimeToDouble(QDateTime::fromMSecsSinceEpoch(ms)));
        break;
    }
    case qdtBlob:
        field.setAsVariant(QByteArray::fromBase64(QByteArray::fromStdString(value.asString())));
        break;
    // Text fields and 64-bit integers end up here; a JSON integer is passed on as its decimal
    // digits.
    default:
        field.setAsString(jsonText(value));
        break;
    }
}

void writeQvtFieldToJson(QVTField field, Json::Value &object)
{
    // Primary keys are not written, so a reader of the object gets no id from here.
    if (!field.isValid() || field.fieldKind() == qfkPrimaryKey)
        return;
    const std::string name = field.name().toUtf8().toStdString();
    if (field.dataIsNull()) {
        object[name] = Json::Value(Json::nullValue);
        return;
    }
    switch (field.dataType()) {
    case qdtString:
    case qdtMemo: {
        QString text = field.asString();
        // Doubles the backslash in front of a letter n where the text holds those two characters.
        // Real line breaks are not touched.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\\\\n"));
        object[name] = text.toUtf8().toStdString();
        break;
    }
    case qdtBoolean:
        // Written as 1 or 0, which the reader's asBool accepts as well as true and false.
        object[name] = Json::Value(field.asBoolean() ? 1 : 0);
        break;
    case qdtInteger:
    case qdtSmallInt:
    case qdtByte:
    case qdtWord:
    case qdtLongWord:
        object[name] = Json::Value(field.asInteger());
        break;
    case qdtFloat:
    case qdtDecimal:
        // Full double precision: amounts and coordinates keep their digits.
        object[name] = Json::Value(field.asFloat());
        break;
    case qdtDateTime: {
        const QString text = field.asString();
        const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
        // Empty or unreadable date text becomes 0, which setQvtFieldFromJson turns back into null.
        object[name] = Json::Value(Json::Int64(text.isEmpty() || !when.isValid() ? 0 : when.toMSecsSinceEpoch()));
        break;
    }
    case qdtInt64:
        object[name] = Json::Value(Json::Int64(field.asInt64()));
        break;
    case qdtUInt64:
        object[name] = Json::Value(Json::UInt64(field.asUInt64()));
        break;
    // Other types, blobs among them, add no key to the object, while a null field of such a type
    // still gets a null entry.
    default:
        break;
    }
}

// Pairs the fields by position, which is why both records must belong to tables of the same name.
// The target keeps its own primary key, and calculated fields are left out.
void copyRecordFields(QVTRecord source, QVTRecord target)
{
    if (source.isNull() || target.isNull() || source.table().name() != target.table().name())
        return;
    for (int i = 0; i < target.fieldCount(); ++i) {
        QVTField field = target.field(i);
        const int kind = field.fieldKind();
        if (kind == qfkPrimaryKey || kind == qfkOther || kind == qfkCalculated)
            continue;
        field.setAsVariant(source.field(i).asVariant());
    }
}

} // namespace GlobalUtils
