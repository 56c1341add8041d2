#pragma once
// The merger of integration replies: JSON objects into rows of one
// integration table, keys matched to field names by the naming rule
// ("sys_create_time" <- "sysCreateTime") and values converted by the
// field's data type. Its subclasses reshape particular replies first.
#include <QJsonArray>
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
    // A new record of the table that takes the key as its own (when the
    // table has a key and a key source; else a fresh one).
    QVTRecord newRecordFor(const QJsonValue &key);
    // The value into the member's field by the naming rule and its type;
    // nothing for a member without a field or a null value.
    void setMember(QVTRecord &record, const QString &member, const QJsonValue &value);
    // Appends the records that fill makes as one list; false with the
    // engine's message when the table refuses them.
    bool appendRows(const std::function<void(QVTRecordList &rows)> &fill);
    // Appends the objects of the array as one record list.
    bool mergeArray(const QJsonValue &array, bool appendEmpty = true);
    // The "records" of a paged reply; nothing to do for none.
    bool mergeRecords(const QJsonValue &data);

    // The places of the objects grouped by the text of a member, the groups
    // in order of their first object.
    static QVector<QVector<int>> groupsBy(const QJsonArray &objects, const QString &member);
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
    // The field of the member at each place of the last objects (-1: none).
    struct MemberSlot
    {
        QString key;
        bool known = false;
        int field = -1;
        Converter convert = nullptr;
    };
    QVector<MemberSlot> m_members;
};

// The rows of one element in a table with element lists: ids split at ";"
// and compared whole, so "12" never matches "3;123".
QVTRecordList rowsOfElement(const QVTTable &table, const QString &edoId);

} // namespace SyncZYVViewSpace
