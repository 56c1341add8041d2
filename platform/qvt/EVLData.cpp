/*
 * Builds values tagged with a kind and converts them on reading. The factories set the kind and
 * the payload that goes with it, booleans sharing the integer slot and date-times the float slot.
 * Each conversion switches on the kind, and a pairing it does not handle gives zero, false or
 * empty instead of an error. Copies of a column value share one vector.
 */
#include "EVLData.h"

#include "QVTDates.h"
#include "QVTTypes.h"

#include <cmath>

EVLData EVLData::fromBool(bool b)
{
    EVLData d;
    d.m_kind = Boolean;
    d.m_int = b ? 1 : 0;
    return d;
}

EVLData EVLData::fromInt(qint64 v)
{
    EVLData d;
    d.m_kind = Integer;
    d.m_int = v;
    return d;
}

EVLData EVLData::fromUInt(quint64 v)
{
    EVLData d;
    d.m_kind = Integer;
    // The bits are kept in the signed slot, so 18446744073709551615 is held as -1; the flag below
    // lets asFloat, asString and asVariant read them back as unsigned.
    d.m_int = qint64(v);
    d.m_unsigned = true;
    return d;
}

EVLData EVLData::fromFloat(double v)
{
    EVLData d;
    d.m_kind = Float;
    d.m_float = v;
    return d;
}

EVLData EVLData::fromDateTime(double dayNumber)
{
    EVLData d;
    d.m_kind = DateTime;
    d.m_float = dayNumber;
    return d;
}

EVLData EVLData::fromText(const QString &s)
{
    EVLData d;
    d.m_kind = Text;
    d.m_text = s;
    return d;
}

EVLData EVLData::fromBinary(const QByteArray &b)
{
    EVLData d;
    d.m_kind = Binary;
    d.m_binary = b;
    return d;
}

EVLData EVLData::fromColumn(QVector<EVLData> values)
{
    EVLData d;
    d.m_kind = Column;
    d.m_column = std::make_shared<QVector<EVLData>>(std::move(values));
    return d;
}

EVLData EVLData::fromStored(int dataType, const QVariant &v)
{
    if (!v.isValid())
        return EVLData();
    // Text types are tested first because the switch's default reads whatever is left as a signed
    // integer.
    if (qvt::isTextType(dataType))
        return fromText(v.toString());
    switch (dataType) {
    case qdtBoolean:
        return fromBool(v.toBool());
    case qdtFloat:
    case qdtDecimal:
        return fromFloat(v.toDouble());
    case qdtDateTime:
        return fromDateTime(v.toDouble());
    case qdtBlob:
        return fromBinary(v.toByteArray());
    case qdtUInt64:
        return fromUInt(v.toULongLong());
    default:
        return fromInt(v.toLongLong());
    }
}

bool EVLData::asBoolean() const
{
    switch (m_kind) {
    case Boolean:
    case Integer:
        return m_int != 0;
    case Float:
    case DateTime:
        return m_float != 0;
    // Text is true when it reads "true" in any case or parses as a nonzero number: " 2 " is true,
    // "0" and "abc" are false.
    case Text: {
        const QString t = m_text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok && v != 0;
    }
    case Column:
        return m_column && !m_column->isEmpty();
    default:
        return false;
    }
}

qint64 EVLData::asInt64() const
{
    switch (m_kind) {
    case Boolean:
    case Integer:
        return m_int;
    case Float:
    case DateTime:
        // The limit lies just under 2^63 (about 9.223e18), since casting a double outside the
        // qint64 range is undefined; NaN and infinities give 0 too.
        if (!std::isfinite(m_float) || std::fabs(m_float) >= 9.2e18)
            return 0;
        return qint64(m_float);
    case Text: {
        bool ok = false;
        const QString t = m_text.trimmed();
        qint64 v = t.toLongLong(&ok);
        if (ok)
            return v;
        // Numbers above the signed maximum keep their bit pattern, so "18446744073709551615" gives
        // -1 and asUInt64 restores it.
        const quint64 u = t.toULongLong(&ok);
        if (ok)
            return qint64(u);
        // Fractions and exponents land here and are cut towards zero: "2.9" gives 2, "1e3" gives
        // 1000.
        const double d = t.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        return 0;
    }
    default:
        return 0;
    }
}

quint64 EVLData::asUInt64() const
{
    return quint64(asInt64());
}

int EVLData::asInteger() const
{
    // Keeps only the low 32 bits: 4294967297 becomes 1.
    return int(asInt64());
}

double EVLData::asFloat() const
{
    switch (m_kind) {
    case Boolean:
        return double(m_int);
    case Integer:
        return m_unsigned ? double(quint64(m_int)) : double(m_int);
    case Float:
    case DateTime:
        return m_float;
    case Text: {
        bool ok = false;
        const double v = m_text.trimmed().toDouble(&ok);
        if (ok)
            return v;
        // Text that is no plain number may still be a date, read as its day number.
        double day = 0;
        if (qvt::textToDayNumber(m_text, &day))
            return day;
        return 0;
    }
    default:
        return 0;
    }
}

QString EVLData::asString() const
{
    switch (m_kind) {
    case Boolean:
        return m_int ? QStringLiteral("true") : QStringLiteral("false");
    case Integer:
        return m_unsigned ? QString::number(quint64(m_int)) : QString::number(m_int);
    case Float:
        return qvt::floatToText(m_float);
    case DateTime:
        return qvt::dayNumberToText(m_float);
    case Text:
        return m_text;
    case Binary:
        return QString::fromLatin1(m_binary.toBase64());
    default:
        return QString();
    }
}

QByteArray EVLData::asBinary() const
{
    if (m_kind == Binary)
        return m_binary;
    // Other kinds give the UTF-8 bytes of their text form; base64 text is not decoded.
    return asString().toUtf8();
}

QVariant EVLData::asVariant() const
{
    switch (m_kind) {
    case Boolean:
        return QVariant(m_int != 0);
    case Integer:
        return m_unsigned ? QVariant(quint64(m_int)) : QVariant(m_int);
    case Float:
    case DateTime:
        return QVariant(m_float);
    case Text:
        return QVariant(m_text);
    case Binary:
        return QVariant(m_binary);
    default:
        return QVariant();
    }
}

const QVector<EVLData> &EVLData::column() const
{
    // Static, so the returned reference stays valid when there is no column.
    static const QVector<EVLData> empty;
    return m_column ? *m_column : empty;
}
