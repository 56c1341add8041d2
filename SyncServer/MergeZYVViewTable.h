#pragma once
// The merger of integration replies: JSON objects into rows of one
// integration table, keys matched to field names by the naming rule
// ("sys_create_time" <- "sysCreateTime") and values converted by the
// field's data type. Its subclasses reshape particular replies first.
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVariant>
#include <QVector>

#include <functional>

namespace SyncZYVViewSpace {

class MergeZYVViewTable
{
public:
    using Converter = QVariant (*)(const QVariant &value);

    explicit MergeZYVViewTable(const QString &tableName);
    virtual ~MergeZYVViewTable();

    // prepare, merge and finish in this order, stopping at the first failure.
    bool run(QJsonValue &data);
    QString errorText() const { return m_errorText; }

    static QString fieldKey(const QString &fieldName);
    static Converter converterFor(int dataType);
    static QVariant convertBool(const QVariant &value);
    static QVariant convertUInt(const QVariant &value);
    static QVariant convertDouble(const QVariant &value);
    static QVariant convertDateTime(const QVariant &value);
    static QVariant convertInt64(const QVariant &value);
    static QVariant convertUInt64(const QVariant &value);
    static QVariant convertAsIs(const QVariant &value);

protected:
    virtual bool prepare(QJsonValue &data);
    virtual bool merge(QJsonValue &data);
    virtual bool finish();

    void buildFieldMap();
    QVTRecord fillRecord(const QJsonObject &object);
    // Appends the objects of the array as one record list.
    bool mergeArray(const QJsonValue &array, bool appendEmpty = true);
    // The "records" of a paged reply; nothing to do for none.
    bool mergeRecords(const QJsonValue &data);

    // The text of a JSON string; other kinds read as empty text.
    static QString textOf(const QJsonValue &value);
    // The element keys of related records: "edoName", "edoId", "floorId", "position".
    static const QStringList &elementKeys();

    QVTTable m_table;
    QMap<QString, QPair<int, Converter>> m_fieldMap;
    QString m_errorText;

private:
    // The JSON member and converter of the key field; empty when the table
    // has no key field.
    QString m_keyMember;
    Converter m_keyConverter = nullptr;
};

// The rows of one element in a table with element lists: ids split at ";"
// and compared whole, so "12" never matches "3;123".
QVTRecordList rowsOfElement(const QVTTable &table, const QString &edoId);

} // namespace SyncZYVViewSpace
