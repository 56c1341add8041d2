// Record, field and record list handles.
#include "KRVException.h"
#include "QVTCellView_p.h"
#include "QVTData_p.h"
#include "QVTExpr_p.h"
#include "QVTField.h"
#include "QVTRecord.h"
#include "QVTRecordList.h"
#include "QVTTable.h"

#include <QVarLengthArray>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace qvtd;

namespace {

// Gives a shared handle, which keeps the field's description alive for as long as the caller holds
// it. A null record and an unknown name both give null, and it is left to writeOf to tell them
// apart.
std::shared_ptr<FieldSchemaData> fieldNamed(const RecordData *d, const QString &name)
{
    if (!d)
        return nullptr;
    const int i = d->schema->findField(name);
    return i >= 0 ? d->schema->fields[size_t(i)] : nullptr;
}

// The same by position: a negative index or one past the last field gives null instead of reaching
// into the vector.
std::shared_ptr<FieldSchemaData> fieldAt(const RecordData *d, int index)
{
    if (!d || index < 0 || size_t(index) >= d->schema->fields.size())
        return nullptr;
    return d->schema->fields[size_t(index)];
}

// The field at the index without copying its handle; null when none.
const std::shared_ptr<FieldSchemaData> &fieldRefAt(const RecordData *d, int index)
{
    // A reference needs something to refer to when there is no such field, hence one lasting empty
    // handle. In the other case the reference points into the schema's own vector, so it holds
    // good as long as that vector is not changed.
    static const std::shared_ptr<FieldSchemaData> none;
    if (!d || index < 0 || size_t(index) >= d->schema->fields.size())
        return none;
    return d->schema->fields[size_t(index)];
}

// A null record or field reads as an empty EVLData, so getters need no checks of their own. Writes
// differ: writeOf throws.
EVLData readOf(const RecordData *d, const std::shared_ptr<FieldSchemaData> &f)
{
    return d && f ? readValue(d, f.get()) : EVLData();
}

// The general write. The record is tested first, since the message for an unknown field takes the
// table's name from the record's schema. The value is brought to the field's stored form by
// toStorage before writeValue sees it. what serves the messages alone.
void writeOf(const std::shared_ptr<RecordData> &d, const std::shared_ptr<FieldSchemaData> &f, const QVariant &v, const QString &what)
{
    if (!d)
        throw KRVException(QStringLiteral("Write of field '%1' to a null record").arg(what), KRVException::State);
    if (!f) {
        throw KRVException(QStringLiteral("Unknown field '%1' in table '%2'").arg(what, d->schema->name), KRVException::UnknownName);
    }
    writeValue(d, f, toStorage(*f, v));
}

// Writes by index; the index is named only in the failure's message.
void writeAt(const std::shared_ptr<RecordData> &d, int index, const QVariant &v)
{
    // A missing record or field is handed to writeOf just for its exception, so a successful write
    // builds no string from the index.
    const std::shared_ptr<FieldSchemaData> &f = fieldRefAt(d.get(), index);
    if (!d || !f)
        writeOf(d, f, v, QString::number(index));
    else
        writeValue(d, f, toStorage(*f, v));
}

// The value setDataIsNull(false) puts into a null cell. The string and the byte array are built
// from empty literals because a default-constructed QString or QByteArray counts as null in Qt.
QVariant typedDefault(int dt)
{
    if (qvt::isTextType(dt))
        return QVariant(QString(QLatin1String("")));
    if (dt == qdtBoolean)
        return QVariant(false);
    if (dt == qdtBlob)
        return QVariant(QByteArray(""));
    if (qvt::isFloatType(dt))
        return QVariant(0.0);
    // Other types start from a signed zero, which toStorage then turns into the field's own stored
    // form.
    return QVariant(qint64(0));
}

QVariant variantOf(const EVLData &v)
{
    return v.asVariant();
}

// Needs a non-null record, which callers test beforehand. The pointer is borrowed and may be null.
TableData *treeTable(const RecordData *d)
{
    auto t = d->table();
    return t.get();
}

// Finds the field that holds a record's parent key. A given name may carry a leading '~', so
// "~Parent" looks up "Parent", and its kind is not checked. With no name, the first foreign key
// that points back at the record's own table is taken; an empty master table name counts as the
// own table, as it does in QVTField::masterRecord.
const FieldSchemaData *treeLink(const RecordData *d, const QString &treeField)
{
    if (!treeField.isEmpty()) {
        QString n = treeField;
        if (n.startsWith(QLatin1Char('~')))
            n = n.mid(1);
        const int i = d->schema->findField(n);
        return i >= 0 ? d->schema->fields[size_t(i)].get() : nullptr;
    }
    for (const auto &f : d->schema->fields)
        if (f->kind == qfkForeignKey && (f->masterTableName.isEmpty() || sameName(f->masterTableName, d->schema->name)))
            return f.get();
    return nullptr;
}

} // namespace

