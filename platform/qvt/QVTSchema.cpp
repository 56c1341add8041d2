// Schema handles: extension properties, field schemas, table schemas.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTTable.h"
#include "QVTTableSchema.h"

using namespace qvtd;

// ------------------------------------------------------ extension properties

QString QVTExtProperty::code() const { return d ? d->code : QString(); }
void QVTExtProperty::setCode(const QString &code) { if (d) d->code = code; }
QString QVTExtProperty::value() const { return d ? d->value : QString(); }
void QVTExtProperty::setValue(const QString &value) { if (d) d->value = value; }

int QVTExtProperties::count() const { return d ? int(d->items.size()) : 0; }

// An index out of range, or a null list, gives a null handle instead of an error, so callers test
// the result with isNull rather than checking the count first.
QVTExtProperty QVTExtProperties::items(int index) const
{
    if (!d || index < 0 || size_t(index) >= d->items.size())
        return QVTExtProperty();
    return QVTExtProperty(d->items[size_t(index)]);
}

// Compares codes exactly, case included, and stops at the first match; where two entries share a
// code, the later one can be reached only by index.
QVTExtProperty QVTExtProperties::find(const QString &code) const
{
    if (d)
        for (const auto &p : d->items)
            if (p->code == code)
                return QVTExtProperty(p);
    return QVTExtProperty();
}

// The one call here that throws on a null list: a silent return would give the caller a handle
// whose setters drop what they are given. The handle returned is for the entry now in the list, so
// edits through it show up in later look-ups.
QVTExtProperty QVTExtProperties::add()
{
    if (!d)
        throw KRVException(QStringLiteral("Extension properties of a null object"), KRVException::State);
    d->items.push_back(std::make_shared<ExtPropData>());
    return QVTExtProperty(d->items.back());
}

// Appends without looking for the code first, so adding the same code twice leaves two entries, of
// which find returns the older.
QVTExtProperty QVTExtProperties::add(const QString &code, const QString &value)
{
    QVTExtProperty p = add();
    p.setCode(code);
    p.setValue(value);
    return p;
}

void QVTExtProperties::remove(int index)
{
    if (d && index >= 0 && size_t(index) < d->items.size())
        d->items.erase(d->items.begin() + index);
}

// --------------------------------------------------------------- field schema

static void schemaEdited(const std::shared_ptr<FieldSchemaData> &d)
{
    // The field refers to its table schema weakly. After QVTFieldSchemas::remove has reset the
    // owner, an edit changes the field's own data and no schema is told.
    if (auto s = d->owner.lock())
        s->changed();
}

QString QVTFieldSchema::fieldName() const { return d ? d->name : QString(); }
void QVTFieldSchema::setFieldName(const QString &name) { if (d) { d->name = name; schemaEdited(d); } }
int QVTFieldSchema::fieldKind() const { return d ? d->kind : -1; }
int QVTFieldSchema::dataType() const { return d ? d->dataType : -1; }

// Changes the type and converts the values already stored in the table's rows. The order matters:
// the old type is kept to read each value, and the new one is set first because toStorage takes
// its target from the field itself.
void QVTFieldSchema::setDataType(int dataType)
{
    if (!d || d->dataType == dataType)
        return;
    // Checked before anything is written, so an unknown type leaves the field and its rows as they
    // were.
    if (!qvt::isValidDataType(dataType))
        throw KRVException(QStringLiteral("Unknown data type %1 for field '%2'").arg(dataType).arg(d->name), KRVException::General);
    const int old = d->dataType;
    d->dataType = dataType;
    if (auto t = tableOfSchema(d.get())) {
        for (const auto &r : t->recs) {
            const QVariant v = r->value(d->slot);
            // An unset value has nothing to convert and stays unset. Others go from their stored
            // form under the old type to an EVLData, and from there to the form of the new type.
            if (v.isValid())
                r->setRaw(d->slot, toStorage(*d, EVLData::fromStored(old, v).asVariant()));
        }
    }
    schemaEdited(d);
}

