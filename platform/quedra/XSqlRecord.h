#pragma once
// One value and one row read from an SQLite table.
#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

namespace XSQLite {

class XSqlValue
{
public:
    enum Type { Null, Integer, Real, Text, Blob };

    XSqlValue() = default;
    XSqlValue(qint64 v) : m_type(Integer), m_int(v) {}
    XSqlValue(int v) : m_type(Integer), m_int(v) {}
    XSqlValue(double v) : m_type(Real), m_real(v) {}
    XSqlValue(const std::string &v) : m_type(Text), m_text(v) {}
    XSqlValue(const char *v) : m_type(Text), m_text(v) {}
    XSqlValue(const QString &v) : m_type(Text), m_text(v.toStdString()) {}
    static XSqlValue blob(const std::string &bytes);

    Type type() const { return m_type; }
    bool IsNull() const { return m_type == Null; }
    // Numbers from text are parsed; anything unreadable gives 0.
    int AsInteger() const { return int(AsInt64()); }
    qint64 AsInt64() const;
    double AsDouble() const;
    std::string AsString() const;
    QString AsQString() const { return QString::fromStdString(AsString()); }

private:
    Type m_type = Null;
    qint64 m_int = 0;
    double m_real = 0.0;
    std::string m_text;
};

class XSqlRecord
{
public:
    XSqlRecord() = default;
    XSqlRecord(std::shared_ptr<const std::vector<std::string>> columns, std::vector<XSqlValue> values);

    bool IsValid() const { return m_columns != nullptr; }
    int ColumnCount() const { return int(m_values.size()); }
    // Column names compare without regard to ASCII case; a missing column
    // gives a null value.
    XSqlValue GetValue(const std::string &column) const;
    XSqlValue GetValue(int index) const;

private:
    std::shared_ptr<const std::vector<std::string>> m_columns;
    std::vector<XSqlValue> m_values;
};

} // namespace XSQLite
