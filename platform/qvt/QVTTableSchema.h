#pragma once
// Schema of one table: fields, key, record events and the id hook.
#include "QVTEventList.h"
#include "QVTFieldSchemas.h"

#include <QList>
#include <memory>

class QVTTable;

class QVTTableSchema
{
public:
    QVTTableSchema() = default;
    explicit QVTTableSchema(std::shared_ptr<qvtd::TableSchemaData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    // The same schema, not one of equal fields: a kept handle tells
    // whether a record belongs to the table something was looked up in.
    bool operator==(const QVTTableSchema &o) const { return d == o.d; }
    bool operator!=(const QVTTableSchema &o) const { return d != o.d; }

    QString name() const;
    QString displayName() const;
    void setDisplayName(const QString &caption);
    int tableKind() const;
    QVTFieldSchemas fieldSchemas() const { return QVTFieldSchemas(d); }
    // Index of the primary key field (the first kind-0 field unless set).
    int primaryKeyFieldIndex() const;
    void setPrimaryKeyFieldIndex(int index);
    QVTFieldSchema primaryKeyFieldSchema() const;
    quint64 primaryKeyMinVal() const;
    void setPrimaryKeyMinVal(quint64 value);
    bool commandEnable() const;
    void setCommandEnable(bool on);
    bool applyUpdateEnabled() const;
    void setApplyUpdateEnabled(bool on);

    QVTAfterInsertRecordEventList afterInsertRecordEventList() const;
    QVTAfterDeleteRecordEventList afterDeleteRecordEventList() const;
    // Source of keys for newRecord; a null event uses the table's counter.
    void setOnQueryIDValue(const QVTQueryIDValueEvent &event);
    QVTQueryIDValueEvent onQueryIDValue() const;

    // Link fields of other tables of the database whose master is this table.
    QList<QVTForeignKeySchema> directDetailTableForeignKeys() const;
    QVTTable table() const;

    // The engine's own: callers outside it compare handles.
    std::shared_ptr<qvtd::TableSchemaData> data() const { return d; }

private:
    std::shared_ptr<qvtd::TableSchemaData> d;
};
