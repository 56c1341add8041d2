/*
 * Turns JSON objects into records of one table and appends them as a single list. The constructor
 * maps each field's camel-case key to its index and to a converter chosen by data type. run then
 * calls prepare, merge and finish; a subclass overrides these to reshape its reply and builds rows
 * with fillRecord, or with newRecordFor and setMember. Table exceptions raised while rows are made
 * or appended end as false, with the message in m_errorText.
 */
#include "MergeZYVViewTable.h"

#include <KRVException.h>
#include <MirelProject.h>
#include <QVTFieldSchema.h>
#include <QVTDates.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTypes.h>

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <limits>

namespace SyncZYVViewSpace {

namespace {

// While one row's record is made, the table's key source answers with the
// row's own key: the record takes it anyway, and asking the usual source
// first costs a fresh random id per row.
class RowKeySource : public IQVTQueryIDValueEvent
{
public:
    // Installs itself as the schema's key source and remembers the former one; the destructor puts
    // that back, also when making the record throws.
    RowKeySource(const QVTTable &table, quint64 key) : m_schema(table.tableSchema()), m_key(key)
    {
        m_previous = m_schema.onQueryIDValue();
        m_schema.setOnQueryIDValue(QVTQueryIDValueEvent(this));
    }
    ~RowKeySource() override { m_schema.setOnQueryIDValue(m_previous); }
    RowKeySource(const RowKeySource &) = delete;
    RowKeySource &operator=(const RowKeySource &) = delete;
    void onQueryIDValue(IQVTRecord *, QVariant *value) override { *value = QVariant(m_key); }

private:
    QVTTableSchema m_schema;
    QVTQueryIDValueEvent m_previous;
    quint64 m_key;
};

} // namespace

MergeZYVViewTable::MergeZYVViewTable(const QString &tableName)
    : m_table(MirelProject::instance()->zyvViewTable(tableName))
{
    buildFieldMap();
}

MergeZYVViewTable::~MergeZYVViewTable() = default;

QString MergeZYVViewTable::textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Texts "a", "b", "a" give the groups {0, 2} and {1}. Objects whose member is missing or no string
// all share the group of the empty text.
QVector<QVector<int>> MergeZYVViewTable::groupsBy(const QJsonArray &objects, const QString &member)
{
    QVector<QVector<int>> groups;
    QHash<QString, int> groupOf;
    for (int i = 0; i < objects.size(); ++i) {
        const QString text = textOf(objects.at(i).toObject().value(member));
        const auto found = groupOf.constFind(text);
        if (found != groupOf.constEnd()) {
            groups[*found].append(i);
            continue;
        }
        groupOf.insert(text, groups.size());
        groups.append(QVector<int>{i});
    }
    return groups;
}

const QStringList &MergeZYVViewTable::elementKeys()
{
    static const QStringList keys{QStringLiteral("edoName"), QStringLiteral("edoId"), QStringLiteral("floorId"),
                                  QStringLiteral("position")};
    return keys;
}

bool MergeZYVViewTable::run(QJsonValue &data)
{
    m_errorText.clear();
    return prepare(data) && merge(data) && finish();
}

// Drops each underscore and raises the letter after it; other letters keep their case, so "edo_id"
// becomes "edoId" and "_id" becomes "Id".
QString MergeZYVViewTable::fieldKey(const QString &fieldName)
{
    QString key;
    key.reserve(fieldName.size());
    bool upper = false;
    for (const QChar c : fieldName) {
        if (c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        key.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return key;
}

// The smaller integer types share one converter, while the 64-bit ones have their own because
// their values need not fit it. Types without a case keep the value as it came.
MergeZYVViewTable::Converter MergeZYVViewTable::converterFor(int dataType)
{
    switch (dataType) {
    case qdtBoolean:
        return convertBool;
    case qdtInteger:
    case qdtSmallInt:
    case qdtByte:
    case qdtWord:
    case qdtLongWord:
        return convertUInt;
    case qdtFloat:
    case qdtDecimal:
        return convertDouble;
    case qdtDateTime:
        return convertDateTime;
    case qdtInt64:
        return convertInt64;
    case qdtUInt64:
        return convertUInt64;
    default:
        return convertAsIs;
    }
}

// Text is false when empty, "0" or "false", whatever the letter case, and true otherwise.
QVariant MergeZYVViewTable::convertBool(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toBool()) : value;
}

QVariant MergeZYVViewTable::convertUInt(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toUInt()) : value;
}

// Text that is no number becomes 0, a valid value, so the field is still written.
QVariant MergeZYVViewTable::convertDouble(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toDouble()) : value;
}

