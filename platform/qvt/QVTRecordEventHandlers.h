/*
 * Lets plain callables stand in for subclasses of the record event interfaces. A handler keeps an
 * owner pointer and a callable, handle() wraps the handler in an event value, and the attach
 * functions take that value together with a table. The overridden virtual methods forward to the
 * stored callable and hand the owner back untouched.
 */
#pragma once
// Adapters for after-insert and after-delete record events: an owner and a
// function called with the owner and the affected record.
#include "QVTEventList.h"
#include "QVTRecord.h"
#include "QVTTable.h"

#include <functional>

class QVTAfterInsertRecordEventHandler : public QVTAfterInsertRecordImpl
{
public:
    using Callback = std::function<void(void *owner, IQVTRecord *record)>;
    using BatchCallback = std::function<void(void *owner)>;
    QVTAfterInsertRecordEventHandler(void *owner, Callback fn, BatchCallback batchEnd = nullptr)
        : m_owner(owner), m_fn(std::move(fn)), m_batchEnd(std::move(batchEnd))
    {
    }
    // Each call builds another event value around this same object, not around a copy of it.
    QVTAfterInsertRecordEvent handle() { return QVTAfterInsertRecordEvent(this); }
    void onAfterInsertRecords() override
    {
        // batchEnd defaults to nullptr, and calling an empty std::function throws
        // std::bad_function_call.
        if (m_batchEnd)
            m_batchEnd(m_owner);
    }

protected:
    void handleAfterInsertRecord(IQVTRecord *record) override
    {
        if (m_fn)
            m_fn(m_owner, record);
    }

private:
    // Never dereferenced or freed here; it must stay valid for as long as the callbacks use it.
    void *m_owner;
    Callback m_fn;
    BatchCallback m_batchEnd;
};

class QVTAfterDeleteRecordEventHandler : public QVTAfterDeleteRecordImpl
{
public:
    using Callback = std::function<void(void *owner, IQVTRecord *record)>;
    QVTAfterDeleteRecordEventHandler(void *owner, Callback fn) : m_owner(owner), m_fn(std::move(fn)) {}
    QVTAfterDeleteRecordEvent handle() { return QVTAfterDeleteRecordEvent(this); }

protected:
    void handleAfterDeleteRecord(IQVTRecord *record) override
    {
        // With an empty callable the deletion passes silently instead of throwing.
        if (m_fn)
            m_fn(m_owner, record);
    }

private:
    void *m_owner;
    Callback m_fn;
};

// check: an event already in the list is not attached again.
void attachAfterInsertRecordEvent(QVTTable table, QVTAfterInsertRecordEvent event, bool attachFlag, bool check);
void attachAfterDeleteRecordEvent(QVTTable table, QVTAfterDeleteRecordEvent event, bool attachFlag, bool check);
void detachAfterInsertRecordEvent(QVTTable table, QVTAfterInsertRecordEvent event, bool flag);
void detachAfterDeleteRecordEvent(QVTTable table, QVTAfterDeleteRecordEvent event, bool flag);
