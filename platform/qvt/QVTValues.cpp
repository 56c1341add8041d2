// Value conversion: stored forms of each data type, enumeration names,
// calculated fields and record keys.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTDates.h"
#include "QVTExpr_p.h"

#include <cmath>

namespace qvtd {

// Entries that lack "=" or whose code is not an integer are skipped, and order and duplicates are
// kept. Only the first "=" splits: "1=a|x|3=b=c" gives (1, "a") and (3, "b=c").
QList<QPair<qint64, QString>> parseEnumNames(const QString &names)
{
    QList<QPair<qint64, QString>> out;
    const QStringList parts = names.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        bool ok = false;
        const qint64 code = p.left(eq).trimmed().toLongLong(&ok);
        if (ok)
            out.append(qMakePair(code, p.mid(eq + 1).trimmed()));
    }
    return out;
}

// The name list is parsed again on each call. With duplicate codes the first name wins; a code
// without a name comes back as its digits, so 7 shows as "7".
QString enumCaptionOf(const FieldSchemaData &f, qint64 code)
{
    for (const auto &p : parseEnumNames(f.enumNames))
        if (p.first == code)
            return p.second;
    return QString::number(code);
}

// Besides the two words, a number other than zero counts as true: "2" is true, while "0", "no" and
// unreadable text are false.
static bool textToBool(const QString &s)
{
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v != 0;
}

// Turns text into the stored form for type dt. The optional number flag is cleared only when
// numeric or date text can't be read. The returned value alone does not tell, since "abc" and "0"
// both give 0 for an integer type.
QVariant storageFromText(int dt, const QString &text, bool *number)
{
    if (number)
        *number = true;
    if (qvt::isTextType(dt))
        return QVariant(text);
    const QString t = text.trimmed();
    // Blank text means null for the non-text types; text types have already returned it untrimmed,
    // as a real empty string.
    if (t.isEmpty())
        return QVariant();
    bool ok = true;
    QVariant out;
    switch (dt) {
    case qdtBoolean:
        return QVariant(textToBool(t));
    case qdtFloat:
    case qdtDecimal: {
        const double v = t.toDouble(&ok);
        ok = ok && std::isfinite(v);
        out = QVariant(ok ? v : 0.0);
        break;
    }
    case qdtDateTime: {
        double d = 0;
        // Date text is tried first, then a plain day number. Unreadable text ends as null, because
        // 0 would be a real date.
        if (qvt::textToDayNumber(t, &d))
            return QVariant(d);
        d = t.toDouble(&ok);
        out = ok ? QVariant(d) : QVariant();
        break;
    }
    case qdtBlob:
        return QVariant(text.toUtf8());
    case qdtUInt64: {
        quint64 v = t.toULongLong(&ok);
        // Negative text is read as signed and keeps its bits: "-1" becomes 18446744073709551615.
        if (!ok)
            v = quint64(t.toLongLong(&ok));
        out = QVariant(ok ? v : quint64(0));
        break;
    }
    default: {
        qint64 v = t.toLongLong(&ok);
        // The reverse of the unsigned case: 18446744073709551615 is kept as -1. Narrow kinds are
        // not range checked, so "300" stays 300 in a byte field.
        if (!ok) {
            const quint64 u = t.toULongLong(&ok);
            v = ok ? qint64(u) : 0;
        }
        out = QVariant(v);
        break;
    }
    }
    if (number)
        *number = ok;
    return out;
}

// Must agree with the forms storageFromText and toStorage produce; integer kinds other than the
// unsigned 64-bit one share LongLong.
int storageType(int dt)
{
    if (qvt::isTextType(dt))
        return QMetaType::QString;
    switch (dt) {
    case qdtBoolean:
        return QMetaType::Bool;
    case qdtFloat:
    case qdtDecimal:
    case qdtDateTime:
        return QMetaType::Double;
    case qdtBlob:
        return QMetaType::QByteArray;
    case qdtUInt64:
        return QMetaType::ULongLong;
    default:
        return QMetaType::LongLong;
    }
}