// The interface pointer must be a RecordData that a shared_ptr already owns: the cast is
// unchecked, and shared_from_this joins the existing ownership instead of starting a second one.
QVTRecord::QVTRecord(IQVTRecord *record)
{
    if (record)
        d = static_cast<RecordData *>(record)->shared_from_this();
}

// A null record gives 0, the value that the link lookups here treat as no key.
quint64 QVTRecord::id64() const
{
    return d ? recordKey(d.get()) : 0;
}

// Writes the key as an ordinary field write through writeOf, so in a table it takes the same path
// as other changes. A null record or a table without a primary key throws State.
void QVTRecord::setID64(quint64 id)
{
    if (!d)
        throw KRVException(QStringLiteral("setID64 on a null record"), KRVException::State);
    FieldSchemaData *pk = d->schema->primaryKey();
    if (!pk)
        throw KRVException(QStringLiteral("Table '%1' has no primary key").arg(d->schema->name), KRVException::State);
    // primaryKey() gives a bare pointer, while writeOf needs the shared handle, so the field is
    // fetched again by its index.
    writeOf(d, d->schema->fields[size_t(d->schema->primaryKeyIndex())], QVariant(id), pk->name);
}

namespace {

// A record out of any table raises no events and keeps no journal: a value
// already of its field's stored form goes straight into its cell, as
// writeValue would put it there. False when the general path must write.
bool storeDirect(RecordData *d, const FieldSchemaData *f, int value)
{
    // Null arguments also give false, so that the general path reports them. An unsigned 64-bit
    // field is left out because its cells carry the UInt tag. The value is widened with its sign
    // before the cast: -1 is stored with all 64 bits set, and reads back as -1 through intAt.
    if (!d || !f || d->inTable || !qvt::isIntegerType(f->dataType) || f->dataType == qdtUInt64)
        return false;
    d->values.setNumber(f->slot, quint64(qint64(value)), CellStore::Int);
    return true;
}
bool storeDirect(RecordData *d, const FieldSchemaData *f, qint64 value)
{
    if (!d || !f || d->inTable || !qvt::isIntegerType(f->dataType) || f->dataType == qdtUInt64)
        return false;
    d->values.setNumber(f->slot, quint64(value), CellStore::Int);
    return true;
}
// The counterpart of the signed overloads: it takes unsigned 64-bit fields and nothing else. A
// quint64 meant for a signed field goes through toStorage.
bool storeDirect(RecordData *d, const FieldSchemaData *f, quint64 value)
{
    if (!d || !f || d->inTable || f->dataType != qdtUInt64)
        return false;
    d->values.setNumber(f->slot, value, CellStore::UInt);
    return true;
}
// Infinity and NaN are stored as 0.0, so cells written here hold finite numbers.
bool storeDirect(RecordData *d, const FieldSchemaData *f, double value)
{
    if (!d || !f || d->inTable || (f->dataType != qdtFloat && f->dataType != qdtDecimal))
        return false;
    d->values.setDouble(f->slot, std::isfinite(value) ? value : 0.0);
    return true;
}
// Stored as 1 or 0 under the Bool tag. The tag matters as much as the number: ownForm accepts a
// boolean field's cell by it, and another tag would send reads the long way.
bool storeDirect(RecordData *d, const FieldSchemaData *f, bool value)
{
    if (!d || !f || d->inTable || f->dataType != qdtBoolean)
        return false;
    d->values.setNumber(f->slot, value ? 1 : 0, CellStore::Bool);
    return true;
}
// Text for a number, date or boolean field is refused here, and gets converted by toStorage on the
// general path.
bool storeDirect(RecordData *d, const FieldSchemaData *f, const QString &value)
{
    if (!d || !f || d->inTable || !qvt::isTextType(f->dataType))
        return false;
    d->values.setText(f->slot, value);
    return true;
}

// Bare pointers for reads and direct stores, which spares the reference counting of fieldAt and
// fieldNamed. They do not keep the field alive.
const FieldSchemaData *fieldPtrAt(const RecordData *d, int index)
{
    return d && index >= 0 && size_t(index) < d->schema->fields.size() ? d->schema->fields[size_t(index)].get() : nullptr;
}

// The same by name; null for a null record or an unknown name.
const FieldSchemaData *namedField(const RecordData *d, const QString &name)
{
    if (!d)
        return nullptr;
    const int i = d->schema->findField(name);
    return i >= 0 ? d->schema->fields[size_t(i)].get() : nullptr;
}

} // namespace

