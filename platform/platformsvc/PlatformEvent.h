/*
 * Holds an event's name, id and at most one kind of data in memory of its own, so the caller's
 * strings may go once it is built.
 */
#pragma once
// A plain platform event that carries nothing, a text or a table delta.
#include "IZYVPlatformEvent.h"

#include <string>

extern const wchar_t *const kZYVPlatformErrorEvent; // "ZYVPlatformErrorEvent"

class PlatformEvent : public IZYVPlatformEvent
{
public:
    PlatformEvent(const std::wstring &name, quint64 id);
    static PlatformEvent *withText(const std::wstring &name, quint64 id, const std::wstring &text);
    static PlatformEvent *withDelta(const std::wstring &name, quint64 id, const PlatformTableDelta &delta);

    const wchar_t *GetEventName() const override { return m_name.c_str(); }
    quint64 GetEventID() const override { return m_id; }
    void *GetEventData() const override;
    // Needs an event made with new, as both factories do.
    void Release() override { delete this; }
    ~PlatformEvent() override = default;

private:
    // Tells which of m_text and m_delta counts; None makes GetEventData() return null.
    enum class Data { None, Text, Delta };
    std::wstring m_name;
    quint64 m_id;
    Data m_data = Data::None;
    std::wstring m_text;
    PlatformTableDelta m_delta;
};
