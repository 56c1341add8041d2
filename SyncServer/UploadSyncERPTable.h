#pragma once
// Packs the change-log rows of one enterprise-level table into the JSON
// bodies its upload posts: per batch of rows one array of up to three
// objects (additions, updates, deletions).
#include <QList>
#include <QString>
#include <QVTRecordList.h>

#include <json/value.h>

class QVTField;

namespace SyncUploadPackage {

class UploadSyncERPTable
{
public:
    UploadSyncERPTable(const QString &tableName, int batchSize);

    // Appends one packet per batch; the caller frees the values.
    virtual void package(QList<Json::Value *> &out);
    virtual void packageChanges(QList<Json::Value *> &out);

    // The change-log rows the last packing read, packed or not.
    QVTRecordList packedLogRows() const { return m_packedLogRows; }

private:
    QString m_tableName;
    int m_batchSize;
    QVTRecordList m_packedLogRows;
};

} // namespace SyncUploadPackage

// "plan_start_date" -> planStartDate, "a__b" -> aB, "_id" -> Id.
QString snakeToCamel(const QString &name);
// Writes one field of a record as a member of the object, named by
// snakeToCamel, with its value by the field's data type.
void fieldToJsonMember(const QVTField &field, Json::Value &object);
// A record as the object the enterprise service takes (with "tenantId").
Json::Value recordToErpJson(const class QVTRecord &record);