namespace {

// Whether a cell of this tag holds a value of its field's own stored form.
bool ownForm(CellStore::Tag t, int dataType)
{
    // Int and UInt are kept apart: a UInt cell in a signed field is not its own form, nor is an
    // Int cell in a float field. Text tags give false too, since text readers test for them
    // separately.
    switch (t) {
    case CellStore::Int:
        return qvt::isIntegerType(dataType) && dataType != qdtUInt64;
    case CellStore::UInt:
        return dataType == qdtUInt64;
    case CellStore::Bool:
        return dataType == qdtBoolean;
    case CellStore::Double:
        return qvt::isFloatType(dataType);
    default:
        return false;
    }
}

// Turns a cell that ownForm has accepted into T. It has no case for null or text, so the tag must
// be checked before the call.
template <class T>
T numberFromCell(const CellStore &c, int slot, CellStore::Tag t)
{
    // A double asked for as an integer goes through EVLData's own conversion, so this short way
    // and the general read cannot differ in how they treat the fraction. As a boolean, whatever is
    // not zero is true: 0.5 gives true.
    if (t == CellStore::Double) {
        const double v = c.doubleAt(slot);
        if constexpr (std::is_same_v<T, double>)
            return v;
        else if constexpr (std::is_same_v<T, bool>)
            return v != 0;
        else
            return T(EVLData::fromFloat(v).asInt64());
    }
    // Signed and unsigned cells share one 64-bit pattern, and the tag decides how a double is made
    // of it. A UInt cell holding 18446744073709551615 has the bits of -1; without the cast to
    // quint64 it would read as -1.0 instead of about 1.8e19.
    const qint64 bits = c.intAt(slot);
    if constexpr (std::is_same_v<T, double>)
        return t == CellStore::UInt ? double(quint64(bits)) : double(bits);
    else if constexpr (std::is_same_v<T, bool>)
        return bits != 0;
    else
        return T(bits);
}

// A number read as EVLData's conversions give it, straight from a cell of
// its field's own form; other cells take the general read.
template <class T>
T readNumber(const RecordData *d, const FieldSchemaData *f, T (EVLData::*conv)() const)
{
    // A null record, a missing field and a null cell all read as T(): 0, 0.0 or false. Callers who
    // must tell null from zero ask dataIsNull.
    if (!d || !f)
        return T();
    // A calculated field with an expression has its value worked out by readValue, so its cell
    // must not be looked at. Without an expression it is read from its cell like a plain field.
    if (f->kind != qfkCalculated || f->defaultExpr.isEmpty()) {
        const CellStore::Tag t = d->values.tag(f->slot);
        if (t == CellStore::Null)
            return T();
        if (ownForm(t, f->dataType))
            return numberFromCell<T>(d->values, f->slot, t);
    }
    return (readValue(d, f).*conv)();
}

// Reads text cells straight from the store. Numbers, dates, calculated values and text fields
// whose cell has some other form are turned into text by EVLData. A null cell of a text field
// gives a null QString.
QString readText(const RecordData *d, const FieldSchemaData *f)
{
    if (!d || !f)
        return QString();
    if ((f->kind != qfkCalculated || f->defaultExpr.isEmpty()) && qvt::isTextType(f->dataType)) {
        const CellStore::Tag t = d->values.tag(f->slot);
        if (t == CellStore::Null)
            return QString();
        if (CellStore::isTextTag(t))
            return d->values.text(f->slot);
    }
    return readValue(d, f).asString();
}

} // namespace

// Each use defines four methods: a getter and a setter, both by name and by index. Getters go
// through readNumber with the matching EVLData conversion. Setters try storeDirect, whose overload
// is picked by Type, and on false fall back to writeOf or writeAt with the variant Make. That path
// serves records in a table, converts between types, and throws for a null record or an unknown
// field.
#define QVT_RECORD_ACCESS(Getter, Setter, Type, Conv, Make)                                                              \
    Type QVTRecord::Getter(const QString &field) const { return readNumber<Type>(d.get(), namedField(d.get(), field), &EVLData::Conv); } \
    Type QVTRecord::Getter(int index) const { return readNumber<Type>(d.get(), fieldPtrAt(d.get(), index), &EVLData::Conv); }      \
    void QVTRecord::Setter(const QString &field, Type value)                                                             \
    {                                                                                                                    \
        if (!storeDirect(d.get(), namedField(d.get(), field), value))                                                   \
            writeOf(d, fieldNamed(d.get(), field), Make, field);                                                         \
    }                                                                                                                    \
    void QVTRecord::Setter(int index, Type value)                                                                        \
    {                                                                                                                    \
        if (!storeDirect(d.get(), fieldPtrAt(d.get(), index), value))                                                   \
            writeAt(d, index, Make);                                                                                     \
    }

// The int is widened to qint64 in the variant, so the general path gets the same variant type from
// setAsInteger as from setAsInt64.
QVT_RECORD_ACCESS(asInteger, setAsInteger, int, asInteger, QVariant(qint64(value)))
QVT_RECORD_ACCESS(asInt64, setAsInt64, qint64, asInt64, QVariant(value))
QVT_RECORD_ACCESS(asUInt64, setAsUInt64, quint64, asUInt64, QVariant(value))
QVT_RECORD_ACCESS(asFloat, setAsFloat, double, asFloat, QVariant(value))
QVT_RECORD_ACCESS(asBoolean, setAsBoolean, bool, asBoolean, QVariant(value))
#undef QVT_RECORD_ACCESS

