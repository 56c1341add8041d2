#pragma once
#include "vgx/IObserver.h"
#include "vgx/ISubject.h"

#include <vector>

namespace vgx {

// Subject keeping a list of observers (not owned). An observer attached
// twice is notified once; observers may detach themselves or others while
// being notified.
class XSubject : public ISubject {
public:
    XSubject() = default;
    XSubject(const XSubject &) : ISubject() {}
    XSubject &operator=(const XSubject &) { return *this; }
    ~XSubject() override = default;

    void Attach(IObserver *observer) override;
    void Detach(IObserver *observer) override;
    void Notify(int event = 0) override;
    bool IsAttached(const IObserver *observer) const;
    int ObserverCount() const;

private:
    std::vector<IObserver *> m_observers;
    int m_notifyDepth = 0;
};

} // namespace vgx
