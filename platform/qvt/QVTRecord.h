#pragma once
// One row of a table. A handle: copies share the row; a default handle is
// null and tests false. A record stays valid after it is removed from its
// table and may be appended again.
//
// Reads never throw: a null record, an unknown name or a null value read as
// 0, "" or false. Writes to a null record or an unknown field throw
// KRVException. Field names resolve exactly, then ignoring case, then also
// ignoring underscores ("MarketPrice" finds "market_price").
#include "EVLData.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace qvtd {
struct RecordData;
}
class IQVTRecord;
class QVTField;
class QVTRecordRef;
class QVTTable;
class QVTTableSchema;
class QVTRecordList;

class QVTRecord
{
public:
    QVTRecord() = default;
    explicit QVTRecord(IQVTRecord *record);
    explicit QVTRecord(std::shared_ptr<qvtd::RecordData> d) : d(std::move(d)) {}

    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool operator==(const QVTRecord &o) const { return d == o.d; }
    bool operator!=(const QVTRecord &o) const { return d != o.d; }

    // Value of the primary key field, whatever its name.
    quint64 id64() const;
    void setID64(quint64 id);

    QString asString(const QString &field) const;
    int asInteger(const QString &field) const;
    qint64 asInt64(const QString &field) const;
    quint64 asUInt64(const QString &field) const;
    double asFloat(const QString &field) const;   // date-time: day number
    bool asBoolean(const QString &field) const;
    QVariant asVariant(const QString &field) const;
    void setAsString(const QString &field, const QString &value);
    void setAsInteger(const QString &field, int value);
    void setAsInt64(const QString &field, qint64 value);
    void setAsUInt64(const QString &field, quint64 value);
    void setAsFloat(const QString &field, double value);
    void setAsBoolean(const QString &field, bool value);
    void setAsVariant(const QString &field, const QVariant &value);

    QString asString(int index) const;
    int asInteger(int index) const;
    qint64 asInt64(int index) const;
    quint64 asUInt64(int index) const;
    double asFloat(int index) const;
    bool asBoolean(int index) const;
    QVariant asVariant(int index) const;
    void setAsString(int index, const QString &value);
    void setAsInteger(int index, int value);
    void setAsInt64(int index, qint64 value);
    void setAsUInt64(int index, quint64 value);
    void setAsFloat(int index, double value);
    void setAsBoolean(int index, bool value);
    void setAsVariant(int index, const QVariant &value);

    bool dataIsNull(const QString &field) const;
    bool dataIsNull(int index) const;
    bool isNull(const QString &field) const { return dataIsNull(field); }
    void setDataIsNull(const QString &field, bool isNull = true);
    void setDataIsNull(int index, bool isNull = true);
    void setIsNull(const QString &field, bool isNull = true) { setDataIsNull(field, isNull); }

    int fieldCount() const;
    QVTField fieldByName(const QString &field) const; // null when absent
    QVTField findField(const QString &field) const;
    QVTField field(int index) const;
    QVTField fields(int index) const;

    // Owning table; for a new record not yet appended the table it was made for.
    QVTTable table() const;
    QVTTableSchema tableSchema() const;
    bool isInTable() const;
    int recNo() const; // position in the table, -1 when not in it

    // Copies every same-named field of another record, the key included.
    void assign(const QVTRecord &other);
    // Records of the detail table whose link points here, in its order.
    // relation "" = the detail's first link to this table, "~field" = that link.
    QVTRecordList detailRecords(const QString &detailTable, const QString &relation = QString(), bool flag = false) const;
    EVLData evalExpr(const QString &expression) const;

    // Tree of a self link (treeField "" = the table's first self link).
    int level(const QString &treeField = QString()) const;
    bool isLeaf(const QString &treeField = QString()) const;
    bool isRoot(const QString &treeField = QString()) const;

    quint64 tag() const;
    void setTag(quint64 tag);