QString QVTRecord::asString(const QString &field) const { return readText(d.get(), namedField(d.get(), field)); }
QString QVTRecord::asString(int index) const { return readText(d.get(), fieldPtrAt(d.get(), index)); }
// Text given to a field of another type is not refused: it reaches toStorage as a QString variant.
void QVTRecord::setAsString(const QString &field, const QString &value)
{
    if (!storeDirect(d.get(), namedField(d.get(), field), value))
        writeOf(d, fieldNamed(d.get(), field), QVariant(value), field);
}
void QVTRecord::setAsString(int index, const QString &value)
{
    if (!storeDirect(d.get(), fieldPtrAt(d.get(), index), value))
        writeAt(d, index, QVariant(value));
}
QVariant QVTRecord::asVariant(const QString &field) const
{
    const FieldSchemaData *f = namedField(d.get(), field);
    return variantOf(d && f ? readValue(d.get(), f) : EVLData());
}
QVariant QVTRecord::asVariant(int index) const { return variantOf(readOf(d.get(), fieldRefAt(d.get(), index))); }
// Variants have no direct store, so even a record out of a table takes the general path here. An
// invalid QVariant makes the field null, which is how setDataIsNull clears it.
void QVTRecord::setAsVariant(const QString &field, const QVariant &value) { writeOf(d, fieldNamed(d.get(), field), value, field); }
void QVTRecord::setAsVariant(int index, const QVariant &value) { writeAt(d, index, value); }

namespace {

// A calculated field must be evaluated to know whether it is null; for other fields the cell
// tells. A null record or a missing field counts as null.
bool cellIsNull(const RecordData *d, const FieldSchemaData *f)
{
    if (!d || !f)
        return true;
    if (f->kind == qfkCalculated && !f->defaultExpr.isEmpty())
        return readValue(d, f).isNull();
    return d->values.isNull(f->slot);
}

} // namespace

bool QVTRecord::dataIsNull(const QString &field) const
{
    return cellIsNull(d.get(), namedField(d.get(), field));
}

bool QVTRecord::dataIsNull(int index) const
{
    return cellIsNull(d.get(), fieldPtrAt(d.get(), index));
}

// With true the field is cleared. With false a null cell gets its type's default, while a value
// already there is kept: 7 stays 7. An unknown name or a null record throws for true and does
// nothing for false.
void QVTRecord::setDataIsNull(const QString &field, bool isNull)
{
    auto f = fieldNamed(d.get(), field);
    if (!isNull) {
        if (d && f && !d->value(f->slot).isValid())
            writeOf(d, f, typedDefault(f->dataType), field);
        return;
    }
    writeOf(d, f, QVariant(), field);
}

// A bad index throws for both values of isNull, because writeOf is called with the missing field;
// the overload by name does so just for true.
void QVTRecord::setDataIsNull(int index, bool isNull)
{
    auto f = fieldAt(d.get(), index);
    if (!f) {
        writeOf(d, f, QVariant(), QString::number(index));
        return;
    }
    setDataIsNull(f->name, isNull);
}

int QVTRecord::fieldCount() const
{
    return d ? int(d->schema->fields.size()) : 0;
}

// An unknown name gives an empty QVTField and no exception; findField and the lookups by index
// behave alike.
QVTField QVTRecord::fieldByName(const QString &field) const
{
    auto f = fieldNamed(d.get(), field);
    return f ? QVTField(d, f) : QVTField();
}

QVTField QVTRecord::findField(const QString &field) const
{
    return fieldByName(field);
}

QVTField QVTRecord::fields(int index) const
{
    return field(index);
}

QVTField QVTRecord::field(int index) const
{
    auto f = fieldAt(d.get(), index);
    return f ? QVTField(d, f) : QVTField();
}

QVTTable QVTRecord::table() const
{
    return d ? QVTTable(d->table()) : QVTTable();
}

QVTTableSchema QVTRecord::tableSchema() const
{
    return d ? QVTTableSchema(d->schema) : QVTTableSchema();
}

bool QVTRecord::isInTable() const
{
    return d && d->inTable;
}

// The position counts just while the record is in its table; otherwise, and for a null record, the
// result is -1.
int QVTRecord::recNo() const
{
    return d && d->inTable ? d->pos : -1;
}

