/*
 * Routes field update events to a std::function or to a member function of a receiver. A handler
 * object stores the callback, handle() wraps that object in an event, and the overridden method
 * forwards the event's arguments to the callback. The event is what the attach and detach
 * functions below take.
 */
#pragma once
// Adapters that turn field events into member calls of a receiver, and the
// functions that attach them to one field or to every field ("*").
#include "QVTEventList.h"
#include "QVTFieldSchema.h"
#include "QVTTable.h"

#include <functional>

class QVTAfterUpdateFieldEventHandler : public QVTAfterUpdateFieldImpl
{
public:
    using Callback = std::function<void(IQVTField *, bool)>;
    QVTAfterUpdateFieldEventHandler() = default;
    explicit QVTAfterUpdateFieldEventHandler(Callback cb) : m_cb(std::move(cb)) {}
    template <class R>
    QVTAfterUpdateFieldEventHandler(R *receiver, void (R::*fn)(IQVTField *, bool))
    {
        // A null receiver or function leaves m_cb empty, and events are then ignored. The lambda
        // keeps a bare pointer, so the receiver must outlive every call made through this handler.
        if (receiver && fn)
            m_cb = [receiver, fn](IQVTField *f, bool flag) { (receiver->*fn)(f, flag); };
    }
    QVTAfterUpdateFieldEvent handle() { return QVTAfterUpdateFieldEvent(this); }

protected:
    void handleAfterUpdateField(IQVTField *field, bool flag) override
    {
        // Calling an empty std::function would throw std::bad_function_call, so a handler without
        // a callback does nothing.
        if (m_cb)
            m_cb(field, flag);
    }

private:
    Callback m_cb;
};

class QVTBeforeUpdateFieldEventHandler : public QVTBeforeUpdateFieldImpl
{
public:
    using Callback = std::function<void(IQVTField *, const QVariant &, bool, bool *)>;
    QVTBeforeUpdateFieldEventHandler() = default;
    explicit QVTBeforeUpdateFieldEventHandler(Callback cb) : m_cb(std::move(cb)) {}
    template <class R>
    QVTBeforeUpdateFieldEventHandler(R *receiver, void (R::*fn)(IQVTField *, const QVariant &, bool, bool *))
    {
        // The accept pointer is handed on unchanged, so what the receiver writes there lands in
        // the bool of whoever raised the event.
        if (receiver && fn)
            m_cb = [receiver, fn](IQVTField *f, const QVariant &v, bool flag, bool *accept) { (receiver->*fn)(f, v, flag, accept); };
    }
    QVTBeforeUpdateFieldEvent handle() { return QVTBeforeUpdateFieldEvent(this); }

protected:
    void handleBeforeUpdateField(IQVTField *field, const QVariant &newValue, bool flag, bool *accept) override
    {
        // Without a callback, *accept keeps the value the caller gave it.
        if (m_cb)
            m_cb(field, newValue, flag, accept);
    }

private:
    Callback m_cb;
};

// skip: leave fields alone that already hold the handle; check: detach
// only where it is attached. "*" (exact) means every field in schema order.
void attachAfterUpdateFieldEvent(QVTTable table, QString fieldName, QVTAfterUpdateFieldEvent event, bool attachFlag, bool skip);
// Takes the field itself, so no name is looked up and "*" plays no part.
void attachAfterUpdateFieldEventToField(QVTFieldSchema field, QVTAfterUpdateFieldEvent event, bool attachFlag, bool skip);
void detachAfterUpdateFieldEvent(QVTTable table, QString fieldName, QVTAfterUpdateFieldEvent event, bool check);
void detachAfterUpdateFieldEventFromField(QVTFieldSchema field, QVTAfterUpdateFieldEvent event, bool check);
// Before-update events have their own type, so a receiver that wants both kinds needs one handler
// of each class.
void attachBeforeUpdateFieldEvent(QVTTable table, QString fieldName, QVTBeforeUpdateFieldEvent event, bool attachFlag, bool skip);
void attachBeforeUpdateFieldEventToField(QVTFieldSchema field, QVTBeforeUpdateFieldEvent event, bool attachFlag, bool skip);
void detachBeforeUpdateFieldEvent(QVTTable table, QString fieldName, QVTBeforeUpdateFieldEvent event, bool check);
void detachBeforeUpdateFieldEventFromField(QVTFieldSchema field, QVTBeforeUpdateFieldEvent event, bool check);
