#pragma once
// A value computed by the expression engine: the result of evalExpr and the
// operand type inside expressions.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class EVLData
{
public:
    enum Kind { Null, Boolean, Integer, Float, Text, DateTime, Binary, Column };

    EVLData() = default;
    static EVLData fromBool(bool b);
    static EVLData fromInt(qint64 v);
    static EVLData fromUInt(quint64 v);
    static EVLData fromFloat(double v);
    static EVLData fromDateTime(double dayNumber);
    static EVLData fromText(const QString &s);
    static EVLData fromBinary(const QByteArray &b);
    static EVLData fromColumn(QVector<EVLData> values);
    // Stored field value of the given data type (invalid variant = null).
    static EVLData fromStored(int dataType, const QVariant &stored);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Null; }
    bool isNumber() const { return m_kind == Integer || m_kind == Float || m_kind == DateTime || m_kind == Boolean; }
    bool isUnsigned() const { return m_unsigned; }

    // Conversions follow the field read rules: null gives 0, "" or false.
    bool asBoolean() const;
    int asInteger() const;
    qint64 asInt64() const;
    quint64 asUInt64() const;
    double asFloat() const;
    QString asString() const;
    // The text of a Text value without a copy (empty for other kinds).
    const QString &textRef() const { return m_text; }
    QByteArray asBinary() const;
    QVariant asVariant() const;
    const QVector<EVLData> &column() const;

    // Raw 64-bit pattern of an integer value.
    qint64 rawInt() const { return m_int; }

private:
    Kind m_kind = Null;
    bool m_unsigned = false;
    qint64 m_int = 0;
    double m_float = 0;
    QString m_text;
    QByteArray m_binary;
    std::shared_ptr<QVector<EVLData>> m_column;
};