// Copies values field by field. With a shared schema, slots match one to one; otherwise fields are
// paired by name and those without a partner keep their values. A record in a table takes each
// value through writeValue, so that events and journal follow; one out of a table may have its
// cells copied directly.
void QVTRecord::assign(const QVTRecord &other)
{
    if (!d)
        throw KRVException(QStringLiteral("assign to a null record"), KRVException::State);
    if (!other.d || other.d == d)
        return;
    if (other.d->schema == d->schema) {
        // Same fields: a stored value of its field's own form is copied as
        // it is (converting it would give the same value back). Out of a
        // table a write raises nothing, so the cells are copied directly.
        if (!d->inTable) {
            // The record may have fewer cells than its schema now has slots, so room is made
            // before copying by slot.
            if (d->values.size() < d->schema->nextSlot)
                d->values.resize(d->schema->nextSlot);
            for (const auto &f : d->schema->fields) {
                if (CellStore::hasForm(other.d->values, f->slot, storageType(f->dataType))) {
                    d->values.copyCell(f->slot, other.d->values, f->slot);
                } else {
                    // A cell in some other form is read as its field's type and converted afresh,
                    // so the target ends up with the proper stored form.
                    const QVariant v = other.d->value(f->slot);
                    writeValue(d, f, toStorage(*f, EVLData::fromStored(f->dataType, v).asVariant()));
                }
            }
            return;
        }
        // In a table no cell is copied behind writeValue's back. Nulls and values already of the
        // storage type are passed on unchanged, and the rest are converted first.
        for (const auto &f : d->schema->fields) {
            const QVariant v = other.d->value(f->slot);
            writeValue(d, f, !v.isValid() || v.userType() == storageType(f->dataType) ? v : toStorage(*f, EVLData::fromStored(f->dataType, v).asVariant()));
        }
        return;
    }
    // the field map once; a write's events could edit the source schema
    const TableSchemaData &from = *other.d->schema;
    // The version shows whether the source schema is still the one the map was made for.
    const quint64 fromVersion = from.version;
    const std::vector<int> &map = d->schema->fieldsIn(from);
    // A copy of its own, so that changes made during the writes cannot alter the map under the
    // loop. Up to 64 entries need no heap allocation.
    const QVarLengthArray<int, 64> srcOf(map.begin(), map.end());
    int i = 0;
    for (const auto &f : d->schema->fields) {
        // For each target field the map holds the index of the source field, negative when there
        // is none. With 0, 2, -1 the second target field reads source field 2 and the third is
        // left alone. Once the source's version has moved, the remaining fields are looked up by
        // name instead.
        const int src = from.version == fromVersion && i < srcOf.size() ? srcOf[i] : from.findField(f->name);
        ++i;
        if (src < 0)
            continue;
        const auto &sf = other.d->schema->fields[size_t(src)];
        // Out of a table, a value between fields of one data type (dates
        // aside: they pass through a date-time) is copied as it is.
        if (!d->inTable && sf->dataType == f->dataType && f->dataType != qdtDateTime
            && CellStore::hasForm(other.d->values, sf->slot, storageType(f->dataType))) {
            // Slot 3 needs at least four cells, hence the <=. Growing goes straight to nextSlot,
            // so later fields seldom need it again.
            if (d->values.size() <= f->slot)
                d->values.resize(d->schema->nextSlot);
            d->values.copyCell(f->slot, other.d->values, sf->slot);
            continue;
        }
        // The value is interpreted by the source field's type and then converted for the target's,
        // which may differ. A null in the source clears the target.
        const QVariant v = other.d->value(sf->slot);
        writeValue(d, f, v.isValid() ? toStorage(*f, EVLData::fromStored(sf->dataType, v).asVariant()) : QVariant());
    }
}

// Finds the records of the detail table whose link holds this record's key. An unknown detail
// table, or no suitable link when none is named, gives an empty list; a named link that does not
// exist throws. The list holds owning handles.
QVTRecordList QVTRecord::detailRecords(const QString &detailTable, const QString &relation, bool) const
{
    QVTRecordList out = QVTRecordList::create();
    if (!d)
        return out;
    // The own table is compared first, so a table that links to itself works even when its
    // database cannot be reached; db is a weak reference and may be gone.
    auto t = d->table();
    auto db = t ? t->db.lock() : nullptr;
    std::shared_ptr<TableData> dt;
    if (t && sameName(t->schema->name, detailTable))
        dt = t;
    else if (db)
        dt = db->findTable(detailTable);
    if (!dt)
        return out;
    const FieldSchemaData *link = nullptr;
    // With no relation named, the first foreign key of the detail table that names this record's
    // table is used. If several do, the caller has to name one.
    if (relation.trimmed().isEmpty()) {
        for (const auto &f : dt->schema->fields)
            if (f->kind == qfkForeignKey && sameName(f->masterTableName, d->schema->name)) {
                link = f.get();
                break;
            }
    } else {
        // As in treeLink, a leading '~' is dropped before the lookup.
        QString n = relation.trimmed();
        if (n.startsWith(QLatin1Char('~')))
            n = n.mid(1);
        const int i = dt->schema->findField(n);
        if (i < 0)
            throw KRVException(QStringLiteral("Unknown link '%1' in table '%2'").arg(relation, dt->schema->name), KRVException::UnknownName);
        link = dt->schema->fields[size_t(i)].get();
    }
    if (!link)
        return out;
    const quint64 key = recordKey(d.get());
    for (RecordData *r : qvtexpr::recordsWhereEquals(dt.get(), link, EVLData::fromUInt(key)))
        out.add(QVTRecord(r->shared_from_this()));
    return out;
}

// The expression is compiled against the table only when the record has that table's very schema
// object. Otherwise it is just parsed, and evaluated with the record. A null record gives an empty
// value.
EVLData QVTRecord::evalExpr(const QString &expression) const
{
    if (!d)
        return EVLData();
    auto t = d->table();
    std::shared_ptr<qvtexpr::Expr> e;
    if (t && t->schema == d->schema) {
        e = qvtexpr::compile(expression, t.get());
    } else {
        e = qvtexpr::parse(expression);
    }
    return qvtexpr::evalExpr(*e, d.get(), t.get());
}

