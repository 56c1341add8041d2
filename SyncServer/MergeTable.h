#pragma once
// Merges the rows the cloud sends down for one table into the open
// project's table of that name. Deletions from the server always win; an
// inserted row whose id exists locally replaces the local values (and its
// pending local insertion is dropped); inserted rows whose foreign key
// points nowhere are left out; updates take the server's values and then
// the pending local edits of the change log again. Repairs of derived
// data follow.
//
// The merge is built of steps; each caller runs them in the order it
// states (see merge()).
#include "SyncError.h"
#include "TablePacket.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>

#include <memory>

#include <json/value.h>

// planStartDate -> "plan_start_date"; names without capitals pass unchanged.
QString camelToSnake(const QString &name);

namespace SyncUpdateMerge {

class MergeTable : public QObject
{
    Q_OBJECT

public:
    MergeTable(const QString &tableName, QObject *parent = nullptr);

    enum class Step { Delete, Insert, Update };

    // Deletions, then insertions, then updates. Every id the server deleted
    // goes into deletedIds.
    bool merge(const QList<TablePacket *> &packets, QSet<quint64> &deletedIds);
    bool merge(const QList<std::shared_ptr<TablePacket>> &packets, QSet<quint64> &deletedIds);
    // The same steps in the caller's order.
    bool mergeInOrder(const QList<TablePacket *> &packets, QSet<quint64> &deletedIds, const QVector<Step> &order);

    SyncError *lastError() const { return m_lastError; }
    QString tableName() const { return m_tableName; }
    bool renumberOrder() const { return m_renumberOrder; }
    void setRenumberOrder(bool on) { m_renumberOrder = on; }
    // With the check on, a link of a server row is written only when its
    // master exists (a parent link when the id is a valid one).
    void setMasterCheck(bool on) { m_masterCheck = on; }
    // The records the last insertion appended and the last update wrote.
    QVTRecordList appendedRecords() const { return m_appended; }
    QVTRecordList updatedRecords() const { return m_updated; }

    virtual bool mergeData(const Json::Value &data);
    // The rows of inline packets are moved out of them instead of copied
    // (for callers done with the packets once they are merged).
    void setTakeRows(bool take) { m_takeRows = take; }
    virtual bool readPackets(const QList<TablePacket *> &packets, QVector<Json::Value> &adds,
                             QVector<Json::Value> &updates, QVector<Json::Value> &deletes);
    virtual bool removeRecords(QVTRecordList records);
    virtual bool insertRecords(const QVector<Json::Value> &adds);
    virtual void resolveInserts(QVTTable table, QVTRecordList &records);
    virtual void normalizeRecord(QVTRecord record);

    QVTRecordList collectDeletedRecords(const QVector<Json::Value> &deletes, QSet<quint64> &deletedIds);
    QVTRecordList buildInsertRecords(const QVector<Json::Value> &adds);
    // False (with a QVTError) when the table refuses the rows.
    bool appendRecords(QVTRecordList records);
    bool updateRecords(const QVector<Json::Value> &updates);
    void applyJsonToRecord(QVTRecord record, const Json::Value &row);
    void applyJsonToRecord(QVTRecord record, const Json::Value &row, bool masterCheck);
    // A written row that is its own ancestor loses the parent link that
    // closes the circle (logged with its id and name).
    void breakParentCycles(QVTTable table, const QVTRecordList &written);
    void checkExpandValues(QVTTable table);
    void repairOrderNumbers(QVTTable table);
    // <project>/ExtractDir/<base name of the archive>; "" for a name that
    // is not a plain one.
    QString extractDir(const QString &zipPath);

    // The parts of resolveInserts.
    void dropOrphans(QVTTable table, QVTRecordList &records);
    void settleIdClashes(QVTTable table, QVTRecordList &records);

protected:
    QVTTable table() const;
    void setLastError(SyncError *error) { m_lastError = error; }
    // Keeps the progress window painting during long steps.
    void keepResponsive();

private:
    bool readRowFile(const QString &path, QVector<Json::Value> &adds, QVector<Json::Value> &updates,
                     QVector<Json::Value> &deletes);
    bool extractArchive(const QString &zipPath, QString &folder);
    // False, with the error, when "datas" (of a packet or a row file at
    // path) or its row members are there and of another JSON type.
    bool rowArraysReadable(const Json::Value &datas, const QString &path);

    SyncError *m_lastError = nullptr;
    bool m_takeRows = false;
    QString m_tableName;
    bool m_renumberOrder = true;
    bool m_masterCheck = false;
    QVTRecordList m_appended;
    QVTRecordList m_updated;
    // Member name -> field of the table (index -1 for none); a text field
    // of plain data takes a JSON text as it stands.
    struct MemberField
    {
        int index = -1;
        bool plainText = false;
    };
    QHash<QByteArray, MemberField> m_fieldOfMember;
    // The field of the member at each place of the last rows.
    struct MemberAt
    {
        QByteArray name;
        MemberField field;
    };
    QVector<MemberAt> m_memberAt;
    MemberField memberField(const QVTRecord &record, const QByteArray &member);
    // The schema the members above were looked up in.
    QVTTableSchema m_fieldSchema;
    qint64 m_lastPaint = 0;
    unsigned m_rowsSincePaint = 0;
};

} // namespace SyncUpdateMerge
