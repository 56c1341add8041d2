#pragma once
// One field of one record.
#include "EVLData.h"
#include "QVTFieldSchema.h"
#include "QVTRecord.h"

#include <QVariant>
#include <memory>

namespace qvtd {
struct RecordData;
struct FieldSchemaData;
}
class IQVTField;
class QVTRecord;

class QVTField
{
public:
    QVTField() = default;
    explicit QVTField(IQVTField *field);
    QVTField(std::shared_ptr<qvtd::RecordData> rec, std::shared_ptr<qvtd::FieldSchemaData> fs)
        : m_rec(std::move(rec)), m_fs(std::move(fs)) {}

    bool isNull() const { return !m_rec || !m_fs; }
    bool isValid() const { return !isNull(); }
    explicit operator bool() const { return !isNull(); }

    QString name() const;
    QString fieldName() const { return name(); }
    int index() const;
    int dataType() const;
    int fieldKind() const;
    QVTFieldSchema fieldSchema() const { return QVTFieldSchema(m_fs); }
    QVTRecord record() const;

    QVariant asVariant() const; // binary as QByteArray, null as invalid
    QString asString() const;
    int asInteger() const;
    qint64 asInt64() const;
    quint64 asUInt64() const;
    double asFloat() const;
    bool asBoolean() const;
    EVLData value() const;
    void setAsVariant(const QVariant &v);
    void setAsString(const QString &v);
    void setAsInteger(int v);
    void setAsInt64(qint64 v);
    void setAsUInt64(quint64 v);
    void setAsFloat(double v);
    void setAsBoolean(bool v);
    bool dataIsNull() const;
    void setDataIsNull(bool isNull = true);
    // The cell's text as it is kept, as QVTRecordRef::textOf gives it.
    QVTRecordRef::TextForm textOf(QLatin1String *latin1, QStringView *units) const;
    // Text shown for the field: enumeration caption, else asString.
    QString displayText() const;

    // The record a link field points to; null when none or the link is 0/null.
    QVTRecord masterRecord() const;

private:
    std::shared_ptr<qvtd::RecordData> m_rec;
    std::shared_ptr<qvtd::FieldSchemaData> m_fs;
};