// Counts the steps from the record up to its root. With record 3 under 2, and 2 under 1, record 3
// is at level 2 and record 1 at level 0. A null record gives -1; without a link field or a table
// the level is 0.
int QVTRecord::level(const QString &treeField) const
{
    if (!d)
        return -1;
    const FieldSchemaData *link = treeLink(d.get(), treeField);
    TableData *t = treeTable(d.get());
    if (!link || !t)
        return 0;
    int level = 0;
    RecordData *cur = d.get();
    // Stops the climb when parents form a ring. Two records that name each other give a limit of
    // 3, so the loop ends with level 3 instead of running on.
    const size_t limit = t->recs.size() + 1;
    while (size_t(level) < limit) {
        // A null link converts to 0 as well, so both mean that the root is reached.
        const quint64 parent = cur->value(link->slot).toULongLong();
        if (parent == 0)
            break;
        RecordData *p = findByKey(t, parent);
        // A parent key with no record behind it ends the climb, and so does a record that is its
        // own parent.
        if (!p || p == cur)
            break;
        cur = p;
        ++level;
    }
    return level;
}

// A record is a leaf when no other record of its table has it as parent. With no record, link or
// table to search there can be no children, so the answer is true.
bool QVTRecord::isLeaf(const QString &treeField) const
{
    if (!d)
        return true;
    const FieldSchemaData *link = treeLink(d.get(), treeField);
    TableData *t = treeTable(d.get());
    if (!link || !t)
        return true;
    const quint64 key = recordKey(d.get());
    // Roots hold 0 in their link, so searching for key 0 would find them as children of a record
    // that has no key yet.
    if (key == 0)
        return true;
    // A record that names itself as its parent is not its own child.
    for (RecordData *r : qvtexpr::recordsWhereEquals(t, link, EVLData::fromUInt(key)))
        if (r != d.get())
            return false;
    return true;
}

// Looks at the link value alone: a record whose parent key matches no record is not a root here,
// though level gives 0 for it. Without a link field, records count as roots.
bool QVTRecord::isRoot(const QString &treeField) const
{
    if (!d)
        return false;
    const FieldSchemaData *link = treeLink(d.get(), treeField);
    return !link || d->value(link->slot).toULongLong() == 0;
}

quint64 QVTRecord::tag() const
{
    return d ? d->tag : 0;
}

// Set directly on the record, not through writeValue. On a null record it does nothing, unlike the
// field setters.
void QVTRecord::setTag(quint64 tag)
{
    if (d)
        d->tag = tag;
}

// The reference holds a bare pointer and does not keep the record alive, so some handle or table
// must hold the record while it is used.
QVTRecordRef QVTRecord::ref() const
{
    return QVTRecordRef(d.get());
}

IQVTRecord *QVTRecord::intf() const
{
    return d.get();
}

// Hashes the record's identity, not its values: handles to one record hash alike, and editing its
// fields does not move it within a hash.
uint qHash(const QVTRecord &r, uint seed)
{
    return ::qHash(quintptr(r.data().get()), seed);
}

// ----------------------------------------------------------------- record ref

quint64 QVTRecordRef::id64() const { return d ? recordKey(d) : 0; }
// These readers share their helpers with QVTRecord's getters, so both give the same results,
// including zero or empty text for a null reference.
QString QVTRecordRef::asString(int index) const { return readText(d, fieldPtrAt(d, index)); }
int QVTRecordRef::asInteger(int index) const { return readNumber<int>(d, fieldPtrAt(d, index), &EVLData::asInteger); }
qint64 QVTRecordRef::asInt64(int index) const { return readNumber<qint64>(d, fieldPtrAt(d, index), &EVLData::asInt64); }
quint64 QVTRecordRef::asUInt64(int index) const { return readNumber<quint64>(d, fieldPtrAt(d, index), &EVLData::asUInt64); }
double QVTRecordRef::asFloat(int index) const { return readNumber<double>(d, fieldPtrAt(d, index), &EVLData::asFloat); }
bool QVTRecordRef::asBoolean(int index) const { return readNumber<bool>(d, fieldPtrAt(d, index), &EVLData::asBoolean); }
bool QVTRecordRef::dataIsNull(int index) const { return cellIsNull(d, fieldPtrAt(d, index)); }

