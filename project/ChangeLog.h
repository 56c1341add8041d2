#pragma once
// Records every insert, update and delete of the main model's records in
// its table "change_log", one row per changed record with the net effect
// since the rows were last sent: action 1 inserted, 2 updated (with the
// changed fields and their latest values in "feild_list"), 3 deleted.
#include <QObject>
#include <QSet>
#include <QString>
#include <QVTFieldEventHandlers.h>
#include <QVTModel.h>
#include <QVTNewRecords.h>
#include <QVTRecordEventHandlers.h>
#include <QVTRecordList.h>
#include <QVTRowIndex.h>

#include <memory>
#include <string>
#include <vector>

namespace qvt {
struct FieldEventView;
}

class ChangeLog : public QObject
{
    Q_OBJECT
public:
    enum Action { Inserted = 1, Updated = 2, Deleted = 3 };

    ChangeLog();
    ~ChangeLog() override;

    // Watches every table of the model's "DB" except the ignored ones; the
    // rows go to its "change_log". Attaching again changes nothing.
    void attach(const QVTModel &mainModel);
    void detach();
    bool isAttached() const { return !m_model.isNull(); }

    bool suspended() const { return m_suspended; }
    void setSuspended(bool on);

    // A new row for the record with the action (no field list).
    QVTRecord appendEntry(const QVTRecord &record, int action);
    // The same for a record of any model, by table name and id.
    QVTRecord appendEntry(const QString &tableName, quint64 recordId, int action);

    static const QSet<QString> &ignoredTables();

    // Between these (nested, see ChangeLogBatch) the rows of edited records
    // that have none yet wait like those of inserted records, and join the
    // log at the end, in the order they came. Nothing else may read the log
    // in between.
    void beginBatch();
    void endBatch();

    // For tests: the narrowest form of its entry index's slots the log may
    // take from now on (see QVTRowIndex::limitForm).
    void limitEntryForm(int shift);

private:
    // Not suspended, attached, and not the revision bookkeeping.
    bool watches(const QString &tableName) const;
    void onRecordInserted(IQVTRecord *record);
    // The rows of inserted records wait until their append has raised all
    // its events (or a few hundred have come, or a batch ends); then the
    // entries of those records are looked up together, and the new rows
    // join the log in one append, in the order they came. Every other use
    // of the log appends the waiting rows first.
    void appendPending();
    // The waiting row of the record, or null.
    struct Waiting;
    Waiting *waiting(const QString &tableName, quint64 recordId);
    void addWaiting(const QString &tableName, quint64 recordId, int action);
    void onRecordDeleted(IQVTRecord *record);
    void onFieldUpdated(IQVTField *field, bool flag);
    void logFieldUpdate(IQVTField *field);
    // What the log keeps of each field it saw written, found again by the
    // texts of its names as they are kept.
    struct FieldInfo;
    const FieldInfo *fieldInfo(const qvt::FieldEventView &v);
    std::vector<std::unique_ptr<FieldInfo>> m_fieldInfos;
    // The last met by field, a few places.
    static constexpr size_t kRecentFields = 16;
    const FieldInfo *m_recentFields[kRecentFields] = {};
    QVTRecord findEntry(const QString &tableName, quint64 recordId);
    // A row for the log, not yet appended, with the field list's text
    // when given.
    QVTRecord newEntry(const QString &tableName, quint64 recordId, int action, const std::string *fieldList = nullptr);
    // The table name's Latin-1 characters for the log's rows (the last
    // name is kept), or null when it has others.
    const QByteArray *latin1Name(const QString &tableName);
    QString m_latin1Of;
    QByteArray m_latin1Name;
    bool m_nameIsLatin1 = false;
    struct FieldList;
    // The entry's field list: the one last written when the entry still
    // holds that text, else read from the entry.
    FieldList &fieldsOf(const QVTRecord &row);
    void writeFields(QVTRecord &row);