// Takes milliseconds since 1970 as a number or as decimal text. Zero, which unreadable text also
// gives, returns an invalid value, so callers leave the field alone.
QVariant MergeZYVViewTable::convertDateTime(const QVariant &value)
{
    const qint64 ms = value.type() == QVariant::String ? value.toString().toLongLong(nullptr, 10) : value.toLongLong();
    if (ms == 0)
        return QVariant();
    // The zone is looked up once: a plain local conversion asks the C
    // library, which checks the zone file at every call.
    static const QTimeZone local = QTimeZone::systemTimeZone();
    // Replies stamp their rows within minutes of each other: the zone's
    // offset is kept per half hour in which it does not change.
    constexpr qint64 kBlock = 30 * 60 * 1000;
    constexpr qint64 kRange = qint64(1) << 46; // some 2,000 years around 1970
    // Each thread has its own cache and needs no lock. The start value equals no block, since
    // block numbers inside kRange stay below 40 million in size.
    thread_local qint64 cachedBlock = std::numeric_limits<qint64>::min();
    thread_local int cachedOffset = 0;
    // The bound also keeps -ms from overflowing; values outside it go through the full conversion
    // at the end.
    if (ms > -kRange && ms < kRange) {
        // Rounds down for negative times too: -1 and -1800000 both fall in block -1, where plain
        // division would put -1 in block 0.
        const qint64 block = ms >= 0 ? ms / kBlock : -((-ms + kBlock - 1) / kBlock);
        if (block != cachedBlock) {
            // The offsets at the first and last millisecond of the block are compared; when they
            // differ, the cache stays as it was and the full conversion below is used.
            const int first = local.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(block * kBlock, Qt::UTC));
            const int last = local.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(block * kBlock + kBlock - 1, Qt::UTC));
            if (first == last) {
                cachedBlock = block;
                cachedOffset = first;
            }
        }
        if (block == cachedBlock)
            return qvt::wallMSecsToDayNumber(ms + qint64(cachedOffset) * 1000);
    }
    return qvt::dateTimeToDayNumber(QDateTime::fromMSecsSinceEpoch(ms, local));
}

QVariant MergeZYVViewTable::convertInt64(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toLongLong()) : value;
}

QVariant MergeZYVViewTable::convertUInt64(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toULongLong()) : value;
}

QVariant MergeZYVViewTable::convertAsIs(const QVariant &value)
{
    return value;
}

bool MergeZYVViewTable::prepare(QJsonValue &)
{
    return true;
}

bool MergeZYVViewTable::merge(QJsonValue &data)
{
    return mergeArray(data);
}

bool MergeZYVViewTable::finish()
{
    return true;
}

void MergeZYVViewTable::buildFieldMap()
{
    m_fieldMap.clear();
    // The remembered slots hold field indexes of the former map, so they must go with it.
    m_members.clear();
    if (m_table.isNull())
        return;
    const QVTFieldSchemas fields = m_table.tableSchema().fieldSchemas();
    for (int i = 0; i < fields.count(); ++i) {
        const QVTFieldSchema field = fields.items(i);
        m_fieldMap.insert(fieldKey(field.fieldName()), qMakePair(i, converterFor(field.dataType())));
    }
    m_keyMember.clear();
    m_keyConverter = nullptr;
    const int key = m_table.tableSchema().primaryKeyFieldIndex();
    // A null converter stands for a table without a key field; newRecordFor and fillRecord test
    // it.
    if (key >= 0 && key < fields.count()) {
        m_keyMember = fieldKey(fields.items(key).fieldName());
        m_keyConverter = converterFor(fields.items(key).dataType());
    }
}