// Describes a cell without copying its text: latin1 and units point into the record's store, and
// must not be used after the cell changes or the record goes.
void qvtd::viewCell(const FieldSchemaData *f, const CellStore &values, QVTRecordRef::Cell &c)
{
    // Other stands unless a case below replaces it. It tells the caller to use the ordinary
    // getters, as for calculated fields and for cells not in their field's own form.
    c.kind = QVTRecordRef::Cell::Other;
    if (f->kind == qfkCalculated && !f->defaultExpr.isEmpty())
        return;
    const CellStore::Tag t = values.tag(f->slot);
    if (t == CellStore::Null) {
        c.kind = QVTRecordRef::Cell::Null;
    } else if (qvt::isTextType(f->dataType)) {
        if (CellStore::isLatin1Tag(t)) {
            const QLatin1String text = values.latin1At(f->slot);
            c.kind = QVTRecordRef::Cell::Latin1;
            c.latin1 = text.data();
            c.size = text.size();
        } else if (t == CellStore::Text || t == CellStore::Wide) {
            // Text kept as a QString and text kept as bare UTF-16 units are both shown as Wide;
            // size counts units, not bytes.
            const QStringView text = t == CellStore::Text ? QStringView(values.qstringAt(f->slot))
                                                          : values.wideAt(f->slot);
            c.kind = QVTRecordRef::Cell::Wide;
            c.units = text.utf16();
            c.size = int(text.size());
        }
    } else if (ownForm(t, f->dataType)) {
        switch (t) {
        case CellStore::Int:
            c.kind = QVTRecordRef::Cell::Integer;
            c.integer = values.intAt(f->slot);
            break;
        case CellStore::UInt:
            c.kind = QVTRecordRef::Cell::Unsigned;
            c.unsignedValue = quint64(values.intAt(f->slot));
            break;
        case CellStore::Double:
            c.kind = QVTRecordRef::Cell::Float;
            c.number = values.doubleAt(f->slot);
            break;
        // ownForm lets four tags through and three are handled above, so Bool is what remains.
        default: // Bool
            c.kind = QVTRecordRef::Cell::Boolean;
            c.integer = values.intAt(f->slot) != 0;
            break;
        }
    }
}

// Fills out for the first fields of the record and returns how many it filled: asked for 8 on a
// record of 5 fields, it returns 5 and leaves the last three entries untouched. The caller
// provides room for n entries.
int QVTRecordRef::cells(Cell *out, int n) const
{
    if (!d)
        return 0;
    const auto &fields = d->schema->fields;
    n = std::min(n, int(fields.size()));
    const CellStore &values = d->values;
    for (int i = 0; i < n; ++i)
        viewCell(fields[size_t(i)].get(), values, out[i]);
    return n;
}

namespace {

// Gives a view of a text field's characters and sets just the output that matches the returned
// form; NoText leaves both as they were. The view is borrowed from the record's store. A null cell
// comes out as empty Latin-1 text, where viewCell reports Null, so callers who care must ask
// dataIsNull.
QVTRecordRef::TextForm textOfCell(const RecordData *d, const FieldSchemaData *f, QLatin1String *latin1, QStringView *units)
{
    if (!d || !f || (f->kind == qfkCalculated && !f->defaultExpr.isEmpty()) || !qvt::isTextType(f->dataType))
        return QVTRecordRef::NoText;
    const CellStore &cells = d->values;
    switch (cells.tag(f->slot)) {
    case CellStore::Null:
        *latin1 = QLatin1String("");
        return QVTRecordRef::Latin1Text;
    case CellStore::Short:
    case CellStore::Latin1:
    case CellStore::Packed:
        *latin1 = cells.latin1At(f->slot);
        return QVTRecordRef::Latin1Text;
    case CellStore::Text:
        *units = QStringView(cells.qstringAt(f->slot));
        return QVTRecordRef::WideText;
    case CellStore::Wide:
        *units = cells.wideAt(f->slot);
        return QVTRecordRef::WideText;
    // A text field's cell that holds something other than text has no characters to show; asString
    // converts it.
    default:
        return QVTRecordRef::NoText;
    }
}

} // namespace

QVTRecordRef::TextForm QVTRecordRef::textOf(int index, QLatin1String *latin1, QStringView *units) const
{
    return textOfCell(d, fieldPtrAt(d, index), latin1, units);
}

QVTRecordRef::TextForm QVTField::textOf(QLatin1String *latin1, QStringView *units) const
{
    return textOfCell(m_rec.get(), m_fs.get(), latin1, units);
}

QVTRecord QVTRecordRef::record() const
{
    // Turns the borrowed pointer back into an owning handle, which works while some shared_ptr
    // still owns the record. The const_cast is needed because the reference sees the record as
    // const, whereas a QVTRecord can write.
    return d ? QVTRecord(const_cast<RecordData *>(d)->shared_from_this()) : QVTRecord();
}

// ---------------------------------------------------------------------- field

QVTField::QVTField(IQVTField *field)
{
    // Copies the handle that the interface object gives out; a null pointer leaves the field
    // empty.
    if (field)
        *this = field->field();
}

