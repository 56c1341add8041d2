#pragma once
// Event interfaces of the table engine and the base classes that turn an
// interface call into a virtual hook. The engine never owns or deletes an
// event object: its owner keeps it alive while it is attached.
#include <QString>
#include <QVariant>

class QVTRecord;
class QVTField;

// The engine's record object, as handed to event handlers.
class IQVTRecord
{
public:
    virtual ~IQVTRecord() = default;
};

// A field of one record, as handed to field event handlers.
class IQVTField
{
public:
    virtual ~IQVTField() = default;
    virtual QVTRecord record() const = 0;
    virtual QString fieldName() const = 0;
    virtual QVTField field() const = 0;
};

class IQVTAfterUpdateFieldEvent
{
public:
    virtual ~IQVTAfterUpdateFieldEvent() = default;
    virtual void onAfterUpdateField(IQVTField *field, bool flag) = 0;
};

class IQVTBeforeUpdateFieldEvent
{
public:
    virtual ~IQVTBeforeUpdateFieldEvent() = default;
    // Setting *accept to false drops the pending write.
    virtual void onBeforeUpdateField(IQVTField *field, const QVariant &newValue, bool flag, bool *accept) = 0;
};

class IQVTAfterInsertRecordEvent
{
public:
    virtual ~IQVTAfterInsertRecordEvent() = default;
    virtual void onAfterInsertRecord(IQVTRecord *record) = 0;
    // Once after every record of one append or insert had its event (also
    // when a handler threw): work gathered per record can be done at once.
    virtual void onAfterInsertRecords() {}
};

class IQVTAfterDeleteRecordEvent
{
public:
    virtual ~IQVTAfterDeleteRecordEvent() = default;
    virtual void onAfterDeleteRecord(IQVTRecord *record) = 0;
};

// Asked for the key of every record newRecord creates in a table that has
// the hook; the answer is a QVariant holding an unsigned 64-bit value.
class IQVTQueryIDValueEvent
{
public:
    virtual ~IQVTQueryIDValueEvent() = default;
    virtual void onQueryIDValue(IQVTRecord *record, QVariant *value) = 0;
};

class QVTAfterUpdateFieldImpl : public IQVTAfterUpdateFieldEvent
{
public:
    void onAfterUpdateField(IQVTField *field, bool flag) override { handleAfterUpdateField(field, flag); }

protected:
    virtual void handleAfterUpdateField(IQVTField *, bool) {}
};

class QVTBeforeUpdateFieldImpl : public IQVTBeforeUpdateFieldEvent
{
public:
    void onBeforeUpdateField(IQVTField *field, const QVariant &newValue, bool flag, bool *accept) override
    {
        handleBeforeUpdateField(field, newValue, flag, accept);
    }

protected:
    virtual void handleBeforeUpdateField(IQVTField *, const QVariant &, bool, bool *) {}
};

class QVTAfterInsertRecordImpl : public IQVTAfterInsertRecordEvent
{
public:
    void onAfterInsertRecord(IQVTRecord *record) override { handleAfterInsertRecord(record); }

protected:
    virtual void handleAfterInsertRecord(IQVTRecord *) {}
};

class QVTAfterDeleteRecordImpl : public IQVTAfterDeleteRecordEvent
{
public:
    void onAfterDeleteRecord(IQVTRecord *record) override { handleAfterDeleteRecord(record); }

protected:
    virtual void handleAfterDeleteRecord(IQVTRecord *) {}
};

class QVTQueryIDValueImpl : public IQVTQueryIDValueEvent
{
public:
    void onQueryIDValue(IQVTRecord *, QVariant *) override {}
};