int QVTFieldSchema::precision() const { return d ? d->precision : 0; }
// Stores the number and nothing else: unlike setDataType, it neither rewrites values in the rows
// nor calls schemaEdited. The setters for length, caption, enum names and extra data work the same
// way.
void QVTFieldSchema::setPrecision(int places) { if (d) d->precision = places; }
int QVTFieldSchema::strLength() const { return d ? d->strLength : 0; }
void QVTFieldSchema::setStrLength(int length) { if (d) d->strLength = length; }
// Falls back to the field name when no caption is set: a field named Qty shows as Qty until
// setDisplayName gives it a text, and again once that text is emptied.
QString QVTFieldSchema::displayName() const { return d ? (d->caption.isEmpty() ? d->name : d->caption) : QString(); }
void QVTFieldSchema::setDisplayName(const QString &caption) { if (d) d->caption = caption; }
QString QVTFieldSchema::defaultExpr() const { return d ? d->defaultExpr : QString(); }
void QVTFieldSchema::setDefaultExpr(const QString &expr) { if (d) { d->defaultExpr = expr; schemaEdited(d); } }
QString QVTFieldSchema::enumNames() const { return d ? d->enumNames : QString(); }
void QVTFieldSchema::setEnumNames(const QString &names) { if (d) d->enumNames = names; }
QList<QPair<qint64, QString>> QVTFieldSchema::enumValues() const { return d ? parseEnumNames(d->enumNames) : QList<QPair<qint64, QString>>(); }
QString QVTFieldSchema::enumCaption(qint64 code) const { return d ? enumCaptionOf(*d, code) : QString(); }
QString QVTFieldSchema::extraData() const { return d ? d->extraData : QString(); }
void QVTFieldSchema::setExtraData(const QString &text) { if (d) d->extraData = text; }
bool QVTFieldSchema::isIndexField() const { return d && d->isIndexField; }
void QVTFieldSchema::setIsIndexField(bool on) { if (d) d->isIndexField = on; }
bool QVTFieldSchema::flag() const { return d && d->flag; }
void QVTFieldSchema::setFlag(bool on) { if (d) d->flag = on; }
QVTExtProperties QVTFieldSchema::extProperties() const { return d ? QVTExtProperties(d->ext) : QVTExtProperties(); }
// Another view of the same field data, so changes made through it are changes to this field. It is
// given whatever the field's kind; a caller who needs a real foreign key has to look at fieldKind.
QVTForeignKeySchema QVTFieldSchema::foreignKeySchema() const { return QVTForeignKeySchema(d); }

// Position in the schema's list, found by identity and not by name. It moves when an earlier field
// is removed, whereas the slot that addresses the values in a record is a separate number. Gives
// -1 for a null field or one without an owner.
int QVTFieldSchema::index() const
{
    if (!d)
        return -1;
    if (auto s = d->owner.lock())
        for (size_t i = 0; i < s->fields.size(); ++i)
            if (s->fields[i] == d)
                return int(i);
    return -1;
}

QVTTableSchema QVTFieldSchema::tableSchema() const
{
    return d ? QVTTableSchema(d->owner.lock()) : QVTTableSchema();
}

// Copies the definition in two stages so that the stored values follow the type. With a text field
// taking over an integer definition, the type is put back to text after the copy; setDataType then
// sees a real change and converts the rows. Left at integer, it would return at once and the rows
// would keep text.
void QVTFieldSchema::assign(const QVTFieldSchema &other)
{
    if (!d || !other.d || d == other.d)
        return;
    const int oldType = d->dataType;
    d->copyDefinition(*other.d);
    const int newType = d->dataType;
    d->dataType = oldType;
    setDataType(newType);
    // Needed even after setDataType, which returns early when both types are equal although the
    // name or other parts may have changed.
    schemaEdited(d);
}