QString QVTField::name() const { return m_fs ? m_fs->name : QString(); }
int QVTField::index() const { return fieldSchema().index(); }
int QVTField::dataType() const { return m_fs ? m_fs->dataType : -1; }
int QVTField::fieldKind() const { return m_fs ? m_fs->kind : -1; }
QVTRecord QVTField::record() const { return QVTRecord(m_rec); }
// The base of the typed getters below: the value is read the general way and then converted by
// EVLData, with no short cut through the cell. An empty handle reads as an empty value.
EVLData QVTField::value() const { return readOf(m_rec.get(), m_fs); }
QVariant QVTField::asVariant() const { return value().asVariant(); }
QString QVTField::asString() const { return value().asString(); }
int QVTField::asInteger() const { return value().asInteger(); }
qint64 QVTField::asInt64() const { return value().asInt64(); }
quint64 QVTField::asUInt64() const { return value().asUInt64(); }
double QVTField::asFloat() const { return value().asFloat(); }
bool QVTField::asBoolean() const { return value().asBoolean(); }
// Field setters go straight to writeOf, without trying storeDirect, and give the same errors as
// the setters by name. On a handle without a record they throw State.
void QVTField::setAsVariant(const QVariant &v) { writeOf(m_rec, m_fs, v, name()); }
void QVTField::setAsString(const QString &v) { writeOf(m_rec, m_fs, QVariant(v), name()); }
void QVTField::setAsInteger(int v) { writeOf(m_rec, m_fs, QVariant(qint64(v)), name()); }
void QVTField::setAsInt64(qint64 v) { writeOf(m_rec, m_fs, QVariant(v), name()); }
void QVTField::setAsUInt64(quint64 v) { writeOf(m_rec, m_fs, QVariant(v), name()); }
void QVTField::setAsFloat(double v) { writeOf(m_rec, m_fs, QVariant(v), name()); }
void QVTField::setAsBoolean(bool v) { writeOf(m_rec, m_fs, QVariant(v), name()); }

bool QVTField::dataIsNull() const
{
    // isNull() asks about the handle and cellIsNull about the value; an empty handle counts as
    // null data.
    return isNull() || cellIsNull(m_rec.get(), m_fs.get());
}

void QVTField::setDataIsNull(bool isNull)
{
    // Goes by the field's name, so it is looked up again in the record's schema, and the rules of
    // QVTRecord::setDataIsNull apply.
    QVTRecord(m_rec).setDataIsNull(name(), isNull);
}

// An enum field shows the caption of its stored number instead of the number. A null enum has no
// number to look up and falls through to the plain text of the value.
QString QVTField::displayText() const
{
    const EVLData v = value();
    if (m_fs && m_fs->kind == qfkEnum && !v.isNull())
        return enumCaptionOf(*m_fs, v.asInt64());
    return v.asString();
}

// Follows a link field to the record it points at. An empty handle, a null or 0 link, a master
// table that cannot be found, and a key with no record there all give a null record.
QVTRecord QVTField::masterRecord() const
{
    if (isNull())
        return QVTRecord();
    const QVariant v = m_rec->value(m_fs->slot);
    const quint64 key = v.toULongLong();
    if (!v.isValid() || key == 0)
        return QVTRecord();
    auto t = m_rec->table();
    std::shared_ptr<TableData> master;
    // The own table is tried first, an empty master table name meaning just that, and then the
    // table's database by name.
    if (m_fs->masterTableName.isEmpty() || (t && sameName(t->schema->name, m_fs->masterTableName)))
        master = t;
    else if (t)
        if (auto db = t->db.lock())
            master = db->findTable(m_fs->masterTableName);
    if (!master && t)
        if (ModelData *m = t->model()) // SQL results reach the model's tables
            for (const auto &db : m->dbs)
                if ((master = db->findTable(m_fs->masterTableName)))
                    break;
    if (!master)
        return QVTRecord();
    RecordData *r = findByKey(master.get(), key);
    return r ? QVTRecord(r->shared_from_this()) : QVTRecord();
}

// ---------------------------------------------------------------- record list

QVTRecordList QVTRecordList::create()
{
    // The vector is made at once, whereas a list without one gets it with its first add or
    // reserve.
    QVTRecordList l;
    l.d = std::make_shared<QVector<QVTRecord>>();
    return l;
}

void QVTRecordList::add(const QVTRecord &r)
{
    if (!d)
        d = std::make_shared<QVector<QVTRecord>>();
    d->append(r);
}

void QVTRecordList::reserve(int count)
{
    if (!d)
        d = std::make_shared<QVector<QVTRecord>>();
    // Requests at or below the present size are ignored, so reserving is no way to shrink a list.
    if (count > d->size())
        d->reserve(count);
}

void QVTRecordList::remove(int index)
{
    // An index out of range, or a list with no vector yet, is ignored without an error.
    if (d && index >= 0 && index < d->size())
        d->remove(index);
}

void QVTRecordList::clear()
{
    if (d)
        d->clear();
}

// begin and end must come from one container to be comparable, so a list without a vector takes
// both from this shared empty one, and a loop over it runs zero times.
static const QVector<QVTRecord> &emptyRecords()
{
    static const QVector<QVTRecord> e;
    return e;
}

QVector<QVTRecord>::const_iterator QVTRecordList::begin() const
{
    // constBegin, because begin on a non-const QVector may detach and copy the records just to
    // read them.
    return d ? d->constBegin() : emptyRecords().constBegin();
}

QVector<QVTRecord>::const_iterator QVTRecordList::end() const
{
    return d ? d->constEnd() : emptyRecords().constEnd();
}
