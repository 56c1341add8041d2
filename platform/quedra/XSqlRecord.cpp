/*
 * Converts stored SQLite values between types on request and finds a row's values by column name
 * or position. Conversions and lookups do not throw on unsuitable data: they fall back to 0, an
 * empty string or a null value.
 */
#include "XSqlRecord.h"

#include <strings.h>

namespace XSQLite {

XSqlValue XSqlValue::blob(const std::string &bytes)
{
    // The constructor marks the bytes as Text, so the type is corrected afterwards.
    XSqlValue v(bytes);
    v.m_type = Blob;
    return v;
}

qint64 XSqlValue::AsInt64() const
{
    switch (m_type) {
    case Integer:
        return m_int;
    case Real:
        // Drops the fraction: 2.9 gives 2.
        return qint64(m_real);
    case Text: {
        bool ok = false;
        // The whole trimmed text must be an integer: \" 42 \" gives 42, but \"4.5\" gives 0.
        const qint64 v = QString::fromStdString(m_text).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    default:
        return 0;
    }
}

double XSqlValue::AsDouble() const
{
    switch (m_type) {
    case Integer:
        return double(m_int);
    case Real:
        return m_real;
    case Text: {
        bool ok = false;
        const double v = QString::fromStdString(m_text).trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    }
    default:
        return 0.0;
    }
}

std::string XSqlValue::AsString() const
{
    switch (m_type) {
    case Integer:
        return std::to_string(m_int);
    case Real:
        // 17 significant digits are enough to read the same double back.
        return QString::number(m_real, 'g', 17).toStdString();
    case Text:
    case Blob:
        return m_text;
    default:
        return std::string();
    }
}

XSqlRecord::XSqlRecord(std::shared_ptr<const std::vector<std::string>> columns, std::vector<XSqlValue> values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

XSqlValue XSqlRecord::GetValue(const std::string &column) const
{
    if (!m_columns)
        return XSqlValue();
    // With two columns of the same name the first one wins.
    for (size_t i = 0; i < m_columns->size() && i < m_values.size(); ++i) {
        if (strcasecmp((*m_columns)[i].c_str(), column.c_str()) == 0)
            return m_values[i];
    }
    return XSqlValue();
}

XSqlValue XSqlRecord::GetValue(int index) const
{
    if (index < 0 || index >= int(m_values.size()))
        return XSqlValue();
    return m_values[size_t(index)];
}

} // namespace XSQLite