QString QVTForeignKeySchema::masterTableName() const { return d ? d->masterTableName : QString(); }
void QVTForeignKeySchema::setMasterTableName(const QString &name)
{
    if (d) {
        d->masterTableName = name;
        tablePlacesChanged(); // links of this field lead elsewhere
    }
}
bool QVTForeignKeySchema::aggregate() const { return d && d->aggregate; }
void QVTForeignKeySchema::setAggregate(bool on) { if (d) d->aggregate = on; }
int QVTForeignKeySchema::relationship() const { return d ? d->relationship : 0; }
void QVTForeignKeySchema::setRelationship(int code) { if (d) d->relationship = code; }
bool QVTForeignKeySchema::option() const { return d && d->fkOption; }
void QVTForeignKeySchema::setOption(bool on) { if (d) d->fkOption = on; }
QString QVTForeignKeySchema::fieldName() const { return d ? d->name : QString(); }
QVTTableSchema QVTForeignKeySchema::tableSchema() const { return d ? QVTTableSchema(d->owner.lock()) : QVTTableSchema(); }

QVTAfterUpdateFieldEventList QVTFieldEvents::afterUpdateEventList() const
{
    return d ? QVTAfterUpdateFieldEventList(d->afterUpdate) : QVTAfterUpdateFieldEventList();
}

QVTBeforeUpdateFieldEventList QVTFieldEvents::beforeUpdateEventList() const
{
    return d ? QVTBeforeUpdateFieldEventList(d->beforeUpdate) : QVTBeforeUpdateFieldEventList();
}

// -------------------------------------------------------------- field schemas

int QVTFieldSchemas::count() const { return d ? int(d->fields.size()) : 0; }

QVTFieldSchema QVTFieldSchemas::items(int index) const
{
    if (!d || index < 0 || size_t(index) >= d->fields.size())
        return QVTFieldSchema();
    return QVTFieldSchema(d->fields[size_t(index)]);
}

QVTFieldSchema QVTFieldSchemas::find(const QString &name) const
{
    // A missing name gives index -1, which items turns into a null handle, so no separate test is
    // needed.
    return items(indexOf(name));
}

int QVTFieldSchemas::indexOf(const QString &name) const
{
    return d ? d->findField(name) : -1;
}

// Creates a field of the kind, links it to the schema, sets a starting type for keys and enums,
// and only then appends it and reports the change. Both checks come before any change, so a failed
// call leaves the schema alone.
QVTFieldSchema QVTFieldSchemas::add(int kind)
{
    if (!d)
        throw KRVException(QStringLiteral("Field schemas of a null table"), KRVException::State);
    if (kind < 0 || kind > qfkCalculated)
        throw KRVException(QStringLiteral("Unknown field kind %1").arg(kind), KRVException::General);
    auto f = d->newField(kind);
    f->owner = d;
    if (kind == qfkPrimaryKey) {
        f->dataType = qdtUInt64;
        // a new key replaces the old one
        for (auto &o : d->fields)
            if (o->kind == qfkPrimaryKey)
                o->kind = qfkData;
        // The chosen key position would still point at the field that has just become plain data,
        // so it is dropped.
        d->pkIndex = -1;
    } else if (kind == qfkForeignKey) {
        f->dataType = qdtUInt64;
    } else if (kind == qfkEnum) {
        f->dataType = qdtInteger;
    }
    d->fields.push_back(f);
    d->changed();
    return QVTFieldSchema(f);
}

// Takes the field out together with its values. An index out of range does nothing, which also
// covers the -1 that index() gives for a null field.
void QVTFieldSchemas::remove(int index)
{
    if (!d || index < 0 || size_t(index) >= d->fields.size())
        return;
    // Holds the field past the erase below, because its owner is still to be reset afterwards.
    auto f = d->fields[size_t(index)];
    // The values are cleared while the field's slot is still at hand; erasing the field does not
    // touch the records.
    if (auto t = d->table.lock())
        for (const auto &r : t->recs)
            r->values.clear(f->slot);
    // Keeps the key position on the same field. With the key at 3, removing field 1 moves it to 2,
    // removing field 3 itself leaves -1, and removing field 5 changes nothing.
    if (d->pkIndex == index)
        d->pkIndex = -1;
    else if (d->pkIndex > index)
        --d->pkIndex;
    d->fields.erase(d->fields.begin() + index);
    f->owner.reset();
    d->changed();
}

void QVTFieldSchemas::remove(const QVTFieldSchema &field)
{
    remove(field.index());
}

