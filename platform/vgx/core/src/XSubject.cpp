/*
 * Keeps a list of observers, each held once, and calls them in the order they were attached.
 * Observers may attach or detach from inside Update, even in nested notifications, because slots
 * keep their index until the outermost Notify is done.
 */
#include "vgx/XSubject.h"

#include <algorithm>

namespace vgx {

void XSubject::Attach(IObserver *observer)
{
    if (observer && !IsAttached(observer)) m_observers.push_back(observer);
}

void XSubject::Detach(IObserver *observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it == m_observers.end()) return;
    // Erasing now would shift later observers down one place, and the running loop would skip one.
    if (m_notifyDepth > 0)
        *it = nullptr; // compacted after notification
    else
        m_observers.erase(it);
}

void XSubject::Notify(int event)
{
    ++m_notifyDepth;
    // Observers attached during notification are not called this round.
    const size_t n = m_observers.size();
    for (size_t i = 0; i < n && i < m_observers.size(); ++i)
        if (IObserver *o = m_observers[i]) o->Update(this, event);
    if (--m_notifyDepth == 0)
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), nullptr), m_observers.end());
}

bool XSubject::IsAttached(const IObserver *observer) const
{
    return observer && std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

int XSubject::ObserverCount() const
{
    // Slots emptied during a notification are not counted.
    return int(std::count_if(m_observers.begin(), m_observers.end(), [](IObserver *o) { return o != nullptr; }));
}

} // namespace vgx
