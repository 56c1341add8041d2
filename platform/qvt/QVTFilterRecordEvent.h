#pragma once
// Optional per-record predicate next to a filter text. Callers pass a
// default (null) one; a set predicate must also hold for a record to pass.
#include <functional>

class QVTRecord;

class QVTFilterRecordEvent
{
public:
    QVTFilterRecordEvent() = default;
    QVTFilterRecordEvent(std::nullptr_t) {}
    explicit QVTFilterRecordEvent(std::function<bool(const QVTRecord &)> fn) : m_fn(std::move(fn)) {}
    bool isNull() const { return !m_fn; }
    const std::function<bool(const QVTRecord &)> &function() const { return m_fn; }

private:
    std::function<bool(const QVTRecord &)> m_fn;
};
