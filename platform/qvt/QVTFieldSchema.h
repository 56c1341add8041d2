#pragma once
// Definition of one field of a table schema. A handle: copies share it.
#include "QVTEventList.h"
#include "QVTExtProperties.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace qvtd {
struct FieldSchemaData;
}
class QVTTableSchema;

// The foreign-key part of a link field (kind 1): the master table, whether
// the row belongs to its master row (Aggregate: removed with it) and the
// relationship code.
class QVTForeignKeySchema
{
public:
    QVTForeignKeySchema() = default;
    explicit QVTForeignKeySchema(std::shared_ptr<qvtd::FieldSchemaData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    QString masterTableName() const;
    void setMasterTableName(const QString &name);
    bool aggregate() const;
    void setAggregate(bool on);
    int relationship() const;
    void setRelationship(int code);
    bool option() const;
    void setOption(bool on);
    // The link field this key belongs to.
    QString fieldName() const;
    QVTTableSchema tableSchema() const;

private:
    std::shared_ptr<qvtd::FieldSchemaData> d;
};

class QVTFieldEvents
{
public:
    explicit QVTFieldEvents(std::shared_ptr<qvtd::FieldSchemaData> d) : d(std::move(d)) {}
    QVTAfterUpdateFieldEventList afterUpdateEventList() const;
    QVTBeforeUpdateFieldEventList beforeUpdateEventList() const;

private:
    std::shared_ptr<qvtd::FieldSchemaData> d;
};

class QVTFieldSchema
{
public:
    QVTFieldSchema() = default;
    explicit QVTFieldSchema(std::shared_ptr<qvtd::FieldSchemaData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool operator==(const QVTFieldSchema &o) const { return d == o.d; }
    bool operator!=(const QVTFieldSchema &o) const { return d != o.d; }

    QString fieldName() const;
    QString name() const { return fieldName(); }
    void setFieldName(const QString &name);
    int fieldKind() const;
    int kind() const { return fieldKind(); }
    int dataType() const;
    // Converts the values already stored in the table's records.
    void setDataType(int dataType);
    int precision() const;
    void setPrecision(int places);
    int strLength() const;
    void setStrLength(int length);
    QString displayName() const;
    void setDisplayName(const QString &caption);
    QString caption() const { return displayName(); }
    void setCaption(const QString &caption) { setDisplayName(caption); }
    QString defaultExpr() const;
    void setDefaultExpr(const QString &expr);
    // "1=Plan|2=Real"; blanks around "=" and after "|" are allowed.
    QString enumNames() const;
    void setEnumNames(const QString &names);
    QList<QPair<qint64, QString>> enumValues() const;
    QString enumCaption(qint64 code) const;
    QString extraData() const;
    void setExtraData(const QString &text);
    bool isIndexField() const;
    void setIsIndexField(bool on);
    bool flag() const;
    void setFlag(bool on);
    QVTExtProperties extProperties() const;
    QVTForeignKeySchema foreignKeySchema() const;
    QVTFieldEvents events() const { return QVTFieldEvents(d); }
    // Position in the table schema, -1 when not in one.
    int index() const;
    QVTTableSchema tableSchema() const;
    // Copies the definition (name, type, options, key) of another field.
    void assign(const QVTFieldSchema &other);

    std::shared_ptr<qvtd::FieldSchemaData> data() const { return d; }

private:
    std::shared_ptr<qvtd::FieldSchemaData> d;
};