    // One JSON reader and writer for every entry, and the field list last
    // written (most edits touch several fields of one record in a row).
    struct JsonState;
    std::unique_ptr<JsonState> m_json;

    std::unique_ptr<QVTAfterInsertRecordEventHandler> m_insertHandler;
    std::unique_ptr<QVTAfterDeleteRecordEventHandler> m_deleteHandler;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_updateHandler;
    // The log's rows by record id, followed through the log's own events:
    // findEntry looks here instead of searching the log, whose index of
    // record ids would cost allocations for every row. The slots hold no
    // handles: a row leaving the log with its event leaves its slot, and
    // rows that go without events (rollbacks, clears) are let go of then.
    // When the log's row count or its layout stamp differs from the one
    // followed (rows came, went or moved without events, as rollbacks and
    // loads do), the slots are never read and the log is read again, and
    // searched until then.
    QVTRowIndex m_entries;
    bool entriesUsable();
    // A new index, the form limit kept.
    void resetEntries();
    void detachLogEvents();
    void onLogRowInserted(IQVTRecord *record);
    void onLogRowDeleted(IQVTRecord *record);
    // Takes the log's layout stamp when the change just seen is the only
    // one since the stamp followed.
    void followLogStamp();
    void onLogFieldUpdated(IQVTField *field, bool flag);
    std::unique_ptr<QVTAfterInsertRecordEventHandler> m_logInsertHandler;
    std::unique_ptr<QVTAfterDeleteRecordEventHandler> m_logDeleteHandler;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_logUpdateHandler;
    QVTModel m_model;
    QVTTable m_table;
    // The rows waiting to join the log, in the order they came. An
    // "inserted" row's entry is looked up when the rows join the log.
    std::vector<Waiting> m_pending;
    // The table names of the waiting rows.
    std::vector<QString> m_pendingNames;
    int m_batchDepth = 0;
    // The cells of the rows joining the log in one append (name, record
    // id, action, field list) and the texts they point into.
    static constexpr int kCellsPerEntry = 4;
    // How many rows ahead the entry index is fetched: for the look-ups,
    // and again for the filing (its slots are most often still at hand).
    static constexpr size_t kFindAhead = 32;
    static constexpr size_t kAhead = 8;
    std::vector<qvt::NewCell> m_joinCells;
    std::string m_joinTexts;
    bool m_joiningNow = false;
    // The rows made, in the order their insert events come, and the next.
    std::vector<qvt::MadeRecord> m_joinMade;
    size_t m_joinAt = 0;
    // The waiting rows' record ids, an open table cleared with the rows.
    class PendingIds
    {
    public:
        // The most rows that wait.
        static const int kRows = 256;
        // Defined here, to be inlined.
        bool contains(quint64 id) const
        {
            for (int slot = slotOf(id); m_used[slot]; slot = (slot + 1) & (kSlots - 1))
                if (m_ids[slot] == id)
                    return true;
            return false;
        }
        void insert(quint64 id)
        {
            // At most kRows ids wait: at least half of the slots stay free.
            int slot = slotOf(id);
            while (m_used[slot]) {
                if (m_ids[slot] == id)
                    return;
                slot = (slot + 1) & (kSlots - 1);
            }
            m_used[slot] = true;
            m_ids[slot] = id;
            ++m_count;
        }
        void clear();

    private:
        // Fibonacci hashing onto the slots.
        static int slotOf(quint64 id) { return int((id * 0x9E3779B97F4A7C15ULL) >> 55) & (kSlots - 1); }
        static const int kSlots = 2 * kRows;
        quint64 m_ids[kSlots];
        bool m_used[kSlots] = {};
        int m_count = 0;
    } m_pendingIds;
    // Positions of the log's fields, found when attaching.
    struct Columns {
        int name = -1;
        int recordId = -1;
        int action = -1;
        int fieldList = -1;
    } m_col;
    bool m_suspended = false;
};
