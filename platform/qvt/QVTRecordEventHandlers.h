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
    QVTAfterInsertRecordEventHandler(void *owner, Callback fn) : m_owner(owner), m_fn(std::move(fn)) {}
    QVTAfterInsertRecordEvent handle() { return QVTAfterInsertRecordEvent(this); }

protected:
    void handleAfterInsertRecord(IQVTRecord *record) override
    {
        if (m_fn)
            m_fn(m_owner, record);
    }

private:
    void *m_owner;
    Callback m_fn;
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