// Brings a caller's value into the field's stored form. Text is parsed, dates go through their day
// number, matching types pass unchanged, and the rest is converted by way of EVLData. An invalid
// variant stays null.
QVariant toStorage(const FieldSchemaData &f, const QVariant &in)
{
    const int dt = f.dataType;
    if (!in.isValid())
        return QVariant();
    const int t = in.userType();
    if (t == QMetaType::QString || t == QMetaType::QByteArray) {
        // Bytes are taken directly, since a detour through QString would damage those that are not
        // valid UTF-8.
        if (dt == qdtBlob)
            return QVariant(in.toByteArray());
        return storageFromText(dt, in.toString());
    }
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        const QDateTime d = in.toDateTime();
        if (!d.isValid())
            return QVariant();
        if (qvt::isTextType(dt))
            return QVariant(qvt::dayNumberToText(qvt::dateTimeToDayNumber(d)));
        // 17 significant digits bring a double back exactly. A date field is parsed as a float
        // here so that the digits are not tried as date text first.
        return storageFromText(dt == qdtDateTime ? qdtFloat : dt, QString::number(qvt::dateTimeToDayNumber(d), 'g', 17));
    }
    // Values already in the field's stored form go in as they are.
    switch (t) {
    case QMetaType::Double:
        if (dt == qdtFloat || dt == qdtDecimal)
            return std::isfinite(in.toDouble()) ? in : QVariant(0.0);
        break;
    case QMetaType::Bool:
        if (dt == qdtBoolean)
            return in;
        break;
    case QMetaType::ULongLong:
        if (dt == qdtUInt64)
            return in;
        break;
    case QMetaType::LongLong:
        if (qvt::isIntegerType(dt) && dt != qdtUInt64)
            return in;
        break;
    default:
        break;
    }
    EVLData v;
    switch (t) {
    case QMetaType::Bool:
        v = EVLData::fromBool(in.toBool());
        break;
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        v = EVLData::fromUInt(in.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        v = EVLData::fromFloat(in.toDouble());
        break;
    default:
        // Smaller signed integers arrive here, as do other types that convert to a number; lists
        // and the remainder go in as text.
        if (in.canConvert<qlonglong>() && t != QMetaType::QVariantList)
            v = EVLData::fromInt(in.toLongLong());
        else
            v = EVLData::fromText(in.toString());
    }
    if (qvt::isTextType(dt))
        return QVariant(v.asString());
    switch (dt) {
    case qdtBoolean:
        return QVariant(v.asBoolean());
    case qdtFloat:
    case qdtDecimal:
    case qdtDateTime: {
        const double d = v.asFloat();
        return QVariant(std::isfinite(d) ? d : 0.0);
    }
    case qdtBlob:
        return QVariant(v.asBinary());
    case qdtUInt64:
        return QVariant(v.asUInt64());
    default:
        return QVariant(v.asInt64());
    }
}

// Counts the calculated fields being evaluated on this thread. The check in readValue lets 17 nest
// and gives null for the next, which ends expressions that lead back to themselves.
static thread_local int calcDepth = 0;

// Calculated fields are evaluated on each read, not taken from a cell; one with an empty
// expression is read like an ordinary field.
EVLData readValue(const RecordData *rec, const FieldSchemaData *f)
{
    if (f->kind == qfkCalculated && !f->defaultExpr.isEmpty()) {
        if (calcDepth > 16)
            return EVLData();
        ++calcDepth;
        EVLData out;
        try {
            auto t = rec->table();
            auto e = qvtexpr::parse(f->defaultExpr);
            // A KRVException from parsing or evaluation makes the value null, and catching it here
            // lets the depth count drop again.
            out = qvtexpr::evalExpr(*e, const_cast<RecordData *>(rec), t.get());
        } catch (const KRVException &) {
            out = EVLData();
        }
        --calcDepth;
        if (out.isNull())
            return out;
        // The result takes the same conversion as a stored value, so readers see the field's
        // declared type.
        return EVLData::fromStored(f->dataType, toStorage(*f, out.asVariant()));
    }
    // a cell of its field's own form is read without a QVariant
    const CellStore &cells = rec->values;
    const int slot = f->slot;
    const CellStore::Tag tag = cells.tag(slot);
    if (tag == CellStore::Null)
        return EVLData();
    const int dt = f->dataType;
    if (qvt::isTextType(dt)) {
        if (CellStore::isTextTag(tag))
            return EVLData::fromText(cells.text(slot));
    } else {
        switch (dt) {
        case qdtBoolean:
            if (tag == CellStore::Bool)
                return EVLData::fromBool(cells.intAt(slot) != 0);
            break;
        case qdtFloat:
        case qdtDecimal:
            if (tag == CellStore::Double)
                return EVLData::fromFloat(cells.doubleAt(slot));
            break;
        case qdtDateTime:
            if (tag == CellStore::Double)
                return EVLData::fromDateTime(cells.doubleAt(slot));
            break;
        case qdtBlob:
            break;
        case qdtUInt64:
            if (tag == CellStore::UInt)
                return EVLData::fromUInt(quint64(cells.intAt(slot)));
            break;
        default:
            if (tag == CellStore::Int)
                return EVLData::fromInt(cells.intAt(slot));
        }
    }
    // Reached by blobs and by cells whose tag does not match the field's type; these are converted
    // from the QVariant.
    return EVLData::fromStored(dt, rec->value(slot));
}

// Zero stands for no key: the table has no primary key field, or its cell is null. A signed -1
// gives 18446744073709551615.
quint64 recordKey(const RecordData *rec)
{
    const FieldSchemaData *pk = rec->schema->primaryKey();
    if (!pk)
        return 0;
    // integer cells give their bits, as QVariant::toULongLong would
    const CellStore::Tag t = rec->values.tag(pk->slot);
    if (t == CellStore::UInt || t == CellStore::Int)
        return quint64(rec->values.intAt(pk->slot));
    if (t == CellStore::Null)
        return 0;
    return rec->value(pk->slot).toULongLong();
}

} // namespace qvtd