// The key goes through the key field's converter first. Null, unreadable or zero keys leave rowKey
// at 0, and the table's usual source then numbers the record.
QVTRecord MergeZYVViewTable::newRecordFor(const QJsonValue &value)
{
    quint64 rowKey = 0;
    if (m_keyConverter && !m_table.tableSchema().onQueryIDValue().isNull() && !value.isNull() && !value.isUndefined()) {
        const QVariant converted = m_keyConverter(value.toVariant());
        bool ok = false;
        const quint64 key = converted.isValid() ? converted.toULongLong(&ok) : 0;
        if (ok)
            rowKey = key;
    }
    if (rowKey == 0)
        return m_table.newRecord();
    // source lives until newRecord has returned, so the table asks it for the key and gets its
    // usual source back afterwards.
    RowKeySource source(m_table, rowKey);
    return m_table.newRecord();
}

void MergeZYVViewTable::setMember(QVTRecord &record, const QString &member, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return;
    const auto found = m_fieldMap.constFind(member);
    if (found == m_fieldMap.constEnd())
        return;
    const QVariant converted = found->second(value.toVariant());
    if (converted.isValid())
        record.setAsVariant(found->first, converted);
}

QVTRecord MergeZYVViewTable::fillRecord(const QJsonObject &object)
{
    // A JSON object's members come in ascending key order, as a QVariantMap's would.
    QVTRecord record = newRecordFor(m_keyConverter ? object.value(m_keyMember) : QJsonValue());
    // The objects of one reply share their members: the field of each is
    // kept by its place in the object and looked up again only when the
    // member there differs.
    int place = 0;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it, ++place) {
        const QJsonValue value = it.value();
        // Skipping still counts the place, so a null member does not shift the slots of those
        // after it.
        if (value.isNull() || value.isUndefined())
            continue;
        const QString key = it.key();
        if (place >= m_members.size())
            m_members.resize(place + 1);
        MemberSlot &slot = m_members[place];
        if (!slot.known || slot.key != key) {
            const auto found = m_fieldMap.constFind(key);
            slot.key = key;
            slot.known = true;
            // -1 remembers a member without a field as well, which saves the failed lookup in the
            // next object.
            slot.field = found == m_fieldMap.constEnd() ? -1 : found->first;
            slot.convert = found == m_fieldMap.constEnd() ? nullptr : found->second;
        }
        if (slot.field < 0)
            continue;
        const QVariant converted = slot.convert(value.toVariant());
        if (converted.isValid())
            record.setAsVariant(slot.field, converted);
    }
    return record;
}

bool MergeZYVViewTable::mergeArray(const QJsonValue &array, bool appendEmpty)
{
    if (m_table.isNull())
        return true; // a project made before the table existed
    try {
        QVTRecordList rows = m_table.createRecordList(QStringLiteral("false"), QVTFilterRecordEvent());
        for (const QJsonValue &element : array.toArray())
            rows.add(fillRecord(element.toObject()));
        if (!rows.isEmpty() || appendEmpty)
            m_table.append(rows);
    } catch (const KRVException &e) {
        m_errorText = e.message();
        return false;
    }
    return true;
}

// Does not test the table: callers return early for a null one. fill runs inside the try, so an
// engine exception from it leaves nothing appended.
bool MergeZYVViewTable::appendRows(const std::function<void(QVTRecordList &rows)> &fill)
{
    try {
        QVTRecordList rows = m_table.createRecordList(QStringLiteral("false"), QVTFilterRecordEvent());
        fill(rows);
        m_table.append(rows);
    } catch (const KRVException &e) {
        m_errorText = e.message();
        return false;
    }
    return true;
}

bool MergeZYVViewTable::mergeRecords(const QJsonValue &data)
{
    const QJsonArray records = data.toObject().value(QStringLiteral("records")).toArray();
    if (records.isEmpty())
        return true;
    return mergeArray(records);
}

QVTRecordList rowsOfElement(const QVTTable &table, const QString &edoId)
{
    QVTRecordList rows = QVTRecordList::create();
    // An empty id would match every row whose list has an empty part, such as "3;;7" or no text at
    // all.
    if (table.isNull() || edoId.isEmpty())
        return rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        const QVTRecord row = table.records(i);
        if (row.asString(QStringLiteral("edo_id")).split(QLatin1Char(';')).contains(edoId))
            rows.add(row);
    }
    return rows;
}

} // namespace SyncZYVViewSpace