// Changes the kind only: the data type and the stored values stay, unlike in add, which picks a
// type for keys and enums. Making a field the primary key first turns the previous key into plain
// data, so two fields never hold that kind after this call.
QVTFieldSchema QVTFieldSchemas::changeKind(int index, int kind)
{
    QVTFieldSchema f = items(index);
    if (f.isNull())
        return f;
    if (kind < 0 || kind > qfkCalculated)
        throw KRVException(QStringLiteral("Unknown field kind %1").arg(kind), KRVException::General);
    if (kind == qfkPrimaryKey) {
        for (auto &o : d->fields)
            if (o->kind == qfkPrimaryKey)
                o->kind = qfkData;
        d->pkIndex = -1;
    }
    f.data()->kind = kind;
    d->changed();
    return f;
}

// --------------------------------------------------------------- table schema

QString QVTTableSchema::name() const { return d ? d->name : QString(); }
QString QVTTableSchema::displayName() const { return d ? d->displayName : QString(); }
void QVTTableSchema::setDisplayName(const QString &caption) { if (d) d->displayName = caption; }
int QVTTableSchema::tableKind() const { return d ? d->kind : -1; }
int QVTTableSchema::primaryKeyFieldIndex() const { return d ? d->primaryKeyIndex() : -1; }

void QVTTableSchema::setPrimaryKeyFieldIndex(int index)
{
    if (!d)
        return;
    d->pkIndex = index;
    d->changed();
}

QVTFieldSchema QVTTableSchema::primaryKeyFieldSchema() const { return fieldSchemas().items(primaryKeyFieldIndex()); }
quint64 QVTTableSchema::primaryKeyMinVal() const { return d ? d->pkMinVal : 0; }

void QVTTableSchema::setPrimaryKeyMinVal(quint64 value)
{
    if (!d)
        return;
    d->pkMinVal = value;
    // The table's nextKey is reset, so that a position reached under the former minimum is not
    // carried on.
    if (auto t = d->table.lock())
        t->nextKey = 0;
}

bool QVTTableSchema::commandEnable() const { return d && d->commandEnable; }
void QVTTableSchema::setCommandEnable(bool on) { if (d) d->commandEnable = on; }
bool QVTTableSchema::applyUpdateEnabled() const { return d && d->applyUpdateEnabled; }
void QVTTableSchema::setApplyUpdateEnabled(bool on) { if (d) d->applyUpdateEnabled = on; }

QVTAfterInsertRecordEventList QVTTableSchema::afterInsertRecordEventList() const
{
    return d ? QVTAfterInsertRecordEventList(d->afterInsert) : QVTAfterInsertRecordEventList();
}

QVTAfterDeleteRecordEventList QVTTableSchema::afterDeleteRecordEventList() const
{
    return d ? QVTAfterDeleteRecordEventList(d->afterDelete) : QVTAfterDeleteRecordEventList();
}

void QVTTableSchema::setOnQueryIDValue(const QVTQueryIDValueEvent &event) { if (d) d->queryId = event.intf(); }
QVTQueryIDValueEvent QVTTableSchema::onQueryIDValue() const { return d ? QVTQueryIDValueEvent(d->queryId) : QVTQueryIDValueEvent(); }

// Foreign keys that name this table as their master, looked for in the table's own database only.
// The list has an entry per field and not per table: an order table with a customer and a payer
// field, both leading here, appears twice. A schema whose table or database is gone gives an empty
// list.
QList<QVTForeignKeySchema> QVTTableSchema::directDetailTableForeignKeys() const
{
    QList<QVTForeignKeySchema> out;
    if (!d)
        return out;
    auto t = d->table.lock();
    auto db = t ? t->db.lock() : nullptr;
    if (!db)
        return out;
    for (const auto &dt : db->tables)
        for (const auto &f : dt->schema->fields)
            if (f->kind == qfkForeignKey && !f->masterTableName.isEmpty() && sameName(f->masterTableName, d->name))
                out.append(QVTForeignKeySchema(f));
    return out;
}

QVTTable QVTTableSchema::table() const { return d ? QVTTable(d->table.lock()) : QVTTable(); }
