/*
 * Builds events and hands out their data as an untyped pointer; the tag set by the two factories
 * decides which member it refers to.
 */
#include "PlatformEvent.h"

const wchar_t *const kZYVPlatformErrorEvent = L"ZYVPlatformErrorEvent";

PlatformEvent::PlatformEvent(const std::wstring &name, quint64 id) : m_name(name), m_id(id) {}

PlatformEvent *PlatformEvent::withText(const std::wstring &name, quint64 id, const std::wstring &text)
{
    auto *e = new PlatformEvent(name, id);
    e->m_data = Data::Text;
    e->m_text = text;
    return e;
}

PlatformEvent *PlatformEvent::withDelta(const std::wstring &name, quint64 id, const PlatformTableDelta &delta)
{
    auto *e = new PlatformEvent(name, id);
    e->m_data = Data::Delta;
    e->m_delta = delta;
    return e;
}

// The pointer refers into this event and dies with Release(); const is cast away because the
// interface returns a plain void pointer.
void *PlatformEvent::GetEventData() const
{
    switch (m_data) {
    case Data::Text:
        return const_cast<wchar_t *>(m_text.c_str());
    case Data::Delta:
        return const_cast<PlatformTableDelta *>(&m_delta);
    default:
        return nullptr;
    }
}