    IQVTRecord *intf() const;
    // A look at the record without a handle (see QVTRecordRef).
    QVTRecordRef ref() const;
    // The engine's own: callers outside it use ref() or a QVTWeakRecord.
    std::shared_ptr<qvtd::RecordData> data() const { return d; }

private:
    friend class QVTWeakRecord;
    std::shared_ptr<qvtd::RecordData> d;
};

// A record remembered without keeping it: it tells when the record is gone.
class QVTWeakRecord
{
public:
    QVTWeakRecord() = default;
    QVTWeakRecord(const QVTRecord &record) : d(record.d) {}
    // The record, or a null handle once it is gone.
    QVTRecord record() const { return QVTRecord(d.lock()); }
    bool expired() const { return d.expired(); }

private:
    std::weak_ptr<qvtd::RecordData> d;
};

uint qHash(const QVTRecord &r, uint seed = 0);

// A look at a record by field position that takes no handle, for scans
// reading a few fields of many records. It reads as QVTRecord does, and is
// valid while the record lives: while it stays in its table or a
// QVTRecord of it is kept. It is also the record's key: equal refs name
// the same record, and hash() spreads them, for tables of records that
// hold no handles (a key is not to be compared with one of a record gone
// since, whose memory a new record may have taken).
class QVTRecordRef
{
public:
    QVTRecordRef() = default;
    explicit QVTRecordRef(const qvtd::RecordData *d) : d(d) {}

    bool isNull() const { return !d; }
    explicit operator bool() const { return d != nullptr; }
    bool operator==(const QVTRecordRef &o) const { return d == o.d; }
    bool operator!=(const QVTRecordRef &o) const { return d != o.d; }
    size_t hash() const { return size_t((quint64(quintptr(d)) >> 4) * 0x9E3779B97F4A7C15ULL >> 16); }
    // Fetches the record's memory ahead (its head and first cells), for
    // scans that know which records come next.
    void prefetch() const
    {
        if (const char *p = reinterpret_cast<const char *>(d))
            for (int line = -1; line < 4; ++line)
                __builtin_prefetch(p + 64 * line);
    }

    quint64 id64() const;
    QString asString(int index) const;
    int asInteger(int index) const;
    qint64 asInt64(int index) const;
    quint64 asUInt64(int index) const;
    double asFloat(int index) const;
    bool asBoolean(int index) const;
    bool dataIsNull(int index) const;
    QVTRecord record() const; // a handle of the record

    // The text of a text field's cell as it is kept, without a copy:
    // Latin-1 characters or UTF-16 units (a null cell gives empty Latin-1).
    // NoText when asString must read it (another field type, a calculated
    // field, a cell of another form); the views last while the cell does.
    enum TextForm { NoText, Latin1Text, WideText };
    TextForm textOf(int index, QLatin1String *latin1, QStringView *units) const;

    // A cell as it is kept, for writers that read every cell of many
    // records. Integer, Unsigned, Float and Boolean: a number field's
    // value of its own stored form, as the typed reads give it; Latin1 and
    // Wide: a text field's characters, as textOf gives them; Null: a null
    // cell of a stored field. Other: ask the typed reads (a calculated
    // field, a value of another form).
    struct Cell
    {
        enum Kind : quint8 { Other, Null, Integer, Unsigned, Float, Boolean, Latin1, Wide };
        Kind kind = Other;
        int size = 0; // characters of Latin1 and Wide
        union {
            qint64 integer = 0; // Integer; Boolean: 0 or 1
            quint64 unsignedValue;
            double number;
            const char *latin1;
            const char16_t *units;
        };
    };
    // Views of the cells of the first n fields, in one call; the number
    // filled (fewer when the record has fewer fields, 0 for a null ref).
    int cells(Cell *out, int n) const;

private:
    friend class QVTRowIndex;
    friend struct QVTRecordRefAccess;
    const qvtd::RecordData *d = nullptr;
};
